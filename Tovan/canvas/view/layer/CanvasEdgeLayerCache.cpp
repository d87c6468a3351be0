#include "canvas/view/layer/CanvasEdgeLayerCache.h"

#include <QHash>
#include <QPainter>
#include <QSemaphore>
#include <QStyleOptionGraphicsItem>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <functional>

#include <cmath>

namespace tovan {

namespace canvasEdgeDrawing {

CanvasEdgePath path(const CanvasEdgeStroke& s, double scale)
{
    // The widest pen, in scene units at this zoom, so a stroke's edge is never cut off.
    const double margin = 4 * scale;
    QPainterPath curve(s.start * scale);
    curve.cubicTo(s.firstControl() * scale, s.secondControl() * scale, s.end * scale);
    const QRectF bounds = curve.controlPointRect().adjusted(-margin, -margin, margin, margin);
    return {curve, bounds, s.start * scale, s.end * scale};
}

int strokeEdges(QPainter* painter, const QList<CanvasEdgeStroke>& strokes, const QList<CanvasEdgePath>& paths,
                const QRectF& exposedArea)
{
    int stroked = 0;
    const double zoom = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    const double margin = zoom > 0 ? 6 / zoom : 6;
    const QRectF exposed = exposedArea.adjusted(-margin, -margin, margin, margin);
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        const CanvasEdgePath& p = paths[i];
        if (!exposed.intersects(p.bounds))
            continue;
        // A long curve is stroked only where it crosses the exposed area: the stroker's cost grows
        // with the whole length, and notebooks have curves many screens long.
        std::optional<canvasEdgeGeometry::CurveSpan> span;
        if (!exposed.contains(p.bounds)) {
            span = canvasEdgeGeometry::visibleSpan(p.start, p.end, exposed);
            if (!span)
                continue;
        }
        const CanvasEdgeStroke& s = strokes[i];
        QColor color = s.color();
        color.setAlphaF(float(s.strokeOpacity()));
        QPen pen(color, s.lineWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        pen.setCosmetic(true);
        if (s.tangent) {
            // Dash lengths are in units of the pen's width.
            const double unit = canvasEdgeGeometry::tangentDash / s.lineWidth();
            pen.setDashPattern({unit, unit});
            // A piece keeps the dashes where the whole curve has them. A cosmetic pen is dashed in
            // device pixels.
            pen.setDashOffset(span ? canvasEdgeGeometry::curveLength(p.start, p.end, span->from) * zoom * ratio / s.lineWidth() : 0);
        }
        painter->setPen(pen);
        ++stroked;
        if (!span) {
            // A path of its own: painters on other threads draw the same curve at once, and a
            // painter writes its converted form into the path it is given.
            Q_ASSERT(p.path.elementCount() == 4);
            QPainterPath whole(p.path.elementAt(0));
            whole.cubicTo(p.path.elementAt(1), p.path.elementAt(2), p.path.elementAt(3));
            painter->drawPath(whole);
            continue;
        }
        const auto piece = canvasEdgeGeometry::curvePiece(p.start, p.end, span->from, span->to);
        QPainterPath visible(piece[0]);
        visible.cubicTo(piece[1], piece[2], piece[3]);
        painter->drawPath(visible);
    }
    return stroked;
}

} // namespace canvasEdgeDrawing

namespace {
namespace canvasEdgeLayerCacheDetail {

// Device pixels drawn ahead on every side of the view, so a pan draws nothing for a while.
constexpr int aheadPoints = 192;
// Rows stroked in one pass: the rasteriser's cost per row grows with a shape's height.
constexpr int bandRows = 128;
// The image is copied to the view in tiles of this many pixels a side, only those with ink.
constexpr int tileSide = 64;
// More changed curves than this are drawn again whole.
constexpr qsizetype partialLimit = 256;

// Qt 6.4's raster engine hands the spans of every large fill to the global thread pool unless it
// already runs there, and for thin curves the hand-offs cost many times the filling: the image is
// drawn on one pool thread while this one waits.
void runOnPoolThread(const std::function<void()>& work)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        work();
        return;
    }
    QSemaphore done;
    pool->reserveThread();
    pool->startOnReservedThread([&] {
        work();
        done.release();
    });
    done.acquire();
}

// Draws bands [0, count) in runs of neighbours, up to `threads` runs at once on the pool (one on
// a pool thread when there is one run); returns the sum of what the runs return. A zoom of a
// notebook whose curves all cross the view strokes thousands of pieces in every band.
int runBands(qsizetype count, int threads, const std::function<int(qsizetype, qsizetype)>& draw)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const qsizetype runs = std::clamp<qsizetype>(threads, 1, count);
    if (runs <= 1 || pool->contains(QThread::currentThread())) {
        int stroked = 0;
        runOnPoolThread([&] { stroked = draw(0, count); });
        return stroked;
    }
    std::atomic<int> stroked = 0;
    QSemaphore done;
    for (qsizetype r = 0; r < runs; ++r) {
        const qsizetype from = count * r / runs, to = count * (r + 1) / runs;
        // Reserved: a run starts at once even when the pool is busy with work that waits on this thread.
        pool->reserveThread();
        pool->startOnReservedThread([&, from, to] {
            stroked += draw(from, to);
            done.release();
        });
    }
    done.acquire(int(runs));
    return stroked;
}

bool near(QPointF a, QPointF b)
{
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

bool sameStyle(const CanvasEdgeStroke& a, const CanvasEdgeStroke& b)
{
    return a.parentID == b.parentID && a.childID == b.childID && a.tangent == b.tangent && a.highlighted == b.highlighted;
}

} // namespace canvasEdgeLayerCacheDetail
} // namespace

int CanvasEdgeLayerCache::defaultDrawingThreads()
{
    // Half the pool: the raster engine of the other windows and the image loaders keep the rest.
    return std::max(1, QThreadPool::globalInstance()->maxThreadCount() / 2);
}

CanvasEdgeLayerCache::Frame CanvasEdgeLayerCache::frameOf(const QPainter* painter)
{
    const QTransform& t = painter->worldTransform();
    Frame f;
    f.zoom = t.m11();
    f.ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    const double x = t.dx() * f.ratio, y = t.dy() * f.ratio;
    f.whole = QPoint(int(std::floor(x)), int(std::floor(y)));
    f.phase = QPointF(x - f.whole.x(), y - f.whole.y());
    return f;
}

QRect CanvasEdgeLayerCache::imageRect(const QRectF& scene) const
{
    const double s = m_frame.zoom * m_frame.ratio;
    const double left = scene.left() * s + m_frame.phase.x() - m_origin.x();
    const double top = scene.top() * s + m_frame.phase.y() - m_origin.y();
    const double right = scene.right() * s + m_frame.phase.x() - m_origin.x();
    const double bottom = scene.bottom() * s + m_frame.phase.y() - m_origin.y();
    // Far-off curves stay far off without overflowing.
    const auto clampPx = [](double v) { return int(std::clamp(v, -1e8, 1e8)); };
    return QRect(QPoint(clampPx(std::floor(left)), clampPx(std::floor(top))),
                 QPoint(clampPx(std::ceil(right)), clampPx(std::ceil(bottom))));
}

QRectF CanvasEdgeLayerCache::sceneRect(const QRect& image) const
{
    const double s = m_frame.zoom * m_frame.ratio;
    const QPointF topLeft = (QPointF(image.topLeft() + m_origin) - m_frame.phase) / s;
    const QPointF bottomRight = (QPointF(image.topLeft() + m_origin + QPoint(image.width(), image.height())) - m_frame.phase) / s;
    return QRectF(topLeft, bottomRight);
}

void CanvasEdgeLayerCache::invalidate()
{
    m_valid = false;
    m_dirty = QRegion();
}

void CanvasEdgeLayerCache::render(const QRegion& area, const QList<CanvasEdgeStroke>& strokes,
                                  const QList<CanvasEdgePath>& paths)
{
    if (area.isEmpty())
        return;
    {
        QPainter clear(&m_image);
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : area)
            clear.fillRect(QRectF(QPointF(r.topLeft()) / m_frame.ratio, QSizeF(r.size()) / m_frame.ratio), Qt::transparent);
    }
    // The bands of the area, top to bottom, each stroked under its own clip: bands drawn by
    // different painters give the pixels one painter gives.
    QList<QRect> bands;
    for (const QRect& r : area)
        for (int top = r.top(); top <= r.bottom(); top += canvasEdgeLayerCacheDetail::bandRows)
            bands.append(QRect(r.left(), top, r.width(), std::min(canvasEdgeLayerCacheDetail::bandRows, r.bottom() + 1 - top)));
    const QTransform toImage(m_frame.zoom, 0, 0, m_frame.zoom, (m_frame.phase.x() - m_origin.x()) / m_frame.ratio,
                             (m_frame.phase.y() - m_origin.y()) / m_frame.ratio);
    // Painters on other threads each draw into their own image over the same pixels.
    uchar* const pixels = m_image.bits();
    const auto drawBands = [&](qsizetype from, qsizetype to) {
        QImage target(pixels, m_image.width(), m_image.height(), m_image.bytesPerLine(), m_image.format());
        target.setDevicePixelRatio(m_frame.ratio);
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        int stroked = 0;
        for (qsizetype i = from; i < to; ++i) {
            const QRect& band = std::as_const(bands)[i];
            const QRectF points(QPointF(band.topLeft()) / m_frame.ratio, QSizeF(band.size()) / m_frame.ratio);
            p.setWorldTransform(QTransform());
            p.setClipRect(points);
            p.setWorldTransform(toImage);
            stroked += canvasEdgeDrawing::strokeEdges(&p, strokes, paths, sceneRect(band));
        }
        return stroked;
    };
    m_lastStroked += canvasEdgeLayerCacheDetail::runBands(bands.size(), m_threads, drawBands);
    markInk(area.boundingRect());
}

void CanvasEdgeLayerCache::markInk(const QRect& area)
{
    using canvasEdgeLayerCacheDetail::tileSide;
    const int columns = (m_image.width() + tileSide - 1) / tileSide;
    const int rows = (m_image.height() + tileSide - 1) / tileSide;
    if (m_ink.size() != size_t(columns) * size_t(rows))
        m_ink.assign(qsizetype(columns) * rows, true);
    const QRect within = area & m_image.rect();
    if (within.isEmpty())
        return;
    for (int row = within.top() / tileSide; row <= within.bottom() / tileSide; ++row) {
        for (int column = within.left() / tileSide; column <= within.right() / tileSide; ++column) {
            const QRect tile = QRect(column * tileSide, row * tileSide, tileSide, tileSide) & m_image.rect();
            bool ink = false;
            for (int y = tile.top(); y <= tile.bottom() && !ink; ++y) {
                const auto* line = reinterpret_cast<const quint32*>(m_image.constScanLine(y)) + tile.left();
                for (int x = 0; x < tile.width(); ++x)
                    if (line[x]) {
                        ink = true;
                        break;
                    }
            }
            m_ink[qsizetype(row) * columns + column] = ink;
        }
    }
}

void CanvasEdgeLayerCache::paint(QPainter* painter, const QRectF& exposed, const QList<CanvasEdgeStroke>& strokes,
                                 const QList<CanvasEdgePath>& paths)
{
    using namespace canvasEdgeLayerCacheDetail;
    m_lastStroked = 0;
    if (strokes.isEmpty() || !painter->device()) {
        m_image = QImage();
        invalidate();
        return;
    }
    const Frame frame = frameOf(painter);
    if (painter->worldTransform().type() > QTransform::TxScale || painter->worldTransform().m22() != frame.zoom ||
        frame.zoom <= 0) {
        // Not a view of this canvas: drawn directly.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(Qt::NoBrush);
        m_lastStroked = canvasEdgeDrawing::strokeEdges(painter, strokes, paths, exposed);
        painter->restore();
        return;
    }
    const bool sameFrame = m_valid && frame.zoom == m_frame.zoom && frame.ratio == m_frame.ratio && frame.phase == m_frame.phase;
    // The device in device pixels, with the transform's whole pixels taken out. A widget measures
    // itself in points, an image in pixels.
    const QPaintDevice* device = painter->device();
    const double perUnit = device->devType() == QInternal::Widget ? frame.ratio : 1;
    const QRect view(-frame.whole, QSize(int(std::ceil(device->width() * perUnit)), int(std::ceil(device->height() * perUnit))));
    const int ahead = int(std::ceil(aheadPoints * frame.ratio));
    if (!sameFrame) {
        m_frame = frame;
        m_origin = view.topLeft() - QPoint(ahead, ahead);
        m_image = QImage(view.size() + QSize(2 * ahead, 2 * ahead), QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(frame.ratio);
        m_valid = true;
        m_image.fill(Qt::transparent);
        using canvasEdgeLayerCacheDetail::tileSide;
        m_ink.assign(qsizetype((m_image.width() + tileSide - 1) / tileSide) * ((m_image.height() + tileSide - 1) / tileSide), false);
        m_dirty = QRegion(m_image.rect());
    } else if (!QRect(m_origin, m_image.size()).contains(view)) {
        // Panned past what was drawn ahead: keep what overlaps, draw the rest.
        const QPoint origin = view.topLeft() - QPoint(ahead, ahead);
        QImage image(view.size() + QSize(2 * ahead, 2 * ahead), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(frame.ratio);
        image.fill(Qt::transparent);
        const QPoint shift = m_origin - origin;
        {
            QPainter copy(&image);
            copy.setCompositionMode(QPainter::CompositionMode_Source);
            copy.drawImage(QPointF(shift) / frame.ratio, m_image);
        }
        QRegion dirty = QRegion(image.rect()) - QRegion(QRect(shift, m_image.size()));
        dirty += m_dirty.translated(shift);
        m_image = std::move(image);
        m_origin = origin;
        m_dirty = dirty & m_image.rect();
        m_ink.clear();
        markInk(m_image.rect());
    }
    // A new zoom draws the view alone (a zoom gesture draws every frame anew); the next paint at the
    // same zoom draws what lies ahead of it.
    const QRegion now = sameFrame ? m_dirty : (m_dirty & view.translated(-m_origin));
    render(now, strokes, paths);
    m_dirty -= now;

    QRect source = imageRect(exposed).adjusted(-1, -1, 1, 1) & m_image.rect();
    if (source.isEmpty())
        return;
    painter->save();
    painter->setWorldTransform(QTransform());
    // Runs of inked tiles, a tile high: an empty part of the canvas costs no blending, and a short
    // copy is no fill large enough for the raster engine to hand to other threads.
    using canvasEdgeLayerCacheDetail::tileSide;
    const int columns = (m_image.width() + tileSide - 1) / tileSide;
    const auto copy = [&](const QRect& part) {
        const QPointF at = QPointF(part.topLeft() + m_origin + frame.whole) / frame.ratio;
        painter->drawImage(QRectF(at, QSizeF(part.size()) / frame.ratio), m_image, part);
    };
    for (int row = source.top() / tileSide; row <= source.bottom() / tileSide; ++row) {
        int runStart = -1;
        const int last = source.right() / tileSide;
        for (int column = source.left() / tileSide; column <= last + 1; ++column) {
            const bool ink = column <= last && m_ink[qsizetype(row) * columns + column];
            if (ink && runStart < 0)
                runStart = column;
            if (!ink && runStart >= 0) {
                copy(QRect(runStart * tileSide, row * tileSide, (column - runStart) * tileSide, tileSide) & source);
                runStart = -1;
            }
        }
    }
    painter->restore();
}

std::optional<QList<QRectF>> CanvasEdgeLayerCache::curvesChanged(const QList<CanvasEdgeStroke>& beforeStrokes, const QList<CanvasEdgePath>& before,
                                         const QList<CanvasEdgeStroke>& afterStrokes, const QList<CanvasEdgePath>& after)
{
    using namespace canvasEdgeLayerCacheDetail;
    if (!m_valid)
        return std::nullopt;
    QList<QRectF> changed;
    const auto give = [&](const QRectF& r) { changed.append(r); };
    const bool sameEdges =
        beforeStrokes.size() == afterStrokes.size() &&
        std::equal(beforeStrokes.cbegin(), beforeStrokes.cend(), afterStrokes.cbegin(),
                   [](const CanvasEdgeStroke& a, const CanvasEdgeStroke& b) { return a.parentID == b.parentID && a.childID == b.childID; });
    if (sameEdges) {
        // Every curve moved by one whole number of device pixels: the image moves with them.
        bool rigid = !afterStrokes.isEmpty();
        const QPointF delta = rigid ? after.first().start - before.first().start : QPointF();
        const double s = m_frame.zoom * m_frame.ratio;
        const QPointF pixels = delta * s;
        const QPoint whole(int(std::lround(pixels.x())), int(std::lround(pixels.y())));
        rigid = rigid && std::abs(pixels.x() - whole.x()) < 1e-3 && std::abs(pixels.y() - whole.y()) < 1e-3 && !whole.isNull();
        for (qsizetype i = 0; i < afterStrokes.size(); ++i) {
            if (afterStrokes[i] == beforeStrokes[i]) {
                rigid = false;
                continue;
            }
            if (rigid && (!sameStyle(afterStrokes[i], beforeStrokes[i]) || !near(after[i].start - before[i].start, delta) ||
                          !near(after[i].end - before[i].end, delta)))
                rigid = false;
            give(before[i].bounds);
            give(after[i].bounds);
        }
        if (rigid) {
            m_origin += whole;
            return std::nullopt;
        }
    } else {
        QHash<QPair<QUuid, QUuid>, qsizetype> positions;
        positions.reserve(afterStrokes.size());
        for (qsizetype i = 0; i < afterStrokes.size(); ++i)
            positions.insert({afterStrokes[i].parentID, afterStrokes[i].childID}, i);
        QList<bool> matched(afterStrokes.size(), false);
        qsizetype last = -1;
        for (qsizetype i = 0; i < beforeStrokes.size(); ++i) {
            const auto it = positions.constFind({beforeStrokes[i].parentID, beforeStrokes[i].childID});
            if (it == positions.cend()) {
                give(before[i].bounds);
                continue;
            }
            // A curve drawn in another order lies differently over the others.
            if (*it < last) {
                invalidate();
                return std::nullopt;
            }
            last = *it;
            matched[*it] = true;
            if (afterStrokes[*it] != beforeStrokes[i]) {
                give(before[i].bounds);
                give(after[*it].bounds);
            }
        }
        for (qsizetype i = 0; i < afterStrokes.size(); ++i)
            if (!matched[i])
                give(after[i].bounds);
    }
    if (changed.size() > 2 * partialLimit) {
        invalidate();
        return std::nullopt;
    }
    const QRect whole = m_image.rect();
    for (const QRectF& r : std::as_const(changed)) {
        const QRect px = imageRect(r).adjusted(-1, -1, 1, 1) & whole;
        if (!px.isEmpty())
            m_dirty += px;
    }
    return changed;
}

} // namespace tovan
