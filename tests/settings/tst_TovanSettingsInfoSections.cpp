/*
 * Checks the About and the Data & Privacy sections, which show product facts and the state of an
 * updater. A fake updater works in both directions: tests report a state through it and look at
 * the button or switch, or click the control and look at what the fake recorded. A click on the
 * switch is only a request, and the switch moves once the updater reports the new value. Data
 * tables cover the reasons for a greyed check, the version fallbacks, the addresses that may be
 * opened and the look of the privacy rows.
 */
#include "FakeSettingsUpdater.h"
#include "SettingsMetaTypes.h"
#include "TestRegistry.h"

#include "backend/RailwayClientIdentity.h"
#include "settings/view/SettingsPill.h"
#include "settings/view/TovanSettingsAboutSection.h"
#include "settings/view/TovanSettingsDataSection.h"

#include <QLabel>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace info_sections_tests {

// Product facts with fixed values, so that tests can look for them in the shown texts. Only the
// policy address is a parameter, because the tests of the "Read it" button vary it.
SettingsProductInfo product(const QString& policy = QStringLiteral("https://tovan.app/privacy"))
{
    SettingsProductInfo info;
    info.version = QStringLiteral("2.3");
    info.build = QStringLiteral("41");
    info.privacyPolicyAddress = policy;
    info.privacyContactAddress = QStringLiteral("privacy@tovan.test");
    info.updateHost = QStringLiteral("updates.tovan.test");
    return info;
}

// The section holds a pointer to updater and a callback that writes to opened. Both are declared
// before it and so are destroyed after it.
struct DataRig {
    FakeSettingsUpdater updater;
    QList<QUrl> opened;
    std::unique_ptr<TovanSettingsDataSection> section;

    explicit DataRig(const SettingsProductInfo& info = product())
    {
        // Stands in for opening a browser: it records the address and reports success.
        section = std::make_unique<TovanSettingsDataSection>(&updater, info, [this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        section->resize(640, 1200);
        section->show();
    }
};

class TovanSettingsInfoSectionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checkFollowsTheUpdater()
    {
        // Declared before the section, which is given its address, so that the updater is
        // destroyed last.
        FakeSettingsUpdater updater;
        TovanSettingsAboutSection about(&updater, product());
        about.show();
        SettingsPill* check = about.checkForUpdatesButton();
        QCOMPARE(check->text(), QStringLiteral("Check for updates"));
        // A new fake cannot check yet, so the button starts out greyed.
        QVERIFY(!check->isEnabled());
        // The click is sent to the disabled button on purpose: it must not reach the updater.
        QTest::mouseClick(check, Qt::LeftButton);
        QCOMPARE(updater.checkRequests, 0);
        // The report alone has to enable the button; the test calls nothing on the section to
        // refresh it.
        updater.reportCanCheck(true);
        QVERIFY(check->isEnabled());
        QTest::mouseClick(check, Qt::LeftButton);
        QCOMPARE(updater.checkRequests, 1);
        updater.reportCanCheck(false);
        QVERIFY(!check->isEnabled());
    }

    void noUpdaterNoCheck()
    {
        // A null updater is a permitted argument. It reads the same as an updater that is not
        // configured.
        TovanSettingsAboutSection about(nullptr, product());
        QVERIFY(!about.checkForUpdatesButton()->isEnabled());
        QCOMPARE(about.checkUnavailableText(), TovanSettingsAboutSection::notConfiguredText());
    }

    // A greyed check says why, beside the button and in its tooltip.
    void aGreyedCheckSaysWhy_data()
    {
        // The reason depends on both flags. Without configuration it names the build; with it, a
        // false canCheck means that a check is running. An empty reason goes with an enabled
        // button.
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("canCheck");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not configured") << false << false << "Updates aren\u2019t configured for this build.";
        QTest::newRow("a check runs") << true << false << "An update check is already running.";
        QTest::newRow("can check") << true << true << "";
    }
    void aGreyedCheckSaysWhy()
    {
        QFETCH(bool, configured);
        QFETCH(bool, canCheck);
        QFETCH(QString, reason);
        FakeSettingsUpdater updater;
        // Both flags are set before the section is built and nothing is reported, so the
        // constructor itself has to read them.
        updater.configured = configured;
        updater.canCheck = canCheck;
        TovanSettingsAboutSection about(&updater, product());
        about.show();
        QCOMPARE(about.checkUnavailableText(), reason);
        QCOMPARE(about.checkForUpdatesButton()->isEnabled(), reason.isEmpty());
        QCOMPARE(about.checkForUpdatesButton()->toolTip(), reason);
        // Found by its object name, so renaming the label breaks this lookup.
        auto* line = about.findChild<QLabel*>(QStringLiteral("checkUnavailableReason"));
        QVERIFY(line);
        // Visibility counts only within a shown window, hence show() above.
        QCOMPARE(line->isVisible(), !reason.isEmpty());
        QCOMPARE(line->text(), reason);
        // It follows the updater.
        updater.reportCanCheck(!canCheck);
        // The flip turns "a check runs" into "can check" and the other way round, so the line has
        // to hide in one row and appear in the other. This compares the line with the section's
        // own text and not with a fixed wording.
        QCOMPARE(line->isVisible(), about.checkUnavailableText().size() > 0);
    }

    void versionAndBuild_data()
    {
        // Each value falls back by itself: without a version "0.1.0" is shown, without a build
        // "1". The last row keeps its given 1.4.2 while the build alone falls back.
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<std::optional<QString>>("build");
        QTest::addColumn<QString>("shownVersion");
        QTest::addColumn<QString>("shownBuild");
        QTest::newRow("both given") << std::optional<QString>(QStringLiteral("2.3")) << std::optional<QString>(QStringLiteral("41"))
                                    << QStringLiteral("2.3") << QStringLiteral("41");
        QTest::newRow("neither") << std::optional<QString>() << std::optional<QString>() << QStringLiteral("0.1.0")
                                 << QStringLiteral("1");
        QTest::newRow("no build") << std::optional<QString>(QStringLiteral("1.4.2")) << std::optional<QString>()
                                  << QStringLiteral("1.4.2") << QStringLiteral("1");
    }
    void versionAndBuild()
    {
        QFETCH(std::optional<QString>, version);
        QFETCH(std::optional<QString>, build);
        QFETCH(QString, shownVersion);
        QFETCH(QString, shownBuild);
        // The values pass through the identity and the product info before they reach the section,
        // so the test covers the path from the optional inputs to the shown text.
        const RailwayClientIdentity identity = RailwayClientIdentity::make(version, build);
        SettingsProductInfo info = product();
        info.version = identity.version;
        info.build = identity.build;
        TovanSettingsAboutSection about(nullptr, info);
        QCOMPARE(about.versionText(), shownVersion);
        QCOMPARE(about.buildText(), shownBuild);
        QCOMPARE(about.identityWash()->hue(), SettingsHue::amber);
    }

    void switchUnconfigured()
    {
        DataRig rig;
        rig.updater.automatic = true;
        // The updater stays unconfigured, but the report still has to reach the switch: it shows
        // the preference while it is greyed.
        rig.updater.reportAutomatic(true);
        SettingsSwitch* toggle = rig.section->automaticChecksSwitch();
        QVERIFY(!toggle->isEnabled());
        QVERIFY(toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        // A click on the greyed switch must neither write a preference nor flip what is shown.
        QVERIFY(rig.updater.preferenceWrites.isEmpty());
        QVERIFY(toggle->isChecked());
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Automatic update checks"));
    }

    void switchFollowsTheMirror()
    {
        DataRig rig;
        // Set after the rig has built the section, so the section has to read it again when the
        // next report comes; otherwise the switch would stay greyed.
        rig.updater.configured = true;
        rig.updater.reportAutomatic(false);
        SettingsSwitch* toggle = rig.section->automaticChecksSwitch();
        QVERIFY(toggle->isEnabled());
        QVERIFY(!toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        // The click asks for the opposite of what is shown: the switch is off, so true is written.
        QCOMPARE(rig.updater.preferenceWrites, QList<bool>{true});
        // Not until the updater reports the new preference.
        QVERIFY(!toggle->isChecked());
        rig.updater.reportAutomatic(true);
        QVERIFY(toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        // The second write is false because the switch had meanwhile been reported on. The extra
        // parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(rig.updater.preferenceWrites, (QList<bool>{true, false}));
        // The preference may change elsewhere (the Help menu): the switch follows.
        rig.updater.reportAutomatic(false);
        QVERIFY(!toggle->isChecked());
    }

    void readItOpensOnlySecurePages_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("caption");
        QTest::newRow("https") << QStringLiteral("https://tovan.app/privacy") << true << QStringLiteral("tovan.app/privacy");
        QTest::newRow("http") << QStringLiteral("http://tovan.app/privacy") << false << QStringLiteral("tovan.app/privacy");
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false << QStringLiteral("file:///etc/passwd");
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false << QStringLiteral("javascript:alert(1)");
        QTest::newRow("no scheme") << QStringLiteral("tovan.app/privacy") << false << QStringLiteral("tovan.app/privacy");
        QTest::newRow("no host") << QStringLiteral("https:///privacy") << false << QStringLiteral("https:///privacy");
        QTest::newRow("empty") << QString() << false << QString();
    }
    void readItOpensOnlySecurePages()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        QFETCH(QString, caption);
        // Only the address differs from the default product.
        DataRig rig(product(address));
        SettingsPill* read = rig.section->readPolicyButton();
        QCOMPARE(read->text(), QStringLiteral("Read it"));
        QCOMPARE(read->isEnabled(), opens);
        QCOMPARE(rig.section->policyCaption(), caption);
        // Clicked in each row, greyed or not. Where the page may open, the recorded address must
        // be the full one with its scheme, not the shortened caption.
        QTest::mouseClick(read, Qt::LeftButton);
        if (opens)
            QCOMPARE(rig.opened, QList<QUrl>{QUrl(address)});
        else
            QVERIFY(rig.opened.isEmpty());
    }

    void huesAndBadges_data()
    {
        // Hue and badge are looked up by the exact title, case included: "ai processing" does not
        // match "AI processing". A title that is not matched gets green and no badge.
        QTest::addColumn<QString>("title");
        QTest::addColumn<SettingsHue>("hue");
        QTest::addColumn<QString>("badge");
        QTest::newRow("cloud") << QStringLiteral("Cloud storage") << SettingsHue::green << QStringLiteral("SUPABASE");
        QTest::newRow("ai") << QStringLiteral("AI processing") << SettingsHue::violet << QStringLiteral("OPENAI");
        QTest::newRow("usage") << QStringLiteral("Usage and updates") << SettingsHue::amber << QStringLiteral("TOVAN");
        QTest::newRow("isolation") << QStringLiteral("Account isolation") << SettingsHue::green << QString();
        QTest::newRow("exact title only") << QStringLiteral("ai processing") << SettingsHue::green << QString();
        QTest::newRow("unknown") << QStringLiteral("Elsewhere") << SettingsHue::green << QString();
    }
    void huesAndBadges()
    {
        QFETCH(QString, title);
        QFETCH(SettingsHue, hue);
        QFETCH(QString, badge);
        QCOMPARE(privacyRowHue(title), hue);
        QCOMPARE(privacyRowBadge(title).value_or(QString()), badge);
        // value_or above makes no badge and an empty badge look alike. This tells them apart: a
        // row without a badge must have no value at all.
        QCOMPARE(privacyRowBadge(title).has_value(), !badge.isEmpty());
    }

    void cardsInOrder()
    {
        DataRig rig;
        QStringList processing;
        for (SettingsPrivacyRow* row : rig.section->processingRows())
            processing << row->title();
        // Comparing the whole list fixes order and count. A failed comparison ends the test, so
        // the indexes 1 and 2 below are in range.
        QCOMPARE(processing, (QStringList{QStringLiteral("Cloud storage"), QStringLiteral("AI processing"),
                                          QStringLiteral("Usage and updates")}));
        QCOMPARE(rig.section->processingRows()[1]->hue(), SettingsHue::violet);
        QCOMPARE(rig.section->processingRows()[2]->badge(), std::optional<QString>(QStringLiteral("TOVAN")));
        // The host comes from the product info, so the row's text is put together at run time and
        // not fixed.
        QVERIFY(rig.section->processingRows()[2]->text().contains(QStringLiteral("updates.tovan.test")));
        QCOMPARE(rig.section->localCardTitle(), QStringLiteral("On this computer"));
        QStringList local;
        // Rows about local data have the plain look, green and without a badge, the same as a
        // title that is not matched.
        for (SettingsPrivacyRow* row : rig.section->localRows()) {
            local << row->title();
            QCOMPARE(row->hue(), SettingsHue::green);
            QCOMPARE(row->badge(), std::nullopt);
        }
        QCOMPARE(local, (QStringList{QStringLiteral("Account isolation"), QStringLiteral("Local data"),
                                     QStringLiteral("Workspace exports")}));
        // The address in the middle is the one set in product(); the rest of the sentence is
        // fixed.
        QCOMPARE(rig.section->contactText(),
                 QStringLiteral("For privacy questions or a data request, contact privacy@tovan.test. Removing Tovan from "
                                "this computer does not delete your cloud account or the sign-in saved in your system "
                                "keyring."));
        // Only the opening is checked, so the rest of the caption may change without breaking this
        // test.
        QVERIFY(rig.section->automaticChecksCaption().startsWith(QStringLiteral("Optional. ")));
    }

    void longRowTextWraps()
    {
        // The sentence has 70 characters with its trailing space, so four of them make 280, far
        // too many for one line in a width of 320.
        const QString text = QStringLiteral("Every word of this text has to stay readable however narrow the pane. ").repeated(4);
        SettingsPrivacyRow row(QStringLiteral("Local data"), QStringLiteral("internaldrive"), text);
        row.resize(320, row.heightForWidth(320));
        row.show();
        QCoreApplication::processEvents();
        // A layout asks this before it calls heightForWidth(). If it were false, the row would get
        // a height that does not follow its width, and wrapped lines could be cut off.
        QVERIFY(row.hasHeightForWidth());
        // Two widths are compared with each other, not with a height in pixels, so the result does
        // not hang on the font.
        QVERIFY(row.heightForWidth(320) > row.heightForWidth(900));
    }
};

// Stands inside the namespace, where the class name resolves as it is. The moc include comes after
// the closing brace because moc writes the class name with its namespace.
TOVAN_TEST(TovanSettingsInfoSectionsTest)

} // namespace info_sections_tests

#include "tst_TovanSettingsInfoSections.moc"
