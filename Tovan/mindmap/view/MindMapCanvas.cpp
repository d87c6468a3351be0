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

#include <cmath>

namespace tovan {

namespace mindmapcanvas_detail {

constexpr int blitBand = 48;

QPointF cardPosition(const CanvasWorldPoint& anchor)
{
    return QPointF(anchor.x, anchor.y - MindMapLayout::cardHeight / 2);
}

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
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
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
    connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, [this] {
        invalidateLayer();
        m_scene->update();
    });
    // Every change of an item reaches the view as scene rectangles: the parts of the picture to draw again.
    connect(m_scene, &QGraphicsScene::changed, this, &MindMapCanvas::sceneChanged);

    applyViewport();
    moveCardsTo(m_model.layout(), false);
    refreshInputs();
}

MindMapCanvas::~MindMapCanvas()
{
    stopViewportEasing();
    if (m_animation) {
        m_animation->disconnect(this);
        m_animation->stop();
    }
    setScene(nullptr);
    delete m_scene;
    m_scene = nullptr;
}

void MindMapCanvas::setNow(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    refreshInputs();
}

bool MindMapCanvas::isAnimatingLayout() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void MindMapCanvas::applyViewport()
{
    const CanvasViewport target = m_model.viewport();
    const bool ease = m_easeNext && isVisible() && !TovanMotionPreference::shared().reduceMotion()
                      && !(target == m_shown);
    m_easeNext = false;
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
        v.zoom = from.zoom + (target.zoom - from.zoom) * t;
        showViewport(v);
    });
    connect(animation, &QVariantAnimation::finished, this, [this] { showViewport(m_model.viewport()); });
    m_viewportAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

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
    m_viewportAnimation->disconnect(this);
    m_viewportAnimation->stop();
    m_viewportAnimation = nullptr;
}

void MindMapCanvas::showViewport(const CanvasViewport& v)
{
    m_shown = v;
    const double zoom = std::isfinite(v.zoom) && v.zoom > 0 ? v.zoom : 1;
    const double ox = std::isfinite(v.offset.x) ? v.offset.x : 0;
    const double oy = std::isfinite(v.offset.y) ? v.offset.y : 0;
    m_zoom = zoom;
    // A one-unit scene rectangle at the view's corner: the view never scrolls and its transform
    // alone maps world units to points.
    setSceneRect(QRectF(-ox / zoom, -oy / zoom, 1 / zoom, 1 / zoom));
    setTransform(QTransform(zoom, 0, 0, zoom, ox, oy));
    invalidateLayer();
    viewport()->update();
}

void MindMapCanvas::scrollContentsBy(int, int)
{
    viewport()->update();
}

MindMapNodeView* MindMapCanvas::makeCard(const QUuid& id)
{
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
    m_scene->addItem(card);
    m_cards.insert(id, card);
    return card;
}

void MindMapCanvas::layoutChanged()
{
    const bool animated = isVisible() && !TovanMotionPreference::shared().reduceMotion();
    moveCardsTo(m_model.layout(), animated);
    refreshInputs();
}

void MindMapCanvas::moveCardsTo(const MindMapLayout& layout, bool animated)
{
    using namespace mindmapcanvas_detail;
    finishAnimation();
    QSet<QUuid> placed;
    placed.reserve(layout.orderedIDs.size());
    for (const QUuid& id : layout.orderedIDs) {
        if (layout.points.contains(id) && m_model.findTopic(id))
            placed.insert(id);
    }

    Move move;
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (placed.contains(it.key())) {
            ++it;
            continue;
        }
        if (animated) {
            move.leaving.append(it.value());
            it.value()->setAcceptedMouseButtons(Qt::NoButton);
            it.value()->setAcceptHoverEvents(false);
        } else {
            delete it.value();
        }
        it = m_cards.erase(it);
    }
    for (const QUuid& id : std::as_const(layout.orderedIDs)) {
        if (!placed.contains(id))
            continue;
        const CanvasWorldPoint target = layout.points.value(id).anchor;
        MindMapNodeView* card = m_cards.value(id);
        if (!card) {
            card = makeCard(id);
            card->setPos(cardPosition(target));
            if (animated) {
                card->setOpacity(0);
                move.arriving.append(card);
            }
        }
        const QPointF at = card->pos();
        move.from.insert(id, {at.x(), at.y() + MindMapLayout::cardHeight / 2});
        move.to.insert(id, target);
    }
    m_move = std::move(move);
    if (!animated) {
        placeAt(1);
        m_move = {};
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(layoutAnimationMilliseconds);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { placeAt(v.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, &MindMapCanvas::finishAnimation);
    m_animation = animation;
    placeAt(0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MindMapCanvas::placeAt(double t)
{
    using namespace mindmapcanvas_detail;
    QHash<QUuid, CanvasWorldPoint> anchors;
    anchors.reserve(m_move.to.size());
    for (auto it = m_move.to.cbegin(); it != m_move.to.cend(); ++it) {
        const CanvasWorldPoint at = t >= 1 ? it.value() : mix(m_move.from.value(it.key()), it.value(), t);
        anchors.insert(it.key(), at);
        if (MindMapNodeView* card = m_cards.value(it.key()))
            card->setPos(cardPosition(at));
    }
    for (MindMapNodeView* card : std::as_const(m_move.arriving))
        card->setOpacity(t);
    for (MindMapNodeView* card : std::as_const(m_move.leaving))
        card->setOpacity(1 - t);
    m_edges->setCurves(m_model.layout(), anchors);
}

void MindMapCanvas::finishAnimation()
{
    if (m_animation) {
        m_animation->disconnect(this);
        m_animation->stop();
        m_animation = nullptr;
        placeAt(1);
    }
    qDeleteAll(m_move.leaving);
    m_move.leaving.clear();
    for (MindMapNodeView* card : std::as_const(m_move.arriving))
        card->setOpacity(1);
    m_move.arriving.clear();
}

void MindMapCanvas::refreshInputs()
{
    const MindMapLayout& layout = m_model.layout();
    const QDateTime now = m_now();
    const QList<QUuid>& results = m_model.searchResultIDs();
    const QSet<QUuid> highlighted(results.cbegin(), results.cend());
    m_highlighted = highlighted;
    const std::optional<QUuid> selected = m_model.presentation().selectedNodeID;
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        const QUuid& id = it.key();
        const auto point = layout.points.constFind(id);
        const CanvasPrinciple* topic = m_model.findTopic(id);
        if (point == layout.points.cend() || !topic)
            continue;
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
        in.highlighted = highlighted.contains(id);
        in.selected = selected == id;
        it.value()->setInputs(in);
    }
}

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
    m_highlighted = std::move(highlighted);
}

MindMapNodeView* MindMapCanvas::cardAt(QPointF point) const
{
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
    if (!card)
        return {};
    return transform().mapRect(QRectF(card->pos(), QSizeF(MindMapNodeView::width, MindMapNodeView::height)));
}

void MindMapCanvas::pan(QSizeF delta)
{
    m_easeNext = false;
    CanvasViewport v = m_model.viewport();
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
    m_layer = QImage();
    invalidateLayer();
    viewport()->update();
}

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
    const QTransform toView = viewportTransform();
    for (const QRectF& r : rects) {
        // Two points of margin for antialiased edges, as the view itself adds.
        const QRect mapped = toView.mapRect(r).toAlignedRect().adjusted(-2, -2, 2, 2) & whole;
        if (!mapped.isEmpty())
            m_staleLayer += mapped;
    }
}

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
    const QSize pixels = (QSizeF(whole.size()) * ratio).toSize();
    if (m_layer.size() != pixels || m_layer.devicePixelRatio() != ratio) {
        m_layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_layer.setDevicePixelRatio(ratio);
        invalidateLayer();
    }
    const QRegion exposed = event->region();
    // A pan, a zoom or a step of a moving layout redraws the whole view: drawn directly, since the
    // next frame would replace the picture anyway.
    if ((QRegion(whole) - exposed).isEmpty() && (QRegion(whole) - m_staleLayer).isEmpty()) {
        CanvasGestureView::paintEvent(event);
        return;
    }
    const QRegion stale = exposed & m_staleLayer;
    if (!stale.isEmpty()) {
        QPainter layer(&m_layer);
        layer.setRenderHints(renderHints());
        const QList<QRect> parts =
            stale.rectCount() > 8 ? QList<QRect>{stale.boundingRect()} : QList<QRect>(stale.begin(), stale.end());
        for (const QRect& part : parts) {
            layer.fillRect(part, TovanPalette::textBackground());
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
            const QRect band(r.left(), top, r.width(), std::min(blitBand, r.bottom() + 1 - top));
            painter.drawImage(QRectF(band), m_layer,
                              QRectF(QPointF(band.topLeft()) * ratio, QSizeF(band.size()) * ratio));
        }
    }
}

void MindMapCanvas::drawBackground(QPainter* painter, const QRectF&)
{
    painter->save();
    painter->resetTransform();
    const CanvasViewport& v = m_shown;
    m_dots.paint(painter, QSizeF(viewport()->size()), QPointF(v.offset.x, v.offset.y), dotSpacing,
                 TovanPalette::textBackground());
    painter->restore();
}

} // namespace tovan
