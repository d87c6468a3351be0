/*
 * Checks how a table row button picks its highlight opacity and how the shown value follows hover,
 * press and focus. The choice itself is tested on TovanTableRowButtonStyle alone, without a
 * widget. The widget tests then send events to a real row and read the displayed opacity, with
 * reduced motion on by default so that changes land at once, and one test turning motion back on
 * to watch the value travel.
 */
#include "TestRegistry.h"

#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanTableRowButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

using namespace tovan;

class TovanTableRowButtonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With motion reduced, the tests can compare the displayed opacity right after an event. A
    // test that wants the animation has to set the override again itself.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void highlightOpacity_data()
    {
        QTest::addColumn<bool>("highlightsFocus");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<double>("expected");
        QTest::newRow("rest") << true << false << false << false << 0.0;
        QTest::newRow("hovered") << true << false << true << false << 0.055;
        QTest::newRow("focused, shown") << true << false << false << true << 0.055;
        // Focus counts only when the style highlights it, so the same state that gave 0.055 above
        // gives 0 here.
        QTest::newRow("focused, not shown") << false << false << false << true << 0.0;
        // Pressing wins over the other states and is not added to them: the result is 0.1, not
        // 0.155.
        QTest::newRow("pressed while hovered and focused") << true << true << true << true << 0.1;
        QTest::newRow("pressed") << false << true << false << false << 0.1;
    }
    void highlightOpacity()
    {
        QFETCH(bool, highlightsFocus);
        QFETCH(bool, pressed);
        QFETCH(bool, hovered);
        QFETCH(bool, focused);
        QFETCH(double, expected);
        const TovanTableRowButtonStyle style{0.055, 0.1, highlightsFocus};
        QCOMPARE(style.highlightOpacity(pressed, hovered, focused), expected);
    }

    void rowReactsAcrossItsWholeWidth()
    {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* row = new TovanTableRowButton({0.06, 0.1, false}, &window);
        auto* content = new QHBoxLayout(row);
        content->addWidget(new QLabel(QStringLiteral("Biology"), row));
        content->addStretch();
        layout->addWidget(row);
        window.resize(400, 60);
        window.show();
        // The row has to take all the width its layout offers instead of staying as wide as its
        // label; the click below depends on that.
        QCOMPARE(row->width(), window.width() - layout->contentsMargins().left() - layout->contentsMargins().right());
        int clicks = 0;
        connect(row, &QAbstractButton::clicked, this, [&] { ++clicks; });
        // The empty right-hand part of the row clicks too.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 5, row->height() / 2));
        QCOMPARE(clicks, 1);
    }

    void stateChangesRepaintTheHighlight()
    {
        TovanTableRowButton row({0.055, 0.1, true});
        row.resize(300, 40);
        row.show();
        QCOMPARE(row.displayedOpacity(), 0.0);
        // The enter event is built and sent by hand, so no real pointer is needed and the row has
        // handled it when sendEvent returns.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&row, &enter);
        QVERIFY(row.isHovered());
        // Reduced motion: at once.
        QCOMPARE(row.displayedOpacity(), 0.055);
        row.setDown(true);
        // setDown changes the state without sending pressed(), so the test sends the signal
        // itself, and released() likewise below.
        emit row.pressed();
        QCOMPARE(row.displayedOpacity(), 0.1);
        QVERIFY(row.highlightColor().alphaF() > 0);
        row.setDown(false);
        emit row.released();
        // The pointer is still over the row, so letting go falls back to the hover value and not
        // to 0.
        QCOMPARE(row.displayedOpacity(), 0.055);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&row, &leave);
        QCOMPARE(row.displayedOpacity(), 0.0);
        QCOMPARE(row.highlightColor().alpha(), 0);
    }

    void hoverAnimatesWithMotion()
    {
        // Undoes the reduced motion set in init().
        TovanMotionPreference::shared().setOverride(false);
        TovanTableRowButton row({0.055, 0.1, true});
        row.resize(300, 40);
        row.show();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&row, &enter);
        // Directly after the event the target is already 0.055 but the shown value is still on its
        // way there.
        QVERIFY(row.displayedOpacity() < 0.055);
        QCOMPARE(row.targetOpacity(), 0.055);
        QTRY_COMPARE(row.displayedOpacity(), 0.055);
    }
};

TOVAN_TEST(TovanTableRowButtonTest)
#include "tst_TovanTableRowButton.moc"
