#pragma once

#include "mindmap/model/MindMapLayout.h"

#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QUuid>

#include <array>
#include <vector>

namespace tovan {

// Every parent-child curve of a laid-out map in world units, kept so that a paint finds the curves
// that meet its area without walking the others: the curves leaving one parent share their start and
// are kept in the order of where they end, so the ones reaching a band of rows are a binary search
// away. Made once per layout (or per step of a moving layout); pure, safe on any thread.
class MindMapEdgeIndex {
public:
    // From `start` (a parent card's right edge) to `end` (a child card's left edge); the control
    // points stand `handle` right of the start and left of the end, at the rows of the two ends, so the
    // curve runs monotonically from the start's row to the end's.
    struct Curve {
        QUuid childID;
        QPointF start;
        QPointF end;
        double handle = 0;
        int colour = 0; // the branch colour, 0 to 7

        QPointF control1() const { return {start.x() + handle, start.y()}; }
        QPointF control2() const { return {end.x() - handle, end.y()}; }
        QPointF at(double t) const;
        QPointF tangent(double t) const;
        // A cubic curve stays inside the box of its four points.
        QRectF hull() const;
        // The part of the curve's parameter range that lies in rows `top` to `bottom`; false if none.
        bool rowRange(double top, double bottom, double& t0, double& t1) const;
        // Whether the curve meets `rect`, edges included; with the parameter range in its rows.
        bool meets(const QRectF& rect) const;
        bool meets(const QRectF& rect, double& t0, double& t1) const;
    };

    // What one paint draws, by branch colour: the curves to stroke, and the shapes to fill where
    // curves of one colour and parent run closer together than the stroke is wide (the union of
    // their strokes, drawn at once).
    struct Drawing {
        std::array<QPainterPath, MindMapLayout::branchColours> strokes;
        std::array<QPainterPath, MindMapLayout::branchColours> fills;
        int strokedCurves = 0;
        int filledCurves = 0;
    };

    MindMapEdgeIndex() = default;
    // One curve per placed point whose parent is placed too, with the anchors given (the laid-out
    // ones, or where an animation has the cards at the moment).
    MindMapEdgeIndex(const MindMapLayout& layout, const QHash<QUuid, CanvasWorldPoint>& anchors);

    int size() const { return int(m_curves.size()); }
    int fanCount() const { return int(m_fans.size()); }
    // The box of every curve.
    QRectF bounds() const { return m_bounds; }
    const std::vector<Curve>& curves() const { return m_curves; }

    // The children whose curves meet `rect`, edges included; none for an empty rectangle.
    QList<QUuid> meeting(const QRectF& rect) const;
    // The curves that meet `area` grown by `reach` (how far a stroke's ink lies from its middle),
    // for strokes `width` wide (world units). A curve reaching far beyond the area is cut to the
    // part in it.
    Drawing drawing(const QRectF& area, double width, double reach) const;

private:
    struct Fan {
        QRectF bounds;
        int begin = 0; // curves [begin, end), by the end's row
        int end = 0;
    };

    // Calls `visit(index, t0, t1)` for every curve of `fan` that meets `rect`, by the end's row, with
    // the curve's parameter range in the rectangle's rows.
    template <typename Visit> void visitFan(const Fan& fan, const QRectF& rect, Visit&& visit) const;

    std::vector<Curve> m_curves;
    std::vector<Fan> m_fans;
    QRectF m_bounds;
};

} // namespace tovan
