/*
 * Drives the mind map of a notebook canvas through the running application with simulated hovers,
 * clicks and keys, and checks the widgets as well as the model behind them. The helpers reach the
 * map through the canvas it overlays, because leaving the map destroys the screen and opening it
 * again builds a new one. Two tests rest on a seeded map of twelve concepts; the third makes a new
 * notebook and has its map generated while the server is cut off and brought back. Replies arrive
 * through the event loop, so a step that needs one waits for the model's state before the next
 * acts.
 */
#include "JourneyRig.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "mindmap/view/FirstPrinciplesMindMapScreen.h"
#include "mindmap/view/MindMapLearningLegend.h"
#include "mindmap/view/MindMapArtifactHeader.h"
#include "mindmap/model/MindMapHoverGeometry.h"
#include "mindmap/view/MindMapCanvas.h"
#include "mindmap/view/MindMapInspector.h"
#include "mindmap/view/MindMapNodeView.h"
#include "mindmap/view/MindMapStateCard.h"
#include "mindmap/view/MindMapToolbar.h"
#include "ui-kit/BorderBeamButton.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "workspaces/view/NewNotebookPopup.h"
#include "workspaces/view/WorkspaceContextBar.h"
#include "workspaces/view/WorkspaceExperienceView.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>

using namespace tovan;
using namespace tovan::journey;

namespace journeymindmap {

const QString kArea = QStringLiteral("mindmap");

// Gives null for a null canvas, for no overlay and for an overlay of another type, so a wait can
// poll it. The canvas keeps the screen; ask again once the map has been closed.
FirstPrinciplesMindMapScreen* journeyMindMap(NotebookCanvasView* canvas)
{
    return canvas ? qobject_cast<FirstPrinciplesMindMapScreen*>(canvas->mindMapOverlay()) : nullptr;
}

// The card of a concept below the target concept that has concepts of its own.
MindMapNodeView* journeyInnerBranch(FirstPrinciplesMindMapScreen* map)
{
    // The target concept has depth 0 and is passed over, as are concepts at depth 1 without
    // children. The first match in the container's order is returned, so a caller must not count
    // on one particular branch.
    for (MindMapNodeView* card : map->canvas()->cards())
        if (card->inputs().point.depth == 1 && card->inputs().hasChildren)
            return card;
    return nullptr;
}

// A click on a card at a point given as fractions of its size.
void journeyClickCard(FirstPrinciplesMindMapScreen* map, MindMapNodeView* card, QPointF at,
                      Qt::KeyboardModifiers modifiers = {})
{
    // The fractions are scaled by the card's unzoomed size and added to its position, and the
    // canvas transform then turns that into viewport pixels. The same part of the card is hit at
    // any zoom: (0.3, 0.6) is 30% across and 60% down.
    const QPointF world = card->pos() + QPointF(MindMapNodeView::width * at.x(), MindMapNodeView::height * at.y());
    const QPoint point = map->canvas()->transform().map(world).toPoint();
    QTest::mouseClick(map->canvas()->viewport(), Qt::LeftButton, modifiers, point);
}

// Opens the map from the canvas's mode commands and waits for its twelve concepts.
FirstPrinciplesMindMapScreen* journeyOpenMap(NotebookCanvasView* canvas)
{
    // The command is found by its text. If no command bears it, nothing is triggered and the wait
    // below runs out.
    for (QAction* action : canvas->workspaceModeCommands())
        if (action->text() == QStringLiteral("Open mind map"))
            action->trigger();
    // QVERIFY returns without a value and so cannot stand in this function. A wait that runs out
    // gives null instead, which the calling test has to verify.
    if (!QTest::qWaitFor([&] { return journeyMindMap(canvas) != nullptr; }, journeyPatience))
        return nullptr;
    FirstPrinciplesMindMapScreen* map = journeyMindMap(canvas);
    // The count alone is not enough: a refresh still running could change the map under the
    // caller's next step. A map of any other size than twelve times out here.
    if (!QTest::qWaitFor([&] { return map->model().topics().size() == 12 && !map->model().isRefreshing(); }, journeyPatience))
        return nullptr;
    return map;
}

// Where a concept's node lies on the screen.
QPointF journeyNodeCentre(FirstPrinciplesMindMapScreen* map, const QUuid& id)
{
    // Layout and viewport both come from the model, so the point follows the current pan and zoom.
    // An id missing from the layout yields a default point rather than an error, so pass only
    // concepts of the shown map.
    return mindMapHover::nodeScreenFrame(map->model().layout().points.value(id), map->model().viewport()).center();
}

// Concept ids written out so that hover, search and selection can be compared with a known
// concept. They must agree with the seeded data.
const QUuid kMitochondria(QStringLiteral("5eed0009-0000-4000-8000-000000000102"));
const QUuid kGlycolysis(QStringLiteral("5eed0009-0000-4000-8000-000000000109"));

} // namespace journeymindmap

class JourneyMindMapTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and cleanup() after it, even after a failed one,
    // so the shared preference does not carry over to the next test.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    // An empty optional takes the override away, which is not the same as overriding with false.
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // The canvas → mind-map mode → the seeded map fitted → a card selected → a branch collapsed →
    // Escape twice back to the canvas.
    void canvasToTheMapAndBack()
    {
        using namespace journeymindmap;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("main-road")));
        j.app->window()->resize(1600, 1000);
        j.openLink(notebookLink());
        // The screen can exist before its content has loaded, and the mode commands and the map
        // are wanted on a loaded canvas, so the wait asks for both.
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        QTRY_VERIFY_WITH_TIMEOUT(!j.environment->routeLoading()->isVisible(), journeyPatience);
        j.shot(QStringLiteral("canvas"));

        // Kept in a variable because the end of the test triggers the same action again to reopen
        // the map.
        QAction* openMap = nullptr;
        for (QAction* action : canvas->workspaceModeCommands())
            if (action->text() == QStringLiteral("Open mind map"))
                openMap = action;
        QVERIFY(openMap);
        openMap->trigger();
        QTRY_VERIFY(journeyMindMap(canvas));
        FirstPrinciplesMindMapScreen* map = journeyMindMap(canvas);
        // The overlay's geometry is in its parent's coordinates, so equality with rect() means it
        // starts at the canvas's corner and covers it fully.
        QCOMPARE(map->geometry(), canvas->rect());
        QTRY_COMPARE_WITH_TIMEOUT(map->model().topics().size(), 12, journeyPatience);
        QTRY_VERIFY(!map->model().isRefreshing());
        QVERIFY(map->fittedInitialViewport());
        // One card for each of the twelve topics: nothing is collapsed at first, which the count
        // taken before collapsing relies on.
        QCOMPARE(map->canvas()->cards().size(), 12);
        QCOMPARE(map->header()->values().mapTitle.endsWith(QStringLiteral(", from first principles")), true);
        QCOMPARE(map->header()->values().gapCount, qsizetype(1));
        // Every card lies inside the window once fitted.
        for (const QUuid& id : map->canvas()->cards().keys())
            QVERIFY(QRectF(map->rect()).contains(map->canvas()->cardRect(id)));
        j.shot(QStringLiteral("map-fitted"));
        // The window shrinks: the map, as fitted, follows it; no card under the legend or off it.
        for (const QSize size : {QSize(980, 680), QSize(800, 600), QSize(1600, 1000)}) {
            // The sizes shrink twice and then return to 1600 by 1000, so the fit is tried in both
            // directions and the clicks below happen in the first size.
            j.app->window()->resize(size);
            // The card rectangles belong to the old size until the layout has caught up with the
            // resize.
            Journey::settleLayout();
            for (const QUuid& id : map->canvas()->cards().keys()) {
                const QRectF card = map->canvas()->cardRect(id);
                QVERIFY(QRectF(map->rect()).contains(card));
                // A hidden legend covers nothing, so an overlap counts just while it is shown.
                QVERIFY(!map->legend()->isVisible() || !card.intersects(QRectF(map->legend()->geometry())));
            }
            // Gives one picture per size, such as "map-fitted-980x680".
            j.shot(QStringLiteral("map-fitted-%1x%2").arg(size.width()).arg(size.height()));
        }

        MindMapNodeView* branch = journeyInnerBranch(map);
        QVERIFY(branch);
        // The id is copied because the cards may change once the branch collapses; the later
        // checks look the card up by id.
        const QUuid branchID = branch->inputs().point.id;
        // This point lies on the card's body, away from the collapse control, so the click selects
        // the card and leaves the branch open.
        journeyClickCard(map, branch, QPointF(0.3, 0.6));
        QCOMPARE(map->model().presentation().selectedNodeID, std::optional(branchID));
        j.shot(QStringLiteral("card-selected"));

        const qsizetype before = map->canvas()->cards().size();
        // The control's rectangle is in the card's own coordinates. Its centre is divided by the
        // card's size because journeyClickCard() multiplies by it again: a centre at a quarter of
        // the width is passed as 0.25.
        const QRectF control = branch->controlRect();
        journeyClickCard(map, branch,
                         QPointF(control.center().x() / MindMapNodeView::width,
                                 control.center().y() / MindMapNodeView::height));
        QVERIFY(map->model().presentation().collapsedNodeIDs.contains(branchID));
        QVERIFY(map->canvas()->cards().size() < before);
        // The collapsed card itself stays on the canvas and counts what it hides, at least one
        // concept, since journeyInnerBranch() picks a card with children.
        QVERIFY(map->canvas()->card(branchID)->inputs().collapsedCount >= 1);
        j.shot(QStringLiteral("branch-collapsed"));

        // The first Escape clears the selection, the second leaves the map.
        QTest::keyClick(map->canvas(), Qt::Key_Escape);
        // QTest delivers the key before keyClick() returns, so the result is compared at once. The
        // next check makes sure that this first Escape has not closed the map as well.
        QCOMPARE(map->model().presentation().selectedNodeID, std::nullopt);
        QVERIFY(canvas->model().mindMapVisible());
        // A QPointer turns null when its object is destroyed, while the plain pointer would
        // dangle. The wait after the second Escape leaves room for a deletion that happens later
        // in the event loop.
        QPointer<FirstPrinciplesMindMapScreen> gone(map);
        QTest::keyClick(map->canvas(), Qt::Key_Escape);
        QTRY_VERIFY(!gone);
        QVERIFY(!canvas->model().mindMapVisible());
        QCOMPARE(canvas->mindMapOverlay(), nullptr);
        j.shot(QStringLiteral("back-to-canvas"));

        // The map reopens as it was left.
        openMap->trigger();
        // The screen is fetched afresh, as the former one is gone. The collapsed branch must
        // therefore have been kept somewhere that outlives the screen.
        QTRY_VERIFY(journeyMindMap(canvas));
        QVERIFY(journeyMindMap(canvas)->model().presentation().collapsedNodeIDs.contains(branchID));
    }

    // Hovering a concept opens its card; its "Open source evidence" leaves the map for the cited
    // passage beside the canvas. Back on the map, a search and Return reveal a concept's card.
    void hoverCardAndSearch()
    {
        using namespace journeymindmap;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("hover-and-search")));
        j.app->window()->resize(1600, 1000);
        j.openLink(notebookLink());
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        QTRY_VERIFY_WITH_TIMEOUT(!j.environment->routeLoading()->isVisible(), journeyPatience);
        FirstPrinciplesMindMapScreen* map = journeyOpenMap(canvas);
        QVERIFY(map);
        QCOMPARE(map->model().topics().size(), 12);

        // The position is handed straight to the screen, so the real cursor plays no part. The
        // hover takes effect within the call, which is why the checks below do not wait.
        map->pointerMoved(journeyNodeCentre(map, kMitochondria));
        QCOMPARE(map->hoveredNodeID(), std::optional(kMitochondria));
        QVERIFY(map->hoverCard()->isVisible());
        QVERIFY(!map->hoverCard()->evidenceRows().isEmpty());
        j.shot(QStringLiteral("hover-card"));

        // The seeded questions name no source of their own, so the card shows no source button;
        // its source action is the same one the button calls.
        QPointer<FirstPrinciplesMindMapScreen> gone(map);
        // Asks for the concept's evidence as of now. The list must not be empty, because last() is
        // taken from it below.
        const QList<CanvasPrincipleEvent> events = map->model().evidenceProjection(kMitochondria, QDateTime::currentDateTimeUtc()).activeEvents;
        QVERIFY(!events.isEmpty());
        if (!map->hoverCard()->sourceButtons().isEmpty())
            QTest::mouseClick(map->hoverCard()->sourceButtons().first(), Qt::LeftButton);
        else
            map->hoverCard()->inputs().openSource(events.last());
        QTRY_VERIFY(!gone);
        // The source id tells which document lies beside the canvas, the citation which passage in
        // it; opening evidence has to set both.
        QVERIFY(canvas->model().selectedCompanionSourceID().has_value());
        QVERIFY(canvas->model().selectedCitation().has_value());
        j.shot(QStringLiteral("source-beside-canvas"));

        // Opening the source destroyed the earlier screen, so the pointer is replaced before it is
        // used again.
        map = journeyOpenMap(canvas);
        QVERIFY(map);
        map->searchAction()->trigger();
        QLineEdit* field = map->toolbar()->searchField();
        // keyClicks() sends its keys to the field whether or not it has focus, so this is the
        // check that the search action itself moves the focus there.
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("Glycolysis"));
        // value(0) gives a null id for an empty list, so a search without results fails the
        // comparison instead of reading past the end.
        QCOMPARE(map->model().searchResultIDs().value(0), kGlycolysis);
        QCOMPARE(map->toolbar()->resultRows().value(0)->row().id, kGlycolysis);
        j.shot(QStringLiteral("search-results"));
        QTest::keyClick(field, Qt::Key_Return);
        // No pointer moves here: revealing a search result sets the same hovered concept that a
        // pointer would, and the same card opens. Unlike the hover, it also selects the concept.
        QTRY_COMPARE(map->hoveredNodeID(), std::optional(kGlycolysis));
        QVERIFY(map->hoverCard()->isVisible());
        QCOMPARE(map->model().presentation().selectedNodeID, std::optional(kGlycolysis));
        j.shot(QStringLiteral("search-revealed"));
    }

    // A new notebook's map: its first read refused → "Try again" starts the map's generation → the
    // connection goes while Tovan waits for it: the card says so with "Try again", no spinner left
    // turning; with the connection back, "Try again" waits the generation out and the map comes.
    void aGenerationWhoseWaitFailsCanBeTriedAgain()
    {
        using namespace journeymindmap;
        using Reach = standin::StandinServer::Reachability;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("generation-wait-fails")));
        j.app->window()->resize(1600, 1000);
        j.openLink(QStringLiteral("tovan://workspace/%1").arg(uuid::lower(seeded(kJourneyWorkspace))));
        // loaded() is tested before it is read, as it is empty until the workspace has come. A
        // refresh still running is waited out too.
        auto* workspace = j.waitForScreen<WorkspaceExperienceView>(
            [](WorkspaceExperienceView* v) { return v->model()->loaded() && !v->model()->loaded()->refreshing; });
        QVERIFY(workspace);
        QTest::mouseClick(workspace->contextBar()->newNotebookButton(), Qt::LeftButton);
        QVERIFY(workspace->newNotebookPopup());
        QTest::keyClicks(workspace->newNotebookPopup()->nameField(), QStringLiteral("Ribosomes"));
        QTest::keyClick(workspace->newNotebookPopup()->nameField(), Qt::Key_Return);
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        QVERIFY(j.routeSettled());

        // Cut just after the canvas and its route have settled, so that the refusal meets the
        // map's first read and not the loading of the canvas.
        j.server.setReachability(Reach::refusing);
        for (QAction* action : canvas->workspaceModeCommands())
            if (action->text() == QStringLiteral("Open mind map"))
                action->trigger();
        QTRY_VERIFY(journeyMindMap(canvas));
        // The map stays open to the end of this test, so the screen and its state card are fetched
        // once.
        FirstPrinciplesMindMapScreen* map = journeyMindMap(canvas);
        MindMapStateCard* card = map->stateCard();
        QTRY_VERIFY_WITH_TIMEOUT(card->tryAgainButton()->isVisible(), journeyPatience);

        j.server.setReachability(Reach::answering);
        QTest::mouseClick(card->tryAgainButton(), Qt::LeftButton);
        // The server is generating while the model's own request has ended, so what remains is the
        // wait. Refusing connections any earlier would fail the start of the generation instead.
        QTRY_VERIFY_WITH_TIMEOUT(map->model().serverGenerationInProgress() && !map->model().isGenerating(), journeyPatience);
        QVERIFY(card->spinner()->isVisible());
        j.server.setReachability(Reach::refusing);
        QTRY_VERIFY_WITH_TIMEOUT(map->model().errorMessage().has_value(), journeyPatience);
        QTRY_VERIFY(card->tryAgainButton()->isVisible());
        QVERIFY(!card->spinner()->isVisible());
        // The message can be dereferenced because the wait above has seen it set.
        QCOMPARE(card->bodyLabel()->text(), *map->model().errorMessage());
        j.shot(QStringLiteral("wait-failed"));

        j.server.setReachability(Reach::answering);
        QTest::mouseClick(card->tryAgainButton(), Qt::LeftButton);
        // The new notebook had no topics, so their presence shows that the generated map has
        // arrived; the second condition makes sure that the waiting has ended too.
        QTRY_VERIFY_WITH_TIMEOUT(!map->model().topics().isEmpty() && !map->model().serverGenerationInProgress(), journeyPatience);
        QTRY_VERIFY(!card->isVisible());
        QCOMPARE(map->model().errorMessage(), std::nullopt);
        j.shot(QStringLiteral("map-after-retry"));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included below,
// after the class.
TOVAN_TEST(JourneyMindMapTest)
#include "tst_JourneyMindMap.moc"
