#include "canvas/view/layer/CanvasEdgeLayerCache.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStyleOptionGraphicsItem>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <functional>

#include <cmath>
#include <ctime>

namespace tovan {

namespace canvasEdgeDrawing {

CanvasEdgePath path(const CanvasEdgeStroke& s, double scale)
{
    // The widest pen, in scene units at this zoom, so a stroke's edge is never cut off.
    const double margin = 4 * scale;
    const QPointF start = s.start * scale, first = s.firstControl() * scale, second = s.secondControl() * scale,
                  end = s.end * scale;
    const double left = std::min({start.x(), first.x(), second.x(), end.x()});
    const double right = std::max({start.x(), first.x(), second.x(), end.x()});
    const double top = std::min({start.y(), first.y(), second.y(), end.y()});
    const double bottom = std::max({start.y(), first.y(), second.y(), end.y()});
    const QRectF bounds = QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-margin, -margin, margin, margin);
    return {bounds, start, first, second, end};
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
            // A path of its own: painters on other threads draw the same curve at once.
            QPainterPath whole(p.start);
            whole.cubicTo(p.firstControl, p.secondControl, p.end);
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
// More changed curves than this are drawn again as the one area they all lie in (a tree dragged
// by a card deep in it), not curve by curve.
constexpr qsizetype partialLimit = 256;

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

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
// a pool thread when there is one run; a pool thread draws the last run itself); returns the sum
// of what the runs return. A zoom of a notebook whose curves all cross the view strokes thousands
// of pieces in every band.
int runBands(qsizetype count, int threads, const std::function<int(qsizetype, qsizetype)>& draw)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const qsizetype runs = std::clamp<qsizetype>(threads, 1, count);
    if (runs <= 1) {
        int stroked = 0;
        runOnPoolThread([&] { stroked = draw(0, count); });
        return stroked;
    }
    const bool onPool = pool->contains(QThread::currentThread());
    const qsizetype started = onPool ? runs - 1 : runs;
    std::atomic<int> stroked = 0;
    QSemaphore done;
    for (qsizetype r = 0; r < started; ++r) {
        const qsizetype from = count * r / runs, to = count * (r + 1) / runs;
        // Reserved: a run starts at once even when the pool is busy with work that waits on this thread.
        pool->reserveThread();
        pool->startOnReservedThread([&, from, to] {
            stroked += draw(from, to);
            done.release();
        });
    }
    if (onPool)
        stroked += draw(count * (runs - 1) / runs, count);
    done.acquire(int(started));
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

QImage clearImage(QSize size, double ratio)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// At least `limit` curves cross the image of `size` at `origin` (device pixels) under a zoom of
// `scale` device pixels per unit and a sub-pixel `phase`, or pass within a pen of it.
bool crossedByMany(const QList<CanvasEdgePath>& paths, double scale, double zoom, QPointF phase, QPoint origin, QSize size,
                   int limit)
{
    if (limit < 0)
        return false;
    const double margin = 6 / zoom;
    const QRectF around = QRectF((QPointF(origin) - phase) / scale, QSizeF(size) / scale).adjusted(-margin, -margin, margin, margin);
    qsizetype crossing = 0;
    for (const CanvasEdgePath& p : paths)
        if (around.intersects(p.bounds) && ++crossing >= limit)
            return true;
    return false;
}

} // namespace canvasEdgeLayerCacheDetail
} // namespace

// A drawing off the interface thread: the fields above `done` are set before it starts and read
// by the pool threads; the picture is theirs until `done`.
struct CanvasEdgeLayerCache::Job {
    Frame frame;
    QPoint drawnOrigin;
    QSize size;
    QRegion area;
    bool replaces = false; // a picture of a new zoom, not what lies around the one shown
    int manyCurvesAbove = -1;
    bool manyCurves = false; // at least that many curves cross the picture: what lies around it is drawn off this thread too
    QList<CanvasEdgeStroke> strokes;
    QList<CanvasEdgePath> paths;
    int threads = 1;
    std::atomic<bool> stop = false;

    QImage image;
    std::vector<bool> ink;
    int stroked = 0;
    double cpuMs = 0;
    QSemaphore done;

    // The interface thread's own.
    QPoint origin;       // moves with the curves when they all move by whole pixels
    QRegion changedSince; // its pixels whose curves changed while it was drawn
};

CanvasEdgeLayerCache::CanvasEdgeLayerCache() : m_alive(std::make_shared<CanvasEdgeLayerCache*>(this)) {}

CanvasEdgeLayerCache::~CanvasEdgeLayerCache()
{
    drop();
}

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

QRect CanvasEdgeLayerCache::imageRect(const Frame& frame, QPoint origin, const QRectF& scene)
{
    const double s = frame.zoom * frame.ratio;
    const double left = scene.left() * s + frame.phase.x() - origin.x();
    const double top = scene.top() * s + frame.phase.y() - origin.y();
    const double right = scene.right() * s + frame.phase.x() - origin.x();
    const double bottom = scene.bottom() * s + frame.phase.y() - origin.y();
    // Far-off curves stay far off without overflowing.
    const auto clampPx = [](double v) { return int(std::clamp(v, -1e8, 1e8)); };
    return QRect(QPoint(clampPx(std::floor(left)), clampPx(std::floor(top))),
                 QPoint(clampPx(std::ceil(right)), clampPx(std::ceil(bottom))));
}

void CanvasEdgeLayerCache::drop()
{
    if (m_job) {
        m_job->stop = true;
        m_job.reset();
    }
}

void CanvasEdgeLayerCache::invalidate()
{
    m_valid = false;
    m_dirty = QRegion();
    drop();
}

std::pair<int, double> CanvasEdgeLayerCache::render(QImage& image, const Frame& frame, QPoint origin, const QRegion& area,
                                                    const QList<CanvasEdgeStroke>& strokes,
                                                    const QList<CanvasEdgePath>& paths, int threads,
                                                    const std::atomic<bool>* stop)
{
    if (area.isEmpty())
        return {0, 0};
    {
        QPainter clear(&image);
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : area)
            clear.fillRect(QRectF(QPointF(r.topLeft()) / frame.ratio, QSizeF(r.size()) / frame.ratio), Qt::transparent);
    }
    // The bands of the area, top to bottom, each stroked under its own clip: bands drawn by
    // different painters give the pixels one painter gives.
    QList<QRect> bands;
    for (const QRect& r : area)
        for (int top = r.top(); top <= r.bottom(); top += canvasEdgeLayerCacheDetail::bandRows)
            bands.append(QRect(r.left(), top, r.width(), std::min(canvasEdgeLayerCacheDetail::bandRows, r.bottom() + 1 - top)));
    const QTransform toImage(frame.zoom, 0, 0, frame.zoom, (frame.phase.x() - origin.x()) / frame.ratio,
                             (frame.phase.y() - origin.y()) / frame.ratio);
    const double s = frame.zoom * frame.ratio;
    const auto sceneOf = [&](const QRect& px) {
        const QPointF topLeft = (QPointF(px.topLeft() + origin) - frame.phase) / s;
        const QPointF bottomRight = (QPointF(px.topLeft() + origin + QPoint(px.width(), px.height())) - frame.phase) / s;
        return QRectF(topLeft, bottomRight);
    };
    // Painters on other threads each draw into their own image over the same pixels.
    uchar* const pixels = image.bits();
    std::atomic<qint64> cpuNs = 0;
    const auto drawBands = [&](qsizetype from, qsizetype to) {
        const double cpu = canvasEdgeLayerCacheDetail::threadCpuMs();
        QImage target(pixels, image.width(), image.height(), image.bytesPerLine(), image.format());
        target.setDevicePixelRatio(frame.ratio);
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        int stroked = 0;
        for (qsizetype i = from; i < to && !(stop && *stop); ++i) {
            const QRect& band = std::as_const(bands)[i];
            const QRectF points(QPointF(band.topLeft()) / frame.ratio, QSizeF(band.size()) / frame.ratio);
            p.setWorldTransform(QTransform());
            p.setClipRect(points);
            p.setWorldTransform(toImage);
            stroked += canvasEdgeDrawing::strokeEdges(&p, strokes, paths, sceneOf(band));
        }
        p.end();
        cpuNs += qint64((canvasEdgeLayerCacheDetail::threadCpuMs() - cpu) * 1e6);
        return stroked;
    };
    const int stroked = canvasEdgeLayerCacheDetail::runBands(bands.size(), threads, drawBands);
    return {stroked, double(cpuNs) / 1e6};
}

void CanvasEdgeLayerCache::markInk(const QImage& image, std::vector<bool>& ink, const QRect& area, bool areaBlank)
{
    using canvasEdgeLayerCacheDetail::tileSide;
    const int columns = (image.width() + tileSide - 1) / tileSide;
    const int rows = (image.height() + tileSide - 1) / tileSide;
    if (ink.size() != size_t(columns) * size_t(rows))
        ink.assign(qsizetype(columns) * rows, true);
    const QRect within = area & image.rect();
    if (within.isEmpty())
        return;
    for (int row = within.top() / tileSide; row <= within.bottom() / tileSide; ++row) {
        for (int column = within.left() / tileSide; column <= within.right() / tileSide; ++column) {
            const QRect tile = QRect(column * tileSide, row * tileSide, tileSide, tileSide) & image.rect();
            bool inked = false;
            // A view without curves (a zoom beside them) reads no pixel.
            if (areaBlank && within.contains(tile)) {
                ink[qsizetype(row) * columns + column] = false;
                continue;
            }
            for (int y = tile.top(); y <= tile.bottom() && !inked; ++y) {
                const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y)) + tile.left();
                for (int x = 0; x < tile.width(); ++x)
                    if (line[x]) {
                        inked = true;
                        break;
                    }
            }
            ink[qsizetype(row) * columns + column] = inked;
        }
    }
}

void CanvasEdgeLayerCache::start(const Frame& frame, QPoint origin, QSize size, const QRegion& area, bool replaces,
                                 const QList<CanvasEdgeStroke>& strokes, const QList<CanvasEdgePath>& paths)
{
    auto job = std::make_shared<Job>();
    job->frame = frame;
    job->drawnOrigin = job->origin = origin;
    job->size = size;
    job->area = area;
    job->replaces = replaces;
    job->strokes = strokes;
    job->paths = paths;
    job->threads = m_threads;
    job->manyCurvesAbove = m_firstOffThreadCurves;
    m_job = job;
    ++m_jobsStarted;
    QThreadPool::globalInstance()->start([job, alive = std::weak_ptr<CanvasEdgeLayerCache*>(m_alive)] {
        if (!job->stop) {
            job->image = canvasEdgeLayerCacheDetail::clearImage(job->size, job->frame.ratio);
            const auto [stroked, cpu] =
                render(job->image, job->frame, job->drawnOrigin, job->area, job->strokes, job->paths, job->threads, &job->stop);
            job->stroked = stroked;
            // The view alone may be cheap while thousands of curves lie just around it.
            job->manyCurves = job->replaces && canvasEdgeLayerCacheDetail::crossedByMany(
                job->paths, job->frame.zoom * job->frame.ratio, job->frame.zoom, job->frame.phase, job->drawnOrigin,
                job->size, job->manyCurvesAbove);
            job->cpuMs = cpu;
            markInk(job->image, job->ink, job->image.rect());
        }
        job->done.release();
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [alive, job] {
                    if (const auto cache = alive.lock())
                        (*cache)->finished(job);
                },
                Qt::QueuedConnection);
    });
}

void CanvasEdgeLayerCache::finishDrawing()
{
    if (const std::shared_ptr<Job> job = m_job) {
        job->done.acquire();
        job->done.release();
        finished(job);
    }
}

void CanvasEdgeLayerCache::finished(const std::shared_ptr<Job>& job)
{
    if (job != m_job)
        return; // dropped, or already taken
    m_job.reset();
    if (!m_valid && !job->replaces)
        return;
    if (job->replaces) {
        // The picture shown is its zoom's own: the finished one is of a zoom left since.
        if (m_shown && m_shown->drawsAs(m_frame)) {
            ++m_jobsDropped;
            if (!m_dirty.isEmpty() && m_pictureReady)
                m_pictureReady(); // the next paint draws what lies around the view
            return;
        }
        // Taken even when the view has zoomed on since: it is the nearest picture to scale. Moved,
        // so drawing into it later copies nothing.
        m_image = std::move(job->image);
        m_ink = std::move(job->ink);
        m_frame = job->frame;
        m_origin = job->origin;
        m_dirty = (QRegion(m_image.rect()) - job->area) + job->changedSince;
        m_viewCostMs = job->cpuMs;
        m_manyCurves = job->manyCurves;
        m_valid = true; // the first picture, when there was none
        if (m_pictureReady)
            m_pictureReady();
        return;
    }
    // A view whose curves were left to this drawing is painted again (and what it did not cover
    // is then drawn off this thread too).
    const auto again = qScopeGuard([this, wanted = m_deferredView] {
        if (wanted && m_pictureReady)
            m_pictureReady();
    });
    if (!job->frame.drawsAs(m_frame)) {
        ++m_jobsDropped;
        return;
    }
    // What lies around the view: only what is still to be drawn and has not changed since.
    const QPoint shift = job->origin - m_origin;
    const QRegion taken = (job->area - job->changedSince).translated(shift) & m_dirty & QRegion(m_image.rect());
    if (taken.isEmpty())
        return;
    {
        QPainter copy(&m_image);
        copy.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : taken)
            copy.drawImage(QRectF(QPointF(r.topLeft()) / m_frame.ratio, QSizeF(r.size()) / m_frame.ratio), job->image,
                           QRectF(r.translated(-shift)));
    }
    m_dirty -= taken;
    markInk(taken.boundingRect());
}

void CanvasEdgeLayerCache::paintScaled(QPainter* painter, const QRectF& exposed, const Frame& frame)
{
    const QRect source = imageRect(exposed).adjusted(-1, -1, 1, 1) & m_image.rect();
    if (source.isEmpty())
        return;
    // Image pixel u lies at device pixel (u + origin - phase) * k + translation under the new frame.
    const double k = (frame.zoom * frame.ratio) / (m_frame.zoom * m_frame.ratio);
    const QPointF at = (QPointF(m_origin) - m_frame.phase) * k + QPointF(frame.whole) + frame.phase;
    painter->save();
    painter->setWorldTransform(QTransform(k / frame.ratio, 0, 0, k / frame.ratio, at.x() / frame.ratio, at.y() / frame.ratio));
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(source), m_image, QRectF(source));
    painter->restore();
}

void CanvasEdgeLayerCache::paint(QPainter* painter, const QRectF& exposed, const QList<CanvasEdgeStroke>& strokes,
                                 const QList<CanvasEdgePath>& paths)
{
    using namespace canvasEdgeLayerCacheDetail;
    m_lastStroked = 0;
    m_lastScaled = false;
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
    m_shown = frame;
    const bool sameFrame = m_valid && frame.drawsAs(m_frame);
    // The device in device pixels, with the transform's whole pixels taken out. A widget measures
    // itself in points, an image in pixels.
    const QPaintDevice* device = painter->device();
    const double perUnit = device->devType() == QInternal::Widget ? frame.ratio : 1;
    const QRect view(-frame.whole, QSize(int(std::ceil(device->width() * perUnit)), int(std::ceil(device->height() * perUnit))));
    const int ahead = int(std::ceil(aheadPoints * frame.ratio));
    bool deferred = false;
    // Thousands of curves cross these pixels of the image (at its origin then).
    const auto manyCross = [&](const QRect& pixels) {
        return QCoreApplication::instance() && crossedByMany(paths, frame.zoom * frame.ratio, frame.zoom, frame.phase,
                                                             m_origin + pixels.topLeft(), pixels.size(), m_firstOffThreadCurves);
    };
    // Drawing the view costs more than a frame: a new zoom shows the last picture scaled while the
    // curves are drawn again off this thread, and what lies around the view is drawn there too.
    const bool offThread = m_valid && QCoreApplication::instance() &&
                           ((m_offThreadAboveMs >= 0 && m_viewCostMs >= m_offThreadAboveMs) || m_manyCurves);
    if (!sameFrame && offThread) {
        paintScaled(painter, exposed, frame);
        m_lastScaled = true;
        if (m_job && !m_job->replaces)
            drop();
        // One drawing at a time: when it is done, the next paint starts the one for the zoom then.
        if (!m_job)
            start(frame, view.topLeft() - QPoint(ahead, ahead), view.size() + QSize(2 * ahead, 2 * ahead),
                  QRegion(QRect(QPoint(ahead, ahead), view.size())), true, strokes, paths);
        return;
    }
    if (!sameFrame) {
        const bool hadPicture = m_valid;
        const QPoint origin = view.topLeft() - QPoint(ahead, ahead);
        const QSize size = view.size() + QSize(2 * ahead, 2 * ahead);
        const double s = frame.zoom * frame.ratio;
        const double margin = 6 / frame.zoom;
        const QRectF around = QRectF((QPointF(origin) - frame.phase) / s, QSizeF(size) / s).adjusted(-margin, -margin, margin, margin);
        // A view that thousands of curves cross is not waited for, whatever the last drawing cost (a
        // zoom from beside the curves drew none): the frame shows the last picture scaled, or no
        // curves when there is none, and the curves are shown once drawn off this thread.
        if (QCoreApplication::instance() && crossedByMany(paths, s, frame.zoom, frame.phase, origin, size, m_firstOffThreadCurves)) {
            m_lastScaled = true;
            const QRegion area(QRect(QPoint(ahead, ahead), view.size()));
            if (hadPicture) {
                paintScaled(painter, exposed, frame);
                if (m_job && !m_job->replaces)
                    drop();
                if (!m_job)
                    start(frame, origin, size, area, true, strokes, paths);
            } else if (!(m_job && m_job->replaces && m_job->frame.drawsAs(frame))) {
                drop();
                start(frame, origin, size, area, true, strokes, paths);
            }
            return;
        }
        drop();
        m_frame = frame;
        m_origin = origin;
        m_valid = true;
        m_manyCurves = false;
        // No curve near the view (a zoom beside them): nothing to draw or keep but where the view
        // is. A pan towards the curves draws them as a pan past what was drawn ahead does.
        if (std::none_of(paths.cbegin(), paths.cend(), [&around](const CanvasEdgePath& p) { return around.intersects(p.bounds); })) {
            m_image = QImage();
            m_ink.clear();
            m_dirty = QRegion();
            m_viewCostMs = 0;
            return;
        }
        m_image = clearImage(size, frame.ratio);
        m_valid = true;
        m_ink.assign(qsizetype((m_image.width() + tileSide - 1) / tileSide) * ((m_image.height() + tileSide - 1) / tileSide), false);
        m_dirty = QRegion(m_image.rect());
    } else if (m_deferredView && !m_dirty.isEmpty()) {
        // What a pan brought is still being drawn off this thread, or that drawing saw only part of
        // it (the view panned on meanwhile): the rest goes there too when it is costly.
        deferred = m_job || manyCross(m_dirty.boundingRect());
    }
    if (sameFrame && !QRect(m_origin, m_image.size()).contains(view)) {
        // Panned past what was drawn ahead: keep what overlaps, draw the rest.
        const QPoint origin = view.topLeft() - QPoint(ahead, ahead);
        QImage image = clearImage(view.size() + QSize(2 * ahead, 2 * ahead), frame.ratio);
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
        // A pan into thousands of curves (into a star from beside it) is not waited for either:
        // what it brings shows without them until they are drawn off this thread.
        deferred = !m_dirty.isEmpty() && manyCross(m_dirty.boundingRect());
    }
    m_deferredView = deferred || (m_deferredView && m_job);
    // A new zoom draws the view alone (a zoom gesture draws every frame anew); the next paint at the
    // same zoom draws what lies ahead of it, or has it drawn off this thread when that is costly.
    const QRegion now = deferred ? QRegion() : sameFrame && !offThread ? m_dirty : (m_dirty & view.translated(-m_origin));
    const auto [stroked, cpu] = render(m_image, m_frame, m_origin, now, strokes, paths, m_threads);
    if (!now.isEmpty())
        markInk(m_image, m_ink, now.boundingRect(), stroked == 0 && now.rectCount() == 1);
    m_lastStroked = stroked;
    if (!sameFrame)
        m_viewCostMs = cpu;
    m_dirty -= now;
    if (sameFrame && (offThread || deferred) && !m_dirty.isEmpty() && !m_job)
        start(m_frame, m_origin, m_image.size(), m_dirty, false, strokes, paths);

    QRect source = imageRect(exposed).adjusted(-1, -1, 1, 1) & m_image.rect();
    if (source.isEmpty())
        return;
    painter->save();
    painter->setWorldTransform(QTransform());
    // Runs of inked tiles, a tile high: an empty part of the canvas costs no blending, and a short
    // copy is no fill large enough for the raster engine to hand to other threads.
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
    if (!m_valid) {
        drop(); // a first picture of the old curves: the next paint starts one of these
        return std::nullopt;
    }
    QList<QRectF> changed;
    const auto give = [&](const QRectF& r) { changed.append(r); };
    // A drawing off this thread drew the curves as they were: what changed is drawn again after it.
    const auto changedForJob = [&] {
        if (!m_job)
            return;
        const QRect whole(QPoint(), m_job->size);
        for (const QRectF& r : std::as_const(changed))
            m_job->changedSince += imageRect(m_job->frame, m_job->origin, r).adjusted(-1, -1, 1, 1) & whole;
    };
    const bool sameEdges =
        beforeStrokes.size() == afterStrokes.size() &&
        std::equal(beforeStrokes.cbegin(), beforeStrokes.cend(), afterStrokes.cbegin(),
                   [](const CanvasEdgeStroke& a, const CanvasEdgeStroke& b) { return a.parentID == b.parentID && a.childID == b.childID; });
    if (sameEdges) {
        // Every curve moved by one whole number of device pixels: the image moves with them.
        bool rigid = !afterStrokes.isEmpty();
        const QPointF delta = rigid ? after.first().start - before.first().start : QPointF();
        const auto wholePixels = [&](const Frame& f) -> std::optional<QPoint> {
            const QPointF pixels = delta * (f.zoom * f.ratio);
            const QPoint whole(int(std::lround(pixels.x())), int(std::lround(pixels.y())));
            if (std::abs(pixels.x() - whole.x()) < 1e-3 && std::abs(pixels.y() - whole.y()) < 1e-3 && !whole.isNull())
                return whole;
            return std::nullopt;
        };
        const std::optional<QPoint> whole = wholePixels(m_frame);
        rigid = rigid && whole;
        // Told first, so that a whole tree dragged by its root lists no curve.
        for (qsizetype i = 0; rigid && i < afterStrokes.size(); ++i)
            rigid = afterStrokes[i] != beforeStrokes[i] && sameStyle(afterStrokes[i], beforeStrokes[i]) &&
                    near(after[i].start - before[i].start, delta) && near(after[i].end - before[i].end, delta);
        for (qsizetype i = 0; !rigid && i < afterStrokes.size(); ++i) {
            if (afterStrokes[i] == beforeStrokes[i])
                continue;
            give(before[i].bounds);
            give(after[i].bounds);
        }
        if (rigid) {
            m_origin += *whole;
            if (m_job) {
                if (const std::optional<QPoint> jobWhole = wholePixels(m_job->frame))
                    m_job->origin += *jobWhole;
                else
                    changedForJob();
            }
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
    return markChanged(std::move(changed));
}

std::optional<QList<QRectF>> CanvasEdgeLayerCache::someCurvesChanged(const QList<CurveChange>& changes)
{
    if (!m_valid) {
        drop();
        return std::nullopt;
    }
    QList<QRectF> changed;
    changed.reserve(2 * changes.size());
    for (const CurveChange& c : changes) {
        changed.append(c.before);
        changed.append(c.after);
    }
    return markChanged(std::move(changed));
}

QList<QRectF> CanvasEdgeLayerCache::markChanged(QList<QRectF> changed)
{
    using namespace canvasEdgeLayerCacheDetail;
    if (changed.size() > 2 * partialLimit) {
        QRectF all;
        for (const QRectF& r : std::as_const(changed))
            all |= r;
        changed = {all};
    }
    const QRect whole = m_image.rect();
    for (const QRectF& r : std::as_const(changed)) {
        const QRect px = imageRect(r).adjusted(-1, -1, 1, 1) & whole;
        if (!px.isEmpty())
            m_dirty += px;
    }
    // A drawing off this thread drew the curves as they were: what changed is drawn again after it.
    if (m_job) {
        const QRect jobWhole(QPoint(), m_job->size);
        for (const QRectF& r : std::as_const(changed))
            m_job->changedSince += imageRect(m_job->frame, m_job->origin, r).adjusted(-1, -1, 1, 1) & jobWhole;
    }
    return changed;
}

} // namespace tovan
