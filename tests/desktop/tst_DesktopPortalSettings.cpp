/*
 * Checks how settings from the desktop portal turn into two answers, whether to reduce motion and
 * which colour scheme to use. The data-driven test hands one group, key and value at a time to a
 * static function, so no state carries over between rows. The sequence test instead pushes
 * settings through apply() on one object, where each step builds on the values and signal counts
 * left by those before it. The last test maps raw portal numbers to a scheme.
 */
#include "TestRegistry.h"

#include "platform/desktop/DesktopColorScheme.h"
#include "platform/desktop/DesktopPortalSettings.h"

#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

using namespace tovan;

class DesktopPortalSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void animationSwitches_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected"); // -1 not an animation switch, 0 motion, 1 reduce
        QTest::newRow("gnome on") << "org.gnome.desktop.interface" << "enable-animations" << QVariant(true) << 0;
        QTest::newRow("gnome off") << "org.gnome.desktop.interface" << "enable-animations" << QVariant(false) << 1;
        // The type counts, not just the value: an integer 0 would convert to false and read as
        // "reduce", so it has to be rejected as no answer.
        QTest::newRow("gnome, not a boolean") << "org.gnome.desktop.interface" << "enable-animations" << QVariant(0) << -1;
        QTest::newRow("kde factor 1") << "org.kde.kdeglobals.KDE" << "AnimationDurationFactor" << QVariant(1.0) << 0;
        QTest::newRow("kde factor 0") << "org.kde.kdeglobals.KDE" << "AnimationDurationFactor" << QVariant(0.0) << 1;
        // Text converts to the number 0 when parsing fails, which would look like factor 0 and
        // switch motion off.
        QTest::newRow("kde, text") << "org.kde.kdeglobals.KDE" << "AnimationDurationFactor" << QVariant("fast") << -1;
        QTest::newRow("colour scheme") << "org.freedesktop.appearance" << "color-scheme" << QVariant(1u) << -1;
    }
    void animationSwitches()
    {
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        const auto reduce = DesktopPortalSettings::reduceMotionForSetting(group, key, value);
        // An expected -1 means an empty optional, so the value is compared only when there is one.
        QCOMPARE(reduce.has_value(), expected >= 0);
        if (reduce)
            QCOMPARE(*reduce, expected == 1);
    }

    // One portal feeds both the colour scheme and the motion switches.
    void settingsArriveOnce()
    {
        DesktopPortalSettings portal;
        QSignalSpy motion(&portal, &DesktopPortalSettings::reduceMotionChanged);
        QSignalSpy scheme(&portal, &DesktopPortalSettings::colorSchemeChanged);
        const QString gnome = QStringLiteral("org.gnome.desktop.interface");
        const QString animations = QStringLiteral("enable-animations");
        // Before any setting is applied the answer is empty, which is distinct from false, "motion
        // is wanted".
        QCOMPARE(portal.reduceMotion(), std::nullopt);
        // Read() answers come wrapped in one variant more than the change signal's.
        portal.apply(gnome, animations, QVariant::fromValue(QDBusVariant(false)));
        QCOMPARE(portal.reduceMotion(), std::optional(true));
        portal.apply(gnome, animations, QVariant(true));
        QCOMPARE(portal.reduceMotion(), std::optional(false));
        portal.apply(gnome, animations, QVariant(true)); // unchanged: no signal
        // Empty to true and true to false make two signals; the repeated value adds none.
        QCOMPARE(motion.size(), 2);
        // Either desktop's switch reduces motion.
        portal.apply(QStringLiteral("org.kde.kdeglobals.KDE"), QStringLiteral("AnimationDurationFactor"), QVariant(0.0));
        // GNOME's switch still allows motion here, so KDE's factor of 0.0 alone turns the answer
        // to true, the third signal.
        QCOMPARE(portal.reduceMotion(), std::optional(true));

        QCOMPARE(portal.colorScheme(), std::nullopt);
        portal.apply(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                     QVariant::fromValue(QDBusVariant(QVariant(1u))));
        QCOMPARE(portal.colorScheme(), std::optional<uint>(1));
        QCOMPARE(scheme.size(), 1);
        // Settings that are not followed change nothing.
        portal.apply(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("font-name"), QVariant("Inter 11"));
        QCOMPARE(scheme.size(), 1);
        QCOMPARE(motion.size(), 3);
    }

    void colorSchemeValues()
    {
        // Only 1 gives dark among these values; 0 and 2 both fall to light.
        QCOMPARE(DesktopColorScheme::schemeForPortalValue(1), DesktopColorScheme::Scheme::dark);
        QCOMPARE(DesktopColorScheme::schemeForPortalValue(0), DesktopColorScheme::Scheme::light);
        QCOMPARE(DesktopColorScheme::schemeForPortalValue(2), DesktopColorScheme::Scheme::light);
    }
};

TOVAN_TEST(DesktopPortalSettingsTest)
#include "tst_DesktopPortalSettings.moc"
