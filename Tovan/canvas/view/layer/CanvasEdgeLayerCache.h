#pragma once

#include "canvas/view/layer/CanvasEdgeGeometry.h"

#include <QImage>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace tovan {

// One curve in scene units, as the edge layer strokes it: a cubic from start to end. Points, not a
// path: a drag step makes thousands of these, and a path costs an allocation each.
struct CanvasEdgePath {
    QRectF bounds; // the curve with its widest pen around it
    QPointF start;
    QPointF firstControl;
    QPointF secondControl;
    QPointF end;
    bool operator==(const CanvasEdgePath&) const = default;
};

namespace canvasEdgeDrawing {

// The curve of a stroke given in screen points under zoom 1/scale, in scene units.
CanvasEdgePath path(const CanvasEdgeStroke& stroke, double scale);

// Strokes, in order, every edge whose curve crosses `exposed` (scene units) under the painter's zoom;
// a long curve only where it crosses. Returns how many edges were stroked. Stops early once `stop`
// is set.
int strokeEdges(QPainter* painter, const QList<CanvasEdgeStroke>& strokes, const QList<CanvasEdgePath>& paths,
                const QRectF& exposed, const std::atomic<bool>* stop = nullptr);

} // namespace canvasEdgeDrawing

// The edge layer drawn once per zoom into an image a little larger than the view, and drawn from
// there while the view pans. A change of the curves redraws only the area of the curves that
// changed (every curve crossing it, in order, so overlaps stay as a full drawing has them); curves
// that all moved by the same whole number of pixels move the image instead.
//
// The interface thread strokes no more than a frame's worth: before drawing an area it counts the
// pieces that would be stroked there (each curve once per band of rows it crosses), and an area
// past the budget is drawn on pool threads while the frame shows what the image holds there: a new
// zoom the last picture scaled to it (or no curves when there is none), a pan what it brings
// without curves, a change the curves where they were. A finished picture is shown at the next
// paint; a picture for a zoom no longer shown is never shown as it is. One drawing runs at a time
// (a dropped one stops within a few curves before the next starts), so the pool keeps threads for
// the interface thread's own fills; a drawing superseded before it is half done is dropped.
class CanvasEdgeLayerCache {
public:
    CanvasEdgeLayerCache();
    ~CanvasEdgeLayerCache();
    CanvasEdgeLayerCache(const CanvasEdgeLayerCache&) = delete;
    CanvasEdgeLayerCache& operator=(const CanvasEdgeLayerCache&) = delete;

    // Draws the layer over `exposed` (scene units) with the painter's transform, drawing into the
    // image first what it lacks.
    void paint(QPainter* painter, const QRectF& exposed, const QList<CanvasEdgeStroke>& strokes,
               const QList<CanvasEdgePath>& paths);

    // The curves changed from `before` to `after` (both in scene units, in drawing order). Returns
    // the scene areas to show again, or nothing when the whole layer is to be shown again.
    std::optional<QList<QRectF>> curvesChanged(const QList<CanvasEdgeStroke>& beforeStrokes, const QList<CanvasEdgePath>& before,
                       const QList<CanvasEdgeStroke>& afterStrokes, const QList<CanvasEdgePath>& after);
    // Some curves changed, each from the `before` bounds to the `after` ones, the others (and the
    // order) kept: a drag step. Returns the scene areas to show again, as curvesChanged does.
    struct CurveChange {
        QRectF before;
        QRectF after;
    };
    std::optional<QList<QRectF>> someCurvesChanged(const QList<CurveChange>& changes);
    // Everything is drawn again at the next paint (a change of colour scheme).
    void invalidate();

    // How many curve pieces the last paint stroked on this thread (zero when it only copied the
    // image; a curve crossing several bands of the image counts once for each).
    int lastStrokedPieces() const { return m_lastStroked; }
    // How many pool threads may draw bands of the image at once (1: one thread draws them all).
    void setDrawingThreads(int threads) { m_threads = std::max(1, threads); }

    // A new zoom is drawn off this thread once drawing the view cost at least this much; a negative
    // value never does.
    void setOffThreadAboveMs(double ms) { m_offThreadAboveMs = ms; }
    // What a drawing of the view cost, in ms, from the curve pieces it stroked and the processor
    // time it took (every thread's): that time unless set. A test sets its own, so that what it sees
    // does not change with the machine's load.
    using CostOfDrawing = std::function<double(int pieces, double processorMs)>;
    void setCostOfDrawing(CostOfDrawing cost) { m_costOfDrawing = std::move(cost); }
    // An area is drawn off this thread when more than this many curve pieces would be stroked
    // there (a curve crossing three bands of rows is three); a negative value never sends one.
    void setOnThreadPieces(int pieces) { m_onThreadPieces = pieces; }
    int onThreadPieces() const { return m_onThreadPieces; }
    // Called on this thread when a picture drawn off it is ready to be shown.
    void setPictureReady(std::function<void()> ready) { m_pictureReady = std::move(ready); }
    // Called on the pool thread as each drawing off this thread begins (a test holds one there).
    void setDrawingBegins(std::function<void()> begins) { m_drawingBegins = std::move(begins); }
    // The last paint showed the picture of another zoom, scaled.
    bool lastPaintScaled() const { return m_lastScaled; }
    // Nothing is being drawn off this thread, and the last paint showed its own zoom's picture.
    bool settled() const { return !m_job && !m_lastScaled; }
    // How many drawings were started off this thread, and how many of them were dropped unseen.
    int offThreadDrawings() const;
    int droppedDrawings() const { return m_jobsDropped; }
    // The most drawings that ran off this thread at once (a dropped one until it stopped).
    int mostDrawingsAtOnce() const;
    // Waits for the drawings off this thread, if any, and takes them as it would when told they are done.
    void finishDrawing();

private:
    struct Frame {
        double zoom = 0;
        double ratio = 1;   // device pixels per point
        QPointF phase;      // the transform's translation below a whole device pixel
        QPoint whole;       // and in whole device pixels
        // The same pixels for the same scene: only the whole-pixel translation may differ.
        bool drawsAs(const Frame& o) const { return zoom == o.zoom && ratio == o.ratio && phase == o.phase; }
    };
    struct Job;
    static Frame frameOf(const QPainter* painter);
    // Image pixels of a scene rectangle, rounded outwards.
    static QRect imageRect(const Frame& frame, QPoint origin, const QRectF& scene);
    QRect imageRect(const QRectF& scene) const { return imageRect(m_frame, m_origin, scene); }
    // Draws `area` of `image` (cleared first), returning the pieces stroked and the processor time;
    // `bandsDone` counts the bands drawn.
    static std::pair<int, double> render(QImage& image, const Frame& frame, QPoint origin, const QRegion& area,
                                         const QList<CanvasEdgeStroke>& strokes, const QList<CanvasEdgePath>& paths,
                                         int threads, const std::atomic<bool>* stop = nullptr,
                                         std::atomic<int>* bandsDone = nullptr);
    // More than the budget of pieces would be stroked in `area` of an image at `origin` under `frame`.
    bool costly(const QList<CanvasEdgePath>& paths, const Frame& frame, QPoint origin, const QRegion& area) const;
    // Which tiles of `area` hold any ink, read from the image; `areaBlank`: what lies inside `area`
    // is known to hold none (it was cleared and nothing was stroked there).
    static void markInk(const QImage& image, std::vector<bool>& ink, const QRect& area, bool areaBlank = false);
    void markInk(const QRect& area) { markInk(m_image, m_ink, area); }
    // The picture of another zoom, scaled to the painter's.
    void paintScaled(QPainter* painter, const QRectF& exposed, const Frame& frame);
    void start(const Frame& frame, QPoint origin, QSize size, const QRegion& area, bool replaces,
               const QList<CanvasEdgeStroke>& strokes, const QList<CanvasEdgePath>& paths);
    // A picture of `frame` is wanted: drawn off this thread unless the one being drawn is it, or is
    // half done (it is then the nearest picture to scale).
    void wantPicture(const Frame& frame, QPoint origin, QSize size, const QRegion& area,
                     const QList<CanvasEdgeStroke>& strokes, const QList<CanvasEdgePath>& paths);
    // What is left to draw of the image at its own frame goes off this thread.
    void wantRest(const QList<CanvasEdgeStroke>& strokes, const QList<CanvasEdgePath>& paths);
    static void launch(const std::shared_ptr<Job>& job);
    // A drawing off this thread ended (done, or stopped after it was dropped).
    void ended(const std::shared_ptr<Job>& job);
    void finished(const std::shared_ptr<Job>& job);
    // Marks the changed scene areas to be drawn again, here and in the drawing off this thread.
    QList<QRectF> markChanged(QList<QRectF> changed);
    void drop();

    QImage m_image;
    Frame m_frame;
    QPoint m_origin; // image pixel (0, 0) in device pixels under a translation of zero
    QRegion m_dirty; // image pixels to draw again
    std::vector<bool> m_ink; // by tile, row by row
    bool m_valid = false;
    int m_lastStroked = 0;
    int m_threads = defaultDrawingThreads();
    static int defaultDrawingThreads();

    double m_offThreadAboveMs = 24;
    double m_viewCostMs = 0; // cost of the last drawing of a whole view
    CostOfDrawing m_costOfDrawing;
    double costOf(int pieces, double processorMs) const
    {
        return m_costOfDrawing ? m_costOfDrawing(pieces, processorMs) : processorMs;
    }
    std::optional<Frame> m_shown; // the frame of the last paint
    bool m_lastScaled = false;
    std::shared_ptr<Job> m_job; // the drawing wanted off this thread, running or waiting for the one before
    std::shared_ptr<CanvasEdgeLayerCache*> m_alive; // what a finished drawing finds again
    std::function<void()> m_pictureReady;
    std::function<void()> m_drawingBegins;
    int m_jobsDropped = 0;
    struct Lane;
    std::shared_ptr<Lane> m_lane; // this cache's drawings, one at a time
    int m_onThreadPieces = 1500;
};

} // namespace tovan
