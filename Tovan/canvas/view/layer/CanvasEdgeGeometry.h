#pragma once

#include "canvas/model/CanvasLayoutAlgorithm.h"
#include "canvas/model/CanvasViewport.h"

#include <QColor>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QUuid>

#include <array>
#include <optional>

namespace tovan {

// One parent-child curve in screen points: it leaves the parent and enters the child horizontally.
struct CanvasEdgeStroke {
    QUuid parentID;
    QUuid childID;
    QPointF start;
    QPointF end;
    bool tangent = false;
    bool highlighted = false;

    // The cubic's control points: (m, start.y) and (m, end.y), m halfway across.
    QPointF firstControl() const { return {start.x() + (end.x() - start.x()) * 0.5, start.y()}; }
    QPointF secondControl() const { return {start.x() + (end.x() - start.x()) * 0.5, end.y()}; }

    QColor color() const; // full opacity, before strokeOpacity
    double strokeOpacity() const { return highlighted ? 0.92 : 0.72; }
    double lineWidth() const { return highlighted ? 3.4 : 2.4; }
    // Places first: a drag step compares thousands of curves that moved.
    bool operator==(const CanvasEdgeStroke& o) const
    {
        return start == o.start && end == o.end && tangent == o.tangent && highlighted == o.highlighted &&
               parentID == o.parentID && childID == o.childID;
    }
};

namespace canvasEdgeGeometry {

// In focus the other end keeps this many points clear of the expanded card.
inline constexpr double focusClearance = 180;
// Dash and gap of a tangent, in points.
inline constexpr double tangentDash = 6;

struct Inputs {
    const QList<CanvasQuestion>* questions = nullptr; // in the model's order: the drawing order
    const QHash<QUuid, QUuid>* parentMap = nullptr;
    CanvasIdLookup<CanvasNodeLayout> nodes; // the visible nodes
    CanvasIdLookup<double> directions;
    CanvasViewport viewport;
    std::optional<QUuid> selectedID;
    std::optional<QUuid> expandedID;
};

// The curve's two coordinates each run one way from start to end, so the part of it inside an
// upright rectangle is one stretch of its parameter: [from, to] within [0, 1], or nothing.
struct CurveSpan {
    double from = 0;
    double to = 1;
    bool operator==(const CurveSpan&) const = default;
};
std::optional<CurveSpan> visibleSpan(QPointF start, QPointF end, const QRectF& rect);
// The point of the curve at parameter t.
QPointF curvePoint(QPointF start, QPointF end, double t);
// The curve between two parameters as its own cubic: start, first and second control, end.
std::array<QPointF, 4> curvePiece(QPointF start, QPointF end, double from, double to);
// Length along the curve from its start to parameter t.
double curveLength(QPointF start, QPointF end, double t);

// Every edge between two visible cards, in the questions' order (later ones lie on top); in focus only
// those touching the expanded question.
QList<CanvasEdgeStroke> strokes(const Inputs& inputs);
// The edge into one question's card, when `strokes` draws one.
std::optional<CanvasEdgeStroke> stroke(const Inputs& inputs, const CanvasQuestion& question);
// The same between two cards already found: the parent's and the child's node.
CanvasEdgeStroke stroke(const Inputs& inputs, const QUuid& parentID, const CanvasNodeLayout& parent, const QUuid& childID,
                        const CanvasNodeLayout& child, bool tangent);

} // namespace canvasEdgeGeometry

} // namespace tovan
