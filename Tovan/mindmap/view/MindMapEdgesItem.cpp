#include "mindmap/view/MindMapEdgesItem.h"

#include "mindmap/model/MindMapScreenContent.h"
#include "ui-kit/TovanPalette.h"

#include <QPainter>
#include <QTimer>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace tovan {

MindMapEdgesItem::MindMapEdgesItem(const double& zoom) : m_zoom(zoom)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setZValue(1);
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
    m_settle = std::make_unique<QTimer>();
    m_settle->setSingleShot(true);
    m_settle->setInterval(settleMilliseconds);
    QObject::connect(m_settle.get(), &QTimer::timeout, [this] {
        m_settled = true;
        update();
    });
}

MindMapEdgesItem::~MindMapEdgesItem() = default;

void MindMapEdgesItem::setCurves(const MindMapLayout& layout, const QHash<QUuid, CanvasWorldPoint>& anchors)
{
    prepareGeometryChange();
    m_groups.clear();
    QHash<quint64, int> groupAt;
    m_curveCount = 0;
    const CanvasViewport identity;
    for (const QUuid& id : layout.orderedIDs) {
        const auto child = layout.points.constFind(id);
        if (child == layout.points.cend() || !child->parentID)
            continue;
        const auto parent = layout.points.constFind(*child->parentID);
        if (parent == layout.points.cend())
            continue;
        MindMapLayoutPoint from = *parent;
        MindMapLayoutPoint to = *child;
        from.anchor = anchors.value(from.id, from.anchor);
        to.anchor = anchors.value(to.id, to.anchor);
        const MindMapEdge e = MindMapEdge::between(from, to, identity);
        const auto column = quint32(qint32(std::floor(e.start.x() / groupSide)));
        const auto row = quint32(qint32(std::floor(e.start.y() / groupSide)));
        const quint64 square = (quint64(column) << 32) | row;
        auto found = groupAt.constFind(square);
        if (found == groupAt.cend()) {
            found = groupAt.insert(square, int(m_groups.size()));
            m_groups.append(Group{});
        }
        Group& group = m_groups[*found];
        QPainterPath& path = group.paths[size_t(e.branchIndex & 7)];
        path.moveTo(e.start);
        path.cubicTo(e.control1, e.control2, e.end);
        // A cubic curve stays inside the box of its four points.
        const QRectF box = QRectF(e.start, e.end).normalized().united(QRectF(e.control1, e.control2).normalized());
        group.bounds = group.bounds.isNull() ? box : group.bounds.united(box);
        ++m_curveCount;
    }
    QRectF bounds;
    for (Group& g : m_groups) {
        g.bounds.adjust(-4, -4, 4, 4);
        bounds = bounds.united(g.bounds);
    }
    m_bounds = bounds;
    ++m_generation;
    update();
}

void MindMapEdgesItem::strokeGroups(QPainter& painter, const QRectF& world, double zoom) const
{
    const double screenWidth = MindMapEdge::strokeWidth(zoom);
    // Up to one pixel wide the stroke is drawn with a cosmetic pen, in device pixels: the raster
    // engine's thin-line path. Wider strokes are in world units, so the width shown is the same.
    const bool thin = screenWidth <= 1;
    const double width = thin ? screenWidth : screenWidth / zoom;
    const bool dark = TovanPalette::isDark();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    std::array<QPen, 8> pens;
    for (size_t i = 0; i < pens.size(); ++i) {
        pens[i] = QPen(MindMapEdge::colour(qint64(i), dark), width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pens[i].setMiterLimit(10);
        pens[i].setCosmetic(thin);
    }
    for (const Group& group : std::as_const(m_groups)) {
        if (!group.bounds.intersects(world))
            continue;
        for (size_t i = 0; i < group.paths.size(); ++i) {
            if (group.paths[i].isEmpty())
                continue;
            painter.setPen(pens[i]);
            painter.drawPath(group.paths[i]);
        }
    }
}

bool MindMapEdgesItem::pictureServes(const QRectF& world, double zoom, qreal ratio, bool dark) const
{
    return !m_picture.isNull() && m_pictureGeneration == m_generation && m_pictureRatio == ratio
           && m_pictureDark == dark && m_pictureWorld.contains(world) && zoom > 0
           && m_pictureZoom / zoom <= 2 && zoom / m_pictureZoom <= 2;
}

void MindMapEdgesItem::drawPicture(const QRectF& world, double zoom, qreal ratio, bool dark)
{
    // The view and a quarter of it again on every side, so that a pan of that much only copies.
    const QRectF area = world.adjusted(-world.width() / 4, -world.height() / 4, world.width() / 4, world.height() / 4);
    const QSize pixels((area.size() * zoom * ratio).toSize() + QSize(1, 1));
    if (pixels.isEmpty() || pixels.width() > 16384 || pixels.height() > 16384) {
        m_picture = QImage();
        return;
    }
    m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    QPainter painter(&m_picture);
    painter.scale(zoom, zoom);
    painter.translate(-area.topLeft());
    strokeGroups(painter, area, zoom);
    painter.end();
    m_pictureWorld = area;
    m_pictureZoom = zoom;
    m_pictureRatio = ratio;
    m_pictureDark = dark;
    m_pictureGeneration = m_generation;
}

void MindMapEdgesItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const QRectF world = option ? option->exposedRect : m_bounds;
    const double zoom = m_zoom > 0 ? m_zoom : 1;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    const bool dark = TovanPalette::isDark();
    const QTransform transform = painter->worldTransform();
    // Only a plain scale and move can be served from the picture.
    if (transform.type() > QTransform::TxScale) {
        strokeGroups(*painter, world, zoom);
        return;
    }
    if (!pictureServes(world, zoom, ratio, dark) || (m_pictureZoom != zoom && m_settled)) {
        drawPicture(world, zoom, ratio, dark);
        m_settled = false;
    }
    if (m_picture.isNull()) {
        strokeGroups(*painter, world, zoom);
        return;
    }
    // A picture made at another zoom is scaled while the zoom changes and made again once it rests.
    if (m_pictureZoom != zoom)
        m_settle->start();
    painter->save();
    // Unsmoothed: the scaled picture is only seen while the zoom moves.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(m_pictureWorld, m_picture);
    painter->restore();
}

} // namespace tovan
