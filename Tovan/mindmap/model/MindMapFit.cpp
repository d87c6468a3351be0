/*
 * Chooses the zoom and offset that show a laid-out map in a view, and shifts or shrinks the map
 * when the centred fit would put a card under a floating piece. The cards are measured once in
 * world units, so a candidate position is tested by scaling and adding an offset, without a new
 * layout. For each zoom, rows of vertical offsets are scanned, and in each row the horizontal
 * offset is solved from the intervals the pieces block. No state is kept between calls.
 */
#include "mindmap/model/MindMapFit.h"

#include "mindmap/model/MindMapHoverGeometry.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace tovan::mindMapFit {

namespace {

constexpr double smallestZoom = 0.35;
// Each try shrinks the map by 2 %, and the places are tried 4 points apart.
constexpr double zoomStep = 0.98;
constexpr double placeStep = 4;

// The cards in world units, each as placed at zoom 1 with the offset (0, 0).
QList<QRectF> worldCards(const MindMapLayout& layout)
{
    QList<QRectF> cards;
    cards.reserve(layout.points.size());
    for (const MindMapLayoutPoint& point : layout.points)
        cards << mindMapHover::nodeScreenFrame(point, CanvasViewport{});
    return cards;
}

// The horizontal offset in [low, high] nearest `wanted` outside every open interval of `blocked`.
std::optional<double> nearestFree(double wanted, double low, double high, QList<std::pair<double, double>> blocked)
{
    std::sort(blocked.begin(), blocked.end());
    // The nearest free offset is the clamped wish itself or an end of a blocked interval or of the
    // range, so these candidates are enough. With a wish of 50 in 0 to 100 and (40, 70) blocked,
    // 40 wins over 70.
    QList<double> candidates{std::clamp(wanted, low, high), low, high};
    for (const auto& [from, to] : blocked)
        candidates << from << to;
    std::optional<double> best;
    for (const double x : candidates) {
        if (x < low || x > high)
            continue;
        // The comparisons are strict because the interval ends are candidates themselves: at an
        // end the card just touches the grown piece, which counts as clear.
        const bool free = std::none_of(blocked.cbegin(), blocked.cend(),
                                       [x](const std::pair<double, double>& b) { return x > b.first && x < b.second; });
        if (free && (!best || std::abs(x - wanted) < std::abs(*best - wanted)))
            best = x;
    }
    return best;
}

// The place at `zoom` nearest `wanted` with every card inside `view` (less the edge margin) and
// clear of every piece (grown by the gap), or none.
std::optional<QPointF> clearPlace(const QList<QRectF>& cards, const QRectF& bounds, double zoom, QPointF wanted,
                                  QSizeF viewSize, const QList<QRectF>& pieces)
{
    // Solved from offset + zoom * edge for the outermost cards. At zoom 0.5 with bounds from 100
    // to 900 in a view 600 wide, the horizontal offset may run from 16 - 50 = -34 to 600 - 16 -
    // 450 = 134.
    const double xLow = edgeMargin - zoom * bounds.left();
    const double xHigh = viewSize.width() - edgeMargin - zoom * bounds.right();
    const double yLow = edgeMargin - zoom * bounds.top();
    const double yHigh = viewSize.height() - edgeMargin - zoom * bounds.bottom();
    // The scaled map is larger than the view less its margins. Leaving here also keeps low <=
    // high, which std::clamp requires.
    if (xLow > xHigh || yLow > yHigh)
        return std::nullopt;
    std::optional<QPointF> best;
    double bestDistance = 0;
    const auto tryRow = [&](double oy) {
        QList<std::pair<double, double>> blocked;
        for (const QRectF& card : cards) {
            const double top = oy + zoom * card.top();
            const double bottom = oy + zoom * card.bottom();
            for (const QRectF& piece : pieces) {
                if (bottom <= piece.top() || top >= piece.bottom())
                    continue;
                // Card and piece overlap when ox + zoom * right > piece left and ox + zoom * left
                // < piece right; solved for ox, that is this open interval.
                blocked.append({piece.left() - zoom * card.right(), piece.right() - zoom * card.left()});
            }
        }
        if (const auto ox = nearestFree(wanted.x(), xLow, xHigh, std::move(blocked))) {
            const double distance = std::abs(*ox - wanted.x()) + std::abs(oy - wanted.y());
            if (!best || distance < bestDistance) {
                best = QPointF(*ox, oy);
                bestDistance = distance;
            }
        }
    };
    for (double oy = yLow; oy < yHigh; oy += placeStep)
        tryRow(oy);
    // The loop stops short of yHigh and steps over the wished row unless it falls on a multiple of
    // 4 from yLow, so both are tried on their own.
    tryRow(yHigh);
    tryRow(std::clamp(wanted.y(), yLow, yHigh));
    return best;
}

} // namespace

CanvasViewport into(const MindMapLayout& layout, QSizeF viewSize)
{
    const double w = viewSize.width();
    const double h = viewSize.height();
    const QRectF& b = layout.contentBounds;
    const double mx = std::clamp(0.12 * w, 60.0, 150.0);
    const double my = std::clamp(0.12 * h, 54.0, 130.0);
    // The floors of 1 prevent division by zero for an empty layout and a negative zoom in a tiny
    // view. A 1000 x 800 view has margins 120 and 96, so content of 1520 x 608 gives 0.5 across
    // and 1 down, and the zoom becomes 0.5.
    const double zx = std::max(w - 2 * mx, 1.0) / std::max(b.width(), 1.0);
    const double zy = std::max(h - 2 * my, 1.0) / std::max(b.height(), 1.0);
    CanvasViewport v;
    v.zoom = std::clamp(std::min(zx, zy), smallestZoom, 1.0);
    v.offset = {w / 2 - b.center().x() * v.zoom, h / 2 - b.center().y() * v.zoom};
    return v;
}

bool covers(const MindMapLayout& layout, const CanvasViewport& viewport, const QList<QRectF>& pieces)
{
    for (const MindMapLayoutPoint& point : layout.points) {
        const QRectF card = mindMapHover::nodeScreenFrame(point, viewport);
        for (const QRectF& piece : pieces)
            if (card.intersects(piece))
                return true;
    }
    return false;
}

CanvasViewport clearOf(const MindMapLayout& layout, QSizeF viewSize, const QList<QRectF>& keepClear)
{
    const CanvasViewport plain = into(layout, viewSize);
    const QRectF view(QPointF(), viewSize);
    QList<QRectF> pieces;
    for (const QRectF& piece : keepClear)
        if (piece.isValid() && piece.intersects(view))
            pieces << piece.adjusted(-pieceGap, -pieceGap, pieceGap, pieceGap);
    // Tested against the pieces as given, not the grown ones: a card that is merely closer than
    // the gap leaves the plain fit in place.
    if (pieces.isEmpty() || layout.points.isEmpty() || !covers(layout, plain, keepClear))
        return plain;
    const QList<QRectF> cards = worldCards(layout);
    QRectF bounds;
    for (const QRectF& card : cards)
        bounds = bounds.united(card);
    const QPointF middle = layout.contentBounds.center();
    // The floor makes the last try land exactly on the smallest zoom, which ends the loop: 0.355 *
    // 0.98 is about 0.348, so 0.35 is tried and then the search stops.
    for (double zoom = plain.zoom;; zoom = std::max(zoom * zoomStep, smallestZoom)) {
        const QPointF wanted(viewSize.width() / 2 - middle.x() * zoom, viewSize.height() / 2 - middle.y() * zoom);
        if (const auto place = clearPlace(cards, bounds, zoom, wanted, viewSize, pieces)) {
            CanvasViewport v;
            v.zoom = zoom;
            v.offset = {place->x(), place->y()};
            return v;
        }
        if (zoom <= smallestZoom)
            break;
    }
    return plain;
}

} // namespace tovan::mindMapFit
