#include "canvas/view/layer/CanvasEdgeLayerCache.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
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
                const QRectF& exposedArea, const std::atomic<bool>* stop)
{
    int stroked = 0;
    const double zoom = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    const double margin = zoom > 0 ? 6 / zoom : 6;
    const QRectF exposed = exposedArea.adjusted(-margin, -margin, margin, margin);
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        // A dropped drawing lets its threads go within a few curves: the next one waits for them.
        if (stop && i % 64 == 0 && stop->load(std::memory_order_relaxed))
            break;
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

QImage clearImage(QSize size, double ratio)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The bands `render` cuts `area` into.
int bandCount(const QRegion& area)
{
    int bands = 0;
    for (const QRect& r : area)
        bands += (r.height() + bandRows - 1) / bandRows;
    return bands;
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
    QList<CanvasEdgeStroke> strokes;
    QList<CanvasEdgePath> paths;
    int threads = 1;
    int bands = 0;
    std::shared_ptr<Lane> lane;
    std::weak_ptr<CanvasEdgeLayerCache*> alive;
    std::function<void()> begins;
    std::atomic<bool> stop = false;
    std::atomic<bool> launched = false;
    std::atomic<int> bandsDone = 0;

    QImage image;
    std::vector<bool> ink;
    int stroked = 0;
    double cpuMs = 0;
    QSemaphore done;

    // The interface thread's own.
    QPoint origin;       // moves with the curves when they all move by whole pixels
    QRegion changedSince; // its pixels whose curves changed while it was drawn

    // Half drawn or more: worth finishing rather than starting again.
    bool halfDone() const { return launched && 2 * bandsDone.load() >= bands; }
};

// One drawing runs at a time; the one wanted next waits here and is started on the pool thread
// that ends the one before, with no turn of the interface thread in between.
struct CanvasEdgeLayerCache::Lane {
    QMutex mutex;
    bool busy = false;
    std::shared_ptr<Job> waiting;
    std::atomic<int> running = 0;
    std::atomic<int> most = 0;
    std::atomic<int> started = 0;

    // True when `job` is to be started now.
    bool submit(const std::shared_ptr<Job>& job)
    {
        QMutexLocker lock(&mutex);
        if (busy) {
            waiting = job; // the one waiting before it is superseded, never started
            return false;
        }
        busy = true;
        return true;
    }
    // The one to start now that the running one ended, if any.
    std::shared_ptr<Job> next()
    {
        QMutexLocker lock(&mutex);
        std::shared_ptr<Job> job = std::move(waiting);
        busy = job != nullptr;
        return job;
    }
    // True when `job` was waiting (never started).
    bool withdraw(const std::shared_ptr<Job>& job)
    {
        QMutexLocker lock(&mutex);
        if (waiting != job)
            return false;
        waiting.reset();
        return true;
    }
};

CanvasEdgeLayerCache::CanvasEdgeLayerCache()
    : m_alive(std::make_shared<CanvasEdgeLayerCache*>(this)), m_lane(std::make_shared<Lane>())
{
}

int CanvasEdgeLayerCache::mostDrawingsAtOnce() const
{
    return m_lane->most.load();
}

int CanvasEdgeLayerCache::offThreadDrawings() const
{
    return m_lane->started.load();
}

bool CanvasEdgeLayerCache::costly(const QList<CanvasEdgePath>& paths, const Frame& frame, QPoint origin,
                                  const QRegion& area) const
{
    using canvasEdgeLayerCacheDetail::bandRows;
    if (m_onThreadPieces < 0 || area.isEmpty())
        return false;
    // The pieces `render` would stroke: each curve once for every band of a rectangle it crosses
    // (its bounds, as the bands test them).
    const double s = frame.zoom * frame.ratio;
    const double margin = 6 * frame.ratio;
    const QRect box = area.boundingRect();
    qsizetype pieces = 0;
    for (const CanvasEdgePath& p : paths) {
        const double left = p.bounds.left() * s + frame.phase.x() - origin.x() - margin;
        const double right = p.bounds.right() * s + frame.phase.x() - origin.x() + margin;
        const double top = p.bounds.top() * s + frame.phase.y() - origin.y() - margin;
        const double bottom = p.bounds.bottom() * s + frame.phase.y() - origin.y() + margin;
        if (right < box.left() || left > box.right() + 1 || bottom < box.top() || top > box.bottom() + 1)
            continue;
        for (const QRect& r : area) {
            if (right < r.left() || left > r.right() + 1 || bottom < r.top() || top > r.bottom() + 1)
                continue;
            const int first = int(std::max(0.0, std::floor((top - r.top()) / bandRows)));
            const int last = int(std::min(double((r.height() - 1) / bandRows), std::floor((bottom - r.top()) / bandRows)));
            pieces += std::max(1, last - first + 1);
            if (pieces > m_onThreadPieces)
                return true;
        }
    }
    return false;
}

CanvasEdgeLayerCache::~CanvasEdgeLayerCache()
{
    drop();
}

int CanvasEdgeLayerCache::defaultDrawingThreads()
{
    // A quarter of the pool: the rest is for the raster engine of the interface thread (it hands
    // its large fills to the pool) and the image loaders, and a busy machine leaves the interface
    // thread more of a processor while the curves are drawn behind it.
    return std::max(1, QThreadPool::globalInstance()->maxThreadCount() / 4);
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
        if (!m_lane->withdraw(m_job))
            ++m_jobsDropped;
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
                                                    const std::atomic<bool>* stop, std::atomic<int>* bandsDone)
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
            stroked += canvasEdgeDrawing::strokeEdges(&p, strokes, paths, sceneOf(band), stop);
            if (bandsDone)
                ++*bandsDone;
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
    drop();
    auto job = std::make_shared<Job>();
    job->frame = frame;
    job->drawnOrigin = job->origin = origin;
    job->size = size;
    job->area = area;
    job->replaces = replaces;
    job->strokes = strokes;
    job->paths = paths;
    job->threads = m_threads;
    job->bands = canvasEdgeLayerCacheDetail::bandCount(area);
    job->lane = m_lane;
    job->alive = m_alive;
    job->begins = m_drawingBegins;
    m_job = job;
    // One drawing at a time: a new one waits for a dropped one to let its threads go, or the pool
    // would hold none for the interface thread's own fills (Qt's raster engine hands every large
    // fill of that thread to the pool and waits for it).
    if (m_lane->submit(job))
        launch(job);
}

void CanvasEdgeLayerCache::launch(const std::shared_ptr<Job>& job)
{
    job->launched = true;
    ++job->lane->started;
    QThreadPool::globalInstance()->start([job] {
        Lane& lane = *job->lane;
        const int running = ++lane.running;
        for (int most = lane.most.load(); running > most && !lane.most.compare_exchange_weak(most, running);)
            ;
        if (job->begins)
            job->begins();
        if (!job->stop) {
            job->image = canvasEdgeLayerCacheDetail::clearImage(job->size, job->frame.ratio);
            const auto [stroked, cpu] = render(job->image, job->frame, job->drawnOrigin, job->area, job->strokes,
                                               job->paths, job->threads, &job->stop, &job->bandsDone);
            job->stroked = stroked;
            job->cpuMs = cpu;
            if (!job->stop)
                markInk(job->image, job->ink, job->image.rect());
        }
        --lane.running;
        const std::shared_ptr<Job> next = lane.next();
        job->done.release();
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [job] {
                    if (const auto cache = job->alive.lock())
                        (*cache)->ended(job);
                },
                Qt::QueuedConnection);
        if (next)
            launch(next);
    });
}

void CanvasEdgeLayerCache::ended(const std::shared_ptr<Job>& job)
{
    if (job == m_job && !job->stop)
        finished(job);
}

void CanvasEdgeLayerCache::finishDrawing()
{
    // A wanted drawing waiting for a dropped one starts once that one ends.
    if (const std::shared_ptr<Job> job = m_job) {
        job->done.acquire();
        job->done.release();
        ended(job);
    }
}

void CanvasEdgeLayerCache::wantPicture(const Frame& frame, QPoint origin, QSize size, const QRegion& area,
                                       const QList<CanvasEdgeStroke>& strokes, const QList<CanvasEdgePath>& paths)
{
    if (m_job && m_job->replaces && (m_job->frame.drawsAs(frame) || m_job->halfDone()))
        return; // this one, or the nearest picture to scale soon: once taken, the next paint asks again
    start(frame, origin, size, area, true, strokes, paths);
}

void CanvasEdgeLayerCache::wantRest(const QList<CanvasEdgeStroke>& strokes, const QList<CanvasEdgePath>& paths)
{
    if (m_dirty.isEmpty())
        return;
    if (m_job && !m_job->replaces && m_job->frame.drawsAs(m_frame)) {
        // Already drawn there, as the curves are now, or soon done: what it leaves is asked for
        // once it is taken.
        const QRegion covers = (m_job->area - m_job->changedSince).translated(m_job->origin - m_origin);
        if ((m_dirty - covers).isEmpty() || m_job->halfDone())
            return;
    }
    start(m_frame, m_origin, m_image.size(), m_dirty, false, strokes, paths);
}

void CanvasEdgeLayerCache::finished(const std::shared_ptr<Job>& job)
{
    m_job.reset();
    if (!m_valid && !job->replaces)
        return;
    if (job->replaces) {
        // The picture shown is its zoom's own: the finished one is of a zoom left since.
        if (m_shown && m_shown->drawsAs(m_frame) && m_valid) {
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
        m_viewCostMs = costOf(job->stroked, job->cpuMs);
        m_valid = true; // the first picture, when there was none
        if (m_pictureReady)
            m_pictureReady();
        return;
    }
    // Shown at the next paint, which also asks for what is left.
    const auto again = qScopeGuard([this] {
        if (m_pictureReady)
            m_pictureReady();
    });
    if (!job->frame.drawsAs(m_frame)) {
        ++m_jobsDropped;
        return;
    }
    // Only what is still to be drawn and has not changed since.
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
    const bool threads = QCoreApplication::instance() != nullptr; // pool threads hand their pictures back
    // Drawing the view cost more than a frame last time: a new zoom shows the last picture scaled
    // while the curves are drawn again off this thread, and what lies around the view is drawn there too.
    const bool offThread = m_valid && threads && m_offThreadAboveMs >= 0 && m_viewCostMs >= m_offThreadAboveMs;
    if (!sameFrame) {
        const QPoint origin = view.topLeft() - QPoint(ahead, ahead);
        const QSize size = view.size() + QSize(2 * ahead, 2 * ahead);
        const QRegion inView(QRect(QPoint(ahead, ahead), view.size()));
        // A view that costs more than a frame to draw (thousands of curves cross it) is not waited
        // for: the frame shows the last picture scaled, or no curves when there is none.
        if (threads && (offThread || costly(paths, frame, origin, inView))) {
            m_lastScaled = true;
            if (m_valid)
                paintScaled(painter, exposed, frame);
            wantPicture(frame, origin, size, inView, strokes, paths);
            return;
        }
        drop();
        const double s = frame.zoom * frame.ratio;
        const double margin = 6 / frame.zoom;
        const QRectF around = QRectF((QPointF(origin) - frame.phase) / s, QSizeF(size) / s).adjusted(-margin, -margin, margin, margin);
        m_frame = frame;
        m_origin = origin;
        m_valid = true;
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
        m_ink.assign(qsizetype((m_image.width() + tileSide - 1) / tileSide) * ((m_image.height() + tileSide - 1) / tileSide), false);
        m_dirty = QRegion(m_image.rect());
    } else if (m_job && m_job->replaces) {
        drop(); // the view is back at the zoom of its picture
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
    }
    // A new zoom draws the view alone (a zoom gesture draws every frame anew); the next paint at the
    // same zoom draws what lies ahead of it, or has it drawn off this thread when that is costly.
    const QRegion inView = QRegion(view.translated(-m_origin)) & m_image.rect();
    QRegion now = sameFrame && !offThread ? m_dirty : (m_dirty & inView);
    bool left = false; // part of what is to be drawn is left to a drawing off this thread
    if (threads && costly(paths, m_frame, m_origin, now)) {
        // What lies around the view can wait; what is in it shows without its curves (or with them
        // where they were before a change) until they are drawn off this thread.
        left = true;
        now &= inView;
        if (costly(paths, m_frame, m_origin, now))
            now = QRegion();
    }
    const auto [stroked, cpu] = render(m_image, m_frame, m_origin, now, strokes, paths, m_threads);
    if (!now.isEmpty())
        markInk(m_image, m_ink, now.boundingRect(), stroked == 0 && now.rectCount() == 1);
    m_lastStroked = stroked;
    if (!sameFrame)
        m_viewCostMs = costOf(stroked, cpu);
    m_dirty -= now;
    if (sameFrame && (offThread || left))
        wantRest(strokes, paths);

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
    if (!m_valid && !m_job)
        return std::nullopt;
    // A first picture of the old curves, unless they all moved together: the next paint starts
    // one of these.
    const auto dropFirstPicture = [this] {
        if (m_valid)
            return false;
        drop();
        return true;
    };
    QList<QRectF> changed;
    const auto give = [&](const QRectF& r) { changed.append(r); };
    const bool sameEdges =
        beforeStrokes.size() == afterStrokes.size() &&
        std::equal(beforeStrokes.cbegin(), beforeStrokes.cend(), afterStrokes.cbegin(),
                   [](const CanvasEdgeStroke& a, const CanvasEdgeStroke& b) { return a.parentID == b.parentID && a.childID == b.childID; });
    if (sameEdges) {
        // Every curve moved by the same amount (a tree dragged by its root): the image moves with
        // them, by the nearest whole number of its pixels. Where that is not exact (a picture of
        // another zoom, shown scaled; a move by a fraction of a pixel) the picture is drawn again,
        // the moved one shown meanwhile.
        bool rigid = !afterStrokes.isEmpty();
        const QPointF delta = rigid ? after.first().start - before.first().start : QPointF();
        const auto pixelsOf = [&delta](const Frame& f) { return delta * (f.zoom * f.ratio); };
        const auto rounded = [](QPointF p) { return QPoint(int(std::lround(p.x())), int(std::lround(p.y()))); };
        const auto exact = [&rounded](QPointF p) {
            const QPoint r = rounded(p);
            return std::abs(p.x() - r.x()) < 1e-3 && std::abs(p.y() - r.y()) < 1e-3;
        };
        // Told first, so that a whole tree dragged by its root lists no curve.
        // (The ends are the same curves: only the look and the places are compared.)
        for (qsizetype i = 0; rigid && i < afterStrokes.size(); ++i)
            rigid = afterStrokes[i].tangent == beforeStrokes[i].tangent &&
                    afterStrokes[i].highlighted == beforeStrokes[i].highlighted &&
                    near(after[i].start - before[i].start, delta) && near(after[i].end - before[i].end, delta);
        if (!rigid && dropFirstPicture())
            return std::nullopt;
        for (qsizetype i = 0; !rigid && i < afterStrokes.size(); ++i) {
            if (afterStrokes[i] == beforeStrokes[i])
                continue;
            give(before[i].bounds);
            give(after[i].bounds);
        }
        if (rigid) {
            const QPointF pixels = pixelsOf(m_frame);
            m_origin += rounded(pixels);
            if (!exact(pixels))
                m_dirty = QRegion(m_image.rect());
            if (m_job) {
                const QPointF jobPixels = pixelsOf(m_job->frame);
                m_job->origin += rounded(jobPixels);
                if (!exact(jobPixels)) {
                    m_job->changedSince = QRegion(QRect(QPoint(), m_job->size));
                    if (!m_job->replaces)
                        drop(); // nothing of it would be taken
                }
            }
            return std::nullopt;
        }
    } else {
        if (dropFirstPicture())
            return std::nullopt;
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
    // A drawing off this thread drew the curves as they were: what changed is drawn again after it,
    // and one all of whose area changed is dropped (a drag goes on changing it).
    if (m_job) {
        const QRect jobWhole(QPoint(), m_job->size);
        for (const QRectF& r : std::as_const(changed))
            m_job->changedSince += imageRect(m_job->frame, m_job->origin, r).adjusted(-1, -1, 1, 1) & jobWhole;
        if (!m_job->replaces && (m_job->area - m_job->changedSince).isEmpty())
            drop();
    }
    return changed;
}

} // namespace tovan
