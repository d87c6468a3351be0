#include "mindmap/model/MindMapEdgeIndex.h"

#include "mindmap/model/MindMapScreenContent.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace tovan {

namespace mindmapedgeindex_detail {

// The curve's rows follow s(t) = 3t² − 2t³ from the start's row to the end's; this is its inverse
// on 0…1, by Newton's method from 3t² ≈ s (a paint asks it for every curve crossing the view; the
// closed form's arcsine and sine cost several times as much). s(1 − t) = 1 − s(t) keeps the start
// on the side where that guess holds.
double parameterAtShare(double share)
{
    share = std::clamp(share, 0.0, 1.0);
    const bool upper = share > 0.5;
    const double b = upper ? 1 - share : share;
    double t = std::sqrt(b / 3);
    for (int i = 0; i < 5; ++i) {
        const double slope = 6 * t * (1 - t);
        if (slope <= 0)
            break;
        t -= (t * t * (3 - 2 * t) - b) / slope;
    }
    t = std::clamp(t, 0.0, 0.5);
    return upper ? 1 - t : t;
}

bool meetsInclusive(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

// The part t0…t1 of a cubic curve, by de Casteljau.
std::array<QPointF, 4> section(const std::array<QPointF, 4>& p, double t0, double t1)
{
    const auto split = [](const std::array<QPointF, 4>& q, double t, bool keepFirst) {
        const QPointF a = q[0] + (q[1] - q[0]) * t, b = q[1] + (q[2] - q[1]) * t, c = q[2] + (q[3] - q[2]) * t;
        const QPointF d = a + (b - a) * t, e = b + (c - b) * t;
        const QPointF f = d + (e - d) * t;
        return keepFirst ? std::array<QPointF, 4>{q[0], a, d, f} : std::array<QPointF, 4>{f, e, c, q[3]};
    };
    std::array<QPointF, 4> head = t1 < 1 ? split(p, t1, true) : p;
    return t0 > 0 && t1 > 0 ? split(head, t0 / t1, false) : head;
}

// How many steps of rows between where a fan's curves enter the area and its edge are compared, and
// how many points outline a filled run of curves.
constexpr int gapSamples = 8;
constexpr int outlinePoints = 64;

} // namespace mindmapedgeindex_detail

QPointF MindMapEdgeIndex::Curve::at(double t) const
{
    const double u = 1 - t;
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    return {start.x() * b0 + (start.x() + handle) * b1 + (end.x() - handle) * b2 + end.x() * b3,
            start.y() * (b0 + b1) + end.y() * (b2 + b3)};
}

QPointF MindMapEdgeIndex::Curve::tangent(double t) const
{
    const double u = 1 - t;
    const double p = handle, q = end.x() - start.x() - 2 * handle, r = handle;
    return {3 * (p * u * u + 2 * q * u * t + r * t * t), 6 * (end.y() - start.y()) * u * t};
}

QRectF MindMapEdgeIndex::Curve::hull() const
{
    const double left = std::min({start.x(), end.x(), start.x() + handle, end.x() - handle});
    const double right = std::max({start.x(), end.x(), start.x() + handle, end.x() - handle});
    return QRectF(QPointF(left, std::min(start.y(), end.y())), QPointF(right, std::max(start.y(), end.y())));
}

bool MindMapEdgeIndex::Curve::rowRange(double top, double bottom, double& t0, double& t1) const
{
    const double dy = end.y() - start.y();
    if (dy == 0) {
        t0 = 0;
        t1 = 1;
        return start.y() >= top && start.y() <= bottom;
    }
    double a = (top - start.y()) / dy, b = (bottom - start.y()) / dy;
    if (a > b)
        std::swap(a, b);
    if (b < 0 || a > 1)
        return false;
    t0 = a <= 0 ? 0 : mindmapedgeindex_detail::parameterAtShare(a);
    t1 = b >= 1 ? 1 : mindmapedgeindex_detail::parameterAtShare(b);
    return true;
}

bool MindMapEdgeIndex::Curve::meets(const QRectF& rect) const
{
    double t0 = 0, t1 = 1;
    return meets(rect, t0, t1);
}

bool MindMapEdgeIndex::Curve::meets(const QRectF& rect, double& t0, double& t1) const
{
    if (rect.isEmpty())
        return false;
    if (!rowRange(rect.top(), rect.bottom(), t0, t1))
        return false;
    // The columns the curve takes over t0…t1: its ends there and where it turns between them.
    double left = std::min(at(t0).x(), at(t1).x());
    double right = std::max(at(t0).x(), at(t1).x());
    const double p = handle, q = end.x() - start.x() - 2 * handle, r = handle;
    // x'(t) / 3 = A t² + B t + C
    const double A = p - 2 * q + r, B = 2 * (q - p), C = p;
    const auto consider = [&](double t) {
        if (t > t0 && t < t1) {
            const double x = at(t).x();
            left = std::min(left, x);
            right = std::max(right, x);
        }
    };
    if (std::abs(A) < 1e-12) {
        if (std::abs(B) > 1e-12)
            consider(-C / B);
    } else if (const double d = B * B - 4 * A * C; d >= 0) {
        consider((-B + std::sqrt(d)) / (2 * A));
        consider((-B - std::sqrt(d)) / (2 * A));
    }
    return right >= rect.left() && left <= rect.right();
}

MindMapEdgeIndex::MindMapEdgeIndex(const MindMapLayout& layout, const QHash<QUuid, CanvasWorldPoint>& anchors)
{
    const CanvasViewport identity;
    QHash<QUuid, int> fanOf;
    std::vector<std::vector<Curve>> fans;
    for (const MindMapEdge& e : MindMapEdge::of(layout, identity, anchors)) {
        Curve c;
        c.childID = e.childID;
        c.start = e.start;
        c.end = e.end;
        c.handle = e.control1.x() - e.start.x();
        c.colour = int(e.branchIndex & 7);
        if (!std::isfinite(c.start.x()) || !std::isfinite(c.start.y()) || !std::isfinite(c.end.x())
            || !std::isfinite(c.end.y()) || !std::isfinite(c.handle))
            continue;
        const QUuid parent = layout.points.value(e.childID).parentID.value_or(QUuid());
        auto fan = fanOf.constFind(parent);
        if (fan == fanOf.cend()) {
            fan = fanOf.insert(parent, int(fans.size()));
            fans.emplace_back();
        }
        fans[size_t(*fan)].push_back(c);
    }
    m_fans.reserve(fans.size());
    for (std::vector<Curve>& curves : fans) {
        std::stable_sort(curves.begin(), curves.end(),
                         [](const Curve& a, const Curve& b) { return a.end.y() < b.end.y(); });
        Fan fan;
        fan.begin = int(m_curves.size());
        for (const Curve& c : curves) {
            fan.bounds = fan.bounds.isNull() ? c.hull() : fan.bounds.united(c.hull());
            m_curves.push_back(c);
        }
        fan.end = int(m_curves.size());
        m_bounds = m_bounds.isNull() ? fan.bounds : m_bounds.united(fan.bounds);
        m_fans.push_back(fan);
    }
}

template <typename Visit> void MindMapEdgeIndex::visitFan(const Fan& fan, const QRectF& rect, Visit&& visit) const
{
    if (!mindmapedgeindex_detail::meetsInclusive(fan.bounds, rect))
        return;
    // Every curve of a fan starts on the start's row: the ones that reach the rectangle's rows are
    // those ending at or past its near edge.
    const auto first = m_curves.cbegin() + fan.begin, last = m_curves.cbegin() + fan.end;
    const double row = first->start.y();
    auto from = first, to = last;
    if (row < rect.top())
        from = std::lower_bound(first, last, rect.top(), [](const Curve& c, double y) { return c.end.y() < y; });
    else if (row > rect.bottom())
        to = std::upper_bound(first, last, rect.bottom(), [](double y, const Curve& c) { return y < c.end.y(); });
    for (auto it = from; it < to; ++it) {
        double t0 = 0, t1 = 1;
        if (it->meets(rect, t0, t1))
            visit(int(it - m_curves.cbegin()), t0, t1);
    }
}

QList<QUuid> MindMapEdgeIndex::meeting(const QRectF& rect) const
{
    QList<QUuid> out;
    if (rect.isEmpty())
        return out;
    for (const Fan& fan : m_fans)
        visitFan(fan, rect, [&](int i, double, double) { out.append(m_curves[size_t(i)].childID); });
    return out;
}

MindMapEdgeIndex::Drawing MindMapEdgeIndex::drawing(const QRectF& area, double width, double reach) const
{
    using namespace mindmapedgeindex_detail;
    Drawing out;
    for (QPainterPath& fill : out.fills)
        fill.setFillRule(Qt::WindingFill);
    const QRectF d = area.adjusted(-reach, -reach, reach, reach);
    if (d.isEmpty())
        return out;
    const auto points = [](const Curve& c) {
        return std::array<QPointF, 4>{c.start, c.control1(), c.control2(), c.end};
    };
    const auto stroke = [&](const Curve& c, double t0, double t1) {
        const std::array<QPointF, 4> p = t0 > 0 || t1 < 1 ? section(points(c), t0, t1) : points(c);
        QPainterPath& path = out.strokes[size_t(c.colour)];
        path.moveTo(p[0]);
        path.cubicTo(p[1], p[2], p[3]);
        ++out.strokedCurves;
    };
    // A curve much taller than the area is cut to the part in it; shorter ones are stroked whole.
    const double tallFrom = 2 * d.height();

    // Tall curves of the fan at hand that run on past the area's far edge (from the start inside it,
    // or across it), by colour and side.
    struct Passing {
        int index;
        double t0;
        double t1;
    };
    std::array<std::vector<Passing>, 2 * MindMapLayout::branchColours> passing;
    const auto outline = [&](const Passing& p, double side, bool forward, QPolygonF& polygon) {
        const Curve& c = m_curves[size_t(p.index)];
        for (int k = 0; k <= outlinePoints; ++k) {
            const double t = p.t0 + (p.t1 - p.t0) * (forward ? k : outlinePoints - k) / outlinePoints;
            const QPointF tangent = c.tangent(t);
            const double length = std::hypot(tangent.x(), tangent.y());
            const QPointF normal = length > 0 ? QPointF(tangent.y(), -tangent.x()) / length : QPointF(0, -1);
            polygon << c.at(t) + normal * (side * width / 2);
        }
    };
    // Curves of one start with the same end column and handle are the same shape stretched: each
    // lies between its nearer and farther neighbours all the way. A run of them, of one colour, each
    // closer to the next than the stroke is wide, inks one band: the union of their strokes is the
    // shape between the outer sides of its two outermost curves, filled once instead of stroking each.
    const auto settle = [&](std::vector<Passing>& run, bool down) {
        if (run.empty())
            return;
        if (!down)
            std::reverse(run.begin(), run.end());
        const double edge = down ? d.bottom() : d.top();
        const double sign = down ? 1 : -1;
        // Where each curve stands at rows from where it enters the area (or its start) to the edge.
        std::vector<std::array<double, gapSamples + 1>> columns(run.size());
        for (size_t i = 0; i < run.size(); ++i) {
            const Curve& c = m_curves[size_t(run[i].index)];
            const double begin = c.at(run[i].t0).y();
            for (int k = 0; k <= gapSamples; ++k) {
                const double y = begin + (edge - begin) * k / gapSamples;
                columns[i][size_t(k)] = c.at(parameterAtShare((y - c.start.y()) / (c.end.y() - c.start.y()))).x();
            }
        }
        const auto close = [&](size_t a, size_t b) {
            const Curve& x = m_curves[size_t(run[a].index)];
            const Curve& y = m_curves[size_t(run[b].index)];
            if (x.end.x() != y.end.x() || x.handle != y.handle)
                return false;
            for (int k = 0; k <= gapSamples; ++k)
                if (std::abs(columns[a][size_t(k)] - columns[b][size_t(k)]) > width)
                    return false;
            return true;
        };
        size_t i = 0;
        while (i < run.size()) {
            size_t j = i;
            while (j + 1 < run.size() && close(j, j + 1))
                ++j;
            if (j - i >= 2) {
                QPolygonF polygon;
                outline(run[i], sign, true, polygon);
                outline(run[j], -sign, false, polygon);
                QPainterPath& fill = out.fills[size_t(m_curves[size_t(run[i].index)].colour)];
                fill.addPolygon(polygon);
                fill.closeSubpath();
                out.filledCurves += int(j - i + 1);
            } else {
                for (size_t k = i; k <= j; ++k)
                    stroke(m_curves[size_t(run[k].index)], run[k].t0, run[k].t1);
            }
            i = j + 1;
        }
        run.clear();
    };

    for (const Fan& fan : m_fans) {
        visitFan(fan, d, [&](int i, double t0, double t1) {
            const Curve& c = m_curves[size_t(i)];
            if (std::abs(c.end.y() - c.start.y()) <= tallFrom || (t0 <= 0 && t1 >= 1)) {
                stroke(c, 0, 1);
            } else if (t1 < 1) {
                const bool down = c.end.y() > c.start.y();
                passing[size_t(c.colour * 2 + (down ? 1 : 0))].push_back({i, t0, t1});
            } else {
                stroke(c, t0, t1);
            }
        });
        for (size_t k = 0; k < passing.size(); ++k)
            settle(passing[k], k % 2 == 1);
    }
    return out;
}

} // namespace tovan
