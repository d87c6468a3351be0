#include "TestRegistry.h"

#include "ui-kit/SchemeInk.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

using namespace tovan;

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
};

TOVAN_TEST(SchemeInkTest)
#include "tst_SchemeInk.moc"
