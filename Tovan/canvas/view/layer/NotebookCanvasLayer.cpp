#include "canvas/view/layer/NotebookCanvasLayer.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/card/CanvasCardQuestionIndex.h"
#include "canvas/view/card/CanvasNodeCard.h"
#include "canvas/view/layer/CanvasBranchJunctionItem.h"
#include "canvas/view/layer/CanvasCardActions.h"
#include "canvas/view/layer/CanvasChildNavigation.h"
#include "canvas/view/layer/CanvasControlPlacement.h"
#include "canvas/view/layer/CanvasEdgeItem.h"
#include "canvas/view/layer/CanvasCardEditorOverlay.h"
#include "canvas/view/layer/CanvasExpandedCardOverlay.h"
#include "canvas/view/layer/CanvasLayerPlacement.h"
#include "canvas/view/layer/NotebookCanvasCards.h"
#include "foundation/Async.h"
#include "ui-kit/TovanPalette.h"

#include <QEasingCurve>
#include <QGraphicsSceneMouseEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace tovan {

// Hands the mouse events of every card to the layer first, so a press that moves far enough becomes
// a drag of the card and never its click.
class CanvasCardDragFilter final : public QGraphicsItem {
public:
    explicit CanvasCardDragFilter(NotebookCanvasLayer* layer) : m_layer(layer) { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override
    {
        return m_layer->filterCardEvent(watched, event);
    }

private:
    NotebookCanvasLayer* m_layer;
};

namespace {
namespace notebookCanvasLayerDetail {

// A drag starts once the pointer has moved this far from the press, in points.
constexpr double dragMinimumDistance = 2;

} // namespace notebookCanvasLayerDetail
} // namespace

NotebookCanvasLayer::NotebookCanvasLayer(NotebookCanvasModel& model, NotebookCanvasLayerState& state, QWidget* parent)
    : CanvasGestureView(parent), m_model(model), m_state(state)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setOptimizationFlags(QGraphicsView::DontSavePainterState);
    setCacheMode(QGraphicsView::CacheNone);
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::OpenHandCursor);
    // The dotted background covers every point in an opaque colour: a fill of the viewport under it
    // would cost a whole-view fill per frame for nothing.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents, false);

    m_scene = new QGraphicsScene(this);
    // Items may lie anywhere; a fixed rectangle keeps the index from being rebuilt as they move.
    m_scene->setSceneRect(-1e6, -1e6, 2e6, 2e6);
    setScene(m_scene);
    m_edges = new CanvasEdgeItem;
    m_scene->addItem(m_edges);
    m_dragFilter = new CanvasCardDragFilter(this);
    m_scene->addItem(m_dragFilter);
    m_navigation = std::make_unique<CanvasChildNavigation>(this, [this](QUuid id) { m_model.focusQuestion(id); });
    m_actions = std::make_unique<CanvasCardActions>(m_model, m_cardStates, this);
    m_overlay = std::make_unique<CanvasExpandedCardOverlay>(m_model, m_cardStates, *m_actions, viewport());
    m_editors = std::make_unique<CanvasCardEditorOverlay>(m_cardStates, *m_actions, viewport());
    connect(&m_cardStates, &CanvasCardStateStore::stateChanged, this, [this](const QUuid& id) {
        // Only a change of the editing flag moves an editor; typing keeps it where it is.
        if (m_cardStates.state(id).editing != (m_editors->editor(id) != nullptr))
            refreshCardEditors();
    });

    gestures().pan = [this](QSizeF delta) { pan(delta); };
    gestures().zoom = [this](double factor, QPointF anchor) { zoom(factor, anchor); };
    gestures().deselect = [this] { deselectCanvas(); };

    // The cards' question index hears of a change before the layer makes cards for it, so a card
    // made for a new question finds it.
    CanvasCardQuestionIndex::of(m_model);
    connect(&m_model, &NotebookCanvasModel::questionsChanged, this, &NotebookCanvasLayer::questionsChanged);
    connect(&m_model, &NotebookCanvasModel::questionChanged, this, &NotebookCanvasLayer::relayout);
    // Cards follow their own content and selection; the layer only restrokes the highlight.
    connect(&m_model, &NotebookCanvasModel::selectedQuestionIDChanged, this, &NotebookCanvasLayer::refreshEdges);
    connect(&m_model, &NotebookCanvasModel::expandedQuestionIDChanged, this, &NotebookCanvasLayer::expandedChanged);
    connect(&m_model, &NotebookCanvasModel::questionFocusRequestIDChanged, this, &NotebookCanvasLayer::focusRequested);
    connect(&m_state, &NotebookCanvasLayerState::viewportChanged, this, &NotebookCanvasLayer::applyViewportToView);
    connect(&m_state, &NotebookCanvasLayerState::collapsedBranchIDsChanged, this, &NotebookCanvasLayer::refreshVisibility);
    connect(&m_state, &NotebookCanvasLayerState::searchFocusedChanged, this, &NotebookCanvasLayer::searchFocusChanged);
    connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, [this] {
        m_edges->redrawAll();
        m_scene->update();
    });

    m_questionCount = m_model.questions().size();
    rebuild();
    applyViewportToView();
    m_cardKeys = std::make_unique<NotebookCanvasCards>(*this);
}

NotebookCanvasLayer::~NotebookCanvasLayer()
{
    if (m_animation) {
        m_animation->disconnect(this);
        m_animation->stop();
    }
    // The cards' keyboard reads the cards: it goes before them.
    m_cardKeys.reset();
    // The tree over the opened card and the sheet report to the store: they go first.
    m_overlay.reset();
    m_editors.reset();
    m_actions.reset();
    // Items go before the filter they report to.
    for (CanvasNodeCard* card : std::as_const(m_cards))
        card->removeSceneEventFilter(m_dragFilter);
    // The cards read the state store, which goes with this object: they go first.
    setScene(nullptr);
    delete m_scene;
    m_scene = nullptr;
}

QSizeF NotebookCanvasLayer::canvasSize() const
{
    return QSizeF(viewport()->size());
}

void NotebookCanvasLayer::applyViewportToView()
{
    const CanvasViewport v = m_state.viewport();
    const double zoom = std::isfinite(v.zoom) && v.zoom > 0 ? v.zoom : 1;
    const double ox = std::isfinite(v.offset.x) ? v.offset.x : 0;
    const double oy = std::isfinite(v.offset.y) ? v.offset.y : 0;
    // A one-point scene rectangle at the view's corner: it always fits, so the view never scrolls and
    // its transform alone maps canvas units to points, without rounding.
    setSceneRect(QRectF(-ox / zoom, -oy / zoom, 1 / zoom, 1 / zoom));
    setTransform(QTransform(zoom, 0, 0, zoom, ox, oy));
    if (m_expandedID) {
        if (zoom != m_edgeZoom)
            refreshEdges();
        if (CanvasNodeCard* card = m_cards.value(*m_expandedID))
            card->setDisplayScale(zoom);
    }
    refreshNavigation();
    refreshExpandedContent();
    refreshCardEditors();
}

void NotebookCanvasLayer::scrollContentsBy(int, int)
{
    // The view never scrolls; moving the viewport's children would move the navigation.
    viewport()->update();
}

void NotebookCanvasLayer::takeArrangement()
{
    m_arrangement = m_model.arrangement(m_model.expandedQuestionID());
    m_visible =
        canvasLayerPlacement::visibleNodes(m_arrangement.nodes, m_model.questions(), m_state.collapsedBranchIDs());
}

void NotebookCanvasLayer::rebuild()
{
    m_expandedID = m_model.expandedQuestionID();
    takeArrangement();
    syncCards();
    refreshEdges();
    refreshJunctions();
    refreshNavigation();
    refreshExpandedContent();
    refreshCardEditors();
    Q_EMIT arrangementChanged();
}

void NotebookCanvasLayer::relayout()
{
    takeArrangement();
    syncCards();
    refreshEdges();
    refreshJunctions();
    refreshNavigation();
    refreshExpandedContent();
    refreshCardEditors();
    Q_EMIT arrangementChanged();
}

void NotebookCanvasLayer::refreshVisibility()
{
    relayout();
}

void NotebookCanvasLayer::placeCard(CanvasNodeCard* card, const CanvasNodeLayout& node)
{
    // A card stands on its centre. setPos ignores an unchanged point, so a drag step re-places only
    // the cards the move carried along.
    card->setPos(node.center.x, node.center.y);
}

void NotebookCanvasLayer::syncCards()
{
    const QList<CanvasQuestion>& questions = m_model.questions();
    const bool sameQuestions =
        m_cards.size() == questions.size() &&
        std::all_of(questions.cbegin(), questions.cend(), [this](const CanvasQuestion& q) { return m_cards.contains(q.id); });
    if (!sameQuestions) {
        QSet<QUuid> present;
        present.reserve(questions.size());
        for (const CanvasQuestion& q : questions)
            present.insert(q.id);
        for (auto it = m_cards.begin(); it != m_cards.end();) {
            if (present.contains(it.key())) {
                ++it;
                continue;
            }
            CanvasNodeCard* card = it.value();
            if (m_drag && m_drag->questionID == it.key())
                m_drag.reset();
            m_cardIDs.remove(card);
            card->removeSceneEventFilter(m_dragFilter);
            m_scene->removeItem(card);
            card->deleteLater();
            it = m_cards.erase(it);
        }
        m_cardStates.retainOnly(present);
        for (const CanvasQuestion& q : questions) {
            if (m_cards.contains(q.id))
                continue;
            auto* card = new CanvasNodeCard(q.id, m_model, m_cardStates);
            card->setZValue(canvasLayerZ::card);
            m_scene->addItem(card);
            card->installSceneEventFilter(m_dragFilter);
            connect(card, &CanvasNodeCard::contextMenuRequested, this,
                    [this](const QUuid& id, const QPoint& at) { m_actions->openContextMenu(id, at); });
            m_cards.insert(q.id, card);
            m_cardIDs.insert(card, q.id);
        }
    }
    const std::optional<QUuid> expanded = m_model.expandedQuestionID();
    for (const CanvasQuestion& q : questions) {
        CanvasNodeCard* card = m_cards.value(q.id);
        const auto node = m_visible.constFind(q.id);
        const bool isExpanded = expanded == q.id;
        const bool shown = node != m_visible.cend() && (!expanded || isExpanded);
        if (isExpanded)
            card->setDisplayScale(m_state.viewport().zoom);
        card->setExpanded(isExpanded);
        if (node != m_visible.cend())
            placeCard(card, *node);
        card->setZValue(isExpanded ? canvasLayerZ::expandedCard : canvasLayerZ::card);
        card->setVisible(shown);
    }
}

const QHash<QUuid, QUuid>& NotebookCanvasLayer::parents()
{
    // A drag step moves a question and links none: the map of the last relayout still holds.
    const QList<CanvasQuestion>& questions = m_model.questions();
    const bool same = m_parentsValid && m_parentLinks.size() == size_t(questions.size()) &&
                      std::equal(questions.cbegin(), questions.cend(), m_parentLinks.cbegin(),
                                 [](const CanvasQuestion& q, const std::pair<QUuid, QUuid>& link) {
                                     return q.id == link.first && q.parentId.value_or(QUuid()) == link.second &&
                                            q.parentId.has_value() == !link.second.isNull();
                                 });
    if (same)
        return m_parents;
    m_parentLinks.clear();
    m_parentLinks.reserve(size_t(questions.size()));
    bool linksRoundTrip = true;
    for (const CanvasQuestion& q : questions) {
        // A link to the null id could not be told from no link: such a list is never kept.
        linksRoundTrip = linksRoundTrip && !(q.parentId && q.parentId->isNull());
        m_parentLinks.emplace_back(q.id, q.parentId.value_or(QUuid()));
    }
    m_parents = CanvasLayoutAlgorithm::parentMap(questions);
    m_parentsValid = linksRoundTrip;
    return m_parents;
}

void NotebookCanvasLayer::refreshEdges()
{
    canvasEdgeGeometry::Inputs in;
    in.questions = &m_model.questions();
    in.parentMap = &parents();
    in.nodes = &m_visible;
    in.directions = &m_arrangement.directions;
    // Screen points with no pan: divided by the zoom they are scene units for every pan. Only the
    // focus clearance depends on the zoom.
    m_edgeZoom = m_expandedID ? m_state.viewport().zoom : 1;
    in.viewport.zoom = m_edgeZoom;
    in.selectedID = m_model.selectedQuestionID();
    in.expandedID = m_model.expandedQuestionID();
    m_edges->setStrokes(canvasEdgeGeometry::strokes(in), m_edgeZoom);
}

QList<CanvasEdgeStroke> NotebookCanvasLayer::edgeStrokes() const
{
    const QHash<QUuid, QUuid> parents = CanvasLayoutAlgorithm::parentMap(m_model.questions());
    canvasEdgeGeometry::Inputs in;
    in.questions = &m_model.questions();
    in.parentMap = &parents;
    in.nodes = &m_visible;
    in.directions = &m_arrangement.directions;
    in.viewport = m_state.viewport();
    in.selectedID = m_model.selectedQuestionID();
    in.expandedID = m_model.expandedQuestionID();
    return canvasEdgeGeometry::strokes(in);
}

void NotebookCanvasLayer::refreshJunctions()
{
    QList<canvasControlPlacement::Junction> wanted;
    if (!m_model.expandedQuestionID())
        wanted = canvasControlPlacement::junctions(m_model.questions(), parents(), m_visible, m_arrangement.directions,
                                                   m_state.collapsedBranchIDs());
    QSet<QUuid> keep;
    keep.reserve(wanted.size());
    CanvasCardQuestionIndex& byID = CanvasCardQuestionIndex::of(m_model);
    for (const canvasControlPlacement::Junction& j : std::as_const(wanted)) {
        keep.insert(j.questionID);
        CanvasBranchJunctionItem* item = m_junctions.value(j.questionID);
        if (!item) {
            item = new CanvasBranchJunctionItem(
                j.questionID, [this](QUuid id, bool collapsed) { m_state.toggleBranchCollapse(id, collapsed); });
            m_scene->addItem(item);
            m_junctions.insert(j.questionID, item);
        }
        const CanvasQuestion* q = byID.question(j.questionID);
        item->setCollapsed(j.collapsed, q ? q->questionText : QString());
        item->setPos(j.anchor.x, j.anchor.y);
        item->setVisible(true);
    }
    for (auto it = m_junctions.begin(); it != m_junctions.end();) {
        if (keep.contains(it.key())) {
            ++it;
            continue;
        }
        // The click that collapsed a branch may come from a junction going away now.
        it.value()->hide();
        m_scene->removeItem(it.value());
        it.value()->deleteLater();
        it = m_junctions.erase(it);
    }
}

void NotebookCanvasLayer::refreshNavigation()
{
    if (!m_navigation)
        return;
    m_navigation->show(canvasControlPlacement::navigation(m_model.questions(), m_visible, m_arrangement.directions,
                                                          m_model.expandedQuestionID(), m_state.viewport()));
}

void NotebookCanvasLayer::refreshExpandedContent()
{
    if (!m_overlay)
        return;
    const std::optional<QUuid> expanded = m_model.expandedQuestionID();
    const auto node = expanded ? m_visible.constFind(*expanded) : m_visible.cend();
    CanvasNodeCard* card = expanded ? m_cards.value(*expanded) : nullptr;
    if (node == m_visible.cend() || !card || !card->isExpanded()) {
        m_overlay->place(std::nullopt);
        return;
    }
    CanvasExpandedCardOverlay::Placement placement;
    placement.questionID = *expanded;
    placement.card = card;
    placement.screenFrame = canvasLayerPlacement::screenFrame(*node, m_state.viewport());
    placement.zoom = m_state.viewport().zoom;
    placement.settled = !isAnimatingViewport();
    m_overlay->place(placement);
}

void NotebookCanvasLayer::refreshCardEditors()
{
    if (!m_editors)
        return;
    const std::optional<QUuid> expanded = m_model.expandedQuestionID();
    QList<CanvasCardEditorOverlay::Placement> editing;
    for (const QUuid& id : m_cardStates.editingIDs()) {
        const auto node = m_visible.constFind(id);
        const CanvasNodeCard* card = m_cards.value(id);
        if (id == expanded || node == m_visible.cend() || !card || card->isExpanded() || !card->isVisible())
            continue;
        editing.append({id, canvasLayerPlacement::screenFrame(*node, m_state.viewport()), m_state.viewport().zoom});
    }
    m_editors->place(editing);
}

// --- change handlers

void NotebookCanvasLayer::questionsChanged()
{
    const qsizetype before = m_questionCount;
    m_questionCount = m_model.questions().size();
    rebuild();
    if (before == 0 && m_questionCount != 0) {
        // The notebook's questions have just arrived: place the viewport afresh over every node.
        m_state.setViewportInitialized(false);
        initializeViewport(m_arrangement.nodes);
    }
}

void NotebookCanvasLayer::expandedChanged()
{
    const std::optional<QUuid> expanded = m_model.expandedQuestionID();
    if (expanded) {
        // Open every ancestor's branch so the card can be shown; its own collapse stays.
        const QList<CanvasQuestion> path = CanvasLayoutAlgorithm::ancestorPath(*expanded, m_model.questions());
        QSet<QUuid> collapsed = m_state.collapsedBranchIDs();
        for (qsizetype i = 0; i + 1 < path.size(); ++i)
            collapsed.remove(path[i].id);
        m_state.setCollapsedBranchIDs(std::move(collapsed));
    }
    rebuild();
    if (expanded)
        showFocusedViewport(true);
}

void NotebookCanvasLayer::focusRequested()
{
    showFocusedViewport(true);
}

void NotebookCanvasLayer::showFocusedViewport(bool animated)
{
    const std::optional<QUuid> expanded = m_model.expandedQuestionID();
    if (!expanded)
        return;
    const CanvasLayoutAlgorithm::Arrangement focused = m_model.arrangement(expanded);
    const auto node = focused.nodes.constFind(*expanded);
    if (node == focused.nodes.cend())
        return;
    showViewport(canvasLayerPlacement::focusedViewport(*node, canvasSize()), animated);
    m_state.setViewportInitialized(true);
}

void NotebookCanvasLayer::searchFocusChanged()
{
    if (!m_state.searchFocused() && m_state.canvasSearchVisible()) {
        m_state.setCanvasSearchVisible(false);
        m_model.setSearchText(QString());
    }
}

bool NotebookCanvasLayer::hasItsSize() const
{
    // Until its layout gives it a size the view has a made-up one, and a viewport centred in that
    // would leave the cards in a corner.
    return isVisible() && testAttribute(Qt::WA_Resized) && !viewport()->size().isEmpty();
}

void NotebookCanvasLayer::initializeViewport(const CanvasIdMap<CanvasNodeLayout>& nodes)
{
    if (m_state.viewportInitialized() || !hasItsSize())
        return;
    const CanvasLayoutAlgorithm::Arrangement overview = m_model.arrangement(std::nullopt);
    const canvasLayerPlacement::InitialPlacement placement =
        canvasLayerPlacement::initialPlacement(nodes, m_model.selectedQuestionID(), overview.roots,
                                               m_state.browsedRootID(), canvasSize(), overview.notebookSize);
    if (placement.writesBrowsedRoot)
        m_state.setBrowsedRootID(placement.browsedRootID);
    showViewport(placement.viewport, false);
    m_state.setViewportInitialized(true);
}

void NotebookCanvasLayer::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    if (event->spontaneous())
        return;
    m_state.setViewportSize(canvasSize());
    placeFirstViewport();
}

void NotebookCanvasLayer::placeFirstViewport()
{
    if (m_state.viewportInitialized() || !hasItsSize())
        return;
    const std::optional<QUuid> expanded = m_model.expandedQuestionID();
    if (expanded && m_visible.contains(*expanded)) {
        showViewport(canvasLayerPlacement::focusedViewport(m_visible.value(*expanded), canvasSize()), false);
        m_state.setViewportInitialized(true);
    } else {
        initializeViewport(m_visible);
    }
}

void NotebookCanvasLayer::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    m_state.setViewportSize(canvasSize());
    placeFirstViewport();
    showFocusedViewport(false);
    applyViewportToView();
}

// --- viewport motion

void NotebookCanvasLayer::showViewport(const CanvasViewport& target, bool animated)
{
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
    }
    if (!animated || m_state.reduceMotion() || !isVisible()) {
        m_state.setViewport(target);
        return;
    }
    const CanvasViewport from = m_state.viewport();
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(focusAnimationMilliseconds);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    animation->setEasingCurve(easeInOut);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, from, target](const QVariant& value) {
        const double t = value.toDouble();
        CanvasViewport v;
        v.offset = {from.offset.x + (target.offset.x - from.offset.x) * t,
                    from.offset.y + (target.offset.y - from.offset.y) * t};
        v.zoom = from.zoom + (target.zoom - from.zoom) * t;
        m_state.setViewport(v);
    });
    connect(animation, &QVariantAnimation::finished, this, [this, target] { m_state.setViewport(target); });
    // Settled (or stopped on the way): the opened card's tree is laid over it again.
    connect(animation, &QAbstractAnimation::stateChanged, this, [this](QAbstractAnimation::State state) {
        if (state == QAbstractAnimation::Stopped)
            refreshExpandedContent();
    });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    refreshExpandedContent();
    refreshCardEditors();
}

bool NotebookCanvasLayer::isAnimatingViewport() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

std::optional<CanvasFocusLayout> NotebookCanvasLayer::focusLayout() const
{
    if (!m_model.expandedQuestionID())
        return std::nullopt;
    return CanvasFocusLayout::forViewportSize(canvasSize());
}

void NotebookCanvasLayer::deselectCanvas()
{
    if (m_model.composerParentID() == m_model.selectedQuestionID())
        m_model.setComposerParentID(std::nullopt);
    m_model.setSelectedQuestionID(std::nullopt);
    m_model.setExpandedQuestionID(std::nullopt);
}

// --- gestures on the empty canvas

void NotebookCanvasLayer::pan(QSizeF delta)
{
    if (m_model.expandedQuestionID())
        return;
    if (m_animation)
        m_animation->stop();
    CanvasViewport v = m_state.viewport();
    v.offset.x += delta.width();
    v.offset.y += delta.height();
    m_state.setViewport(v);
}

void NotebookCanvasLayer::zoom(double factor, QPointF anchor)
{
    if (m_model.expandedQuestionID())
        return;
    if (m_animation)
        m_animation->stop();
    CanvasViewport v = m_state.viewport();
    v.zoomBy(factor, anchor);
    m_state.setViewport(v);
}

void NotebookCanvasLayer::drawBackground(QPainter* painter, const QRectF&)
{
    painter->save();
    painter->resetTransform();
    const QSizeF area = canvasSize();
    const CanvasViewport& v = m_state.viewport();
    m_dots.paint(painter, area, QPointF(v.offset.x, v.offset.y), dotSpacing, TovanPalette::textBackground());
    painter->restore();
}

// --- dragging a card

bool NotebookCanvasLayer::filterCardEvent(QGraphicsItem* card, QEvent* event)
{
    const auto idIt = m_cardIDs.constFind(card);
    if (idIt == m_cardIDs.cend())
        return false;
    const QUuid id = *idIt;
    switch (event->type()) {
    case QEvent::GraphicsSceneMousePress: {
        const auto* e = static_cast<QGraphicsSceneMouseEvent*>(event);
        m_drag.reset();
        // The expanded card takes no drag and keeps its own controls.
        if (e->button() == Qt::LeftButton && m_model.expandedQuestionID() != id)
            m_drag = Drag{id, viewportTransform().map(e->scenePos()), std::nullopt};
        return false;
    }
    case QEvent::GraphicsSceneMouseMove: {
        const auto* e = static_cast<QGraphicsSceneMouseEvent*>(event);
        if (!m_drag || m_drag->questionID != id || !(e->buttons() & Qt::LeftButton))
            return false;
        const QPointF translation = viewportTransform().map(e->scenePos()) - m_drag->pressPoint;
        if (!m_drag->start) {
            if (std::hypot(translation.x(), translation.y()) < notebookCanvasLayerDetail::dragMinimumDistance)
                return false;
            const auto node = m_visible.constFind(id);
            if (node == m_visible.cend()) {
                m_drag.reset();
                return false;
            }
            m_drag->start = node->center;
        }
        const double zoom = m_state.viewport().zoom;
        const CanvasWorldPoint start = *m_drag->start;
        m_model.moveQuestion(id, QPointF(start.x + translation.x() / zoom, start.y + translation.y() / zoom));
        return true;
    }
    case QEvent::GraphicsSceneMouseRelease: {
        if (!m_drag || m_drag->questionID != id)
            return false;
        const bool dragged = m_drag->start.has_value();
        m_drag.reset();
        if (!dragged)
            return false;
        async::detach(m_model.saveQuestionPosition(id));
        return true;
    }
    default:
        return false;
    }
}

} // namespace tovan
