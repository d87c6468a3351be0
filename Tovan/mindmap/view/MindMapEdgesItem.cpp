#include "mindmap/view/MindMapEdgesItem.h"

#include "mindmap/model/MindMapScreenContent.h"
#include "ui-kit/TovanPalette.h"

#include <QPainter>
#include <QSemaphore>
#include <QStyleOptionGraphicsItem>
#include <QThreadPool>
#include <QTimer>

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
    m_index = MindMapEdgeIndex(layout, anchors);
    m_bounds = m_index.size() == 0 ? QRectF() : m_index.bounds().adjusted(-4, -4, 4, 4);
    ++m_generation;
    update();
}

MindMapEdgeIndex::Drawing MindMapEdgesItem::drawingFor(const MindMapEdgeIndex& index, const QRectF& world, double zoom)
{
    // The ink of a stroke reaches half its width and a pixel of smoothing beyond its middle.
    const double width = MindMapEdge::strokeWidth(zoom) / zoom;
    return index.drawing(world, width, width / 2 + 2 / zoom);
}

void MindMapEdgesItem::strokeCurves(QPainter& painter, const QRectF& world, double zoom, bool dark) const
{
    const double screenWidth = MindMapEdge::strokeWidth(zoom);
    // Up to one pixel wide the stroke is drawn with a cosmetic pen, in device pixels: the raster
    // engine's thin-line path. Wider strokes are in world units, so the width shown is the same.
    const bool thin = screenWidth <= 1;
    const double width = thin ? screenWidth : screenWidth / zoom;
    const MindMapEdgeIndex::Drawing drawing = drawingFor(m_index, world, zoom);
    m_lastDrawn = drawing.strokedCurves + drawing.filledCurves;
    painter.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < drawing.strokes.size(); ++i) {
        const QColor colour = MindMapEdge::colour(qint64(i), dark);
        if (!drawing.strokes[i].isEmpty()) {
            QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            pen.setCosmetic(thin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(drawing.strokes[i]);
        }
        if (!drawing.fills[i].isEmpty()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawPath(drawing.fills[i]);
        }
    }
    painter.setBrush(Qt::NoBrush);
}

bool MindMapEdgesItem::pictureServes(const QRectF& world, double zoom, qreal ratio, bool dark) const
{
    return !m_picture.isNull() && m_pictureGeneration == m_generation && m_pictureRatio == ratio
           && m_pictureDark == dark && m_pictureWorld.contains(world) && zoom > 0
           && m_pictureZoom / zoom <= 2 && zoom / m_pictureZoom <= 2;
}

void MindMapEdgesItem::drawPicture(const QRectF& world, double zoom, qreal ratio, bool dark,
                                   const QTransform& toDevice)
{
    // The view and a quarter of it again on every side, so that a pan of that much only copies,
    // widened to whole device pixels: the picture's pixels are the device's, whatever part of the
    // view is painted.
    const QRectF wanted = world.adjusted(-world.width() / 4, -world.height() / 4, world.width() / 4, world.height() / 4);
    const QRectF logical = toDevice.mapRect(wanted);
    const QRect device = QRectF(logical.topLeft() * ratio, logical.size() * ratio).toAlignedRect();
    const QRectF area = toDevice.inverted().mapRect(QRectF(QPointF(device.topLeft()) / ratio, QSizeF(device.size()) / ratio));
    const QSize pixels = device.size();
    if (pixels.isEmpty() || pixels.width() > 16384 || pixels.height() > 16384) {
        m_picture = QImage();
        return;
    }
    m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    const auto draw = [&] {
        QPainter painter(&m_picture);
        painter.scale(zoom, zoom);
        painter.translate(-area.topLeft());
        strokeCurves(painter, area, zoom, dark);
    };
    // The raster engine hands every batch of a fill's spans to the global thread pool and waits for
    // it; for the thin spans of thousands of curves that costs several times the drawing, far more
    // on a busy machine. From a thread of that pool the spans are filled where they are made. This
    // thread waits for it, so nothing here is touched meanwhile; with no thread free, it draws here.
    QSemaphore drawn;
    if (QThreadPool::globalInstance()->tryStart([&] {
            draw();
            drawn.release();
        }))
        drawn.acquire();
    else
        draw();
    m_pictureWorld = area;
    m_pictureZoom = zoom;
    m_pictureRatio = ratio;
    m_pictureDark = dark;
    m_pictureGeneration = m_generation;
}

void MindMapEdgesItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    QRectF world = option ? option->exposedRect : m_bounds;
    const double zoom = m_zoom > 0 ? m_zoom : 1;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    const bool dark = TovanPalette::isDark();
    const QTransform transform = painter->worldTransform();
    // No more can show than the device and the clip hold: a render of part of the view exposes the
    // whole item.
    if (transform.isInvertible()) {
        if (const QPaintDevice* device = painter->device())
            world &= transform.inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
        if (painter->hasClipping())
            world &= painter->clipBoundingRect();
        if (world.isEmpty())
            return;
    }
    // Only a plain scale and move can be served from the picture.
    if (transform.type() > QTransform::TxScale) {
        strokeCurves(*painter, world, zoom, dark);
        return;
    }
    if (!pictureServes(world, zoom, ratio, dark) || (m_pictureZoom != zoom && m_settled)) {
        drawPicture(world, zoom, ratio, dark, transform);
        m_settled = false;
    }
    if (m_picture.isNull()) {
        strokeCurves(*painter, world, zoom, dark);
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
