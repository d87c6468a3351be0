/*
 * Turns parent-child links between visible cards into cubic curves in screen points, and supplies
 * the math to cut and measure them. strokes() runs the per-question stroke() over the list, in
 * parallel when it is long, and that one finds both nodes before the last overload places the
 * curve's ends. To draw part of a curve, visibleSpan gives the parameters, curvePiece the control
 * points and curveLength the distance already covered. The shape is written both as share
 * functions and as control points, which have to agree.
 */
#include "canvas/view/layer/CanvasEdgeGeometry.h"

#include "canvas/view/layer/CanvasLayerPlacement.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovan {

QColor CanvasEdgeStroke::color() const
{
    return tangent ? QColor::fromRgbF(0.67f, 0.27f, 0.2f) : QColor::fromRgbF(0.12f, 0.46f, 0.92f);
}

namespace canvasEdgeGeometry {

namespace {
// The share of the way done at t, the same for both coordinates up to their own curve shape.
double edgeCurveX(double t) { return 1.5 * t * (1 - t) + t * t * t; }
// Control values 0, 0, 1, 1 reduce to this, and 0, 1/2, 1/2, 1 to the x share above. Both rise
// steadily from 0 to 1, which the bisection below relies on; at t = 0.25 they are about 0.16 and
// 0.30.
double edgeCurveY(double t) { return 3 * t * t - 2 * t * t * t; }

// The parameter range where a monotonic share f(t) × span + origin lies within [low, high].
std::optional<CurveSpan> edgeCurveRange(double origin, double span, double low, double high, double (*share)(double))
{
    const auto solve = [&](double value) {
        // The t at which origin + span × share(t) reaches value; share rises from 0 to 1.
        double a = 0, b = 1;
        // Forty halvings narrow t to about 1e-12. The sign factor in the test lets the same search
        // serve a falling coordinate.
        for (int i = 0; i < 40; ++i) {
            const double mid = (a + b) / 2;
            if ((origin + span * share(mid) - value) * (span >= 0 ? 1 : -1) < 0)
                a = mid;
            else
                b = mid;
        }
        return (a + b) / 2;
    };
    const double first = origin, last = origin + span;
    const double lo = std::min(first, last), hi = std::max(first, last);
    if (hi < low || lo > high)
        return std::nullopt;
    // A constant coordinate inside the range holds for the whole curve, as y does between cards at
    // the same height.
    if (span == 0)
        return CurveSpan{0, 1};
    double t0 = low <= lo ? 0 : solve(low);
    double t1 = high >= hi ? 1 : solve(high);
    // A falling coordinate meets high first. Going from 100 to 0 with the range [50, 200], it
    // starts inside, so t0 is 0, and reaches 50 at t = 0.5.
    if (span < 0) {
        t0 = high >= hi ? 0 : solve(high);
        t1 = low <= lo ? 1 : solve(low);
    }
    return CurveSpan{std::min(t0, t1), std::max(t0, t1)};
}
} // namespace

std::optional<CurveSpan> visibleSpan(QPointF start, QPointF end, const QRectF& rect)
{
    const auto x = edgeCurveRange(start.x(), end.x() - start.x(), rect.left(), rect.right(), edgeCurveX);
    const auto y = edgeCurveRange(start.y(), end.y() - start.y(), rect.top(), rect.bottom(), edgeCurveY);
    if (!x || !y)
        return std::nullopt;
    const CurveSpan span{std::max(x->from, y->from), std::min(x->to, y->to)};
    // Passing a corner of the rectangle, x and y can be in range at different stretches of t; with
    // none in common, nothing is visible.
    if (span.from > span.to)
        return std::nullopt;
    return span;
}

QPointF curvePoint(QPointF start, QPointF end, double t)
{
    return {start.x() + (end.x() - start.x()) * edgeCurveX(t), start.y() + (end.y() - start.y()) * edgeCurveY(t)};
}

std::array<QPointF, 4> curvePiece(QPointF start, QPointF end, double from, double to)
{
    const double m = start.x() + (end.x() - start.x()) * 0.5;
    const std::array<QPointF, 4> whole{start, QPointF(m, start.y()), QPointF(m, end.y()), end};
    // The derivative of a cubic scaled to the piece's length gives its inner control points.
    const auto derivative = [&](double t) {
        const double u = 1 - t;
        return 3 * u * u * (whole[1] - whole[0]) + 6 * u * t * (whole[2] - whole[1]) + 3 * t * t * (whole[3] - whole[2]);
    };
    const double length = to - from;
    const QPointF a = curvePoint(start, end, from);
    const QPointF b = curvePoint(start, end, to);
    return {a, a + derivative(from) * (length / 3), b - derivative(to) * (length / 3), b};
}

double curveLength(QPointF start, QPointF end, double t)
{
    constexpr int steps = 48;
    double length = 0;
    QPointF previous = start;
    for (int i = 1; i <= steps; ++i) {
        // The samples are spread over [0, t], not the full curve, so a short stretch is measured
        // with as many chords as a long one.
        const QPointF p = curvePoint(start, end, t * i / steps);
        length += std::hypot(p.x() - previous.x(), p.y() - previous.y());
        previous = p;
    }
    return length;
}

QList<CanvasEdgeStroke> strokes(const Inputs& in)
{
    QList<CanvasEdgeStroke> result;
    if (!in.questions || !in.parentMap || !in.nodes || !in.directions)
        return result;
    const QList<CanvasQuestion>& questions = *in.questions;
    const auto run = [&](qsizetype from, qsizetype to, QList<CanvasEdgeStroke>& out) {
        out.reserve(to - from);
        for (qsizetype i = from; i < to; ++i)
            if (const std::optional<CanvasEdgeStroke> s = stroke(in, questions[i]))
                out.append(*s);
    };
    // Each curve costs three id lookups: at tens of thousands of questions (a tenth of a notebook's
    // open) they are worked out in runs side by side, this thread taking the first.
    constexpr qsizetype shortestRun = 8192;
    QThreadPool* pool = QThreadPool::globalInstance();
    // Two runs need at least 16384 questions. With 20000 and two or more pool threads there are 2
    // runs, split at 10000.
    const qsizetype runs = std::clamp<qsizetype>(questions.size() / shortestRun, 1, std::max(1, pool->maxThreadCount()));
    if (runs <= 1) {
        run(0, questions.size(), result);
        return result;
    }
    // Each run writes to its own list, so no lock is needed, and joining the lists by index keeps
    // the questions' order.
    std::vector<QList<CanvasEdgeStroke>> parts(static_cast<size_t>(runs));
    const auto bound = [&](qsizetype r) { return questions.size() * r / runs; };
    QSemaphore done;
    for (qsizetype r = 1; r < runs; ++r) {
        // Reserved: each run starts at once even when the pool is busy, and this thread waits for it.
        pool->reserveThread();
        pool->startOnReservedThread([&, r] {
            run(bound(r), bound(r + 1), parts[size_t(r)]);
            done.release();
        });
    }
    run(0, bound(1), parts[0]);
    // The tasks hold references to parts, done and the inputs, so this function must not return
    // before they have released.
    done.acquire(int(runs - 1));
    result = std::move(parts[0]);
    qsizetype total = 0;
    for (const QList<CanvasEdgeStroke>& part : parts)
        total += part.size();
    result.reserve(total);
    for (size_t r = 1; r < parts.size(); ++r)
        result.append(parts[r]);
    return result;
}

std::optional<CanvasEdgeStroke> stroke(const Inputs& in, const CanvasQuestion& q)
{
    if (!in.parentMap || !in.nodes || !in.directions)
        return std::nullopt;
    const auto parentIt = in.parentMap->constFind(q.id);
    if (parentIt == in.parentMap->cend())
        return std::nullopt;
    const QUuid parentID = *parentIt;
    const CanvasNodeLayout* parentNode = in.nodes.find(parentID);
    const CanvasNodeLayout* childNode = in.nodes.find(q.id);
    if (!parentNode || !childNode)
        return std::nullopt;
    if (in.expandedID && *in.expandedID != parentID && *in.expandedID != q.id)
        return std::nullopt;
    return stroke(in, parentID, *parentNode, q.id, *childNode, q.edgeType == CanvasEdgeType::tangent);
}

CanvasEdgeStroke stroke(const Inputs& in, const QUuid& parentID, const CanvasNodeLayout& parentNode, const QUuid& childID,
                        const CanvasNodeLayout& childNode, bool tangent)
{
    bool right = true;
    // The parent's direction decides, not the child's; without one the curve leaves to the right.
    if (!in.directions.isEmpty()) {
        const double* d = in.directions.find(parentID);
        right = !d || *d > 0;
    }
    QRectF p = canvasLayerPlacement::screenFrame(parentNode, in.viewport);
    QRectF c = canvasLayerPlacement::screenFrame(childNode, in.viewport);
    // Just these local frames move, not the nodes. With the parent's right edge at 500, a child at
    // 600 is pushed to 680 while one at 900 stays. Going left, the child's width is subtracted
    // too, because moveLeft places its far edge.
    if (in.expandedID && *in.expandedID == parentID) {
        const double x = right ? std::max(c.left(), p.right() + focusClearance)
                               : std::min(c.left(), p.left() - focusClearance - c.width());
        c.moveLeft(x);
    } else if (in.expandedID && *in.expandedID == childID) {
        // Here the parent gives way: with the child's left edge at 700 and a parent 200 wide, its
        // left is at most 320, which puts its right edge at 520, 180 clear.
        const double x = right ? std::min(p.left(), c.left() - focusClearance - p.width())
                               : std::max(p.left(), c.right() + focusClearance);
        p.moveLeft(x);
    }
    CanvasEdgeStroke edge;
    edge.parentID = parentID;
    edge.childID = childID;
    edge.start = right ? QPointF(p.right(), p.center().y()) : QPointF(p.left(), p.center().y());
    edge.end = right ? QPointF(c.left(), c.center().y()) : QPointF(c.right(), c.center().y());
    edge.tangent = tangent;
    edge.highlighted = in.selectedID && (*in.selectedID == childID || *in.selectedID == parentID);
    return edge;
}

} // namespace canvasEdgeGeometry

} // namespace tovan
