/*
 * Pins down the look shared by the application's widgets: palette colours, contrast, fonts and
 * symbols. Colour tests ask TovanPalette for values in both schemes and measure contrast ratios
 * instead of comparing against fixed inks. Symbol tests render to images and count pixels through
 * the coverage helper. Applying a scheme changes state that belongs to the whole application, so
 * cleanup puts the light scheme back after each test. The tests need an application already set up
 * with its style and bundled fonts.
 */
#include "KitPrinting.h"
#include "TestRegistry.h"

#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanStyle.h"
#include "ui-kit/TovanSymbols.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

using namespace tovan;

// Lets a colour role be a column of test data. It stands at global scope, as the macro requires,
// hence the qualified name.
Q_DECLARE_METATYPE(tovan::SemanticColor)

namespace {

// Count of pixels with any coverage, and whether every covered pixel carries the tint's hue.
struct Coverage {
    int covered = 0;
    // Starts true and is only ever cleared, so an empty image counts as tinted. Callers that rely
    // on it must check `covered` as well.
    bool tinted = true;
};

Coverage coverage(const QImage& source, const QColor& tint)
{
    // Plain ARGB32 keeps colour apart from alpha. In a premultiplied image, a pure red pixel at
    // alpha 210 would read as red 210 and miss the tint by 45.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    Coverage c;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor px = QColor::fromRgba(image.pixel(x, y));
            if (px.alpha() == 0)
                continue;
            ++c.covered;
            // Fainter pixels count as covered but are not compared, because their colour loses
            // precision when alpha is divided out. The tolerance of 2 absorbs rounding: for a tint
            // of 128, values from 126 to 130 pass.
            if (px.alpha() > 200 && (std::abs(px.red() - tint.red()) > 2 || std::abs(px.green() - tint.green()) > 2
                                     || std::abs(px.blue() - tint.blue()) > 2))
                c.tinted = false;
        }
    }
    return c;
}

} // namespace

class TovanLookTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test and each data row, even a failed one, so a row that applied the dark
    // scheme does not colour what follows.
    void cleanup() { TovanPalette::apply(ColorScheme::light); }

    void paletteHasBothValuesForEveryRole()
    {
        for (SemanticColor role : TovanPalette::allRoles()) {
            QVERIFY(TovanPalette::color(role, ColorScheme::light).isValid());
            QVERIFY(TovanPalette::color(role, ColorScheme::dark).isValid());
        }
        // A deliberate tripwire: adding or removing a role means changing this number too.
        QCOMPARE(TovanPalette::allRoles().size(), 23);
    }

    void paletteSchemes_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<bool>("darkText");
        QTest::newRow("light") << int(ColorScheme::light) << QColor(0xEC, 0xEC, 0xEC) << true;
        QTest::newRow("dark") << int(ColorScheme::dark) << QColor(0x32, 0x32, 0x32) << false;
    }

    // One call to apply must reach three places: the palette's own current scheme, the colours it
    // hands out and the QApplication palette that ordinary widgets draw from.
    void paletteSchemes()
    {
        QFETCH(int, scheme);
        QFETCH(QColor, window);
        QFETCH(bool, darkText);
        const auto s = ColorScheme(scheme);
        TovanPalette::apply(s);
        QCOMPARE(TovanPalette::currentScheme(), s);
        QCOMPARE(TovanPalette::windowBackground(), window);
        QCOMPARE(QApplication::palette().color(QPalette::Window), window);
        // The application's own style, over Fusion.
        const auto* style = qobject_cast<TovanStyle*>(QApplication::style());
        // The cast gives null for any other style, so this has to pass before baseStyle() is
        // called.
        QVERIFY(style);
        QCOMPARE(style->baseStyle()->name().toLower(), QStringLiteral("fusion"));
        const QColor text = QApplication::palette().color(QPalette::WindowText);
        // Lightness runs from 0 to 255, so 128 splits dark text from light without fixing the
        // exact colour.
        QCOMPARE(text.lightness() < 128, darkText);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), TovanPalette::accent());
    }

    void contrastRatioEnds()
    {
        // Black on white is the highest ratio there is, 21:1. It is scaled and rounded to 2100 to
        // avoid comparing inexact doubles; equal colours give the lowest, 1:1.
        QCOMPARE(qRound(TovanPalette::contrastRatio(Qt::black, Qt::white) * 100), 2100);
        QCOMPARE(TovanPalette::contrastRatio(Qt::red, Qt::red), 1.0);
    }

    // Text colours over the surfaces they are drawn on, composited as they show: at least 4.5:1.
    void textReadsOnEveryBackground_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<SemanticColor>("ink");
        QTest::addColumn<SemanticColor>("background");
        const std::pair<const char*, SemanticColor> inks[] = {
            {"label", SemanticColor::label}, {"secondary", SemanticColor::secondaryLabel}, {"link", SemanticColor::link}};
        const std::pair<const char*, SemanticColor> backgrounds[] = {{"window", SemanticColor::windowBackground},
                                                                    {"control", SemanticColor::controlBackground},
                                                                    {"text", SemanticColor::textBackground}};
        // Two schemes, three inks and three backgrounds make 18 rows, named like "dark link on
        // window".
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
            for (const auto& [inkName, ink] : inks)
                for (const auto& [backgroundName, background] : backgrounds)
                    QTest::addRow("%s %s on %s", scheme == ColorScheme::dark ? "dark" : "light", inkName, backgroundName)
                        << scheme << ink << background;
    }
    void textReadsOnEveryBackground()
    {
        QFETCH(ColorScheme, scheme);
        QFETCH(SemanticColor, ink);
        QFETCH(SemanticColor, background);
        const QColor ground = TovanPalette::color(background, scheme);
        // A translucent ink has to be blended with its ground before it is measured. Black at half
        // alpha over white shows as mid grey, which reaches just under 4:1, although black itself
        // would score 21:1.
        const QColor shown = TovanPalette::composited(TovanPalette::color(ink, scheme), ground);
        const double ratio = TovanPalette::contrastRatio(shown, ground);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
    }

    void accentsAreLiftedOnlyWhereTheyWouldNotRead_data()
    {
        QTest::addColumn<QColor>("accent");
        QTest::newRow("source green") << QColor::fromRgbF(0.07f, 0.48f, 0.23f);
        QTest::newRow("gap green") << QColor::fromRgbF(0.10f, 0.39f, 0.24f);
        QTest::newRow("attachment blue") << QColor::fromRgbF(0.20f, 0.43f, 0.78f);
        QTest::newRow("chip amber") << QColor::fromRgbF(0.65f, 0.36f, 0.10f);
        QTest::newRow("tangent brick") << QColor::fromRgbF(0.67f, 0.27f, 0.20f);
        // Reaches nearly 10:1 on the dark window colour, so it covers the branch where the accent
        // must come back unchanged. "source green" reaches only about 2.4:1 there and has to be
        // lifted.
        QTest::newRow("already light") << QColor::fromRgbF(0.9f, 0.9f, 0.6f);
    }

    // The light scheme must return the accent untouched. In the dark one the result is held
    // between two limits: at least 4.5:1, and below 4.6:1 when the accent had to be changed, so
    // that lifting does not wash a colour out more than it must.
    void accentsAreLiftedOnlyWhereTheyWouldNotRead()
    {
        QFETCH(QColor, accent);
        QCOMPARE(TovanPalette::readableAccent(accent, ColorScheme::light), accent);
        const QColor window = TovanPalette::color(SemanticColor::windowBackground, ColorScheme::dark);
        const QColor dark = TovanPalette::readableAccent(accent, ColorScheme::dark);
        QVERIFY(TovanPalette::contrastRatio(dark, window) >= 4.5);
        if (TovanPalette::contrastRatio(accent, window) >= 4.5)
            QCOMPARE(dark, accent);
        else // just far enough: a little less would not read
            QVERIFY(TovanPalette::contrastRatio(dark, window) < 4.6);
        // Translucent ink keeps its alpha.
        QColor faint = accent;
        // Alpha is stored as an integer, so 0.5 does not survive exactly; the check below compares
        // with the value read back rather than with 0.5.
        faint.setAlphaF(0.5f);
        QCOMPARE(TovanPalette::readableAccent(faint, ColorScheme::dark).alphaF(), faint.alphaF());
    }

    // The grey starts at about 2.5:1 on this ground. White would reach only about 1.2:1 and black
    // nearly 18:1, so darkening is the one direction that can get to 4.5:1.
    void liftingGoesTowardTheFartherEnd()
    {
        // Grey ink on a light ground darkens.
        const QColor lifted = TovanPalette::liftedForContrast(QColor(150, 150, 150), QColor(236, 236, 236));
        QVERIFY(lifted.lightness() < 150);
        QVERIFY(TovanPalette::contrastRatio(lifted, QColor(236, 236, 236)) >= 4.5);
    }

    // Against several grounds at once (a ring over a card's blue outline and the dark canvas) the
    // ink reads 3:1 on each; where no step does, it ends where it reads best.
    void liftingAgainstSeveralGrounds_data()
    {
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QList<QColor>>("grounds");
        QTest::addColumn<bool>("reachable");
        const QColor blue(10, 132, 255);
        // The blue has about 3.6:1 on white and 3.2:1 on the light grey, so both grounds are met
        // without a change.
        QTest::newRow("reads already: unchanged") << blue << QList<QColor>{QColor(Qt::white), QColor(240, 240, 240)} << true;
        QTest::newRow("blue outline on a dark canvas") << blue << QList<QColor>{QColor(30, 30, 30), QColor(0, 110, 230)} << true;
        QTest::newRow("light toolbar on a white window") << blue << QList<QColor>{QColor(Qt::white), QColor(90, 150, 230)} << true;
        // No luminance fits all three: 3:1 needs at most 0.30 against white and at least 0.10
        // against black, while the grey asks for more than 0.40 or almost zero.
        QTest::newRow("white, black and a dark grey") << blue << QList<QColor>{QColor(Qt::white), QColor(Qt::black), QColor(90, 90, 90)} << false;
    }
    void liftingAgainstSeveralGrounds()
    {
        QFETCH(QColor, ink);
        QFETCH(QList<QColor>, grounds);
        QFETCH(bool, reachable);
        const QColor lifted = TovanPalette::liftedForContrast(ink, grounds, 3.0);
        // Starts at the highest possible ratio, so the first ground always sets it; what remains
        // is the contrast on the worst ground.
        double least = 21;
        for (const QColor& ground : grounds)
            least = std::min(least, TovanPalette::contrastRatio(lifted, ground));
        if (reachable) {
            QVERIFY2(least >= 3.0, qPrintable(QString::number(least)));
        } else {
            // No colour stands 3:1 against all of them: it goes all the way to white or black.
            QVERIFY2(lifted.rgb() == qRgb(255, 255, 255) || lifted.rgb() == qRgb(0, 0, 0), qPrintable(lifted.name()));
        }
        // Worked out from the ink and grounds rather than from the row's name, so any row added
        // later is held to the same rule: an ink that already reads everywhere is returned as it
        // was.
        bool readsAlready = true;
        for (const QColor& ground : grounds)
            readsAlready = readsAlready && TovanPalette::contrastRatio(ink, ground) >= 3.0;
        if (readsAlready)
            QCOMPARE(lifted, ink);
    }

    // The first apply puts the palette in a known state before the spy listens. Applying the same
    // scheme again must stay silent, and a real change must send one signal that carries the new
    // scheme.
    void applyingAnotherSchemeNotifiesOnce()
    {
        TovanPalette::apply(ColorScheme::light);
        QSignalSpy spy(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged);
        TovanPalette::apply(ColorScheme::light);
        QCOMPARE(spy.count(), 0);
        TovanPalette::apply(ColorScheme::dark);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<ColorScheme>(), ColorScheme::dark);
    }

    void fontDesigns_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<QString>("family");
        QTest::newRow("system") << int(FontDesign::system) << QStringLiteral("Inter");
        QTest::newRow("rounded") << int(FontDesign::rounded) << QStringLiteral("Inter");
        QTest::newRow("serif") << int(FontDesign::serif) << QStringLiteral("Noto Serif");
        QTest::newRow("monospaced") << int(FontDesign::monospaced) << QStringLiteral("JetBrains Mono");
    }

    void fontDesigns()
    {
        QFETCH(int, design);
        QFETCH(QString, family);
        // The size of 12.5 is chosen to show the rounding: it becomes 13 whole pixels. A point
        // size of -1 is Qt's sign that a font was sized in pixels, and a second family must be
        // there as a fallback.
        const QFont f = TovanFonts::font(12.5, FontWeight::semibold, FontDesign(design));
        QCOMPARE(TovanFonts::families(FontDesign(design)).first(), family);
        QVERIFY(TovanFonts::families(FontDesign(design)).size() >= 2);
        QCOMPARE(f.families().first(), family);
        QCOMPARE(f.pixelSize(), 13);
        QCOMPARE(f.pointSizeF(), -1.0);
        QCOMPARE(f.weight(), QFont::DemiBold);
        // The bundled faces are installed by bootstrap; the resolved family is the preferred one.
        QCOMPARE(QFontInfo(f).family(), family);
    }

    // Headline is the one style that is bold by default, and the three smallest styles share 10
    // pixels.
    void textStyles_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("weight");
        QTest::newRow("largeTitle") << int(TextStyle::largeTitle) << 26 << int(QFont::Normal);
        QTest::newRow("title") << int(TextStyle::title) << 22 << int(QFont::Normal);
        QTest::newRow("title2") << int(TextStyle::title2) << 17 << int(QFont::Normal);
        QTest::newRow("title3") << int(TextStyle::title3) << 15 << int(QFont::Normal);
        QTest::newRow("headline") << int(TextStyle::headline) << 13 << int(QFont::Bold);
        QTest::newRow("body") << int(TextStyle::body) << 13 << int(QFont::Normal);
        QTest::newRow("callout") << int(TextStyle::callout) << 12 << int(QFont::Normal);
        QTest::newRow("subheadline") << int(TextStyle::subheadline) << 11 << int(QFont::Normal);
        QTest::newRow("footnote") << int(TextStyle::footnote) << 10 << int(QFont::Normal);
        QTest::newRow("caption") << int(TextStyle::caption) << 10 << int(QFont::Normal);
        QTest::newRow("caption2") << int(TextStyle::caption2) << 10 << int(QFont::Normal);
    }

    void textStyles()
    {
        QFETCH(int, style);
        QFETCH(int, pixels);
        QFETCH(int, weight);
        const QFont f = TovanFonts::font(TextStyle(style));
        QCOMPARE(f.pixelSize(), pixels);
        QCOMPARE(int(f.weight()), weight);
        // A weight passed in wins over the style's own: headline, bold by default, comes back
        // medium.
        QCOMPARE(TovanFonts::font(TextStyle(style), FontWeight::medium).weight(), QFont::Medium);
    }

    void everySymbolResolvesAndRenders_data()
    {
        QTest::addColumn<QString>("name");
        // Rows come from the symbol list itself, so a newly added symbol is tested without
        // touching this file.
        for (const QString& name : TovanSymbols::names())
            QTest::newRow(qPrintable(name)) << name;
    }

    void everySymbolResolvesAndRenders()
    {
        QFETCH(QString, name);
        const QString path = TovanSymbols::resourcePath(name);
        QVERIFY(QFile::exists(path));
        // Holds in both directions: a name ending in ".fill" must resolve into the fill folder,
        // and any other name must not.
        QCOMPARE(path.contains(QLatin1String("/fill/")), name.endsWith(QLatin1String(".fill")));
        const QColor tint(0x20, 0x80, 0xE0);
        const QPixmap pm = TovanSymbols::pixmap(name, tint, 24, 1.0);
        QCOMPARE(pm.size(), QSize(24, 24));
        const Coverage c = coverage(pm.toImage(), tint);
        // The limit is low, 10 of 576 pixels, so that thin line symbols pass while a blank drawing
        // fails. This also gives the tint check below something to look at.
        QVERIFY2(c.covered > 10, qPrintable(name));
        QVERIFY(c.tinted);
        const QIcon icon = TovanSymbols::icon(name, tint);
        QVERIFY(!icon.isNull());
        QVERIFY(coverage(icon.pixmap(QSize(16, 16)).toImage(), tint).covered > 5);
    }

    // An unknown name must give an empty path and null images, which a caller can test for.
    void unknownSymbolsGiveNothing()
    {
        QVERIFY(!TovanSymbols::contains(QStringLiteral("not.a.symbol")));
        QVERIFY(TovanSymbols::resourcePath(QStringLiteral("not.a.symbol")).isEmpty());
        QVERIFY(TovanSymbols::pixmap(QStringLiteral("not.a.symbol"), Qt::black, 16).isNull());
        QVERIFY(TovanSymbols::icon(QStringLiteral("not.a.symbol"), Qt::black).isNull());
    }

    // Drawn symbols are kept: painting one again in another colour or at another size must not
    // hand back the first drawing.
    void aSymbolPaintedAgainTakesItsNewColourAndSize()
    {
        // Each call starts from a fresh transparent image, so a difference between two results can
        // come only from the symbol's painting.
        const auto draw = [](const QColor& color, int side) {
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            TovanSymbols::paint(&p, QRectF(0, 0, side, side), QStringLiteral("circle.fill"), color);
            return image;
        };
        const QImage red = draw(Qt::red, 20);
        const QImage blue = draw(Qt::blue, 20);
        // Red is drawn again after blue to show that the second colour did not replace the first
        // one's kept drawing. The centre pixel lies well inside the filled circle, so its colour
        // is exact.
        const QImage redAgain = draw(Qt::red, 20);
        QCOMPARE(QColor::fromRgba(red.pixel(10, 10)), QColor(Qt::red));
        QCOMPARE(QColor::fromRgba(blue.pixel(10, 10)), QColor(Qt::blue));
        QCOMPARE(redAgain, red);
        QCOMPARE(TovanSymbols::pixmap(QStringLiteral("circle.fill"), Qt::red, 20, 1.0).size(), QSize(20, 20));
        QCOMPARE(TovanSymbols::pixmap(QStringLiteral("circle.fill"), Qt::red, 40, 1.0).size(), QSize(40, 40));
    }

    void symbolPaintsIntoRectAndDimsWhenDisabled()
    {
        QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is read below.
            QPainter p(&image);
            TovanSymbols::paint(&p, QRectF(0, 0, 40, 20), QStringLiteral("circle.fill"), Qt::red);
        }
        // Square and centred: nothing left of x = 10.
        QCOMPARE(coverage(image.copy(0, 0, 9, 20), Qt::red).covered, 0);
        // A circle filling the 20x20 square would cover about 314 pixels, so 100 leaves ample room
        // for padding in the drawing.
        QVERIFY(coverage(image.copy(10, 0, 20, 20), Qt::red).covered > 100);
        const QIcon icon = TovanSymbols::icon(QStringLiteral("circle.fill"), Qt::red);
        const QImage disabled = icon.pixmap(QSize(20, 20), QIcon::Disabled).toImage();
        // The centre of the enabled symbol is opaque, so an alpha below 128 means the disabled
        // form has lost more than half its strength.
        QVERIFY(QColor::fromRgba(disabled.pixel(10, 10)).alpha() < 128);
    }
};

TOVAN_TEST(TovanLookTest)
#include "tst_TovanLook.moc"
