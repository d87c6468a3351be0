/*
 * Drives a whole mind-map screen, and for the layout checks a bare inspector card, to pin down how
 * the hover card opens, stays, closes and fits its text, and how the toolbar and search act on the
 * map. The screen tests build a rig, get a loaded 13-node map from shownMap(), act through pointer
 * calls or sent events, and move time with rig.advance() so that waits can be checked to the
 * millisecond. Results are read back from the screen, its model, the card's inputs and the rig's
 * record of exits. The card tests skip the rig: they fill Inputs, show the widget and measure what
 * it lays out or paints.
 */
#include "MindMapScreenRig.h"
#include "TestRegistry.h"

#include "mindmap/model/MindMapHoverGeometry.h"
#include "mindmap/model/MindMapScreenContent.h"
#include "mindmap/view/MindMapInspector.h"
#include "mindmap/view/MindMapNodeView.h"
#include "mindmap/view/MindMapToolbar.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WrappedTextLines.h"
#include "mindmap/model/MindMapInspectorContent.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::mindmap;

// QtTest keeps each data column in a QVariant, so the optional types used with addColumn and
// QFETCH have to be known as metatypes.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QUuid>)
Q_DECLARE_METATYPE(std::optional<tovan::CanvasPrincipleEvidenceArtifact::Kind>)

namespace tst_mindmaphovercard {

// Each entry reads id, then "<" and the parent's id, then ":" and a position among its siblings,
// then the title. So "6<2:1 Distance" is node 6 under node 2 (Work). The tests lean on this shape:
// 1 is the root, 2 and 3 have children, 5 and 6 are leaves, and exactly eight titles contain
// "forc" when case is ignored, Workforce among them.
const QStringList map{"1:0 Energy", "2<1:0 Work", "3<1:1 Heat", "4<1:2 Power", "5<2:0 Force", "6<2:1 Distance",
                      "7<2:2 Force carrier", "8<2:3 Forcefield", "9<2:4 Forces", "10<3:0 Forceless", "11<3:1 Forced",
                      "12<3:2 Forcing", "13<3:3 Workforce"};

// Question n gets the id pid(100 + n), which keeps it apart from the map's topics at pid(1) to
// pid(13). evidenceEvent() and citation() use the same offset, so question 1 is pid(101) in all
// three.
CanvasQuestion question(int n, std::optional<QUuid> source = std::nullopt)
{
    CanvasQuestion q;
    q.id = pid(100 + n);
    q.questionText = QStringLiteral("Question %1").arg(n);
    q.sourceId = source;
    return q;
}

// The event belongs to topic 5 whatever is passed. Without a question number its questionId stays
// unset, and without a kind it carries no artifact, so a test can offer either route to the
// evidence, both or neither.
CanvasPrincipleEvent evidenceEvent(std::optional<int> questionNumber,
                           std::optional<CanvasPrincipleEvidenceArtifact::Kind> artifact = std::nullopt)
{
    // Only the event's own id is random; the time is fixed in UTC, so the result does not depend
    // on the machine's clock or time zone.
    CanvasPrincipleEvent e;
    e.id = QUuid::createUuid();
    e.principleTopicId = pid(5);
    e.eventType = QStringLiteral("quiz_attempted");
    e.occurredAt = QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());
    if (questionNumber)
        e.questionId = pid(100 + *questionNumber);
    if (artifact) {
        CanvasPrincipleEvidenceArtifact a;
        a.kind = *artifact;
        a.label = QStringLiteral("Artifact");
        e.artifact = a;
    }
    return e;
}

// Citation n points at source pid(400 + n), so a test can tell from the opened source which
// citation was taken. citation(1, 0) gives question pid(101) and source pid(400).
CanvasCitation citation(int question, int n)
{
    CanvasCitation c;
    c.id = pid(300 + n);
    c.questionId = pid(100 + question);
    c.sourceId = pid(400 + n);
    c.quoteText = QStringLiteral("Quote");
    c.sourceAvailable = true;
    return c;
}

} // namespace tst_mindmaphovercard

using namespace tst_mindmaphovercard;

// Each screen test makes its own rig, so hover, search and saved state do not carry over from one
// test to the next. The rig has to outlive the screen reference that shownMap() returns.
class tst_MindMapHoverCard : public QObject {
    Q_OBJECT

    static FirstPrinciplesMindMapScreen& shownMap(MindMapScreenRig& rig)
    {
        // The map's reply is queued before the screen is shown, so that it is there when the
        // screen asks for its principles.
        rig.repository.principles.push(reply(map));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        // A viewport with zero offset replaces whatever the screen chose on opening, so node
        // frames worked out from layout and viewport are the same in each run. settle() comes
        // last, to let the change take effect before a test moves the pointer.
        CanvasViewport v;
        v.offset = {0, 0};
        screen.model().setViewport(v);
        rig.settle();
        return screen;
    }

private Q_SLOTS:
    // Follows one pointer trip: node, gap, card, empty map, back to the card, and empty map again.
    // The card may close only after a full, unbroken 160 ms away from it.
    void hoverOpensAtOnceAndSurvivesTheTripToTheCard()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig);
        const MindMapLayoutPoint point = screen.model().layout().points.value(pid(5));
        // The layout holds map coordinates while pointerMoved() takes screen ones, so the point is
        // first turned into a frame through the current viewport.
        const QRectF node = mindMapHover::nodeScreenFrame(point, screen.model().viewport());

        screen.pointerMoved(node.center());
        QCOMPARE(screen.hoveredNodeID(), std::optional(pid(5)));
        QVERIFY(screen.hoverCard()->isVisible());
        // The widget's real geometry has to agree with the frame the screen reports, since the
        // rest of this test aims the pointer by that frame.
        QCOMPARE(QRectF(screen.hoverCard()->geometry()), *screen.hoverCardFrame());
        QCOMPARE(screen.hoverCard()->inputs().topic.id, pid(5));

        const QRectF card = *screen.hoverCardFrame();
        // Across the gap, then into the card: no dismissal starts.
        const double gapX = card.left() > node.right() ? (node.right() + card.left()) / 2 : (card.right() + node.left()) / 2;
        // The card may open on either side of the node, hence the two formulas for the middle of
        // the gap. With a node ending at x = 200 and a card starting at 220, the pointer goes to
        // 210, at the node's own height.
        screen.pointerMoved(QPointF(gapX, node.center().y()));
        QVERIFY(!screen.isHoverDismissalPending());
        screen.pointerMoved(card.center());
        QCOMPARE(screen.hoveredNodeID(), std::optional(pid(5)));
        QVERIFY(!screen.isHoverDismissalPending());

        // Empty map: gone 0.16 s later unless the pointer comes back.
        screen.pointerMoved(rig.emptyPoint());
        QVERIFY(screen.isHoverDismissalPending());
        // 100 ms is inside the wait, so coming back to the card has to cancel it. The 200 ms that
        // follow reach 300 ms in all, well past the moment at which a wait still running would
        // have closed the card.
        rig.advance(std::chrono::milliseconds(100));
        screen.pointerMoved(card.center());
        QVERIFY(!screen.isHoverDismissalPending());
        rig.advance(std::chrono::milliseconds(200));
        QCOMPARE(screen.hoveredNodeID(), std::optional(pid(5)));
        screen.pointerMoved(rig.emptyPoint());
        // The limit is checked from both sides: at 159 ms the hover still stands, and one more
        // millisecond ends it. This also shows that the new wait starts from zero and not from the
        // cancelled one.
        rig.advance(std::chrono::milliseconds(159));
        QCOMPARE(screen.hoveredNodeID(), std::optional(pid(5)));
        rig.advance(std::chrono::milliseconds(1));
        QCOMPARE(screen.hoveredNodeID(), std::nullopt);
        QVERIFY(!screen.hoverCard()->isVisible());
    }

    // Here the hover is kept by the card's own enter and leave events and not by pointer
    // positions, which is the case once the pointer is over a widget that covers the canvas.
    void theCardItselfKeepsTheHover()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig);
        screen.setHoveredNodeID(pid(5));
        // Onto the card, the canvas reports a leave, then the card an enter.
        QEvent leave(QEvent::Leave);
        // The leave goes to the canvas's viewport, because that is the widget of a scroll area
        // which receives mouse events. The order matters: the leave starts the wait and the enter
        // after it has to stop it.
        QApplication::sendEvent(screen.canvas()->viewport(), &leave);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(screen.hoverCard(), &enter);
        // 300 ms is longer than the 160 ms wait, so a dismissal left running would have cleared
        // node 5 by now.
        rig.advance(std::chrono::milliseconds(300));
        QCOMPARE(screen.hoveredNodeID(), std::optional(pid(5)));
        // Leaving the card out of the window closes it.
        QApplication::sendEvent(screen.hoverCard(), &leave);
        // No enter follows this leave, so the hover is gone after exactly the normal wait.
        rig.advance(std::chrono::milliseconds(160));
        QCOMPARE(screen.hoveredNodeID(), std::nullopt);
    }

    // A pending dismissal must not delay the next hover, nor close the new card when its old time
    // comes.
    void anotherNodeTakesTheHoverAtOnce()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig);
        const auto frame = [&](int n) {
            return mindMapHover::nodeScreenFrame(screen.model().layout().points.value(pid(n)), screen.model().viewport());
        };
        screen.pointerMoved(frame(5).center());
        screen.pointerMoved(rig.emptyPoint());
        QVERIFY(screen.isHoverDismissalPending());
        // Node 1 lies left of node 5's card, outside the corridor.
        screen.pointerMoved(frame(1).center());
        QCOMPARE(screen.hoveredNodeID(), std::optional(pid(1)));
        QVERIFY(!screen.isHoverDismissalPending());
        // The wait begun for node 5 would have ended within these 300 ms; node 1 still being
        // hovered shows that it was dropped.
        rig.advance(std::chrono::milliseconds(300));
        QCOMPARE(screen.hoveredNodeID(), std::optional(pid(1)));
    }

    // With nothing hovered a request is ignored, and while one wait is running a further request
    // changes nothing.
    void oneDismissalAtATime()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig);
        screen.scheduleHoverDismissal();
        QVERIFY(!screen.isHoverDismissalPending()); // nothing hovered
        screen.setHoveredNodeID(pid(3));
        screen.scheduleHoverDismissal();
        rig.advance(std::chrono::milliseconds(100));
        // A second request does not restart the wait.
        screen.scheduleHoverDismissal();
        // 100 + 60 ms makes 160 ms from the first request. Had the second one restarted the wait,
        // node 3 would have stayed hovered until 260 ms.
        rig.advance(std::chrono::milliseconds(60));
        QCOMPARE(screen.hoveredNodeID(), std::nullopt);
        QVERIFY(!screen.isHoverDismissalPending());
    }

    // The hover moves from node 3 to node 4 while the dismissal asked for under node 3 is still
    // due. When its time passes, within the 200 ms, node 4 has to remain.
    void aDismissalKeepsANewerHover()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig);
        screen.setHoveredNodeID(pid(3));
        screen.scheduleHoverDismissal();
        screen.setHoveredNodeID(pid(4));
        rig.advance(std::chrono::milliseconds(200));
        QCOMPARE(screen.hoveredNodeID(), std::optional(pid(4)));
    }

    // QtTest calls the function with the _data suffix first and then runs the test of the same
    // name once per row. firstCheckMs is the time from choosing a result to the first look at
    // whether its node has a place on the map.
    void searchRevealOpensTheCardInACollapsedBranch_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<int>("firstCheckMs");
        QTest::newRow("reduce motion: at once") << true << 0;
        QTest::newRow("after the first wait") << false << 260;
    }
    void searchRevealOpensTheCardInACollapsedBranch()
    {
        QFETCH(bool, reduceMotion);
        QFETCH(int, firstCheckMs);
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig);
        // The preference is shared and not owned by the screen, so it is set for both rows, and
        // before the result is chosen, as the length of the first wait depends on it.
        TovanMotionPreference::shared().setOverride(reduceMotion);
        // Node 5 is a child of node 2, so collapsing 2 takes it out of the layout. The check two
        // lines below makes sure the reveal really has a branch to open.
        screen.model().toggleCollapsed(pid(2), false);
        rig.settle();
        QVERIFY(!screen.model().layout().points.contains(pid(5)));
        screen.showSearch();
        screen.model().setSearchText(QStringLiteral("Force"));
        // Hovering another node first makes the later nullopt check meaningful: choosing a result
        // has to clear the old hover, not merely find none.
        screen.setHoveredNodeID(pid(3));

        screen.selectSearchResult(pid(5));
        QVERIFY(!screen.searchVisible());
        QVERIFY(screen.model().searchText().isEmpty());
        QCOMPARE(screen.hoveredNodeID(), std::nullopt);
        QCOMPARE(screen.model().presentation().selectedNodeID, std::optional(pid(5)));
        // In the waiting row the card must still be closed at 259 ms and open at 260. In the
        // reduced-motion row there is no earlier moment to look at, so this part is skipped.
        if (firstCheckMs > 0) {
            rig.advance(std::chrono::milliseconds(firstCheckMs - 1));
            QCOMPARE(screen.hoveredNodeID(), std::nullopt);
        }
        // Advancing by zero still matters: it lets a check that is due at once run. The hover is
        // expected after this call and not straight from selectSearchResult().
        rig.advance(std::chrono::milliseconds(firstCheckMs > 0 ? 1 : 0));
        QCOMPARE(screen.hoveredNodeID(), std::optional(pid(5)));
        QVERIFY(!screen.isSearchRevealPending());
        QVERIFY(screen.hoverCard()->isVisible());
    }

    // Topic 77 is not on the map, so each check for its place fails. The reveal has to give up
    // after a fixed number of tries instead of checking forever.
    void aRevealThatNeverPlacesOpensNoCard()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig);
        screen.selectSearchResult(pid(77));
        rig.advance(std::chrono::milliseconds(0)); // the first check
        // Together with the first check at 0 ms these 14 steps of 50 ms make 15 failed checks, and
        // the reveal is still pending at 700 ms. The next step, to 750 ms, brings the last one.
        rig.advance(std::chrono::milliseconds(14 * 50));
        QVERIFY(screen.isSearchRevealPending());
        rig.advance(std::chrono::milliseconds(50)); // the sixteenth
        QVERIFY(!screen.isSearchRevealPending());
        QCOMPARE(screen.hoveredNodeID(), std::nullopt);
    }

    // Compares three kinds of node: a leaf (6), a node with children below the root (2) and the
    // root (1). Only a node with a branch to focus gets the focus button; for a leaf the card
    // returns a null button, so callers have to check before using it.
    void theCardsInputs()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig);
        screen.setHoveredNodeID(pid(6));
        // These values are read only while node 6 is hovered; the checks after it ask the card for
        // its inputs again.
        const MindMapInspector::Inputs& in = screen.hoverCard()->inputs();
        QCOMPARE(in.parentTitle, std::optional<QString>(QStringLiteral("Work")));
        QVERIFY(!in.pinned);
        QVERIFY(!in.canFocusBranch);
        QVERIFY(!in.gap);
        QVERIFY(!in.exploreAsFollowup);
        QCOMPARE(screen.hoverCard()->askButton()->text(), QStringLiteral("Ask as new question"));
        QVERIFY(!screen.hoverCard()->focusButton());
        screen.setHoveredNodeID(pid(2));
        QVERIFY(screen.hoverCard()->inputs().canFocusBranch);
        QVERIFY(screen.hoverCard()->focusButton());
        screen.setHoveredNodeID(pid(1));
        QCOMPARE(screen.hoverCard()->inputs().parentTitle, std::nullopt);
        QVERIFY(screen.hoverCard()->texts().contains(QStringLiteral("TARGET CONCEPT")));
    }

    // exits lists, in order, what the screen asks of its host, and focused says whether question 1
    // ends up selected. A known question wins over the artifact, as the first row shows: its quiz
    // kind does not lead to the quizzes section.
    void openEvidence_data()
    {
        using Kind = CanvasPrincipleEvidenceArtifact::Kind;
        QTest::addColumn<std::optional<int>>("question");
        QTest::addColumn<std::optional<Kind>>("artifact");
        QTest::addColumn<QStringList>("exits");
        QTest::addColumn<bool>("focused");
        QTest::newRow("known question") << std::optional(1) << std::optional(Kind::quiz) << QStringList{"close"} << true;
        QTest::newRow("quiz without question")
            << std::optional<int>() << std::optional(Kind::quiz)
            << QStringList{"close", QStringLiteral("section:%1").arg(int(WorkspaceSection::quizzes))} << false;
        // Question 9 is not in the notebook, which holds question 1 only. The event's review
        // artifact is then used as if no question had been named.
        QTest::newRow("deleted question falls to its review")
            << std::optional(9) << std::optional(Kind::review)
            << QStringList{"close", QStringLiteral("section:%1").arg(int(WorkspaceSection::review))} << false;
        // Source and question artifacts have no section to fall back on here, so the exits stay
        // empty and the map remains open, just as with no artifact at all.
        QTest::newRow("source artifact") << std::optional<int>() << std::optional(Kind::source) << QStringList{} << false;
        QTest::newRow("question artifact") << std::optional<int>() << std::optional(Kind::question) << QStringList{}
                                           << false;
        QTest::newRow("nothing to open") << std::optional<int>() << std::optional<Kind>() << QStringList{} << false;
    }
    void openEvidence()
    {
        using Kind = CanvasPrincipleEvidenceArtifact::Kind;
        QFETCH(std::optional<int>, question);
        QFETCH(std::optional<Kind>, artifact);
        QFETCH(QStringList, exits);
        QFETCH(bool, focused);
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig);
        // QFETCH has declared a local variable named question, which hides the helper function, so
        // the helper needs its namespace in front.
        rig.notebook->setQuestions({tst_mindmaphovercard::question(1)});
        screen.openEvidence(evidenceEvent(question, artifact));
        QCOMPARE(rig.exits, exits);
        // Compares two booleans, so the rows with focused = false also prove that question 1 was
        // not selected by mistake.
        QCOMPARE(rig.notebook->selectedQuestionID() == std::optional(pid(101)), focused);
        // Each flag the rig gathered has to be true: the map's state must be stored by the time
        // the host is asked to leave. An empty list passes.
        for (bool stored : rig.storedAtExit)
            QVERIFY(stored);
    }

    // The order of choice is first citation, then the question's own source, then no source. The
    // ids tell them apart: citations lead to pid(400) and up, the question's source is pid(500).
    void openSource_data()
    {
        QTest::addColumn<int>("question");
        QTest::addColumn<int>("citations");
        QTest::addColumn<bool>("hasSource");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<std::optional<QUuid>>("companion");
        QTest::newRow("two citations: the first") << 1 << 2 << true << true << std::optional(pid(400));
        QTest::newRow("no citations: the source") << 1 << 0 << true << true << std::optional(pid(500));
        // Having no source does not stop the exit: the question is known, so the screen closes and
        // no companion source is selected. Only an unknown question, in the next row, leaves the
        // map open.
        QTest::newRow("neither: still closes") << 1 << 0 << false << true << std::optional<QUuid>();
        QTest::newRow("unknown question: nothing") << 9 << 0 << true << false << std::optional<QUuid>();
    }
    void openSource()
    {
        QFETCH(int, question);
        QFETCH(int, citations);
        QFETCH(bool, hasSource);
        QFETCH(bool, closes);
        QFETCH(std::optional<QUuid>, companion);
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig);
        // The question gets its own source even in the row with two citations, so that row proves
        // that a citation is preferred and not just that it is the only choice.
        rig.notebook->setQuestions(
            {tst_mindmaphovercard::question(1, hasSource ? std::optional(pid(500)) : std::nullopt)});
        QList<CanvasCitation> list;
        for (int i = 0; i < citations; ++i)
            list.append(citation(1, i));
        if (!list.isEmpty())
            rig.notebook->setCitationsByQuestion({{pid(101), list}});
        // The event has no artifact, so the source can only be found through its question.
        screen.openSource(evidenceEvent(question));
        QCOMPARE(rig.exits, closes ? QStringList{"close"} : QStringList{});
        QCOMPARE(rig.notebook->selectedCompanionSourceID(), companion);
    }

    void askAndFocusFromTheCard()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig);
        // Node 2 is used because the focus button exists only for a node with children. Node 5 can
        // be hovered afterwards since it belongs to the branch that is now focused.
        screen.setHoveredNodeID(pid(2));
        QTest::mouseClick(screen.hoverCard()->focusButton(), Qt::LeftButton);
        QCOMPARE(screen.model().presentation().focusedBranchID, std::optional(pid(2)));
        screen.setHoveredNodeID(pid(5));
        QTest::mouseClick(screen.hoverCard()->askButton(), Qt::LeftButton);
        QCOMPARE(rig.notebook->composerPrincipleID(), std::optional(pid(5)));
    }

    // --- toolbar

    void toolbarHoverWithQuickMoves()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig);
        MindMapToolbar* toolbar = screen.toolbar();
        QVERIFY(toolbar);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QEvent leave(QEvent::Leave);
        // Events are sent straight to the tiles, so their order is fixed by the test and does not
        // depend on where the real pointer is.
        QApplication::sendEvent(toolbar->tile(mindMapToolbar::fitControl), &enter);
        QCOMPARE(toolbar->captionText(), QStringLiteral("Fit map to window"));
        QApplication::sendEvent(toolbar->tile(mindMapToolbar::resetControl), &enter);
        // With quick moves the old tile's leave can arrive after the new tile's enter. That late
        // leave must clear only its own tile, or the caption for the reset control would vanish
        // under the pointer.
        QApplication::sendEvent(toolbar->tile(mindMapToolbar::fitControl), &leave);
        QVERIFY(toolbar->tile(mindMapToolbar::resetControl)->isHighlighted());
        QVERIFY(!toolbar->tile(mindMapToolbar::fitControl)->isHighlighted());
        QCOMPARE(toolbar->captionText(), QStringLiteral("Reset view"));
        QApplication::sendEvent(toolbar->tile(mindMapToolbar::resetControl), &leave);
        QVERIFY(toolbar->captionBubble()->isHidden());
    }

    // The caption and symbol describe what the next click will do, so they have to change while
    // the pointer rests on the tile, without a second enter event.
    void toggleAllTurnsTheBubble()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig);
        MindMapToolbar* toolbar = screen.toolbar();
        MindMapToolbarTile* branches = toolbar->tile(mindMapToolbar::branchesControl);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(branches, &enter);
        QCOMPARE(toolbar->captionText(), QStringLiteral("Collapse all branches"));
        QTest::mouseClick(branches, Qt::LeftButton);
        QVERIFY(screen.model().allBranchesCollapsed());
        QCOMPARE(toolbar->captionText(), QStringLiteral("Expand all branches"));
        QCOMPARE(branches->symbol(), QStringLiteral("arrow.up.left.and.arrow.down.right"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(branches, &leave);
        QVERIFY(toolbar->captionBubble()->isHidden());
    }

    // A zoom click counts as a change to save even when the limit keeps the zoom where it was.
    void zoomButtonsSaveAlsoAtALimit()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig);
        MindMapToolbar* toolbar = screen.toolbar();
        QTest::mouseClick(toolbar->tile(mindMapToolbar::zoomInControl), Qt::LeftButton);
        QCOMPARE(toolbar->zoomLabel()->text(), QStringLiteral("116%"));
        QVERIFY(screen.model().isPresentationSavePending());
        CanvasViewport v = screen.model().viewport();
        v.zoom = CanvasViewport::minimumZoom;
        screen.model().setViewport(v);
        // The five seconds let the save left by the first click run. Without this, the last check
        // could not tell a new pending save from the old one.
        rig.advance(std::chrono::seconds(5));
        QVERIFY(!screen.model().isPresentationSavePending());
        // The zoom already stands at its minimum, so the label stays at 30%, yet the click has to
        // leave a save pending.
        QTest::mouseClick(toolbar->tile(mindMapToolbar::zoomOutControl), Qt::LeftButton);
        QCOMPARE(toolbar->zoomLabel()->text(), QStringLiteral("30%"));
        QVERIFY(screen.model().isPresentationSavePending());
    }

    // The tile shows the appearance the next click will choose, not the one in use. It begins with
    // a moon; the first click stores "dark" and turns it into a sun, and the second stores
    // "light".
    void appearanceCyclesFromSystem()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig);
        MindMapToolbar* toolbar = screen.toolbar();
        MindMapToolbarTile* tile = toolbar->tile(mindMapToolbar::appearanceControl);
        QCOMPARE(tile->symbol(), QStringLiteral("moon"));
        QCOMPARE(tile->toolTip(), QStringLiteral("Use dark appearance"));
        QTest::mouseClick(tile, Qt::LeftButton);
        QCOMPARE(rig.defaults->string(QStringLiteral("tovan.appearance")), QStringLiteral("dark"));
        QCOMPARE(tile->symbol(), QStringLiteral("sun.max"));
        QTest::mouseClick(tile, Qt::LeftButton);
        QCOMPARE(rig.defaults->string(QStringLiteral("tovan.appearance")), QStringLiteral("light"));
    }

    // Walks the search panel through one life: opened by its tile, filled, cleared while open,
    // closed by Return, and opened and closed again by the tile.
    void searchShowClearHideAndReturn()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig);
        MindMapToolbar* toolbar = screen.toolbar();
        QVERIFY(toolbar->searchPanel()->isHidden());
        QTest::mouseClick(toolbar->tile(mindMapToolbar::searchControl), Qt::LeftButton);
        QVERIFY(screen.searchVisible());
        QVERIFY(screen.searchFocused());
        QVERIFY(toolbar->searchPanel()->isVisible());
        QVERIFY(toolbar->tile(mindMapToolbar::searchControl)->isHighlighted());
        QVERIFY(toolbar->clearButton()->isHidden());

        // Three spaces are text, so the clear button appears, but they are not a query: neither
        // result rows nor the row for no matches may show.
        QTest::keyClicks(toolbar->searchField(), QStringLiteral("   "));
        QVERIFY(!toolbar->clearButton()->isHidden());
        QCOMPARE(toolbar->resultRows().size(), 0);
        QVERIFY(toolbar->emptyRow()->isHidden());

        toolbar->searchField()->clear();
        // Text set on the model, not typed, has to reach the toolbar as well. No title contains
        // "zzz", so the row for no matches appears.
        screen.model().setSearchText(QStringLiteral("zzz"));
        QVERIFY(!toolbar->emptyRow()->isHidden());

        // Eight matches: six rows, five dividers.
        screen.model().setSearchText(QStringLiteral("Forc"));
        QCOMPARE(screen.model().searchResultIDs().size(), 8);
        QCOMPARE(toolbar->resultRows().size(), 6);
        QCOMPARE(toolbar->resultDividerCount(), 5);
        for (MindMapSearchResultRow* row : toolbar->resultRows())
            QCOMPARE(row->focusPolicy(), Qt::NoFocus);

        // Clearing empties the text but keeps the panel open, unlike a second click on the search
        // tile, which does both at the end of this test.
        QTest::mouseClick(toolbar->clearButton(), Qt::LeftButton);
        QVERIFY(screen.model().searchText().isEmpty());
        QVERIFY(screen.searchVisible());

        screen.model().setSearchText(QStringLiteral("Forc"));
        const QUuid first = screen.model().searchResultIDs().first();
        // Return takes the first result. Its id is read beforehand, because choosing a result also
        // ends the search and empties the list's query.
        QTest::keyClick(toolbar->searchField(), Qt::Key_Return);
        QVERIFY(!screen.searchVisible());
        QCOMPARE(screen.model().presentation().selectedNodeID, std::optional(first));

        QTest::mouseClick(toolbar->tile(mindMapToolbar::searchControl), Qt::LeftButton);
        screen.model().setSearchText(QStringLiteral("Heat"));
        QTest::mouseClick(toolbar->tile(mindMapToolbar::searchControl), Qt::LeftButton);
        QVERIFY(!screen.searchVisible());
        QVERIFY(screen.model().searchText().isEmpty());
    }

    // --- a narrow card

    // Ink of the label drawn on a button: light text on the prominent fill, dark text on a clear box.
    static bool isTextInk(QRgb pixel, bool prominent)
    {
        // Alpha above 200 leaves out the faint pixels at the rims of letters. qGray runs from 0 to
        // 255, so mid greys between the two limits count as ink on neither kind of button.
        return qAlpha(pixel) > 200 && (prominent ? qGray(pixel) > 200 : qGray(pixel) < 80);
    }

    void aNarrowCardKeepsEveryLabelInsideItsBox_data()
    {
        QTest::addColumn<int>("cardWidth");
        QTest::newRow("an 800-point window's card") << 260;
        QTest::newRow("a wide card") << 420;
    }
    // Paints the two buttons into pictures and looks for ink near their sides, since a label that
    // runs past its box cannot be seen from the button's text alone.
    void aNarrowCardKeepsEveryLabelInsideItsBox()
    {
        QFETCH(int, cardWidth);
        // The ink limits are meant for the light scheme, with its dark text on a clear box, so the
        // scheme is fixed before the card is built.
        TovanPalette::apply(ColorScheme::light);
        MindMapInspector card;
        MindMapInspector::Inputs in;
        in.topic.id = pid(3);
        in.topic.title = QStringLiteral("The electron transport chain builds a proton gradient across the membrane");
        in.topic.parentId = pid(1);
        in.parentTitle = QStringLiteral("Mitochondria make most of the cell's ATP");
        // The gap is what gives the card its prominent gap button, which the loop below uses along
        // with the ask button.
        in.gap = gapOf(3, 1, 60);
        card.setInputs(in);
        card.resize(cardWidth, 460);
        card.show();
        QCoreApplication::processEvents();

        // Either button's text stays off the box's edges, on a second line where one does not hold it.
        for (QAbstractButton* button : {card.gapButton(), card.askButton()}) {
            const bool prominent = button->property("prominent").toBool();
            QImage picture(button->size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            // Passing DrawChildren alone leaves out the window background, so what the button does
            // not paint stays transparent and is not taken for ink.
            button->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
            int inkColumnsAtTheEdges = 0;
            int inkRows = 0;
            for (int y = 0; y < picture.height(); ++y) {
                bool rowHasInk = false;
                for (int x = 0; x < picture.width(); ++x) {
                    if (!isTextInk(picture.pixel(x, y), prominent))
                        continue;
                    rowHasInk = true;
                    // The margin is three pixels on each side: for a button 100 wide, columns 0 to
                    // 2 and 97 to 99. Each ink pixel found there adds one, and the test asks for
                    // none.
                    if (x < 3 || x >= picture.width() - 3)
                        ++inkColumnsAtTheEdges;
                }
                inkRows += rowHasInk;
            }
            // A button that painted no label would pass the edge check, so some ink has to be
            // found first.
            QVERIFY2(inkRows > 0, qPrintable(button->text()));
            QCOMPARE(inkColumnsAtTheEdges, 0);
            // The whole wording has to remain the button's text, so a label may be wrapped when
            // painted but not shortened.
            QCOMPARE(button->text(), prominent ? QStringLiteral("Start gap question") : QStringLiteral("Ask as new question"));
        }

        // The title takes two lines at most; the whole title stays the label's text.
        auto* title = card.findChild<QLabel*>(QStringLiteral("inspectorTitle"));
        QVERIFY(title);
        // At both card widths this long title fills its two lines, so the label is exactly two
        // line spacings high and no taller.
        QCOMPARE(title->height(), 2 * title->fontMetrics().lineSpacing());
        QCOMPARE(title->text(), in.topic.title);
        QVERIFY(card.texts().contains(QStringLiteral("· under ") + *in.parentTitle));
    }

    // The card of a 980- or 800-point window with a description, a reason and evidence rows: all of
    // it stands inside the card's scrolling area, whose width it takes; nothing runs past the right.
    void theCardsContentKeepsToItsWidth_data()
    {
        QTest::addColumn<int>("cardWidth");
        QTest::newRow("a 980-point window's card") << 333;
        QTest::newRow("an 800-point window's card") << 300;
    }
    void theCardsContentKeepsToItsWidth()
    {
        QFETCH(int, cardWidth);
        TovanPalette::apply(ColorScheme::light);
        MindMapInspector card;
        MindMapInspector::Inputs in;
        in.topic.id = pid(3);
        in.topic.title = QStringLiteral("Mitochondria make most of the cell's ATP");
        in.topic.reason = QStringLiteral("Where the energy of food is turned into a form the cell can spend.");
        in.topic.parentId = pid(1);
        in.parentTitle = QStringLiteral("Cells run on chemical energy");
        in.canFocusBranch = true;
        in.questions = {question(1), question(2)};
        in.questions[0].questionText = QStringLiteral("What does the mitochondrion do?");
        in.questions[1].questionText = QStringLiteral("How does the cell make ATP from glucose?");
        for (int n : {1, 2}) {
            CanvasPrincipleEvent e = evidenceEvent(n);
            // The helper makes quiz events; this changes them to the kind that suits the
            // demonstrated state set after the loop.
            e.eventType = QStringLiteral("open_response_demonstrated");
            in.projection.activeEvents << e;
        }
        in.projection.state = PrincipleEvidenceState::demonstrated;
        card.setInputs(in);
        card.resize(cardWidth, 460);
        card.show();
        QCoreApplication::processEvents();
        auto* area = card.findChild<QScrollArea*>();
        QVERIFY(area);
        QWidget* content = area->widget();
        // The content has to be exactly as wide as the visible part of the scroll area. Wider
        // content would be cut off or scroll sideways.
        QCOMPARE(content->width(), area->viewport()->width());
        QStringList past;
        for (QWidget* w : content->findChildren<QWidget*>()) {
            // Widgets the card has hidden may keep old or default geometry, so only those that
            // would show along with the card are measured.
            if (!w->isVisibleTo(&card))
                continue;
            const QRect inArea(w->mapTo(area->viewport(), QPoint()), w->size());
            // QRect::right() is left + width - 1. In an area 300 wide, a widget that just fits
            // ends at 299 and passes, while one ending at 300 is a pixel too far. Those found are
            // gathered, so a failure names them together.
            if (inArea.right() >= area->viewport()->width())
                past << QStringLiteral("%1 (%2) to %3").arg(w->metaObject()->className(), w->objectName()).arg(inArea.right());
        }
        QVERIFY2(past.isEmpty(), qPrintable(past.join(QStringLiteral(", "))));
    }

    // The title's lines, as many as it paints, stay above the state row: for short and long titles,
    // a narrow and a wide card, a card whose content scrolls, a concept shown after another, a card
    // narrowed while shown and a change of scheme.
    void theTitleStaysAboveTheStateRow_data()
    {
        // The state travels as an int and is cast back in the test. An empty before means the
        // title is there from the start, and narrowTo = 0 means the card keeps its width.
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("cardWidth");
        QTest::addColumn<int>("cardHeight");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("rich");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("narrowTo");
        QTest::addColumn<bool>("dark");
        const QString shortTitle = QStringLiteral("Mitochondria");
        const QString longTitle = QStringLiteral("The electron transport chain builds a proton gradient across the membrane");
        const int demonstrated = int(PrincipleEvidenceState::demonstrated);
        const int fading = int(PrincipleEvidenceState::fading);
        const int none = int(PrincipleEvidenceState::notEncountered);
        QTest::newRow("short, wide") << shortTitle << 380 << 460 << none << false << QString() << 0 << false;
        QTest::newRow("long, wide") << longTitle << 380 << 460 << demonstrated << false << QString() << 0 << false;
        QTest::newRow("long, narrow") << longTitle << 300 << 460 << fading << false << QString() << 0 << false;
        QTest::newRow("long, scrolling") << longTitle << 333 << 460 << demonstrated << true << QString() << 0 << false;
        QTest::newRow("long, scrolling, short card") << longTitle << 300 << 300 << fading << true << QString() << 0 << true;
        QTest::newRow("long after short") << longTitle << 333 << 460 << demonstrated << false << shortTitle << 0 << false;
        QTest::newRow("long after short, scrolling") << longTitle << 333 << 460 << fading << true << shortTitle << 0 << false;
        QTest::newRow("long after short, scrolling, dark") << longTitle << 300 << 460 << demonstrated << true << shortTitle << 0 << true;
        QTest::newRow("long after short, short card") << longTitle << 301 << 245 << none << false << shortTitle << 0 << false;
        QTest::newRow("long after short, short card, scrolling") << longTitle << 301 << 245 << demonstrated << true << shortTitle << 0 << false;
        // The title is of middle length, and the card goes from 380 to 300 wide while shown, so
        // the line count worked out for the first width may no longer hold.
        QTest::newRow("narrowed while shown") << QStringLiteral("Oxidative phosphorylation makes ATP") << 380 << 460 << demonstrated << true << QString() << 300 << false;
    }
    void theTitleStaysAboveTheStateRow()
    {
        QFETCH(QString, title);
        QFETCH(int, cardWidth);
        QFETCH(int, cardHeight);
        QFETCH(int, state);
        QFETCH(bool, rich);
        QFETCH(QString, before);
        QFETCH(int, narrowTo);
        QFETCH(bool, dark);
        // Each row starts in the light scheme, so that for the dark rows the later change happens
        // to a card that is already laid out.
        TovanPalette::apply(ColorScheme::light);
        MindMapInspector card;
        MindMapInspector::Inputs in;
        in.topic.id = pid(3);
        in.topic.parentId = pid(1);
        in.parentTitle = QStringLiteral("Cells run on chemical energy");
        in.canFocusBranch = true;
        in.projection.state = PrincipleEvidenceState(state);
        // The reason repeated three times, the gap and a full set of evidence rows make the
        // content taller than the card, which puts the title inside a scrolling layout.
        if (rich) {
            in.topic.reason = QStringLiteral("Where the energy of food is turned into a form the cell can spend, ").repeated(3);
            in.gap = gapOf(3, 1, 60);
            for (int n = 1; n <= MindMapInspector::maximumEvidenceRows; ++n) {
                in.questions << question(n, pid(400 + n));
                in.questions.last().questionText = QStringLiteral("How does the cell make ATP from glucose, step %1?").arg(n);
                in.projection.activeEvents << evidenceEvent(n);
            }
        }
        in.topic.title = before.isEmpty() ? title : before;
        card.setInputs(in);
        card.resize(cardWidth, cardHeight);
        card.show();
        // The card has to be on screen with its first title before anything changes. Otherwise the
        // new title, width or scheme would just be part of the first layout, and a height kept
        // from the old title would go unnoticed.
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        if (!before.isEmpty()) {
            in.topic.title = title;
            card.setInputs(in);
        }
        if (narrowTo)
            card.resize(narrowTo, cardHeight);
        if (dark)
            TovanPalette::apply(ColorScheme::dark);
        // Lets the pending layout and paint events from the changes above run before positions are
        // read.
        QCoreApplication::processEvents();

        auto* shownTitle = card.findChild<QLabel*>(QStringLiteral("inspectorTitle"));
        QVERIFY(shownTitle);
        QCOMPARE(shownTitle->text(), title);
        const QString stateText = mindMapInspector::statePresentation(in.projection.state).label;
        QLabel* stateLabel = nullptr;
        // The state row's label is found by its wording, taken from the same function that
        // supplies the state's presentation, so the test need not know its object name.
        for (QLabel* label : card.findChildren<QLabel*>())
            if (label->text() == stateText)
                stateLabel = label;
        QVERIFY(stateLabel);
        // Counts the lines the title needs at the label's real inner width, two at most, using the
        // wrapping helper and not the label's height.
        const int lines =
            int(kit::wrappedTextLines(title, shownTitle->font(), shownTitle->contentsRect().width(), 2).size());
        // The height comes from the line count, not from the label. If the layout gave a two-line
        // title room for one, the label's own frame would still end above the state row, but this
        // rectangle would reach into it.
        const QRect painted(shownTitle->mapTo(&card, QPoint()),
                            QSize(shownTitle->width(), lines * shownTitle->fontMetrics().lineSpacing()));
        const QRect status(stateLabel->mapTo(&card, QPoint()), stateLabel->size());
        QVERIFY2(painted.bottom() < status.top(),
                 qPrintable(QStringLiteral("%1 lines from %2 to %3, the state row at %4")
                                .arg(lines)
                                .arg(painted.top())
                                .arg(painted.bottom())
                                .arg(status.top())));
        // Nor is any other text of the card squeezed over its neighbour.
        QWidget* content = card.findChild<QScrollArea*>()->widget();
        QList<QRect> frames;
        // Frames are taken in the content's coordinates, so labels scrolled out of view are
        // compared too. Empty labels are left out because they show nothing that could be covered.
        for (QLabel* label : content->findChildren<QLabel*>())
            if (label->isVisibleTo(content) && !label->text().isEmpty())
                frames << QRect(label->mapTo(content, QPoint()), label->size());
        // Starting j at i + 1 compares each pair once and no label with itself. Frames that only
        // touch do not count as intersecting.
        for (qsizetype i = 0; i < frames.size(); ++i)
            for (qsizetype j = i + 1; j < frames.size(); ++j)
                QVERIFY(!frames[i].intersects(frames[j]));
        // The scheme is set through a static call and not on this card, so it is put back for the
        // tests that follow.
        TovanPalette::apply(ColorScheme::light);
    }

    // A 1 MB concept title: the hover card and a map card each show the first part of it in their
    // two lines; the concept keeps the whole title.
    void aTitleTooLongForTheMapShowsItsFirstPart()
    {
        TovanPalette::apply(ColorScheme::light);
        // The phrase is 20 characters long with its last space, so 52 * 1024 copies make 1,064,960
        // characters.
        const QString whole = QStringLiteral("energy is conserved ").repeated(52 * 1024);
        MindMapInspector card;
        MindMapInspector::Inputs in;
        in.topic.id = pid(3);
        in.topic.title = whole;
        in.topic.parentId = pid(1);
        in.parentTitle = whole;
        card.setInputs(in);
        card.resize(300, 460);
        card.show();
        QCoreApplication::processEvents();
        QImage picture(card.size(), QImage::Format_ARGB32_Premultiplied);
        // Painting the card makes sure that drawing, and not only layout, copes with such a title.
        card.render(&picture);
        auto* title = card.findChild<QLabel*>(QStringLiteral("inspectorTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), mindMapNode::shownTitle(whole));
        // The shown text is the limit plus one character, the ellipsis U+2026. Taking that one off
        // again must leave an unchanged beginning of the title.
        QCOMPARE(title->text().size(), mindMapNode::shownTitleLimit + 1);
        QVERIFY(title->text().endsWith(QChar(0x2026)));
        QVERIFY(whole.startsWith(title->text().chopped(1)));
        QCOMPARE(title->height(), 2 * title->fontMetrics().lineSpacing());
        // The parent's title is just as long here and is cut by the same rule in the line below
        // the title.
        QVERIFY(card.texts().contains(QStringLiteral("· under ") + mindMapNode::shownTitle(whole)));
        QCOMPARE(card.inputs().topic.title, whole);

        const double zoom = 1;
        MindMapNodeView node(zoom);
        MindMapNodeView::Inputs nodeInputs;
        nodeInputs.title = whole;
        nodeInputs.hasChildren = true;
        node.setInputs(nodeInputs);
        // The map card wraps the title into two lines. Only the first is compared with the start
        // of the title; the last has to end in an ellipsis to show that more follows.
        QCOMPARE(node.titleLines().size(), 2);
        QVERIFY(whole.startsWith(node.titleLines().first()));
        QVERIFY(node.titleLines().last().endsWith(QChar(0x2026)));
        // The accessible text and the tooltip put words of their own around the title, hence 100
        // characters of room. The point is that neither carries the full title.
        QVERIFY(node.accessibleText().size() < mindMapNode::shownTitleLimit + 100);
        QVERIFY(node.controlToolTip().size() < mindMapNode::shownTitleLimit + 100);
        QCOMPARE(node.inputs().title, whole);
    }
};

TOVAN_TEST(tst_MindMapHoverCard)
#include "tst_MindMapHoverCard.moc"
