#pragma once

#include "canvas/view/layer/CanvasEdgeGeometry.h"

#include <QImage>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <optional>
#include <vector>

class QPainter;

namespace tovan {

// One curve in scene units, as the edge layer strokes it.
struct CanvasEdgePath {
    QPainterPath path;
    QRectF bounds; // the curve with its widest pen around it
    QPointF start;
    QPointF end;
};

namespace canvasEdgeDrawing {

// The curve of a stroke given in screen points under zoom 1/scale, in scene units.
CanvasEdgePath path(const CanvasEdgeStroke& stroke, double scale);

// Strokes, in order, every edge whose curve crosses `exposed` (scene units) under the painter's zoom;
// a long curve only where it crosses. Returns how many edges were stroked.
int strokeEdges(QPainter* painter, const QList<CanvasEdgeStroke>& strokes, const QList<CanvasEdgePath>& paths,
                const QRectF& exposed);

} // namespace canvasEdgeDrawing

// The edge layer drawn once per zoom into an image a little larger than the view, and drawn from
// there while the view pans. A change of the curves redraws only the area of the curves that
// changed (every curve crossing it, in order, so overlaps stay as a full drawing has them); curves
// that all moved by the same whole number of pixels move the image instead.
class CanvasEdgeLayerCache {
public:
    // Draws the layer over `exposed` (scene units) with the painter's transform, drawing into the
    // image first what it lacks.
    void paint(QPainter* painter, const QRectF& exposed, const QList<CanvasEdgeStroke>& strokes,
               const QList<CanvasEdgePath>& paths);

    // The curves changed from `before` to `after` (both in scene units, in drawing order). Returns
    // the scene areas to show again, or nothing when the whole layer is to be shown again.
    std::optional<QList<QRectF>> curvesChanged(const QList<CanvasEdgeStroke>& beforeStrokes, const QList<CanvasEdgePath>& before,
                       const QList<CanvasEdgeStroke>& afterStrokes, const QList<CanvasEdgePath>& after);
    // Everything is drawn again at the next paint (a change of colour scheme).
    void invalidate();

    // How many curve pieces the last paint stroked (zero when it only copied the image; a curve
    // crossing several bands of the image counts once for each).
    int lastStrokedPieces() const { return m_lastStroked; }
    // How many pool threads may draw bands of the image at once (1: one thread draws them all).
    void setDrawingThreads(int threads) { m_threads = std::max(1, threads); }

private:
    struct Frame {
        double zoom = 0;
        double ratio = 1;   // device pixels per point
        QPointF phase;      // the transform's translation below a whole device pixel
        QPoint whole;       // and in whole device pixels
    };
    static Frame frameOf(const QPainter* painter);
    // Image pixels of a scene rectangle, rounded outwards.
    QRect imageRect(const QRectF& scene) const;
    QRectF sceneRect(const QRect& image) const;
    void render(const QRegion& area, const QList<CanvasEdgeStroke>& strokes, const QList<CanvasEdgePath>& paths);
    // Which tiles of `area` hold any ink, read from the image.
    void markInk(const QRect& area);

    QImage m_image;
    Frame m_frame;
    QPoint m_origin; // image pixel (0, 0) in device pixels under a translation of zero
    QRegion m_dirty; // image pixels to draw again
    std::vector<bool> m_ink; // by tile, row by row
    bool m_valid = false;
    int m_lastStroked = 0;
    int m_threads = defaultDrawingThreads();
    static int defaultDrawingThreads();
};

} // namespace tovan
