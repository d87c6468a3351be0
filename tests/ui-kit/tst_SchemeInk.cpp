#include "SymbolInk.h"
#include "TestRegistry.h"

#include "ui-kit/SchemeInk.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace tovan;

namespace schemeinktest {
// The colour a symbol was drawn in, without its alpha.
QRgb inkOf(const QPixmap& symbol) { return test::symbolInk(symbol).value_or(0) & 0xFFFFFFu; }
} // namespace schemeinktest

// A colour given by hand to a palette role follows every change of scheme, and is the one of the
// scheme its widget is drawn in (a subtree may be drawn dark in a light application).
class SchemeInkTest : public QObject {
    Q_OBJECT
    // The application's palette reaches the windows through their events.
    static void switchTo(ColorScheme scheme)
    {
        TovanPalette::apply(scheme);
        QCoreApplication::processEvents();
    }

private slots:
    void cleanup() { TovanPalette::apply(ColorScheme::light); }

    void followsTheSchemeItIsDrawnIn()
    {
        switchTo(ColorScheme::light);
        QWidget page;
        QLabel* label = new QLabel(QStringLiteral("Name"), &page);
        page.show(); // a window the palette reaches
        schemeInk::follow(label, QPalette::WindowText, SemanticColor::secondaryLabel);
        const auto ink = [label] { return label->palette().color(QPalette::WindowText); };
        QCOMPARE(ink(), TovanPalette::color(SemanticColor::secondaryLabel, ColorScheme::light));

        switchTo(ColorScheme::dark);
        QCOMPARE(ink(), TovanPalette::color(SemanticColor::secondaryLabel, ColorScheme::dark));
        switchTo(ColorScheme::light);
        QCOMPARE(ink(), TovanPalette::color(SemanticColor::secondaryLabel, ColorScheme::light));

        // Given again, the role takes the new colour (scaled) and keeps following with it.
        schemeInk::follow(label, QPalette::WindowText, SemanticColor::label, 0.5);
        QCOMPARE(ink(), TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::label, ColorScheme::light), 0.5));
        switchTo(ColorScheme::dark);
        QCOMPARE(ink(), TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::label, ColorScheme::dark), 0.5));

        // Moved into a subtree drawn dark in a light application, it takes that scheme's colour.
        switchTo(ColorScheme::light);
        QWidget darkCard;
        darkCard.setPalette(TovanPalette::palette(ColorScheme::dark));
        darkCard.show();
        label->setParent(&darkCard);
        QCOMPARE(ink(), TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::label, ColorScheme::dark), 0.5));
    }

    // A symbol is drawn anew in each scheme, in a label and as a button's icon, and in the scheme
    // of the subtree it is drawn in.
    void aSymbolFollowsTheScheme()
    {
        using schemeinktest::inkOf;
        switchTo(ColorScheme::light);
        QWidget page;
        auto* label = new QLabel(&page);
        auto* button = new QPushButton(&page);
        button->setIconSize(QSize(11, 11));
        page.show();
        schemeInk::followSymbol(label, QStringLiteral("magnifyingglass"), SemanticColor::secondaryLabel, 12);
        schemeInk::followSymbol(button, QStringLiteral("xmark"), SemanticColor::red);
        const auto rgb = [](SemanticColor c, ColorScheme s) { return TovanPalette::color(c, s).rgb() & 0xFFFFFFu; };
        const auto labelInk = [label] { return inkOf(label->pixmap()); };
        const auto buttonInk = [button] { return inkOf(button->icon().pixmap(button->iconSize())); };
        QCOMPARE(label->pixmap().deviceIndependentSize().toSize(), QSize(12, 12));
        QCOMPARE(labelInk(), rgb(SemanticColor::secondaryLabel, ColorScheme::light));
        QCOMPARE(buttonInk(), rgb(SemanticColor::red, ColorScheme::light));

        switchTo(ColorScheme::dark);
        QCOMPARE(labelInk(), rgb(SemanticColor::secondaryLabel, ColorScheme::dark));
        QCOMPARE(buttonInk(), rgb(SemanticColor::red, ColorScheme::dark));
        switchTo(ColorScheme::light);
        QCOMPARE(labelInk(), rgb(SemanticColor::secondaryLabel, ColorScheme::light));
        QCOMPARE(buttonInk(), rgb(SemanticColor::red, ColorScheme::light));

        // Given again, the label shows the new symbol; moved under a dark card, it draws it dark.
        schemeInk::followSymbol(label, QStringLiteral("info.circle"), SemanticColor::label, 11);
        QCOMPARE(label->pixmap().deviceIndependentSize().toSize(), QSize(11, 11));
        QWidget darkCard;
        darkCard.setPalette(TovanPalette::palette(ColorScheme::dark));
        darkCard.show();
        label->setParent(&darkCard);
        QCOMPARE(labelInk(), rgb(SemanticColor::label, ColorScheme::dark));
    }
};

TOVAN_TEST(SchemeInkTest)
#include "tst_SchemeInk.moc"
