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

#include <algorithm>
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
    connect(&m_model, &NotebookCanvasModel::questionChanged, this, &NotebookCanvasLayer::questionReplaced);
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
    followView();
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
    const QSet<QUuid>& collapsed = m_state.collapsedBranchIDs();
    m_hidden = collapsed.isEmpty() ? QSet<QUuid>() : CanvasLayoutAlgorithm::subtreeIDs(m_model.questions(), collapsed);
    if (m_hidden.isEmpty()) {
        m_visible = m_arrangement.nodes;
    } else {
        m_visible = {};
        m_visible.reserve(m_arrangement.nodes.size());
        for (auto it = m_arrangement.nodes.cbegin(); it != m_arrangement.nodes.cend(); ++it)
            if (!m_hidden.contains(it.key()))
                m_visible.insert(it.key(), it.value());
    }
}

void NotebookCanvasLayer::rebuild()
{
    m_expandedID = m_model.expandedQuestionID();
    relayout();
}

void NotebookCanvasLayer::relayout()
{
    takeArrangement();
    syncItems();
    refreshEdges();
    refreshNavigation();
    refreshExpandedContent();
    refreshCardEditors();
    Q_EMIT arrangementChanged();
}

void NotebookCanvasLayer::refreshVisibility()
{
    relayout();
}

void NotebookCanvasLayer::questionReplaced(const QUuid& id)
{
    // Only this question's link can have changed: the others' are still those the parent map was
    // made from.
    if (m_linksChecked) {
        const QList<CanvasQuestion>& questions = m_model.questions();
        const qsizetype at = CanvasCardQuestionIndex::of(m_model).position(id);
        m_linksChecked = at >= 0 && size_t(questions.size()) == m_parentLinks.size() &&
                         sameLink(questions[at], m_parentLinks[size_t(at)]);
    }
    // A card dragged, an answer arriving: the links and the cards' order usually hold, and then
    // only the cards whose place changed are placed again (and the question's own curve and
    // junction, whose look may have changed).
    const std::optional<QUuid> expanded = m_model.expandedQuestionID();
    CanvasLayoutAlgorithm::Arrangement next = m_model.arrangement(expanded);
    const CanvasIdMap<CanvasNodeLayout>& before = m_arrangement.nodes;
    const bool sameCards = expanded == m_expandedID && parentsHold() && next.nodes.size() == before.size() &&
                           (next.nodes.index() == before.index() || next.nodes.keys() == before.keys());
    if (!sameCards) {
        relayout();
        return;
    }
    QList<QUuid> moved;
    for (qsizetype i = 0; i < next.nodes.size(); ++i)
        if (!(next.nodes.valueAt(i) == before.valueAt(i)))
            moved.append(next.nodes.keyAt(i));
    m_arrangement = std::move(next);
    if (m_hidden.isEmpty()) {
        m_visible = m_arrangement.nodes;
    } else {
        for (const QUuid& m : std::as_const(moved))
            if (const qsizetype at = m_visible.indexOf(m); at >= 0)
                m_visible.replaceAt(at, m_arrangement.nodes.value(m));
    }
    syncMoved(moved, id);
    refreshEdgesOf(moved, id);
    refreshNavigation();
    refreshExpandedContent();
    refreshCardEditors();
    Q_EMIT arrangementChanged();
}

// --- cards and junctions near the view

QRectF NotebookCanvasLayer::worldAround(double margin) const
{
    const CanvasViewport& v = m_state.viewport();
    const double zoom = std::isfinite(v.zoom) && v.zoom > 0 ? v.zoom : 1;
    const double ox = std::isfinite(v.offset.x) ? v.offset.x : 0;
    const double oy = std::isfinite(v.offset.y) ? v.offset.y : 0;
    // The widget's own size: before it is first shown its viewport has not been laid out yet.
    const QRectF shown = QRectF(QPointF(), QSizeF(size())).adjusted(-margin, -margin, margin, margin);
    return QRectF((shown.left() - ox) / zoom, (shown.top() - oy) / zoom, shown.width() / zoom, shown.height() / zoom);
}

namespace {
namespace notebookCanvasLayerWindow {
bool meets(const QRectF& area, const CanvasNodeLayout& node)
{
    return area.intersects(QRectF(node.center.x - node.size.width() / 2, node.center.y - node.size.height() / 2,
                                  node.size.width(), node.size.height()));
}
} // namespace notebookCanvasLayerWindow
} // namespace

bool NotebookCanvasLayer::shows(const QUuid& id) const
{
    const std::optional<QUuid>& expanded = m_model.expandedQuestionID();
    return (!expanded || *expanded == id) && m_visible.contains(id);
}

bool NotebookCanvasLayer::keepsCard(const QUuid& id, const CanvasNodeCard* card) const
{
    // What the learner is working with stays made wherever the view goes: the opened and the
    // selected card, the one dragged or pressed, the keyboard's (its ring hangs on it), an open editor.
    if (m_model.expandedQuestionID() == id || m_model.selectedQuestionID() == id)
        return true;
    if ((m_drag && m_drag->questionID == id) || (m_cardKeys && m_cardKeys->keyboard().currentCard() == id))
        return true;
    if (card && (m_scene->mouseGrabberItem() == card || m_scene->focusItem() == card))
        return true;
    return m_cardStates.state(id).editing;
}

void NotebookCanvasLayer::styleCard(CanvasNodeCard* card, const CanvasNodeLayout* node)
{
    const QUuid id = card->questionID();
    const std::optional<QUuid> expanded = m_model.expandedQuestionID();
    const bool isExpanded = expanded == id;
    if (isExpanded)
        card->setDisplayScale(m_state.viewport().zoom);
    card->setExpanded(isExpanded);
    // A card stands on its centre. setPos ignores an unchanged point.
    if (node)
        card->setPos(node->center.x, node->center.y);
    // Where cards overlap, the later question lies on top, whichever card was made first.
    const qsizetype count = std::max<qsizetype>(1, m_model.questions().size());
    const qsizetype at = std::max<qsizetype>(0, CanvasCardQuestionIndex::of(m_model).position(id));
    card->setZValue(isExpanded ? canvasLayerZ::expandedCard : canvasLayerZ::card + 0.5 * double(at) / double(count));
    card->setVisible(node && (!expanded || isExpanded));
}

CanvasNodeCard* NotebookCanvasLayer::makeCard(const QUuid& id)
{
    auto* card = new CanvasNodeCard(id, m_model, m_cardStates);
    m_scene->addItem(card);
    card->installSceneEventFilter(m_dragFilter);
    connect(card, &CanvasNodeCard::contextMenuRequested, this,
            [this](const QUuid& question, const QPoint& at) { m_actions->openContextMenu(question, at); });
    m_cards.insert(id, card);
    m_cardIDs.insert(card, id);
    const auto node = m_visible.constFind(id);
    styleCard(card, node != m_visible.cend() ? &*node : nullptr);
    return card;
}

CanvasNodeCard* NotebookCanvasLayer::ensureCard(const QUuid& id)
{
    if (CanvasNodeCard* card = m_cards.value(id))
        return card;
    return shows(id) ? makeCard(id) : nullptr;
}

void NotebookCanvasLayer::releaseCard(QHash<QUuid, CanvasNodeCard*>::iterator& it)
{
    CanvasNodeCard* card = it.value();
    if (m_drag && m_drag->questionID == it.key())
        m_drag.reset();
    m_cardIDs.remove(card);
    card->removeSceneEventFilter(m_dragFilter);
    m_scene->removeItem(card);
    // It may be the card whose own event is being handled.
    card->deleteLater();
    it = m_cards.erase(it);
}

void NotebookCanvasLayer::placeJunction(const QUuid& id, const CanvasNodeLayout& node)
{
    CanvasBranchJunctionItem* item = m_junctions.value(id);
    if (!item) {
        item = new CanvasBranchJunctionItem(id, [this](QUuid question, bool collapsed) {
            m_state.toggleBranchCollapse(question, collapsed);
        });
        m_scene->addItem(item);
        m_junctions.insert(id, item);
    }
    const double side = canvasLayerPlacement::sideOf(m_arrangement.directions, id);
    item->setCollapsed(m_state.collapsedBranchIDs().contains(id));
    item->setPos(node.center.x + side * node.size.width() * 0.5, node.center.y);
    item->setVisible(true);
}

bool NotebookCanvasLayer::hasJunction(const QUuid& id)
{
    return !m_model.expandedQuestionID() && m_visible.contains(id) && parentIDs().contains(id);
}

std::optional<QPointF> NotebookCanvasLayer::junctionAnchor(const QUuid& id)
{
    if (!hasJunction(id))
        return std::nullopt;
    if (const CanvasBranchJunctionItem* item = m_junctions.value(id))
        return item->pos();
    const CanvasNodeLayout& node = *m_visible.constFind(id);
    const double side = canvasLayerPlacement::sideOf(m_arrangement.directions, id);
    return QPointF(node.center.x + side * node.size.width() * 0.5, node.center.y);
}

CanvasBranchJunctionItem* NotebookCanvasLayer::ensureJunction(const QUuid& id)
{
    if (CanvasBranchJunctionItem* item = m_junctions.value(id))
        return item;
    if (!hasJunction(id))
        return nullptr;
    placeJunction(id, *m_visible.constFind(id));
    return m_junctions.value(id);
}

bool NotebookCanvasLayer::keepsJunction(const QUuid& id) const
{
    // The keyboard's ring hangs on it.
    return m_cardKeys && m_cardKeys->keyboard().currentCard() == id && m_cardKeys->keyboard().isOnButton();
}

void NotebookCanvasLayer::releaseJunction(QHash<QUuid, CanvasBranchJunctionItem*>::iterator& it)
{
    // The click that collapsed a branch may come from a junction going away now.
    it.value()->hide();
    m_scene->removeItem(it.value());
    it.value()->deleteLater();
    it = m_junctions.erase(it);
}

void NotebookCanvasLayer::syncItems()
{
    using notebookCanvasLayerWindow::meets;
    const bool overview = !m_model.expandedQuestionID();
    const QRectF far = worldAround(releaseMargin);
    CanvasCardQuestionIndex& index = CanvasCardQuestionIndex::of(m_model);
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        const auto node = m_visible.constFind(it.key());
        const bool shown = node != m_visible.cend() && shows(it.key());
        // A card of a question gone goes; one not shown or far from the view goes unless kept
        // (hidden then).
        if (!index.question(it.key()) || ((!shown || !meets(far, *node)) && !keepsCard(it.key(), it.value()))) {
            releaseCard(it);
            continue;
        }
        styleCard(it.value(), node != m_visible.cend() ? &*node : nullptr);
        ++it;
    }
    for (auto it = m_junctions.begin(); it != m_junctions.end();) {
        const auto node = m_visible.constFind(it.key());
        if (!overview || node == m_visible.cend() || !parentIDs().contains(it.key())
            || (!meets(far, *node) && !keepsJunction(it.key()))) {
            releaseJunction(it);
            continue;
        }
        placeJunction(it.key(), *node);
        ++it;
    }
    followView();
}

void NotebookCanvasLayer::followView()
{
    using notebookCanvasLayerWindow::meets;
    const std::optional<QUuid> expanded = m_model.expandedQuestionID();
    if (expanded) {
        // In focus the opened card alone is shown.
        if (!m_cards.contains(*expanded) && m_visible.contains(*expanded))
            makeCard(*expanded);
    } else {
        const QRectF near = worldAround(cardMargin);
        const QSet<QUuid>& parents = parentIDs();
        const QList<CanvasNodeLayout>& nodes = m_visible.values();
        for (const CanvasNodeLayout& node : nodes) {
            if (!meets(near, node))
                continue;
            if (!m_cards.contains(node.questionID))
                makeCard(node.questionID);
            if (!m_junctions.contains(node.questionID) && parents.contains(node.questionID))
                placeJunction(node.questionID, node);
        }
    }
    const QRectF far = worldAround(releaseMargin);
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        const auto node = m_visible.constFind(it.key());
        if (node != m_visible.cend() && !meets(far, *node) && !keepsCard(it.key(), it.value()))
            releaseCard(it);
        else
            ++it;
    }
    for (auto it = m_junctions.begin(); it != m_junctions.end();) {
        const auto node = m_visible.constFind(it.key());
        if (node != m_visible.cend() && !meets(far, *node) && !keepsJunction(it.key()))
            releaseJunction(it);
        else
            ++it;
    }
}

void NotebookCanvasLayer::syncMoved(const QList<QUuid>& ids, const QUuid& replaced)
{
    using notebookCanvasLayerWindow::meets;
    const bool overview = !m_model.expandedQuestionID();
    const QRectF near = worldAround(cardMargin);
    const QRectF far = worldAround(releaseMargin);
    // The made ones (a few dozen) follow their nodes; of the questions that moved (maybe the whole
    // notebook), only those that came near the view are looked at further.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        const auto node = m_visible.constFind(it.key());
        if (node == m_visible.cend() || it.value()->pos() == QPointF(node->center.x, node->center.y)) {
            ++it;
        } else if (!meets(far, *node) && !keepsCard(it.key(), it.value())) {
            releaseCard(it);
        } else {
            styleCard(it.value(), &*node);
            ++it;
        }
    }
    for (auto it = m_junctions.begin(); it != m_junctions.end();) {
        const auto node = m_visible.constFind(it.key());
        if (node != m_visible.cend() && !meets(far, *node) && !keepsJunction(it.key())) {
            releaseJunction(it);
            continue;
        }
        // Its place.
        if (node != m_visible.cend())
            placeJunction(it.key(), *node);
        ++it;
    }
    if (!overview)
        return;
    const QSet<QUuid>& parents = parentIDs();
    const auto arrive = [&](const QUuid& id) {
        const auto node = m_visible.constFind(id);
        if (node == m_visible.cend() || !meets(near, *node))
            return;
        if (!m_cards.contains(id))
            makeCard(id);
        if (!m_junctions.contains(id) && parents.contains(id))
            placeJunction(id, *node);
    };
    if (ids.size() > m_visible.size() / 8) {
        // Most of the notebook moved (a star dragged by its root): the nodes near the view are
        // found by one walk over them rather than an id lookup for each.
        const QList<CanvasNodeLayout>& nodes = m_visible.values();
        for (const CanvasNodeLayout& node : nodes)
            if (meets(near, node) && (!m_cards.contains(node.questionID) || !m_junctions.contains(node.questionID)))
                arrive(node.questionID);
    } else {
        for (const QUuid& id : ids)
            arrive(id);
    }
    arrive(replaced);
}

bool NotebookCanvasLayer::sameLink(const CanvasQuestion& q, const std::pair<QUuid, QUuid>& link)
{
    return q.id == link.first && q.parentId.value_or(QUuid()) == link.second &&
           q.parentId.has_value() == !link.second.isNull();
}

bool NotebookCanvasLayer::parentsHold()
{
    if (!m_linksChecked) {
        const QList<CanvasQuestion>& questions = m_model.questions();
        m_linksChecked = m_parentLinks.size() == size_t(questions.size()) &&
                         std::equal(questions.cbegin(), questions.cend(), m_parentLinks.cbegin(), &sameLink);
    }
    return m_linksChecked && m_parentsValid;
}

const QHash<QUuid, QUuid>& NotebookCanvasLayer::parents()
{
    // A drag step moves a question and links none: the map of the last relayout still holds.
    if (parentsHold())
        return m_parents;
    const QList<CanvasQuestion>& questions = m_model.questions();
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
    m_linksChecked = true;
    m_parentIDs.reset();
    return m_parents;
}

const QSet<QUuid>& NotebookCanvasLayer::parentIDs()
{
    const QHash<QUuid, QUuid>& links = parents();
    if (!m_parentIDs) {
        m_parentIDs.emplace();
        m_parentIDs->reserve(links.size());
        for (const QUuid& parent : links)
            m_parentIDs->insert(parent);
    }
    return *m_parentIDs;
}

canvasEdgeGeometry::Inputs NotebookCanvasLayer::edgeInputs()
{
    canvasEdgeGeometry::Inputs in;
    in.questions = &m_model.questions();
    in.parentMap = &parents();
    in.nodes = &m_visible;
    in.directions = &m_arrangement.directions;
    // Screen points with no pan: divided by the zoom they are scene units for every pan. Only the
    // focus clearance depends on the zoom.
    in.viewport.zoom = m_expandedID ? m_state.viewport().zoom : 1;
    in.selectedID = m_model.selectedQuestionID();
    in.expandedID = m_model.expandedQuestionID();
    return in;
}

void NotebookCanvasLayer::refreshEdges()
{
    const canvasEdgeGeometry::Inputs in = edgeInputs();
    m_edgeZoom = in.viewport.zoom;
    m_strokeIndex.reset();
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

void NotebookCanvasLayer::refreshEdgesOf(const QList<QUuid>& moved, const QUuid& replaced)
{
    // In focus the few curves of the opened card depend on both ends' places: all are drawn again.
    if (m_expandedID) {
        refreshEdges();
        return;
    }
    const QList<CanvasEdgeStroke>& current = m_edges->strokes();
    if (!m_strokeIndex) {
        // Each curve's ends among the visible nodes, which keep their order while only places change.
        StrokeIndex& index = m_strokeIndex.emplace();
        const size_t nodes = size_t(m_visible.size());
        index.ends.resize(size_t(current.size()));
        index.into.assign(nodes, -1);
        index.outStart.assign(nodes + 1, 0);
        // Curves come grouped by parent more often than not (all of a star's): its place is looked
        // up once for each run of them.
        QUuid lastParentID;
        qsizetype lastParent = -1;
        for (qsizetype i = 0; i < current.size(); ++i) {
            if (i == 0 || current[i].parentID != lastParentID) {
                lastParentID = current[i].parentID;
                lastParent = m_visible.indexOf(lastParentID);
            }
            const qsizetype parent = lastParent, child = m_visible.indexOf(current[i].childID);
            index.ends[size_t(i)] = {parent, child};
            if (child >= 0)
                index.into[size_t(child)] = i;
            if (parent >= 0)
                ++index.outStart[size_t(parent) + 1];
        }
        for (size_t n = 0; n < nodes; ++n)
            index.outStart[n + 1] += index.outStart[n];
        index.out.resize(size_t(index.outStart[nodes]));
        std::vector<qsizetype> filled(index.outStart.cbegin(), index.outStart.cend() - 1);
        for (qsizetype i = 0; i < current.size(); ++i)
            if (const qsizetype parent = index.ends[size_t(i)].first; parent >= 0)
                index.out[size_t(filled[size_t(parent)]++)] = i;
    }
    const StrokeIndex& index = *m_strokeIndex;
    const auto strokeInto = [&](const QUuid& id) -> qsizetype {
        const qsizetype node = m_visible.indexOf(id);
        return node >= 0 && size_t(node) < index.into.size() ? index.into[size_t(node)] : -1;
    };
    const canvasEdgeGeometry::Inputs in = edgeInputs();
    const auto strokeAt = [&](qsizetype i) {
        const auto [parent, child] = index.ends[size_t(i)];
        const CanvasEdgeStroke& s = current[i];
        return canvasEdgeGeometry::stroke(in, s.parentID, m_visible.valueAt(parent), s.childID, m_visible.valueAt(child),
                                          s.tangent);
    };
    const auto replacedStroke = [&]() -> std::optional<std::pair<qsizetype, CanvasEdgeStroke>> {
        if (const qsizetype at = strokeInto(replaced); at >= 0)
            if (const CanvasQuestion* q = CanvasCardQuestionIndex::of(m_model).question(replaced))
                if (const std::optional<CanvasEdgeStroke> s = canvasEdgeGeometry::stroke(in, *q))
                    return std::pair{at, *s};
        return std::nullopt;
    };
    if (moved.size() > current.size() / 8) {
        // A tree dragged by its root moves most curves: all are worked out again, in order.
        QList<CanvasEdgeStroke> next;
        next.reserve(current.size());
        for (qsizetype i = 0; i < current.size(); ++i)
            next.append(strokeAt(i));
        // The replaced question's own curve may have changed its look (a tangent).
        if (const auto r = replacedStroke())
            next[r->first] = r->second;
        m_edges->setStrokes(std::move(next), m_edgeZoom);
        return;
    }
    // A moved card's curve in and its curves out; a move makes and takes away no curve. Only these
    // are worked out and handed over: a drag step costs what it moves, not the whole notebook.
    QList<std::pair<qsizetype, CanvasEdgeStroke>> changes;
    std::vector<bool> done(size_t(current.size()), false);
    const auto redo = [&](qsizetype at) {
        if (at >= 0 && !done[size_t(at)]) {
            done[size_t(at)] = true;
            changes.append({at, strokeAt(at)});
        }
    };
    for (const QUuid& id : moved) {
        redo(strokeInto(id));
        if (const qsizetype node = m_visible.indexOf(id); node >= 0 && size_t(node) + 1 < index.outStart.size())
            for (qsizetype k = index.outStart[size_t(node)]; k < index.outStart[size_t(node) + 1]; ++k)
                redo(index.out[size_t(k)]);
    }
    // The replaced question's own curve may have changed its look (a tangent).
    if (const auto r = replacedStroke()) {
        const auto same = std::find_if(changes.begin(), changes.end(), [&](const auto& c) { return c.first == r->first; });
        if (same != changes.end())
            same->second = r->second;
        else
            changes.append(*r);
    }
    m_edges->replaceStrokes(changes);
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
    m_linksChecked = false;
    const qsizetype before = m_questionCount;
    m_questionCount = m_model.questions().size();
    // The states of questions gone go with them (looked up in the index the cards use anyway).
    CanvasCardQuestionIndex& index = CanvasCardQuestionIndex::of(m_model);
    m_cardStates.retainOnly([&index](const QUuid& id) { return index.question(id) != nullptr; });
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

void NotebookCanvasLayer::showViewport(const CanvasViewport& target, bool animated, int milliseconds)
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
    animation->setDuration(milliseconds);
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

int NotebookCanvasLayer::viewportAnimationMilliseconds() const
{
    return isAnimatingViewport() ? m_animation->duration() : 0;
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
