/*
 * Shows the mind map as a graphics scene of concept cards and one item for the curves, and keeps
 * it in step with the view model. Gestures change only the model; its signals come back here and
 * move the viewport, the cards or their inputs. Each placed concept has a spot with a start and an
 * end position, but a card is made only when it comes near the view, and is released when it is
 * far away. The viewport on screen is kept apart from the model's, since it trails behind while a
 * change is eased. Painting goes through a stored picture of which only the stale parts are drawn
 * again.
 */
#include "mindmap/view/MindMapCanvas.h"

#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "mindmap/view/MindMapEdgesItem.h"
#include "mindmap/view/MindMapNodeView.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSet>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tovan {

namespace mindmapcanvas_detail {

// In view points, not device pixels: at a pixel ratio of 2 a band is 96 pixel rows.
constexpr int blitBand = 48;

// An anchor is the middle of a card's left edge, while an item is placed by its top-left corner.
// With a card 60 high, an anchor at y 100 gives a top of 70. moveCardsTo does the reverse, so the
// two must agree.
QPointF cardPosition(const CanvasWorldPoint& anchor)
{
    return QPointF(anchor.x, anchor.y - MindMapLayout::cardHeight / 2);
}

// From x 100 to x 300, t = 0.25 gives 150; 0 gives a and 1 gives b.
CanvasWorldPoint mix(const CanvasWorldPoint& a, const CanvasWorldPoint& b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

} // namespace mindmapcanvas_detail

MindMapCanvas::MindMapCanvas(FirstPrinciplesMindMapViewModel& model, std::function<void()> dismissHover,
                             std::function<QDateTime()> now, QWidget* parent)
    : CanvasGestureView(parent), m_model(model), m_dismissHover(std::move(dismissHover)),
      m_now(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); })
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt would otherwise shift the view by itself when the transform or the size changes, and the
    // model's offset would no longer say where the map stands.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    // Qt then no longer restores the painter around the background and the items, which is why
    // drawBackground saves and restores it itself.
    setOptimizationFlags(QGraphicsView::DontSavePainterState);
    setCacheMode(QGraphicsView::CacheNone);
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::OpenHandCursor);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents, false);
    // Every paint covers what it exposes (the dot grid fills the view), so nothing beneath the map
    // is painted first.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    m_scene = new QGraphicsScene(this);
    // Items may lie anywhere; a fixed rectangle keeps the index from being rebuilt as they move.
    m_scene->setSceneRect(-1e6, -1e6, 2e6, 2e6);
    m_scene->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    setScene(m_scene);
    m_edges = new MindMapEdgesItem(m_zoom);
    m_scene->addItem(m_edges);

    // The handlers write to the model and draw nothing; the picture follows through
    // viewportChanged.
    gestures().pan = [this](QSizeF delta) { pan(delta); };
    gestures().zoom = [this](double factor, QPointF anchor) { zoom(factor, anchor); };
    gestures().deselect = [this] { deselect(); };

    using VM = FirstPrinciplesMindMapViewModel;
    connect(&m_model, &VM::viewportChanged, this, &MindMapCanvas::applyViewport);
    connect(&m_model, &VM::layoutChanged, this, &MindMapCanvas::layoutChanged);
    for (auto signal : {&VM::topicsChanged, &VM::evidenceChanged, &VM::eventsChanged, &VM::evidenceProjectionsChanged,
                        &VM::gapsChanged, &VM::presentationChanged})
        connect(&m_model, signal, this, &MindMapCanvas::refreshInputs);
    // A keystroke changes only which cards are marked: the rest of every card's inputs stay.
    connect(&m_model, &VM::searchTextChanged, this, &MindMapCanvas::refreshHighlights);
    // The colours are already drawn into the stored picture, so the whole of it is stale after a
    // scheme change.
    connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, [this] {
        invalidateLayer();
        m_scene->update();
    });
    // Every change of an item reaches the view as scene rectangles: the parts of the picture to draw again.
    connect(m_scene, &QGraphicsScene::changed, this, &MindMapCanvas::sceneChanged);

    // The order matters: the viewport decides which cards lie near the view, so it is set before
    // the cards are placed. refreshInputs comes last because it fills the set of highlighted
    // concepts, still empty when the first cards get their inputs.
    applyViewport();
    moveCardsTo(m_model.layout(), false);
    refreshInputs();
}

MindMapCanvas::~MindMapCanvas()
{
    // Both animations are cut off before the scene goes, so none of their handlers runs on a
    // half-destroyed canvas.
    stopViewportEasing();
    if (m_animation) {
        m_animation->disconnect(this);
        m_animation->stop();
    }
    setScene(nullptr);
    // Deletes the cards and the curves with it, as the scene owns its items.
    delete m_scene;
    m_scene = nullptr;
}

void MindMapCanvas::setNow(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    // A card's learning state depends on the time, so a new clock can change what the cards show.
    refreshInputs();
}

bool MindMapCanvas::isAnimatingLayout() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

// By now the model already holds the target. Easing only makes m_shown travel there, and only when
// it was asked for, the canvas is visible, motion is not reduced and there is a distance to cover.
void MindMapCanvas::applyViewport()
{
    const CanvasViewport target = m_model.viewport();
    const bool ease = m_easeNext && isVisible() && !TovanMotionPreference::shared().reduceMotion()
                      && !(target == m_shown);
    // Cleared even when nothing is eased, so one request covers one change.
    m_easeNext = false;
    // An ease under way stops where it is drawn, and the next one starts from that point.
    stopViewportEasing();
    if (!ease) {
        showViewport(target);
        return;
    }
    const CanvasViewport from = m_shown;
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(layoutAnimationMilliseconds);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, from, target](const QVariant& value) {
        const double t = value.toDouble();
        CanvasViewport v;
        v.offset = {from.offset.x + (target.offset.x - from.offset.x) * t,
                    from.offset.y + (target.offset.y - from.offset.y) * t};
        // Halfway from zoom 1 to 2 and from x offset 0 to 200, the map is shown at zoom 1.5 and
        // offset 100.
        v.zoom = from.zoom + (target.zoom - from.zoom) * t;
        showViewport(v);
    });
    // Ends on the model's own values, not on an interpolated copy of them.
    connect(animation, &QVariantAnimation::finished, this, [this] { showViewport(m_model.viewport()); });
    m_viewportAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// To be called before the model's viewport is changed. If no change follows, the request waits for
// the next one, unless a pan or zoom gesture drops it first.
void MindMapCanvas::easeNextViewportChange()
{
    m_easeNext = true;
}

bool MindMapCanvas::isEasingViewport() const
{
    return m_viewportAnimation && m_viewportAnimation->state() == QAbstractAnimation::Running;
}

void MindMapCanvas::stopViewportEasing()
{
    if (!m_viewportAnimation)
        return;
    // Disconnected first, so stopping cannot call back and show another viewport. The animation
    // deletes itself once stopped.
    m_viewportAnimation->disconnect(this);
    m_viewportAnimation->stop();
    m_viewportAnimation = nullptr;
}

void MindMapCanvas::showViewport(const CanvasViewport& v)
{
    m_shown = v;
    // A zoom that is zero, negative or not finite becomes 1, and an offset that is not finite
    // becomes 0, so the transform can be inverted; cardAt needs that.
    const double zoom = std::isfinite(v.zoom) && v.zoom > 0 ? v.zoom : 1;
    const double ox = std::isfinite(v.offset.x) ? v.offset.x : 0;
    const double oy = std::isfinite(v.offset.y) ? v.offset.y : 0;
    m_zoom = zoom;
    // A one-unit scene rectangle at the view's corner: the view never scrolls and its transform
    // alone maps world units to points.
    setSceneRect(QRectF(-ox / zoom, -oy / zoom, 1 / zoom, 1 / zoom));
    // A world point is drawn at point * zoom + offset: at zoom 2 and offset (100, 50), world (10,
    // 20) lands on (120, 90).
    setTransform(QTransform(zoom, 0, 0, zoom, ox, oy));
    invalidateLayer();
    viewport()->update();
    // Comes after m_shown and m_zoom are set, since both decide which cards are near.
    updateCards();
}

void MindMapCanvas::resizeEvent(QResizeEvent* event)
{
    CanvasGestureView::resizeEvent(event);
    // A larger view can uncover concepts that have no card yet.
    updateCards();
}

void MindMapCanvas::showEvent(QShowEvent* event)
{
    CanvasGestureView::showEvent(event);
    updateCards();
}

// Takes the place of the base class's shifting of the pixels already on screen: the whole view is
// painted again.
void MindMapCanvas::scrollContentsBy(int, int)
{
    viewport()->update();
}

// Adds a card that has no inputs yet; the caller has to set them. The callbacks copy the id
// because the spot belongs to a list that the next layout replaces, and they hold the canvas by a
// guarded pointer.
MindMapNodeView* MindMapCanvas::makeCard(const Spot& spot)
{
    using namespace mindmapcanvas_detail;
    const QUuid id = spot.id;
    auto* card = new MindMapNodeView(m_zoom);
    QPointer<MindMapCanvas> self(this);
    card->select = [self, id] {
        if (self)
            self->m_model.select(id);
    };
    card->toggle = [self, id](bool includingSubtree) {
        // The layout change this makes is animated by the canvas like any other.
        if (self)
            self->m_model.toggleCollapsed(id, includingSubtree);
    };
    // Where the layout change under way has the card now.
    card->setPos(cardPosition(m_progress >= 1 ? spot.to : mix(spot.from, spot.to, m_progress)));
    // A card made midway through a change joins the fade at its present step; placeAt takes it on
    // from there.
    if (spot.arriving && m_progress < 1)
        card->setOpacity(m_progress);
    m_scene->addItem(card);
    m_cards.insert(id, card);
    return card;
}

// Gives nothing when the concept has no point in the layout or no topic in the model. The time and
// the selection are passed in so that a loop judges all its cards by the same ones. The highlight
// is read from m_highlighted, which must be up to date before this is called.
std::optional<MindMapNodeView::Inputs> MindMapCanvas::inputsFor(const QUuid& id, const QDateTime& now,
                                                                const std::optional<QUuid>& selected) const
{
    const MindMapLayout& layout = m_model.layout();
    const auto point = layout.points.constFind(id);
    const CanvasPrinciple* topic = m_model.findTopic(id);
    if (point == layout.points.cend() || !topic)
        return std::nullopt;
    const PrincipleEvidenceProjection projection = m_model.evidenceProjection(id, now);
    MindMapNodeView::Inputs in;
    in.title = topic->title;
    in.point = *point;
    in.state = projection.state;
    in.evidenceCount = projection.activeEvents.size();
    in.descendantCount = point->depth == 0 ? m_model.descendantCount(id) : 0;
    in.hasGap = m_model.gap(id).has_value();
    in.hasChildren = m_model.hasChildren(id);
    in.collapsedCount = m_model.hiddenDescendantCount(id);
    in.highlighted = m_highlighted.contains(id);
    in.selected = selected == id;
    return in;
}

// Makes the card even when the concept is far outside the view, and returns null when the layout
// does not place it. A later updateCards may release such a card again unless keeps holds it.
MindMapNodeView* MindMapCanvas::ensureCard(const QUuid& id)
{
    if (MindMapNodeView* card = m_cards.value(id))
        return card;
    const auto spot = std::find_if(m_spots.cbegin(), m_spots.cend(), [&id](const Spot& s) { return s.id == id; });
    if (spot == m_spots.cend())
        return nullptr;
    MindMapNodeView* card = makeCard(*spot);
    if (const auto in = inputsFor(id, m_now(), m_model.presentation().selectedNodeID))
        card->setInputs(*in);
    return card;
}

// The shown area in world units, widened by a margin in view points. At zoom 2, x offset 100,
// width 800 and margin 200, it starts at (-200 - 100) / 2 = -150 and is 1200 / 2 = 600 wide.
QRectF MindMapCanvas::worldAround(double margin) const
{
    const double zoom = m_zoom > 0 ? m_zoom : 1;
    const QRectF shown = QRectF(rect()).adjusted(-margin, -margin, margin, margin);
    return QRectF((shown.left() - m_shown.offset.x) / zoom, (shown.top() - m_shown.offset.y) / zoom,
                  shown.width() / zoom, shown.height() / zoom);
}

// Cards that stay however far away they are: one under the pointer or holding the mouse, whose
// deletion would cut off the interaction, the selected one, and the one m_kept names.
bool MindMapCanvas::keeps(const QUuid& id, const MindMapNodeView* card) const
{
    if (card->isHovering() || m_scene->mouseGrabberItem() == card)
        return true;
    if (m_model.presentation().selectedNodeID == id)
        return true;
    return m_kept && m_kept() == id;
}

// Makes the missing cards near the view, then deletes those beyond the release margin. It runs
// after whatever can change either answer: the viewport, the view's size, its being shown, or the
// layout.
void MindMapCanvas::updateCards()
{
    using namespace mindmapcanvas_detail;
    if (!m_scene)
        return;
    const auto meets = [](const QRectF& area, const CanvasWorldPoint& anchor) {
        return area.intersects(QRectF(cardPosition(anchor), QSizeF(MindMapNodeView::width, MindMapNodeView::height)));
    };
    const bool moving = isAnimatingLayout();
    const QRectF near = worldAround(cardMargin);
    QList<QPair<QUuid, MindMapNodeView*>> made;
    for (const Spot& spot : m_spots) {
        // While a layout change moves the cards, one that starts or ends near the view is made.
        if (!m_cards.contains(spot.id) && (meets(near, spot.to) || (moving && meets(near, spot.from))))
            made.append({spot.id, makeCard(spot)});
    }
    // The time and the selection are looked up once, and only when there are new cards to fill.
    if (!made.isEmpty()) {
        const QDateTime now = m_now();
        const std::optional<QUuid> selected = m_model.presentation().selectedNodeID;
        for (const auto& [id, card] : std::as_const(made)) {
            if (const auto in = inputsFor(id, now, selected))
                card->setInputs(*in);
        }
    }
    if (moving)
        return; // a card moving away is released once it has arrived
    const QRectF far = worldAround(releaseMargin);
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        const QRectF at(it.value()->pos(), QSizeF(MindMapNodeView::width, MindMapNodeView::height));
        // Measured from where the card stands, so the cards must be in their final places before
        // this loop runs.
        if (at.intersects(far) || keeps(it.key(), it.value())) {
            ++it;
            continue;
        }
        // Deleting an item also takes it out of the scene.
        delete it.value();
        it = m_cards.erase(it);
    }
}

void MindMapCanvas::layoutChanged()
{
    // A hidden canvas, or one with reduced motion, goes straight to the new layout.
    const bool animated = isVisible() && !TovanMotionPreference::shared().reduceMotion();
    moveCardsTo(m_model.layout(), animated);
    // Depth, hidden descendants and other inputs can change with the layout, also for cards that
    // stay where they are.
    refreshInputs();
}

void MindMapCanvas::moveCardsTo(const MindMapLayout& layout, bool animated)
{
    // A change still running is taken to its end first, so the cards start from where it was
    // heading and the ones it was fading out are gone.
    finishAnimation();
    QSet<QUuid> placed;
    placed.reserve(layout.orderedIDs.size());
    for (const QUuid& id : layout.orderedIDs) {
        // A concept needs both a point in the layout and a topic in the model; without either it
        // gets no spot and no card.
        if (layout.points.contains(id) && m_model.findTopic(id))
            placed.insert(id);
    }

    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (placed.contains(it.key())) {
            ++it;
            continue;
        }
        if (animated) {
            // A leaving card is out of m_cards from here on and takes no input. placeAt fades it,
            // and finishAnimation deletes it.
            m_leaving.append(it.value());
            it.value()->setAcceptedMouseButtons(Qt::NoButton);
            it.value()->setAcceptHoverEvents(false);
        } else {
            delete it.value();
        }
        it = m_cards.erase(it);
    }
    // A card starts where it is drawn; a concept without a card where the last layout had it, or,
    // new to the map, where it goes, fading in.
    std::vector<Spot> spots;
    spots.reserve(size_t(placed.size()));
    for (const QUuid& id : std::as_const(layout.orderedIDs)) {
        if (!placed.contains(id))
            continue;
        Spot spot;
        spot.id = id;
        spot.to = layout.points.value(id).anchor;
        if (const MindMapNodeView* card = m_cards.value(id)) {
            const QPointF at = card->pos();
            // Turns the item's corner back into an anchor, the reverse of cardPosition.
            spot.from = {at.x(), at.y() + MindMapLayout::cardHeight / 2};
        } else if (const auto before = m_placed.points.constFind(id); before != m_placed.points.cend()) {
            spot.from = before->anchor;
        } else {
            spot.from = spot.to;
            spot.arriving = animated;
        }
        spots.push_back(spot);
    }
    m_spots = std::move(spots);
    // Replaced only after the loop, which still reads the previous layout for the starting points.
    m_placed = layout;
    if (!animated) {
        // The cards are put in place before updateCards looks at their positions to release the
        // distant ones.
        placeAt(1);
        updateCards();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(layoutAnimationMilliseconds);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { placeAt(v.toDouble()); });
    // The state is cleared first, so updateCards no longer counts the layout as moving and may
    // release cards.
    connect(animation, &QVariantAnimation::finished, this, [this] {
        finishAnimation();
        updateCards();
    });
    m_animation = animation;
    // Cards that are not made yet but will cross into view are made at the start, as the old ones
    // are placed there.
    m_progress = 0;
    // Started before updateCards, which then sees a moving layout and also makes the cards whose
    // starting point is near the view.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    updateCards();
    placeAt(0);
}

// Puts the whole map at one step of a layout change: cards move, arriving ones fade in, leaving
// ones fade out, and the curves follow the same anchors. Spots without a card still count, because
// curves may run to them.
void MindMapCanvas::placeAt(double t)
{
    using namespace mindmapcanvas_detail;
    m_progress = t;
    // At rest the curves read the laid-out anchors themselves.
    QHash<QUuid, CanvasWorldPoint> anchors;
    if (t < 1)
        anchors.reserve(qsizetype(m_spots.size()));
    for (const Spot& spot : m_spots) {
        const CanvasWorldPoint at = t >= 1 ? spot.to : mix(spot.from, spot.to, t);
        if (t < 1)
            anchors.insert(spot.id, at);
        if (MindMapNodeView* card = m_cards.value(spot.id)) {
            card->setPos(cardPosition(at));
            if (spot.arriving)
                card->setOpacity(t);
        }
    }
    for (MindMapNodeView* card : std::as_const(m_leaving))
        card->setOpacity(1 - t);
    m_edges->setCurves(m_model.layout(), anchors);
}

void MindMapCanvas::finishAnimation()
{
    if (m_animation) {
        // Disconnected before stopping, so the finished handler cannot call this method again from
        // inside it.
        m_animation->disconnect(this);
        m_animation->stop();
        m_animation = nullptr;
        placeAt(1);
    }
    // Cards made from now on go straight to their end positions at full opacity.
    m_progress = 1;
    qDeleteAll(m_leaving);
    m_leaving.clear();
    for (Spot& spot : m_spots) {
        // With start and end equal, no later step can take a card back to an old position.
        spot.from = spot.to;
        spot.arriving = false;
    }
}

void MindMapCanvas::refreshInputs()
{
    const QDateTime now = m_now();
    const QList<QUuid>& results = m_model.searchResultIDs();
    // Comes before the loop, because inputsFor reads this set.
    m_highlighted = QSet<QUuid>(results.cbegin(), results.cend());
    const std::optional<QUuid> selected = m_model.presentation().selectedNodeID;
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        if (const auto in = inputsFor(it.key(), now, selected))
            it.value()->setInputs(*in);
    }
}

// Touches only the cards whose mark changes. If the results go from A and B to B and C, A loses
// its mark, C gets one and B is left alone.
void MindMapCanvas::refreshHighlights()
{
    const QList<QUuid>& results = m_model.searchResultIDs();
    QSet<QUuid> highlighted(results.cbegin(), results.cend());
    const auto mark = [this](const QUuid& id, bool on) {
        MindMapNodeView* card = m_cards.value(id);
        if (!card || card->inputs().point.id != id)
            return; // not placed, or never given its inputs
        MindMapNodeView::Inputs in = card->inputs();
        in.highlighted = on;
        card->setInputs(in);
    };
    for (const QUuid& id : std::as_const(m_highlighted)) {
        if (!highlighted.contains(id))
            mark(id, false);
    }
    for (const QUuid& id : std::as_const(highlighted)) {
        if (!m_highlighted.contains(id))
            mark(id, true);
    }
    // Kept until both loops have compared against the old set. Cards made later take their mark
    // from the new one.
    m_highlighted = std::move(highlighted);
}

MindMapNodeView* MindMapCanvas::cardAt(QPointF point) const
{
    // The point is in view coordinates, while the scene is searched in world units, topmost item
    // first.
    const QPointF world = transform().inverted().map(point);
    for (QGraphicsItem* item : m_scene->items(world, Qt::IntersectsItemShape, Qt::DescendingOrder)) {
        auto* card = dynamic_cast<MindMapNodeView*>(item);
        // A card fading out is no longer the map's.
        if (card && m_cards.value(card->inputs().point.id) == card)
            return card;
    }
    return nullptr;
}

QRectF MindMapCanvas::cardRect(const QUuid& id) const
{
    const MindMapNodeView* card = m_cards.value(id);
    // Empty when no card has been made, even if the layout places the concept; ensureCard makes
    // one first.
    if (!card)
        return {};
    return transform().mapRect(QRectF(card->pos(), QSizeF(MindMapNodeView::width, MindMapNodeView::height)));
}

void MindMapCanvas::pan(QSizeF delta)
{
    // A gesture has to follow the hand, so a waiting request to ease is dropped. The model's
    // viewport, from which the move is counted, is already the target while an ease is running.
    m_easeNext = false;
    CanvasViewport v = m_model.viewport();
    // The delta is added as it comes, in view points, with no scaling by the zoom.
    v.offset.x += delta.width();
    v.offset.y += delta.height();
    m_model.setViewport(v);
    m_model.schedulePresentationSave();
}

void MindMapCanvas::zoom(double factor, QPointF anchor)
{
    m_easeNext = false;
    CanvasViewport v = m_model.viewport();
    v.zoomBy(factor, anchor);
    m_model.setViewport(v);
    m_model.schedulePresentationSave();
}

void MindMapCanvas::deselect()
{
    m_model.select(std::nullopt);
    if (m_dismissHover)
        m_dismissHover();
}

void MindMapCanvas::setLayerEnabled(bool enabled)
{
    m_layerEnabled = enabled;
    // The picture is dropped either way; paintEvent builds a new one when it next needs it.
    m_layer = QImage();
    invalidateLayer();
    viewport()->update();
}

// Only marks the picture as out of date. It does not ask for a repaint, which is left to the
// caller or the scene.
void MindMapCanvas::invalidateLayer()
{
    m_staleLayer = QRegion(viewport()->rect());
}

void MindMapCanvas::sceneChanged(const QList<QRectF>& rects)
{
    const QRect whole = viewport()->rect();
    // Many rectangles (a layout moving, a scheme change) redraw the whole view anyway.
    if (rects.size() > 32) {
        invalidateLayer();
        return;
    }
    // At zoom 2 and offset (100, 50), a scene rectangle at (10, 20) sized 30 by 40 becomes (120,
    // 90) sized 60 by 80, and with the margin (118, 88) sized 64 by 84. What lies outside the view
    // is cut off.
    const QTransform toView = viewportTransform();
    for (const QRectF& r : rects) {
        // Two points of margin for antialiased edges, as the view itself adds.
        const QRect mapped = toView.mapRect(r).toAlignedRect().adjusted(-2, -2, 2, 2) & whole;
        if (!mapped.isEmpty())
            m_staleLayer += mapped;
    }
}

// Paints in one of two ways: directly, when the picture is switched off or everything has to be
// redrawn, or by bringing the exposed part of the picture up to date and copying it to the screen.
void MindMapCanvas::paintEvent(QPaintEvent* event)
{
    using mindmapcanvas_detail::blitBand;
    QWidget* port = viewport();
    const QRect whole = port->rect();
    if (!m_layerEnabled || whole.isEmpty()) {
        CanvasGestureView::paintEvent(event);
        return;
    }
    const qreal ratio = port->devicePixelRatioF();
    // The picture is held in device pixels: a view of 800 by 600 at ratio 1.5 needs 1200 by 900.
    const QSize pixels = (QSizeF(whole.size()) * ratio).toSize();
    if (m_layer.size() != pixels || m_layer.devicePixelRatio() != ratio) {
        m_layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_layer.setDevicePixelRatio(ratio);
        // A new image holds nothing usable yet, so all of it has to be drawn before it is copied.
        invalidateLayer();
    }
    const QRegion exposed = event->region();
    // A pan, a zoom or a step of a moving layout redraws the whole view: drawn directly, since the
    // next frame would replace the picture anyway.
    if ((QRegion(whole) - exposed).isEmpty() && (QRegion(whole) - m_staleLayer).isEmpty()) {
        // The picture is left untouched and wholly stale, so a later partial paint draws the part
        // it exposes.
        CanvasGestureView::paintEvent(event);
        return;
    }
    // Stale parts that are not exposed stay marked and wait until they are.
    const QRegion stale = exposed & m_staleLayer;
    if (!stale.isEmpty()) {
        QPainter layer(&m_layer);
        layer.setRenderHints(renderHints());
        // Each part costs a full render call, so more than 8 are joined into their bounding box,
        // at the price of drawing some fresh pixels again.
        const QList<QRect> parts =
            stale.rectCount() > 8 ? QList<QRect>{stale.boundingRect()} : QList<QRect>(stale.begin(), stale.end());
        for (const QRect& part : parts) {
            layer.fillRect(part, TovanPalette::textBackground());
            // Source and target are the same rectangle, so the part lands in its own place.
            // drawBackground depends on this, as it resets the transform.
            render(&layer, QRectF(part), part, Qt::IgnoreAspectRatio);
            m_staleLayer -= part;
        }
    }
    QPainter painter(port);
    // The picture is opaque: copied, not blended.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : exposed) {
        // In bands: a copy taller than that is split among the painting threads, and waking them
        // costs more than the copy.
        for (int top = r.top(); top <= r.bottom(); top += blitBand) {
            // QRect::bottom is the last row itself, hence the + 1: a rectangle 100 high is copied
            // in bands of 48, 48 and 4.
            const QRect band(r.left(), top, r.width(), std::min(blitBand, r.bottom() + 1 - top));
            painter.drawImage(QRectF(band), m_layer,
                              QRectF(QPointF(band.topLeft()) * ratio, QSizeF(band.size()) * ratio));
        }
    }
}

void MindMapCanvas::drawBackground(QPainter* painter, const QRectF&)
{
    painter->save();
    // The dots are painted in view points over the whole view, whatever part is asked for. Their
    // offset is that of the shown viewport, so they move with the cards during an ease.
    painter->resetTransform();
    const CanvasViewport& v = m_shown;
    m_dots.paint(painter, QSizeF(viewport()->size()), QPointF(v.offset.x, v.offset.y), dotSpacing,
                 TovanPalette::textBackground());
    painter->restore();
}

} // namespace tovan
