/*
 * Pins down how the settings controls look and behave: palette colours per scheme, pill styles and
 * sizes, the highlighted sidebar entry and the initial on an avatar. The checks ask a style
 * object, a free function or an unshown widget for its answer, so nothing has to be painted.
 * Palette colours are checked by RGB value in one test, while the pill table refers to them by the
 * names that name() gives back.
 */
#include "TestRegistry.h"

#include "settings/view/SettingsAccountAvatar.h"
#include "settings/view/SettingsPalette.h"
#include "settings/view/SettingsPill.h"
#include "settings/view/SettingsSidebar.h"

#include <QTest>

using namespace tovan;

Q_DECLARE_METATYPE(std::optional<TovanSettingsSection>)

namespace {
// Turns a colour back into its palette name, so that the pill table and its failure messages can
// speak in names. The first equal entry wins: two palette colours that compared equal would both
// come out under the earlier name.
QString name(const SettingsColor& c)
{
    const struct {
        const SettingsColor& color;
        const char* name;
    } known[] = {{SettingsPalette::surface(), "surface"},   {SettingsPalette::canvas(), "canvas"},
                 {SettingsPalette::ink(), "ink"},           {SettingsPalette::mutedInk(), "mutedInk"},
                 {SettingsPalette::accent(), "accent"},     {SettingsPalette::accentSoft(), "accentSoft"},
                 {SettingsPalette::hoverFill(), "hoverFill"}, {SettingsPalette::subtleFill(), "subtleFill"},
                 {SettingsPalette::border(), "border"}};
    for (const auto& k : known)
        if (k.color == c)
            return QString::fromLatin1(k.name);
    // No table row expects this word, so a look with a colour outside the list fails its
    // comparison. It also differs from "none", which stands for a missing border.
    return QStringLiteral("other");
}
} // namespace

class SettingsKitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void paletteResolvesPerScheme()
    {
        QCOMPARE(SettingsPalette::accent().resolve(ColorScheme::light), QColor(31, 107, 64));
        QCOMPARE(SettingsPalette::accent().resolve(ColorScheme::dark), QColor(131, 199, 155));
        QCOMPARE(SettingsPalette::canvas().resolve(ColorScheme::dark), QColor(38, 40, 38));
        // The green hue is the accent pair.
        QCOMPARE(settingsHue::color(SettingsHue::green), SettingsPalette::accent());
        QCOMPARE(settingsHue::softColor(SettingsHue::green), SettingsPalette::accentSoft());
        QCOMPARE(settingsHue::color(SettingsHue::teal).resolve(ColorScheme::dark), QColor(131, 201, 201));
        QCOMPARE(settingsHue::softColor(SettingsHue::amber).resolve(ColorScheme::light), QColor(253, 242, 228));
        // Chosen from the widget being painted: a subtree in the dark palette draws dark.
        QWidget light, dark;
        light.setPalette(TovanPalette::palette(ColorScheme::light));
        dark.setPalette(TovanPalette::palette(ColorScheme::dark));
        QCOMPARE(SettingsPalette::ink().resolve(&light), QColor(20, 20, 20));
        QCOMPARE(SettingsPalette::ink().resolve(&dark), QColor(244, 245, 242));
    }

    // In these rows disabled comes first: mutedInk on hoverFill, whether primary or not. An
    // enabled primary pill ignores hover and press, while an enabled secondary one answers either
    // by going from surface to hoverFill. The icon flag removes the border and leaves text and
    // fill alone, so "primary icon" keeps surface on accent.
    void pillLooks_data()
    {
        QTest::addColumn<bool>("primary");
        QTest::addColumn<bool>("icon");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("border"); // "none" for no border
        QTest::newRow("primary") << true << false << true << false << false << "surface" << "accent" << "accent";
        QTest::newRow("primary hovered, unchanged") << true << false << true << true << false << "surface" << "accent" << "accent";
        QTest::newRow("primary pressed, unchanged") << true << false << true << false << true << "surface" << "accent" << "accent";
        QTest::newRow("primary disabled") << true << false << false << false << false << "mutedInk" << "hoverFill" << "border";
        QTest::newRow("secondary") << false << false << true << false << false << "ink" << "surface" << "border";
        QTest::newRow("secondary hovered") << false << false << true << true << false << "ink" << "hoverFill" << "border";
        QTest::newRow("secondary pressed") << false << false << true << false << true << "ink" << "hoverFill" << "border";
        QTest::newRow("secondary disabled, hovered") << false << false << false << true << false << "mutedInk" << "hoverFill" << "border";
        QTest::newRow("icon") << false << true << true << false << false << "ink" << "surface" << "none";
        QTest::newRow("icon hovered") << false << true << true << true << false << "ink" << "hoverFill" << "none";
        QTest::newRow("icon disabled") << false << true << false << false << false << "mutedInk" << "hoverFill" << "none";
        QTest::newRow("primary icon") << true << true << true << false << false << "surface" << "accent" << "none";
    }
    void pillLooks()
    {
        QFETCH(bool, primary);
        QFETCH(bool, icon);
        QFETCH(bool, enabled);
        QFETCH(bool, hovered);
        QFETCH(bool, pressed);
        QFETCH(QString, text);
        QFETCH(QString, fill);
        QFETCH(QString, border);
        const SettingsPillStyle style{primary, icon};
        const SettingsPillStyle::Look look = style.look(enabled, hovered, pressed);
        QCOMPARE(name(look.text), text);
        QCOMPARE(name(look.fill), fill);
        // The border is optional and must be tested before it is dereferenced; an absent one reads
        // as "none".
        QCOMPARE(look.border ? name(*look.border) : QStringLiteral("none"), border);
        // The radius follows the icon flag alone, so a primary icon pill has 9 as well.
        QCOMPARE(style.cornerRadius(), icon ? 9.0 : 18.0);
    }

    void pillSizes()
    {
        SettingsPill text(QStringLiteral("Save"), SettingsPillStyle{true, false});
        SettingsPill glyph(QString(), SettingsPillStyle{false, true});
        glyph.setSymbol(QStringLiteral("xmark"), 12);
        const QFontMetricsF metrics(text.font());
        // Measured with the pill's own font, since the advance differs between machines. The sum
        // is rounded up, not the advance: 28.4 + 30 = 58.4 gives 59.
        QCOMPARE(text.sizeHint().width(), int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Save")) + 30)));
        QCOMPARE(text.sizeHint().height(), int(std::ceil(metrics.height() + 16)));
        // No inset: the glyph pill is as large as its label until its caller sizes it.
        QCOMPARE(glyph.sizeHint().width(), 12);
    }

    // One entry at most is highlighted besides the selected one. The hovered entry is the
    // candidate, or the focused one when nothing is hovered, and a candidate that is already
    // selected yields no highlight.
    void sidebarHighlight_data()
    {
        using S = TovanSettingsSection;
        using O = std::optional<TovanSettingsSection>;
        QTest::addColumn<TovanSettingsSection>("selection");
        QTest::addColumn<O>("hovered");
        QTest::addColumn<O>("focused");
        QTest::addColumn<O>("highlighted");
        QTest::newRow("nothing") << S::account << O() << O() << O();
        QTest::newRow("hovered") << S::account << O(S::usage) << O() << O(S::usage);
        QTest::newRow("hover wins over focus") << S::account << O(S::usage) << O(S::about) << O(S::usage);
        QTest::newRow("focus while nothing is hovered") << S::account << O() << O(S::data) << O(S::data);
        // Hover picks usage, which is the selection, so the result is empty. It does not fall back
        // to the focused about entry: the comparison with the selection comes after the choice
        // between hover and focus.
        QTest::newRow("the selected entry hovered hides a focused one") << S::usage << O(S::usage) << O(S::about) << O();
        QTest::newRow("the selected entry focused") << S::data << O() << O(S::data) << O();
    }
    void sidebarHighlight()
    {
        QFETCH(TovanSettingsSection, selection);
        QFETCH(std::optional<TovanSettingsSection>, hovered);
        QFETCH(std::optional<TovanSettingsSection>, focused);
        QFETCH(std::optional<TovanSettingsSection>, highlighted);
        QCOMPARE(settingsSidebarHighlight(selection, hovered, focused), highlighted);
    }

    void avatarInitial_data()
    {
        QTest::addColumn<QString>("savedName");
        QTest::addColumn<QString>("initial");
        QTest::newRow("empty") << "" << "A";
        QTest::newRow("a name") << "ada" << "A";
        QTest::newRow("lower-case accented") << "émile" << "É";
        // The letter e and its combining accent are two code units but one character to a reader.
        // Both must be kept, and the result stays decomposed: E followed by U+0301, not the single
        // É of the row above.
        QTest::newRow("decomposed accent stays whole") << QStringLiteral("e\u0301mile") << QStringLiteral("E\u0301");
        // Upper-casing can lengthen the text: ß becomes SS, so the initial may be two letters
        // long.
        QTest::newRow("full case mapping") << "ßa" << "SS";
        // This letter takes two UTF-16 code units, a surrogate pair. Taking just the first QChar
        // would leave half a character.
        QTest::newRow("outside the BMP") << QStringLiteral("\U0001D4D0bc") << QStringLiteral("\U0001D4D0");
    }
    void avatarInitial()
    {
        QFETCH(QString, savedName);
        QFETCH(QString, initial);
        QCOMPARE(accountInitial(savedName), initial);
        SettingsAccountAvatar avatar(26);
        avatar.setSavedName(savedName);
        // The widget has to agree with the free function for the same name, so both are held to
        // one expected value.
        QCOMPARE(avatar.initial(), initial);
        // The constructor's 26 is the side of a square, and it holds whatever the initial,
        // including the two-letter SS.
        QCOMPARE(avatar.size(), QSize(26, 26));
    }
};

TOVAN_TEST(SettingsKitTest)
#include "tst_SettingsKit.moc"
