/*
 * Drives the canvas mode switcher with simulated clicks, drags, hovers and new inputs, and checks
 * which mode or corner it asks its owner for. The rig hosts one switcher on a hand-moved clock and
 * appends its two owner callbacks to lists. The rig never feeds a request back as new inputs, so a
 * chosen mode or corner shows up in a list while the switcher goes on with its old inputs. Waiting
 * selections fire only when a test advances the clock, which makes the 220 ms delay exact. The
 * reduced-motion override lives in a shared object and is undone by a scope guard.
 */
#include "ManualClock.h"
#include "CanvasModePrinting.h"
#include "TestRegistry.h"

#include "canvas/model/CanvasMagneticSwitcherGeometry.h"
#include "canvas/model/CanvasMagneticSwitcherState.h"
#include "canvas/view/modes/CanvasMagneticModeSwitcher.h"
#include "canvas/view/modes/CanvasMagneticStopTarget.h"
#include "canvas/view/modes/CanvasModeHoverLabel.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <chrono>

using namespace tovan;
using namespace std::chrono_literals;

namespace {

using SwitcherMode = CanvasWorkspaceMode;
using SwitcherCorner = CanvasModeRailPlacement;

// A switcher as its panel hosts it at `placement` (the track bent the other way), recording what it
// asks of its owner.
struct SwitcherRig {
    // Declared before the switcher, so it is destroyed after it: the switcher is built on this
    // clock and schedules its delayed selections there. The two lists come before it too, since
    // the callbacks write to them.
    test::ManualClock clock;
    QList<SwitcherMode> selected;
    QList<SwitcherCorner> moves;
    std::unique_ptr<CanvasMagneticModeSwitcher> switcher;

    // The switcher is built from inputs that capture this rig, so a rig has to stay where it was
    // constructed.
    explicit SwitcherRig(SwitcherCorner placement = SwitcherCorner::topLeft, SwitcherMode mode = SwitcherMode::canvas)
    {
        switcher = std::make_unique<CanvasMagneticModeSwitcher>(inputs(placement, mode), clock);
        switcher->show();
    }
    CanvasMagneticSwitcherInputs inputs(SwitcherCorner placement, SwitcherMode mode)
    {
        // The track is bent around the corner opposite the placement, so topLeft gives a
        // bottomRight track. Both callbacks only record; they append repeated requests as well,
        // which lets the tests count them.
        return {mode, mode, placement, canvasModeRailPlacement::opposite(placement),
                [this](SwitcherMode m) { selected << m; }, [this](SwitcherCorner c) { moves << c; }};
    }
    CanvasMagneticSwitcherState& state() { return switcher->state(); }
    CanvasMagneticStopTarget* stop(SwitcherMode mode) { return switcher->stopTarget(mode); }
    // The position is in the stop's own coordinates, hence rect() and not geometry(): a 34 by 34
    // stop is clicked at (17, 17).
    void click(SwitcherMode mode) { QTest::mouseClick(stop(mode), Qt::LeftButton, {}, QRectF(stop(mode)->rect()).center().toPoint()); }

    // A drag with the pointer grabbed by `target` (the stop it began on, or the switcher itself),
    // through `path` given in the switcher's coordinates.
    void drag(QWidget* target, const QList<QPointF>& path)
    {
        // Events go straight to the target instead of to whichever widget lies under the pointer,
        // as happens while a pressed widget holds the grab. The point is mapped to the target's
        // coordinates for each event, so it may lie far outside the target.
        const auto send = [target, this](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            const QPointF local = target->mapFrom(switcher.get(), at);
            QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, {});
            QApplication::sendEvent(target, &event);
        };
        send(QEvent::MouseButtonPress, path.first(), Qt::LeftButton, Qt::LeftButton);
        // Starts at the second point because the press has used the first. The path must not be
        // empty; a single point gives a press and a release with no move between.
        for (int i = 1; i < path.size(); ++i)
            send(QEvent::MouseMove, path[i], Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, path.last(), Qt::LeftButton, Qt::NoButton);
    }
    // Uses geometry(), which is relative to the switcher, so the result can be compared with
    // stopPoints() and passed on to drag().
    QPointF stopCentre(SwitcherMode mode) { return QRectF(stop(mode)->geometry()).center(); }
};

struct SwitcherMotion {
    // Has to be created before the rig so that the override already holds when the switcher is
    // built. The destructor goes back to no override, also when a failed check returns early, so
    // the next test does not inherit it.
    explicit SwitcherMotion(bool reduce) { TovanMotionPreference::shared().setOverride(reduce); }
    ~SwitcherMotion() { TovanMotionPreference::shared().setOverride(std::nullopt); }
};

} // namespace

class tst_CanvasModeSwitcher : public QObject {
    Q_OBJECT

private slots:
    void stopsSitOnTheTrackOfTheOppositeCorner();
    void clickShowsAtOnceAndSelectsAfterTheDelay();
    void reduceMotionSelectsOnTheNextTurn();
    void twoQuickClicksApplyOnlyTheSecond();
    void clickOnTheCurrentModeStillSelectsIt();
    void dragFollowsTheNearestStop();
    void shortDragSelectsWhereItEnded();
    void dragBelowSevenPointsIsAClick();
    void fling_data();
    void fling();
    void flingDropsAWaitingChoice();
    void nextCornerFromEveryEntry();
    void newInputsMoveTheTrack();
    void hoverShowsTheTitleTowardTheMiddle();
};

void tst_CanvasModeSwitcher::stopsSitOnTheTrackOfTheOppositeCorner()
{
    // Placement topLeft is the case checked here, so the points come from the bottomRight track.
    SwitcherRig rig(SwitcherCorner::topLeft);
    QCOMPARE(rig.state().trackCorner(), SwitcherCorner::bottomRight);
    const auto points = canvasMagneticSwitcher::stopPoints(SwitcherCorner::bottomRight, canvasMagneticSwitcher::size);
    const auto& ring = canvasWorkspaceMode::ringModes;
    for (size_t i = 0; i < ring.size(); ++i) {
        QCOMPARE(rig.stop(ring[i])->size(), QSize(34, 34));
        // Widget geometry is in whole pixels while the points are not. Rounding moves a centre by
        // up to half a pixel on each axis, which adds up to the 1.0 allowed.
        QVERIFY((rig.stopCentre(ring[i]) - points[i]).manhattanLength() <= 1.0);
        QCOMPARE(rig.stop(ring[i])->accessibleName(), canvasWorkspaceMode::title(ring[i]));
    }
    // The button for the next corner takes the point at index 4 on the same track.
    QVERIFY((QRectF(rig.switcher->nextCornerTarget()->geometry()).center() - points[4]).manhattanLength() <= 1.0);
    QCOMPARE(rig.switcher->nextCornerTarget()->title(), QStringLiteral("Next Corner"));
    QCOMPARE(rig.switcher->nextCornerTarget()->symbol(), QStringLiteral("arrow.clockwise"));
    QCOMPARE(rig.switcher->size(), QSize(136, 136));
    QVERIFY(rig.stop(SwitcherMode::canvas)->isSelected());
    QVERIFY(!rig.switcher->nextCornerTarget()->isSelected());
    // Shown as it is on arrival, without a spring.
    QCOMPARE(rig.stop(SwitcherMode::canvas)->selection(), 1.0);
    QCOMPARE(rig.stop(SwitcherMode::notes)->selection(), 0.0);
}

void tst_CanvasModeSwitcher::clickShowsAtOnceAndSelectsAfterTheDelay()
{
    SwitcherRig rig;
    rig.click(SwitcherMode::sources);
    // The click only leaves a candidate and the ID of a waiting selection. The displayed mode
    // follows the candidate at once, although the owner's mode is still canvas.
    QCOMPARE(rig.state().dragCandidate(), std::optional(SwitcherMode::sources));
    QVERIFY(rig.state().pendingSelectionID().has_value());
    QCOMPARE(rig.state().displayedMode(), SwitcherMode::sources);
    QVERIFY(rig.stop(SwitcherMode::sources)->isSelected());
    QVERIFY(!rig.stop(SwitcherMode::canvas)->isSelected());
    // 219 ms is one short of the delay; the next millisecond makes it 220 and fires the selection.
    rig.clock.advance(219ms);
    QVERIFY(rig.selected.isEmpty());
    rig.clock.advance(1ms);
    QCOMPARE(rig.selected, QList<SwitcherMode>{SwitcherMode::sources});
    QCOMPARE(rig.state().dragCandidate(), std::nullopt);
    QCOMPARE(rig.state().pendingSelectionID(), std::nullopt);
    // The owner has not passed the new mode back yet: the ring shows the old one again.
    QCOMPARE(rig.state().displayedMode(), SwitcherMode::canvas);
    // A further second shows that the timer fires once and does not repeat.
    rig.clock.advance(1s);
    QCOMPARE(rig.selected.size(), 1);
}

void tst_CanvasModeSwitcher::reduceMotionSelectsOnTheNextTurn()
{
    SwitcherMotion motion(true);
    SwitcherRig rig;
    rig.click(SwitcherMode::notes);
    // Even with no delay the owner is not called from inside the click: the choice waits for the
    // clock to run, which advance(0ms) does.
    QVERIFY(rig.selected.isEmpty());
    QVERIFY(rig.stop(SwitcherMode::notes)->isSelected());
    QCOMPARE(rig.stop(SwitcherMode::notes)->selection(), 1.0); // no spring under reduce motion
    rig.clock.advance(0ms);
    QCOMPARE(rig.selected, QList<SwitcherMode>{SwitcherMode::notes});
}

void tst_CanvasModeSwitcher::twoQuickClicksApplyOnlyTheSecond()
{
    SwitcherRig rig;
    rig.click(SwitcherMode::sources);
    const auto first = rig.state().pendingSelectionID();
    rig.clock.advance(100ms);
    rig.click(SwitcherMode::mindMap);
    // The second click replaces the waiting ID. The first choice would have been due at 220 ms and
    // the second is due at 100 + 220 = 320 ms.
    QVERIFY(rig.state().pendingSelectionID() != first);
    rig.clock.advance(200ms);
    // The time is now 300 ms, past the first deadline, so an empty list proves that the first
    // choice was dropped.
    QVERIFY(rig.selected.isEmpty());
    rig.clock.advance(20ms);
    QCOMPARE(rig.selected, QList<SwitcherMode>{SwitcherMode::mindMap});
    rig.clock.advance(1s);
    QCOMPARE(rig.selected, QList<SwitcherMode>{SwitcherMode::mindMap});
}

void tst_CanvasModeSwitcher::clickOnTheCurrentModeStillSelectsIt()
{
    SwitcherRig rig(SwitcherCorner::bottomRight, SwitcherMode::notes);
    // The clicked mode equals the current one; the request must still reach the owner and not be
    // filtered out as no change.
    rig.click(SwitcherMode::notes);
    rig.clock.advance(220ms);
    QCOMPARE(rig.selected, QList<SwitcherMode>{SwitcherMode::notes});
}

void tst_CanvasModeSwitcher::dragFollowsTheNearestStop()
{
    SwitcherRig rig;
    // The point lies a little off the stop's centre, so the nearest stop has to be found, not an
    // exact hit. Reporting a drag sets the candidate but starts no waiting selection; that needs
    // the end of the drag.
    rig.state().dragChanged(rig.stopCentre(SwitcherMode::notes) + QPointF(3, 2), canvasMagneticSwitcher::size);
    QCOMPARE(rig.state().dragCandidate(), std::optional(SwitcherMode::notes));
    QVERIFY(rig.stop(SwitcherMode::notes)->isSelected());
    rig.state().dragChanged(rig.stopCentre(SwitcherMode::mindMap), canvasMagneticSwitcher::size);
    QCOMPARE(rig.state().dragCandidate(), std::optional(SwitcherMode::mindMap));
    QVERIFY(rig.selected.isEmpty());
    QCOMPARE(rig.state().pendingSelectionID(), std::nullopt);
}

void tst_CanvasModeSwitcher::shortDragSelectsWhereItEnded()
{
    SwitcherRig rig;
    // From the canvas stop 60 points along the track's straight toward the next stops.
    const QPointF start = rig.stopCentre(SwitcherMode::canvas);
    const QPointF end = rig.stopCentre(SwitcherMode::notes);
    // Guards the premise: a travel of 95 already counts as a fling in the rows below, so the stops
    // must be closer together than that for this to end as a choice.
    QVERIFY(QLineF(start, end).length() < 90);
    rig.drag(rig.stop(SwitcherMode::canvas), {start, start + (end - start) / 2, end});
    QCOMPARE(rig.state().dragCandidate(), std::optional(SwitcherMode::notes));
    rig.clock.advance(220ms);
    QCOMPARE(rig.selected, QList<SwitcherMode>{SwitcherMode::notes});
    QVERIFY(rig.moves.isEmpty());
    // The stop the drag began on was not clicked as well.
    rig.clock.advance(1s);
    QCOMPARE(rig.selected.size(), 1);
}

void tst_CanvasModeSwitcher::dragBelowSevenPointsIsAClick()
{
    SwitcherRig rig;
    const QPointF start = rig.stopCentre(SwitcherMode::sources);
    // The travel is about 5.7 points in a straight line, the root of 32, though its two axes add
    // up to 8. It must be measured as a length to stay below seven.
    rig.drag(rig.stop(SwitcherMode::sources), {start, start + QPointF(4, 4)});
    rig.clock.advance(220ms);
    QCOMPARE(rig.selected, QList<SwitcherMode>{SwitcherMode::sources});
}

// Qt Test runs fling() once for each row added here. The corner changes per axis, so a row can
// cross horizontally, cross on both axes or cross on neither.
void tst_CanvasModeSwitcher::fling_data()
{
    QTest::addColumn<SwitcherCorner>("placement");
    QTest::addColumn<QPointF>("translation");
    QTest::addColumn<SwitcherCorner>("expected");
    QTest::newRow("95 right from top left") << SwitcherCorner::topLeft << QPointF(95, 0) << SwitcherCorner::topRight;
    QTest::newRow("95 right from bottom left") << SwitcherCorner::bottomLeft << QPointF(95, 0) << SwitcherCorner::bottomRight;
    // The travel is long enough for a fling at about 113 points, but 80 on each axis carries it
    // across neither. The switcher still asks for a move, to the corner it is already in.
    QTest::newRow("diagonal 113, both below 84") << SwitcherCorner::topRight << QPointF(80, 80) << SwitcherCorner::topRight;
    QTest::newRow("up-left from bottom right") << SwitcherCorner::bottomRight << QPointF(-100, -100) << SwitcherCorner::topLeft;
}

void tst_CanvasModeSwitcher::fling()
{
    QFETCH(SwitcherCorner, placement);
    QFETCH(QPointF, translation);
    QFETCH(SwitcherCorner, expected);
    SwitcherRig rig(placement);
    const QPointF start = rig.stopCentre(SwitcherMode::sources);
    // The first step is a third of the way, at least 31 points in these rows, so the drag is well
    // under way before the pointer reaches the end.
    rig.drag(rig.stop(SwitcherMode::sources), {start, start + translation / 3, start + translation});
    // Exactly one request is expected, also in the row whose target equals the placement.
    QCOMPARE(rig.moves, QList<SwitcherCorner>{expected});
    QCOMPARE(rig.state().dragCandidate(), std::nullopt);
    rig.clock.advance(1s);
    QVERIFY(rig.selected.isEmpty());
}

void tst_CanvasModeSwitcher::flingDropsAWaitingChoice()
{
    SwitcherRig rig;
    rig.click(SwitcherMode::notes);
    rig.clock.advance(100ms);
    // Ends a drag on the state directly, with a travel of 150 to the right, while the click made
    // 100 ms earlier still waits. The fling has to cancel that choice as well as ask for the
    // corner.
    rig.state().dragEnded(QPointF(300, 68), QPointF(150, 0), canvasMagneticSwitcher::size);
    QCOMPARE(rig.state().pendingSelectionID(), std::nullopt);
    QCOMPARE(rig.moves, QList<SwitcherCorner>{SwitcherCorner::topRight});
    rig.clock.advance(1s);
    QVERIFY(rig.selected.isEmpty());
}

void tst_CanvasModeSwitcher::nextCornerFromEveryEntry()
{
    SwitcherRig rig(SwitcherCorner::bottomRight);
    QTest::mouseClick(rig.switcher->nextCornerTarget(), Qt::LeftButton, {}, QPoint(17, 17));
    QCOMPARE(rig.moves, QList<SwitcherCorner>{SwitcherCorner::bottomLeft});

    // Created without a parent, so the test owns the menu and deletes it.
    std::unique_ptr<QMenu> menu(rig.switcher->createContextMenu(nullptr));
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Move switcher to next corner"));
    menu->actions().first()->trigger();
    QCOMPARE(rig.moves.size(), 2);
    // The rig does not apply the move, so the placement is still bottomRight and the request is
    // bottomLeft again, not the corner after it.
    QCOMPARE(rig.moves.last(), SwitcherCorner::bottomLeft);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(rig.switcher.get());
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Notebook modes"));
    QAccessibleActionInterface* actions = accessible->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QStringLiteral("Move to next corner")));
    actions->doAction(QStringLiteral("Move to next corner"));
    QCOMPARE(rig.moves.size(), 3);
    QCOMPARE(rig.moves.last(), SwitcherCorner::bottomLeft);
    // Nothing of it chose a mode.
    rig.clock.advance(1s);
    QVERIFY(rig.selected.isEmpty());
}

void tst_CanvasModeSwitcher::newInputsMoveTheTrack()
{
    SwitcherRig rig(SwitcherCorner::topLeft);
    // The new inputs carry callbacks that append to the same lists, so the later check on the
    // moves still sees them.
    rig.switcher->setInputs(rig.inputs(SwitcherCorner::topRight, SwitcherMode::mindMap));
    QCOMPARE(rig.state().trackCorner(), SwitcherCorner::bottomLeft);
    const auto points = canvasMagneticSwitcher::stopPoints(SwitcherCorner::bottomLeft, canvasMagneticSwitcher::size);
    QVERIFY((rig.stopCentre(SwitcherMode::canvas) - points[0]).manhattanLength() <= 1.0);
    QVERIFY(rig.stop(SwitcherMode::mindMap)->isSelected());
    QVERIFY(!rig.stop(SwitcherMode::canvas)->isSelected());
    // The corner arithmetic follows the new placement.
    rig.switcher->moveToNextCorner();
    // From the new placement topRight the next corner is bottomRight; counting from the old
    // topLeft would have given topRight.
    QCOMPARE(rig.moves, QList<SwitcherCorner>{SwitcherCorner::bottomRight});
}

void tst_CanvasModeSwitcher::hoverShowsTheTitleTowardTheMiddle()
{
    // Under reduced motion the label's visibility can be checked right after the hover changes,
    // with no animation to wait for.
    SwitcherMotion motion(true);
    SwitcherRig rig(SwitcherCorner::topLeft);
    CanvasMagneticStopTarget* notes = rig.stop(SwitcherMode::notes);
    // Taken before the hover, because the visible label has to change the region in which the
    // switcher takes the pointer.
    const QRegion before = rig.switcher->interactiveRegion();
    notes->setHovered(true);
    CanvasModeHoverLabel* label = notes->hoverLabel();
    QVERIFY(label);
    QVERIFY(label->isVisible());
    QCOMPARE(label->title(), QStringLiteral("Notes"));
    QCOMPARE(label->parentWidget(), rig.switcher.get());
    // The stop's centre is in the switcher's coordinates. The label's geometry is too, as its
    // parent is the switcher and not the stop, so the offset can simply be added.
    const QPointF expected = rig.stopCentre(SwitcherMode::notes)
                             + QPointF(notes->tooltipOffset().width(), notes->tooltipOffset().height());
    QVERIFY((QRectF(label->geometry()).center() - expected).manhattanLength() <= 1.0);
    QVERIFY(rig.switcher->interactiveRegion() != before);
    notes->setHovered(false);
    QVERIFY(!label->isVisible());
}

TOVAN_TEST(tst_CanvasModeSwitcher)
#include "tst_CanvasModeSwitcher.moc"
