#include "JourneyRig.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "mindmap/view/FirstPrinciplesMindMapScreen.h"
#include "mindmap/view/MindMapArtifactHeader.h"
#include "mindmap/view/MindMapCanvas.h"
#include "mindmap/view/MindMapNodeView.h"

#include <QAction>

using namespace tovan;
using namespace tovan::journey;

namespace journeymindmap {

const QString kArea = QStringLiteral("mindmap");

FirstPrinciplesMindMapScreen* journeyMindMap(NotebookCanvasView* canvas)
{
    return canvas ? qobject_cast<FirstPrinciplesMindMapScreen*>(canvas->mindMapOverlay()) : nullptr;
}

// The card of a concept below the target concept that has concepts of its own.
MindMapNodeView* journeyInnerBranch(FirstPrinciplesMindMapScreen* map)
{
    for (MindMapNodeView* card : map->canvas()->cards())
        if (card->inputs().point.depth == 1 && card->inputs().hasChildren)
            return card;
    return nullptr;
}

// A click on a card at a point given as fractions of its size.
void journeyClickCard(FirstPrinciplesMindMapScreen* map, MindMapNodeView* card, QPointF at,
                      Qt::KeyboardModifiers modifiers = {})
{
    const QPointF world = card->pos() + QPointF(MindMapNodeView::width * at.x(), MindMapNodeView::height * at.y());
    const QPoint point = map->canvas()->transform().map(world).toPoint();
    QTest::mouseClick(map->canvas()->viewport(), Qt::LeftButton, modifiers, point);
}

} // namespace journeymindmap

class JourneyMindMapTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TovanMotionPreference::shared().setOverride(true); }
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
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        QTRY_VERIFY_WITH_TIMEOUT(!j.environment->routeLoading()->isVisible(), 3000);
        j.shot(QStringLiteral("canvas"));

        QAction* openMap = nullptr;
        for (QAction* action : canvas->workspaceModeCommands())
            if (action->text() == QStringLiteral("Open mind map"))
                openMap = action;
        QVERIFY(openMap);
        openMap->trigger();
        QTRY_VERIFY(journeyMindMap(canvas));
        FirstPrinciplesMindMapScreen* map = journeyMindMap(canvas);
        QCOMPARE(map->geometry(), canvas->rect());
        QTRY_COMPARE_WITH_TIMEOUT(map->model().topics().size(), 12, 10000);
        QTRY_VERIFY(!map->model().isRefreshing());
        QVERIFY(map->fittedInitialViewport());
        QCOMPARE(map->canvas()->cards().size(), 12);
        QCOMPARE(map->header()->values().mapTitle.endsWith(QStringLiteral(", from first principles")), true);
        QCOMPARE(map->header()->values().gapCount, qsizetype(1));
        // Every card lies inside the window once fitted.
        for (const QUuid& id : map->canvas()->cards().keys())
            QVERIFY(QRectF(map->rect()).contains(map->canvas()->cardRect(id)));
        j.shot(QStringLiteral("map-fitted"));

        MindMapNodeView* branch = journeyInnerBranch(map);
        QVERIFY(branch);
        const QUuid branchID = branch->inputs().point.id;
        journeyClickCard(map, branch, QPointF(0.3, 0.6));
        QCOMPARE(map->model().presentation().selectedNodeID, std::optional(branchID));
        j.shot(QStringLiteral("card-selected"));

        const qsizetype before = map->canvas()->cards().size();
        const QRectF control = branch->controlRect();
        journeyClickCard(map, branch,
                         QPointF(control.center().x() / MindMapNodeView::width,
                                 control.center().y() / MindMapNodeView::height));
        QVERIFY(map->model().presentation().collapsedNodeIDs.contains(branchID));
        QVERIFY(map->canvas()->cards().size() < before);
        QVERIFY(map->canvas()->card(branchID)->inputs().collapsedCount >= 1);
        j.shot(QStringLiteral("branch-collapsed"));

        // The first Escape clears the selection, the second leaves the map.
        QTest::keyClick(map->canvas(), Qt::Key_Escape);
        QCOMPARE(map->model().presentation().selectedNodeID, std::nullopt);
        QVERIFY(canvas->model().mindMapVisible());
        QPointer<FirstPrinciplesMindMapScreen> gone(map);
        QTest::keyClick(map->canvas(), Qt::Key_Escape);
        QTRY_VERIFY(!gone);
        QVERIFY(!canvas->model().mindMapVisible());
        QCOMPARE(canvas->mindMapOverlay(), nullptr);
        j.shot(QStringLiteral("back-to-canvas"));

        // The map reopens as it was left.
        openMap->trigger();
        QTRY_VERIFY(journeyMindMap(canvas));
        QVERIFY(journeyMindMap(canvas)->model().presentation().collapsedNodeIDs.contains(branchID));
    }
};

TOVAN_TEST(JourneyMindMapTest)
#include "tst_JourneyMindMap.moc"
