/*
 * Runs the real canvas layer against a model with a fake repository and sends it synthetic mouse,
 * wheel and pinch events. Questions enter through the model, the layer turns them into cards,
 * edges and junctions, and the shared layer state holds the viewport and the collapsed branches;
 * the tests read the results from all three. A fixture builds these objects in the order they
 * depend on each other and, with motion reduced, viewport changes land at once. The layer is 1000
 * × 600 by default, so its centre is (500, 300). Saves pass through the event loop, so tests of
 * them wait.
 */
#include "TestRegistry.h"

#include "AccessibleEventRecorder.h"
#include "CanvasModelFixtures.h"
#include "FakeCanvasRepository.h"
#include "canvas/view/card/CanvasNodeCard.h"
#include "canvas/view/layer/CanvasBranchJunctionItem.h"
#include "canvas/view/layer/CanvasChildNavigation.h"
#include "canvas/view/layer/CanvasEdgeItem.h"
#include "canvas/view/layer/CanvasLayerPlacement.h"
#include "canvas/view/layer/NotebookCanvasCards.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "ui-kit/CanvasCardKeyboard.h"
#include "ui-kit/TovanDropdownMenuButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace tovan;
using namespace tovan::test;

namespace tst_canvaslayerscene {

// A card is made and shown for the question (a question not shown has no card, or a hidden one).
bool shownCard(const NotebookCanvasLayer& layer, int n)
{
    const CanvasNodeCard* card = layer.cardItem(uuidN(n));
    return card && card->isVisible();
}

// 1 ─ 2 ─ 3 and 1 ─ 4 on one root; 5 a second root.
QList<CanvasQuestion> layerSceneQuestions()
{
    return {makeQuestion(1), makeQuestion(2, CanvasAnswerStatus::ready, 1), makeQuestion(3, CanvasAnswerStatus::ready, 2),
            makeQuestion(4, CanvasAnswerStatus::ready, 1), makeQuestion(5)};
}

// Members are destroyed in reverse order, so the layer goes before the state and the model it was
// built on, and the model before its repository. Reordering them would leave references to objects
// already gone.
struct LayerSceneFixture {
    FakeCanvasRepository repo;
    NotebookCanvasModel model{notebookUuid(), std::nullopt, std::nullopt, repo, [] { return fixedNow(); }};
    NotebookCanvasLayerState state;
    std::unique_ptr<NotebookCanvasLayer> layer;

    explicit LayerSceneFixture(QList<CanvasQuestion> questions = layerSceneQuestions(), bool show = true)
    {
        // Set before the layer exists, so the first placement is not animated either and tests can
        // read the viewport straight after a call.
        state.setReduceMotion(true);
        // An empty list applies no snapshot at all, which leaves the model as it is before its
        // questions have arrived.
        if (!questions.isEmpty())
            model.applySnapshot(makeSnapshot(std::move(questions)));
        layer = std::make_unique<NotebookCanvasLayer>(model, state);
        // The size has to be set before showing, since the first placement centres on it.
        layer->resize(1000, 600);
        if (show)
            layer->show();
    }
    // The widget inside the scroll area that receives input events, not the canvas viewport with
    // offset and zoom, which is kept in the state.
    QWidget* surface() const { return layer->viewport(); }
    // Reads the visible nodes, so it works for a card that is shown; a hidden question would give
    // the position of a default node.
    QPointF screenCentre(int n) const
    {
        const CanvasNodeLayout node = layer->visibleNodes().value(uuidN(n));
        return state.viewport().viewPoint(node.center);
    }
    void setViewport(double x, double y, double zoom)
    {
        CanvasViewport v;
        v.offset = {x, y};
        v.zoom = zoom;
        state.setViewport(v);
    }
    // Sends the event directly, so it has been handled when the call returns and fractional
    // positions are kept; the QTest mouse functions take whole points. A release reports no
    // buttons held, as in a real one.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent event(type, at, surface()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseMove ? buttons : (type == QEvent::MouseButtonRelease ? Qt::NoButton : buttons),
                          Qt::NoModifier);
        QApplication::sendEvent(surface(), &event);
    }
    void click(QPointF at)
    {
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
    }
    // Pixel and angle distance are separate, because a touchpad gives the first and a notched
    // wheel just the second. The default position is the middle of the layer.
    void wheel(QPoint pixel, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPointF at = {500, 300})
    {
        QWheelEvent event(at, surface()->mapToGlobal(at), pixel, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(surface(), &event);
    }
    QPointF emptyPoint() const { return {3, 3}; }
    // Puts the canvas far from every card so a click meets no item.
    void moveAwayFromCards() { setViewport(-50000, -50000, 1); }
};

} // namespace tst_canvaslayerscene

using tst_canvaslayerscene::LayerSceneFixture;
using tst_canvaslayerscene::layerSceneQuestions;
using tst_canvaslayerscene::shownCard;

class CanvasLayerSceneTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Items stay at their world positions and the view's transform carries offset and zoom. With
    // zoom 0.8 the point (100, 50) goes to (37.25 + 80, −12.5 + 40).
    void viewTransformIsTheViewport()
    {
        LayerSceneFixture f;
        f.setViewport(37.25, -12.5, 0.8);
        const QPointF point = f.layer->viewportTransform().map(QPointF(100, 50));
        QVERIFY(qAbs(point.x() - (37.25 + 80)) < 1e-9);
        QVERIFY(qAbs(point.y() - (-12.5 + 40)) < 1e-9);
        // A card's scene rectangle under the view is its screen frame; panning moves no item.
        CanvasNodeCard* card = f.layer->cardItem(uuidN(2));
        const QPointF before = card->pos();
        const QRectF frame = canvasLayerPlacement::screenFrame(f.layer->visibleNodes().value(uuidN(2)), f.state.viewport());
        const QRectF shown = f.layer->viewportTransform().mapRect(card->mapRectToScene(card->frameRect()));
        QVERIFY(qAbs(shown.left() - frame.left()) < 1e-9 && qAbs(shown.top() - frame.top()) < 1e-9);
        QVERIFY(qAbs(shown.width() - frame.width()) < 1e-9 && qAbs(shown.height() - frame.height()) < 1e-9);
        // Scrolling by (40, 20) is subtracted from the offset. The card's own position must not
        // change, or a pan would have to touch every item.
        f.wheel({40, 20}, {});
        QCOMPARE(card->pos(), before);
        QCOMPARE(f.state.viewport().offset.x, 37.25 - 40);
        QCOMPARE(f.state.viewport().offset.y, -12.5 - 20);
    }

    // The first show chooses the viewport and marks it initialised; a later show must respect that
    // mark, or the user's place would be lost.
    void showPlacesTheViewportOnce()
    {
        LayerSceneFixture f;
        const CanvasNodeLayout root = f.layer->visibleNodes().value(uuidN(1));
        QVERIFY(f.state.viewportInitialized());
        QCOMPARE(f.state.browsedRootID(), std::optional(uuidN(1)));
        QCOMPARE(f.state.viewport().zoom, 1.0);
        QCOMPARE(f.state.viewport().offset.y, 300 - root.center.y);
        // The root centred would leave the hub cut at the left edge: the view moves right until the
        // hub stands at the margin, the root still whole.
        const double hubWidth = f.layer->arrangement().notebookSize.width();
        // A check of the test data: with the root simply centred, the hub's left edge would lie
        // inside the margin. Without that, the next check could not tell a shift from plain
        // centring.
        QVERIFY(500 - root.center.x - hubWidth / 2 < canvasLayerPlacement::hubRootMargin);
        QCOMPARE(f.state.viewport().offset.x - hubWidth / 2, canvasLayerPlacement::hubRootMargin);
        QVERIFY(canvasLayerPlacement::screenFrame(root, f.state.viewport()).right() <= 1000 - canvasLayerPlacement::hubRootMargin);
        // Coming on screen again keeps the overview where it is.
        f.setViewport(5, 6, 1.5);
        f.layer->hide();
        f.layer->show();
        QCOMPARE(f.state.viewport().offset.x, 5.0);
        QCOMPARE(f.state.viewport().zoom, 1.5);
    }

    // The placement made for an empty canvas is provisional. When the first questions come, it is
    // made again and follows the selection set before them.
    void questionsArrivingPlaceTheViewportAfresh()
    {
        LayerSceneFixture f(QList<CanvasQuestion>{});
        QCOMPARE(f.state.viewport().offset.x, 500.0); // the hub at the centre
        QCOMPARE(f.state.viewport().offset.y, 300.0);
        QCOMPARE(f.state.browsedRootID(), std::nullopt);
        f.model.setSelectedQuestionID(uuidN(4));
        f.model.applySnapshot(makeSnapshot(layerSceneQuestions()));
        const CanvasNodeLayout selected = f.layer->arrangement().nodes.value(uuidN(4));
        // Question 4 is selected, so it is centred exactly, without the shift toward the hub that
        // a root gets.
        QCOMPARE(f.state.viewport().offset.x, 500 - selected.center.x);
        QCOMPARE(f.state.viewport().offset.y, 300 - selected.center.y);
        QCOMPARE(shownCard(*f.layer, 4), true);
        // A later change of the count does not move it. (The hub in the middle: the new root's
        // card is in view.)
        f.setViewport(501, 302, 1);
        f.model.upsertQuestion(makeQuestion(6));
        QCOMPARE(f.state.viewport().offset.x, 501.0);
        QVERIFY(f.layer->cardItem(uuidN(6)));
    }

    // Question 6 is added as a child of 5 while its answer is still streaming. Both cards have to
    // change: the new one gets its content and the parent its count of children.
    void aQuestionAddedLaterShowsOnItsNewCardAtOnce()
    {
        // As a sent question appears before the backend answers: its card must show it, not wait
        // for the next change of the question.
        LayerSceneFixture f;
        f.setViewport(500, 300, 1); // both sides of the hub in view
        f.model.upsertQuestion(makeQuestion(6, CanvasAnswerStatus::streaming, 5));
        CanvasNodeCard* card = f.layer->cardItem(uuidN(6));
        QVERIFY(card);
        QCOMPARE(card->content().question.questionText, QStringLiteral("Question 6"));
        QCOMPARE(card->content().question.answerStatus, CanvasAnswerStatus::streaming);
        QCOMPARE(f.layer->cardItem(uuidN(5))->content().childCount, 1);
    }

    // The view fills no background of its own under the canvas: what it paints covers every pixel.
    void paintingCoversTheWholeView_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("zoom");
        QTest::newRow("zoom 1") << 0.0 << 0.0 << 1.0;
        QTest::newRow("zoomed out, a fraction off") << -13.3 << 7.7 << 0.37;
        QTest::newRow("zoomed in") << 250.0 << -120.0 << 2.5;
        QTest::newRow("far from every card") << -50000.0 << -50000.0 << 1.0;
    }
    void paintingCoversTheWholeView()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, zoom);
        LayerSceneFixture f;
        f.setViewport(x, y, zoom);
        QImage image(f.surface()->size(), QImage::Format_ARGB32_Premultiplied);
        // An opaque colour comes back unchanged from the premultiplied format, so an exact
        // comparison is enough to find pixels nobody painted.
        const QRgb unpainted = qRgb(255, 0, 255);
        image.fill(unpainted);
        // DrawChildren without DrawWindowBackground keeps QWidget from filling the background
        // first, which would hide any gap.
        f.surface()->render(&image, {}, {}, QWidget::DrawChildren);
        int left = 0;
        for (int row = 0; row < image.height(); ++row)
            for (int column = 0; column < image.width(); ++column)
                left += image.pixel(column, row) == unpainted;
        QCOMPARE(left, 0);
    }

    // Changes to an existing question arrive one at a time and not as a new snapshot. Three kinds
    // are tried: a new position, a new parent and a new text.
    void inPlaceChangesReachEdgesAndJunctions()
    {
        LayerSceneFixture f;
        // The pairs come in the order of the child questions, so the expected lists name 2, 3 and
        // 4 in turn.
        const auto drawnEdges = [&f] {
            QList<QPair<QUuid, QUuid>> edges;
            for (const CanvasEdgeStroke& s : f.layer->edgeItem()->strokes())
                edges.append({s.parentID, s.childID});
            return edges;
        };
        // A drag step moves 2 and links nothing anew.
        f.model.moveQuestion(uuidN(2), QPointF(900, 400));
        QCOMPARE(f.layer->visibleNodes().value(uuidN(2)).center, (CanvasWorldPoint{900, 400}));
        QCOMPARE(drawnEdges(), (QList<QPair<QUuid, QUuid>>{{uuidN(1), uuidN(2)}, {uuidN(2), uuidN(3)}, {uuidN(1), uuidN(4)}}));
        QVERIFY(f.layer->junctionItem(uuidN(2)));

        // 3 moves under 5 in place: its curve and the junctions follow the new link.
        CanvasQuestion three = *f.model.question(uuidN(3));
        three.parentId = uuidN(5);
        f.model.upsertQuestion(three);
        QCOMPARE(drawnEdges(), (QList<QPair<QUuid, QUuid>>{{uuidN(1), uuidN(2)}, {uuidN(5), uuidN(3)}, {uuidN(1), uuidN(4)}}));
        // Question 3 was the one child of 2 and becomes the first child of 5, so one junction has
        // to go and another has to appear.
        QVERIFY(!f.layer->junctionItem(uuidN(2)));
        QVERIFY(f.layer->junctionItem(uuidN(5)));
        QCOMPARE(f.layer->cards().cardButton(uuidN(5))->name, QStringLiteral("Collapse children of Question 5"));

        // 5's text changes in place: the name its junction is read by follows, and a screen reader
        // that met the junction is told.
        QAccessibleInterface* junction = f.layer->cards().keyboard().cardButtonInterface(uuidN(5));
        QVERIFY(junction);
        // If events were not being recorded, the count of 0 further down would hold for the wrong
        // reason.
        QVERIFY(AccessibleEventRecorder::isListening());
        AccessibleEventRecorder told;
        CanvasQuestion five = *f.model.question(uuidN(5));
        five.questionText = QStringLiteral("Renamed");
        f.model.upsertQuestion(five);
        QCOMPARE(f.layer->cards().cardButton(uuidN(5))->name, QStringLiteral("Collapse children of Renamed"));
        QCOMPARE(junction->text(QAccessible::Name), QStringLiteral("Collapse children of Renamed"));
        // One change of name gives one event, and no change of state, since the branch was neither
        // opened nor closed.
        QCOMPARE(told.count(QAccessible::NameChanged, junction), 1);
        QCOMPARE(told.count(QAccessible::StateChanged, junction), 0);
    }

    // Positions are noted first and compared afterwards, since hiding a branch must not lead to a
    // new layout of the rest.
    void collapseHidesDescendantsWithoutMovingOthers()
    {
        LayerSceneFixture f;
        QHash<QUuid, QPointF> before;
        for (int n = 1; n <= 5; ++n)
            before.insert(uuidN(n), f.layer->cardItem(uuidN(n))->pos());
        CanvasBranchJunctionItem* junction = f.layer->junctionItem(uuidN(2));
        QVERIFY(junction && !junction->isCollapsed());
        QCOMPARE(junction->toolTip(), QStringLiteral("Collapse child branches"));
        // A click on the junction collapses 2's branch: 3 goes, everything else stays put.
        f.click(f.layer->viewportTransform().map(junction->pos()));
        QCOMPARE(f.state.collapsedBranchIDs(), QSet<QUuid>{uuidN(2)});
        QVERIFY(!shownCard(*f.layer, 3));
        for (int n : {1, 2, 4, 5}) {
            QVERIFY(shownCard(*f.layer, n));
            QCOMPARE(f.layer->cardItem(uuidN(n))->pos(), before.value(uuidN(n)));
        }
        // The junction is looked up again after the click, so the test does not rely on the old
        // item still being in use.
        QVERIFY(f.layer->junctionItem(uuidN(2))->isCollapsed());
        QCOMPARE(f.layer->junctionItem(uuidN(2))->toolTip(), QStringLiteral("Expand child branches"));
        QCOMPARE(f.layer->cards().cardButton(uuidN(2))->name, QStringLiteral("Expand children of Question 2"));
        // The collapsed card keeps its incoming edge; the one into 3 is gone.
        QList<QUuid> children;
        for (const CanvasEdgeStroke& s : f.layer->edgeStrokes())
            children.append(s.childID);
        QCOMPARE(children, (QList<QUuid>{uuidN(2), uuidN(4)}));
        // Collapsing the root too hides 2 and 4; opening the root shows 2 still collapsed.
        f.state.toggleBranchCollapse(uuidN(1), false);
        QVERIFY(!shownCard(*f.layer, 2));
        QVERIFY(!f.layer->junctionItem(uuidN(2)));
        QCOMPARE(f.layer->focusLayout(), std::nullopt);
        f.state.toggleBranchCollapse(uuidN(1), true);
        QVERIFY(f.layer->junctionItem(uuidN(2))->isCollapsed());
        QVERIFY(!shownCard(*f.layer, 3));
    }

    // A question inside a collapsed branch could not be shown, so focusing 3 opens 2 and 1. Its
    // own collapse and that of the unrelated 5 do not stand in the way and are kept.
    void expansionClearsAncestorsCollapse()
    {
        LayerSceneFixture f;
        f.state.setCollapsedBranchIDs({uuidN(1), uuidN(2), uuidN(3), uuidN(5)});
        f.model.focusQuestion(uuidN(3));
        QCOMPARE(f.state.collapsedBranchIDs(), (QSet<QUuid>{uuidN(3), uuidN(5)}));
        // Focus: only the expanded card, at the focused viewport, no junctions.
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(shownCard(*f.layer, n), n == 3);
        QVERIFY(!f.layer->junctionItem(uuidN(1)));
        QCOMPARE(f.layer->cardItem(uuidN(3))->zValue(), canvasLayerZ::expandedCard);
        // Asks the model for the arrangement with 3 expanded, which differs from the ordinary one
        // in that this node measures 1200 × 710.
        const CanvasNodeLayout node = f.model.arrangement(uuidN(3)).nodes.value(uuidN(3));
        QCOMPARE(node.size, QSizeF(1200, 710));
        QCOMPARE(f.state.viewport(), canvasLayerPlacement::focusedViewport(node, {1000, 600}));
        QVERIFY(f.layer->cardItem(uuidN(3))->isExpanded());
        QCOMPARE(f.layer->cardItem(uuidN(3))->frameRect().size(), QSizeF(1200, 710));
        QCOMPARE(f.layer->cardItem(uuidN(3))->displayScale(), f.state.viewport().zoom);
        QCOMPARE(f.layer->focusLayout(), std::optional(CanvasFocusLayout::forViewportSize({1000, 600})));
        // Its edges only: the one to its parent.
        QCOMPARE(f.layer->edgeStrokes().size(), 1);
        // The parent button stands beside it; a leaf has no child control.
        CanvasChildNavigation& nav = f.layer->childNavigation();
        // isVisibleTo tells whether the widget would show inside the layer, whatever the state of
        // the window around it.
        QVERIFY(nav.parentButton()->isVisibleTo(f.layer.get()));
        QVERIFY(!nav.childButton()->isVisibleTo(f.layer.get()));
        QVERIFY(!nav.childMenu()->isVisibleTo(f.layer.get()));
        QCOMPARE(nav.parentButton()->toolTip(), QStringLiteral("Back to parent: Question 2"));
        QCOMPARE(nav.parentButton()->symbol(), QStringLiteral("arrow.left"));
        const QPointF centre = f.state.viewport().viewPoint(node.center);
        // Widgets stand on whole points.
        QVERIFY(qAbs(QRectF(nav.parentButton()->geometry()).center().x() -
                     (centre.x() - (1200 * f.state.viewport().zoom / 2 + 22))) <= 0.5);
        QVERIFY(qAbs(QRectF(nav.parentButton()->geometry()).center().y() - centre.y()) <= 0.5);
        // Going to the parent: 2 has one child, a plain button; then to 1 with two children, a menu.
        QTest::mouseClick(nav.parentButton(), Qt::LeftButton);
        QCOMPARE(f.model.expandedQuestionID(), std::optional(uuidN(2)));
        QVERIFY(nav.childButton()->isVisibleTo(f.layer.get()));
        QCOMPARE(nav.childButton()->toolTip(), QStringLiteral("Open child: Question 3"));
        QTest::mouseClick(nav.parentButton(), Qt::LeftButton);
        QCOMPARE(f.model.expandedQuestionID(), std::optional(uuidN(1)));
        QVERIFY(!nav.parentButton()->isVisibleTo(f.layer.get()));
        QVERIFY(nav.childMenu()->isVisibleTo(f.layer.get()));
        QCOMPARE(nav.childMenu()->toolTip(), QStringLiteral("Open a child question (2)"));
        QCOMPARE(nav.childMenu()->menu()->configuration().options.size(), 2);
        // Chooses by the option's ID, the question's ID as text. The choice opens 4 and also makes
        // it the parent for the composer.
        nav.childMenu()->menu()->configuration().select(uuidTextN(4));
        QCOMPARE(f.model.expandedQuestionID(), std::optional(uuidN(4)));
        QCOMPARE(f.model.composerParentID(), std::optional(uuidN(4)));
    }

    // While a card is expanded the viewport belongs to the layout, so scrolling, zooming and
    // dragging must leave it untouched.
    void focusIgnoresPanAndZoom()
    {
        LayerSceneFixture f;
        f.model.focusQuestion(uuidN(2));
        const CanvasViewport focused = f.state.viewport();
        f.wheel({30, 40}, {});
        f.wheel({0, 10}, {}, Qt::ControlModifier);
        f.mouse(QEvent::MouseButtonPress, f.emptyPoint());
        f.mouse(QEvent::MouseMove, f.emptyPoint() + QPointF(50, 50));
        f.mouse(QEvent::MouseButtonRelease, f.emptyPoint() + QPointF(50, 50));
        QCOMPARE(f.state.viewport(), focused);
        // The press began on empty canvas, where a plain click would leave focus. The movement has
        // to cancel that.
        QCOMPARE(f.model.expandedQuestionID(), std::optional(uuidN(2))); // a drag is no click
        // A resize brings the card into view for the new size.
        f.layer->resize(1200, 800);
        QCOMPARE(f.state.viewport(),
                 canvasLayerPlacement::focusedViewport(f.model.arrangement(uuidN(2)).nodes.value(uuidN(2)), {1200, 800}));
        // A click on the empty canvas leaves focus; the viewport stays where focus left it.
        const CanvasViewport left = f.state.viewport();
        // After leaving focus there is no jump back to an earlier viewport.
        f.click(f.emptyPoint());
        QCOMPARE(f.model.expandedQuestionID(), std::nullopt);
        QCOMPARE(f.state.viewport(), left);
    }

    void emptyClickDeselects()
    {
        LayerSceneFixture f;
        // Moved this far out, the corner point cannot lie on a card, a junction or the hub.
        f.moveAwayFromCards();
        f.model.setSelectedQuestionID(uuidN(2));
        f.model.setComposerParentID(uuidN(2));
        // The spy starts after the selection is made, so its count covers the click alone.
        QSignalSpy deselected(&f.model, &NotebookCanvasModel::selectedQuestionIDChanged);
        f.click(f.emptyPoint());
        QCOMPARE(deselected.count(), 1);
        QCOMPARE(f.model.selectedQuestionID(), std::nullopt);
        QCOMPARE(f.model.composerParentID(), std::nullopt);
        // The composer's parent stays when it is another question than the selected one.
        f.model.setSelectedQuestionID(uuidN(2));
        // Deselecting clears the composer's parent when it is the selected question. Here 4 was
        // chosen on its own, so it must outlast the click.
        f.model.setComposerParentID(uuidN(4));
        f.click(f.emptyPoint());
        QCOMPARE(f.model.selectedQuestionID(), std::nullopt);
        QCOMPARE(f.model.composerParentID(), std::optional(uuidN(4)));
        // A press that drags pans and does not deselect.
        f.model.setSelectedQuestionID(uuidN(2));
        const CanvasViewport before = f.state.viewport();
        f.mouse(QEvent::MouseButtonPress, {10, 10});
        // Half a point is too little to start a pan, but it is not lost: the offset ends 30 to the
        // right and 10 up, measured from the press.
        f.mouse(QEvent::MouseMove, {10.5, 10});
        f.mouse(QEvent::MouseMove, {40, 0});
        f.mouse(QEvent::MouseButtonRelease, {40, 0});
        QCOMPARE(f.model.selectedQuestionID(), std::optional(uuidN(2)));
        QCOMPARE(f.state.viewport().offset.x, before.offset.x + 30);
        QCOMPARE(f.state.viewport().offset.y, before.offset.y - 10);
    }

    // The fixture is not shown by itself here, because the layer first has to become part of a
    // window that also holds a text field.
    void pressTakesFocusFromTextFields()
    {
        QWidget window;
        LayerSceneFixture f(QList<CanvasQuestion>{}, false);
        f.layer->setParent(&window);
        auto* field = new QLineEdit(&window);
        // The layer covers the top 600 points, so the field at 700 is not under the click.
        field->move(0, 700);
        window.resize(1000, 800);
        window.show();
        // Focus needs a window that is on screen and active, so the test waits for it before
        // setting focus.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        field->setFocus();
        QVERIFY(field->hasFocus());
        f.click(f.emptyPoint());
        QVERIFY(!field->hasFocus());
        QVERIFY(f.layer->hasFocus());
        // A QWidget deletes its children, while the fixture's unique_ptr owns the layer, so the
        // layer leaves the window again.
        f.layer->setParent(nullptr);
    }

    // One click does four things: it selects the question, makes it the composer's parent, sets
    // the follow-up edge and opens focus.
    void clickSelectsAndOpensFocus()
    {
        LayerSceneFixture f;
        f.click(f.screenCentre(4));
        QCOMPARE(f.model.selectedQuestionID(), std::optional(uuidN(4)));
        QCOMPARE(f.model.composerParentID(), std::optional(uuidN(4)));
        QCOMPARE(f.model.composerEdgeType(), CanvasEdgeType::followup);
        QCOMPARE(f.model.expandedQuestionID(), std::optional(uuidN(4)));
        QVERIFY(f.state.viewportInitialized());
    }

    // The pointer moves 100 screen points in both rows. Divided by the zoom, that is 100 / 0.5 =
    // 200 or 100 / 2 = 50 world units.
    void dragMovesByTranslationOverZoom_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("expectedShift");
        QTest::newRow("zoom 0.5") << 0.5 << 200.0;
        QTest::newRow("zoom 2") << 2.0 << 50.0;
    }
    void dragMovesByTranslationOverZoom()
    {
        QFETCH(double, zoom);
        QFETCH(double, expectedShift);
        LayerSceneFixture f;
        f.setViewport(200, 100, zoom);
        // The start is kept by value, since the relayout in the middle of the drag may change the
        // nodes.
        const CanvasWorldPoint start = f.layer->visibleNodes().value(uuidN(5)).center;
        const QPointF press = f.screenCentre(5);
        QSignalSpy moved(&f.model, &NotebookCanvasModel::questionChanged);
        CanvasQuestion saved = *f.model.question(uuidN(5));
        // The reply is queued before the release, as the save that follows it asks the repository
        // for one.
        f.repo.mutations.push(mutationReply(saved));
        f.mouse(QEvent::MouseButtonPress, press);
        f.mouse(QEvent::MouseMove, press + QPointF(1, 0)); // under 2 points: nothing yet
        QCOMPARE(moved.count(), 0);
        f.mouse(QEvent::MouseMove, press + QPointF(40, 0));
        // A relayout during the drag does not shift the start.
        f.model.upsertQuestion(makeQuestion(7, CanvasAnswerStatus::ready, 5));
        f.mouse(QEvent::MouseMove, press + QPointF(100, 0));
        // One signal for each of the two real moves; the first point of movement and the added
        // question count for none.
        QCOMPARE(moved.count(), 2);
        f.mouse(QEvent::MouseButtonRelease, press + QPointF(100, 0));
        const CanvasQuestion q = *f.model.question(uuidN(5));
        // The stored position is the card's top left corner, while the layout works with centres,
        // so half of 335 × 130 is added.
        QCOMPARE(*q.layoutX + 167.5, start.x + expectedShift);
        QCOMPARE(*q.layoutY + 65, start.y);
        QCOMPARE(f.layer->visibleNodes().value(uuidN(5)).center.x, start.x + expectedShift);
        QCOMPARE(f.layer->cardItem(uuidN(5))->pos().x(), start.x + expectedShift);
        // The save happens after the release through the event loop, so the check is repeated
        // until it is there. A whole drag gives one save, not one for each step.
        QTRY_COMPARE(f.repo.calls.filter("position:").size(), 1);
        QVERIFY(f.repo.calls.last().startsWith("position:" + uuidTextN(5)));
        // The drag was no click: nothing was selected.
        QCOMPARE(f.model.selectedQuestionID(), std::nullopt);
    }

    // A hand that trembles during a click must not move the card: √(1.2² + 1.2²) ≈ 1.7 stays below
    // the 2 points at which a drag starts.
    void shortPressIsNoDrag()
    {
        LayerSceneFixture f;
        // A whole point, so that the 1.7-point move is not rounded into a larger one.
        const QPointF press = f.screenCentre(5).toPoint();
        f.mouse(QEvent::MouseButtonPress, press);
        f.mouse(QEvent::MouseMove, press + QPointF(1.2, 1.2)); // 1.7 points
        f.mouse(QEvent::MouseButtonRelease, press + QPointF(1.2, 1.2));
        // An empty layoutX means that the question has no position of its own yet, so nothing was
        // written.
        QVERIFY(!f.model.question(uuidN(5))->layoutX);
        // Gives a queued save the chance to run, so that its absence below means something.
        QTest::qWait(5);
        QVERIFY(f.repo.calls.filter("position:").isEmpty());
        QCOMPARE(f.model.selectedQuestionID(), std::optional(uuidN(5))); // a click
    }

    // The same gesture that moves an ordinary card must neither set a position nor reach the
    // repository while the card is expanded.
    void expandedCardTakesNoDrag()
    {
        LayerSceneFixture f;
        f.model.focusQuestion(uuidN(5));
        const QPointF press = f.screenCentre(5);
        f.mouse(QEvent::MouseButtonPress, press);
        f.mouse(QEvent::MouseMove, press + QPointF(60, 30));
        f.mouse(QEvent::MouseButtonRelease, press + QPointF(60, 30));
        QVERIFY(!f.model.question(uuidN(5))->layoutX);
        QTest::qWait(5);
        QVERIFY(f.repo.calls.isEmpty());
    }

    // The viewport is set anew before each step, so the expected values start from known numbers
    // and no step depends on the one before.
    void wheelAndPinchMapping()
    {
        LayerSceneFixture f;
        f.setViewport(0, 0, 1);
        f.wheel({4, -6}, {0, 0});
        QCOMPARE(f.state.viewport().offset, (CanvasWorldPoint{-4, 6}));
        // A notched wheel pans by Qt's scroll distance.
        f.setViewport(0, 0, 1);
        // Without a pixel distance the angle is used: one notch of 120 moves by the system's line
        // count times 20, so 60 points at three lines.
        f.wheel({}, {0, -120});
        QCOMPARE(f.state.viewport().offset.y, QApplication::wheelScrollLines() * 20.0);
        // Ctrl zooms about the pointer: e^(−0.012 × 10).
        f.setViewport(0, 0, 1);
        f.wheel({0, 10}, {0, 0}, Qt::ControlModifier, {100, 50});
        // The factor is about 0.887. To keep the point at x = 100 in place, the offset becomes 100
        // − 88.7 = 11.3.
        const double factor = std::exp(-0.12);
        QVERIFY(qAbs(f.state.viewport().zoom - factor) < 1e-12);
        QVERIFY(qAbs(f.state.viewport().offset.x - (100 - 100 * factor)) < 1e-9);
        // Shift alone pans.
        f.setViewport(0, 0, 1);
        f.wheel({0, 10}, {0, 0}, Qt::ShiftModifier);
        QCOMPARE(f.state.viewport().zoom, 1.0);
        QCOMPARE(f.state.viewport().offset.y, -10.0);
        // A pinch step of 0.05 zooms by 1.05 about the pointer.
        f.setViewport(0, 0, 1);
        // The gesture's value is the change in scale, so 0.05 means a factor of 1.05. The point
        // under the pointer stays put: 200 − 210 = −10.
        QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(200, 100),
                                  QPointF(200, 100), f.surface()->mapToGlobal(QPointF(200, 100)), 0.05, QPointF());
        QApplication::sendEvent(f.surface(), &pinch);
        QVERIFY(qAbs(f.state.viewport().zoom - 1.05) < 1e-12);
        QVERIFY(qAbs(f.state.viewport().offset.x - (200 - 200 * 1.05)) < 1e-9);
        // At the bound the same direction changes nothing.
        f.setViewport(0, 0, 2.2);
        // Unbounded, this step would ask for 2.2 × e^0.6 ≈ 4. The offset must be worked out from
        // the zoom that is really reached, or the canvas would creep at the bound.
        f.wheel({0, -50}, {0, 0}, Qt::ControlModifier);
        QCOMPARE(f.state.viewport().zoom, 2.2);
        QCOMPARE(f.state.viewport().offset.x, 0.0);
    }

    void focusRequestAnimatesUnlessMotionIsReduced()
    {
        LayerSceneFixture f;
        // Turns on the motion that the fixture switches off, so the viewport travels to its target
        // instead of landing there.
        f.state.setReduceMotion(false);
        f.model.focusQuestion(uuidN(4));
        const CanvasViewport target =
            canvasLayerPlacement::focusedViewport(f.model.arrangement(uuidN(4)).nodes.value(uuidN(4)), {1000, 600});
        QVERIFY(f.layer->isAnimatingViewport());
        QTRY_COMPARE(f.state.viewport(), target);
        // A new focus request on the same question brings it back after a pan elsewhere.
        f.state.setReduceMotion(true);
        f.setViewport(0, 0, 1);
        // Question 4 is already expanded, so the expanded ID does not change. The request itself
        // has to bring the card back into view.
        f.model.focusQuestion(uuidN(4));
        QCOMPARE(f.state.viewport(), target);
    }

    void searchClosesWhenItsFieldLosesFocus()
    {
        LayerSceneFixture f;
        f.state.setCanvasSearchVisible(true);
        // The field has to hold focus first, since it is the loss of focus that closes the search
        // and clears its text.
        f.state.setSearchFocused(true);
        f.model.setSearchText(QStringLiteral("light"));
        f.state.setSearchFocused(false);
        QVERIFY(!f.state.canvasSearchVisible());
        QCOMPARE(f.model.searchText(), QString());
    }
};

TOVAN_TEST(CanvasLayerSceneTest)
#include "tst_CanvasLayerScene.moc"
