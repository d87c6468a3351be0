/*
 * Checks the look of the pane divider's capsule in each mix of active and hovered. The static
 * functions are first held against a table of colours and shadows, and a live control's drawn
 * values are then held against those functions. Motion is reduced throughout, so drawn values can
 * be read straight after a setter, with no animation to wait for.
 */
#include "TestRegistry.h"

#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPaneDividerControl.h"
#include "ui-kit/TovanPalette.h"

#include <QTest>

using namespace tovan;

class PaneDividerControlTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each test and each data row. The preference is
    // shared, so the override has to be lifted again or it would leak into later tests.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void restingLooks_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("green");
        QTest::addColumn<double>("greyOpacity");
        QTest::addColumn<double>("shadow");
        QTest::newRow("resting") << false << false << false << 0.34 << 0.08;
        QTest::newRow("hovered") << false << true << false << 0.48 << 0.14;
        // Active wins over hovered, so both dragging rows match. Their grey opacity is a filler
        // that the green branch never reads.
        QTest::newRow("dragging") << true << false << true << 0.0 << 0.14;
        QTest::newRow("dragging while hovered") << true << true << true << 0.0 << 0.14;
    }
    void restingLooks()
    {
        QFETCH(bool, active);
        QFETCH(bool, hovered);
        QFETCH(bool, green);
        QFETCH(double, greyOpacity);
        QFETCH(double, shadow);
        const QColor colour = TovanPaneDividerControl::capsuleColor(active, hovered);
        if (green) {
            QCOMPARE(colour, TovanPalette::color(SemanticColor::green));
        } else {
            const QColor secondary = TovanPalette::secondaryLabel();
            // rgb() leaves alpha out, so the hue is compared here and the opacity on its own, as a
            // share of the label colour's own alpha.
            QCOMPARE(colour.rgb(), secondary.rgb());
            QVERIFY(qAbs(colour.alphaF() - secondary.alphaF() * greyOpacity) < 0.005);
        }
        QCOMPARE(TovanPaneDividerControl::shadowOpacity(active, hovered), shadow);
    }

    // Drawn as the state says (motion reduced: no easing), in every order of changes.
    void drawnStateFollowsChanges()
    {
        TovanPaneDividerControl control;
        QCOMPARE(control.drawnCapsuleColor(), TovanPaneDividerControl::capsuleColor(false, false));
        control.setHovered(true);
        control.setActive(true);
        QCOMPARE(control.drawnCapsuleColor(), TovanPaneDividerControl::capsuleColor(true, true));
        QCOMPARE(control.drawnShadowOpacity(), 0.14);
        // Still hovered, so the look falls back to the hovered grey and not to the resting one:
        // the two flags are kept apart.
        control.setActive(false);
        QCOMPARE(control.drawnCapsuleColor(), TovanPaneDividerControl::capsuleColor(false, true));
        control.setHovered(false);
        QCOMPARE(control.drawnCapsuleColor(), TovanPaneDividerControl::capsuleColor(false, false));
        QCOMPARE(control.drawnShadowOpacity(), 0.08);
    }

    void takesNoPointer()
    {
        TovanPaneDividerControl control;
        // Mouse events pass through the control to what lies beneath, and it never takes keyboard
        // focus.
        QVERIFY(control.testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(control.focusPolicy(), Qt::NoFocus);
    }
};

TOVAN_TEST(PaneDividerControlTest)
#include "tst_PaneDividerControl.moc"
