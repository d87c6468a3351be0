/*
 * Computes the screen frames of concept cards and of the hover card beside them, and decides which
 * of these a pointer is in. The frame of a node is the base for both hit testing and card
 * placement; the strip between the two frames then lets the pointer cross the gap without losing
 * the card. The functions keep no state, so a caller must pass the same viewport throughout to get
 * matching frames.
 */
#include "mindmap/model/MindMapHoverGeometry.h"

#include <algorithm>

namespace tovan::mindMapHover {

QRectF nodeScreenFrame(const MindMapLayoutPoint& point, const CanvasViewport& viewport)
{
    const double z = viewport.zoom;
    // The anchor is the middle of the card's left edge, hence the half height taken off. At zoom
    // 0.5 and offset (0, 0), anchor (100, 200) gives left 50, top 81 and size 105 x 38.
    return QRectF(viewport.offset.x + z * point.anchor.x, viewport.offset.y + z * point.anchor.y - nodeHeight / 2 * z,
                  nodeWidth * z, nodeHeight * z);
}

bool frameContains(const QRectF& frame, QPointF point)
{
    return point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top()
        && point.y() < frame.bottom();
}

std::optional<QUuid> nodeID(QPointF point, const MindMapLayout& layout, const CanvasViewport& viewport)
{
    for (auto it = layout.orderedIDs.crbegin(); it != layout.orderedIDs.crend(); ++it) {
        const auto found = layout.points.constFind(*it);
        if (found != layout.points.cend() && frameContains(nodeScreenFrame(*found, viewport), point))
            return *it;
    }
    return std::nullopt;
}

QRectF hoverCardFrame(const MindMapLayoutPoint& point, const CanvasViewport& viewport, QSizeF size,
                      const std::optional<QRectF>& keepClear)
{
    const double w = size.width();
    const double h = size.height();
    const QRectF node = nodeScreenFrame(point, viewport);
    const double width = w - 2 * windowMargin < 1
        ? 1
        : std::min(w - 2 * windowMargin, std::clamp(cardWidthShare * w, minimumCardWidth, maximumCardWidth));
    const double height = h - 2 * windowMargin < 1 ? 1 : std::min(h - 2 * windowMargin, maximumCardHeight);

    const double right = node.right() + cardGap;
    double left = node.left() - width - cardGap;
    // The inner max keeps the upper limit from falling below the lower one in a narrow window, as
    // std::clamp requires.
    const double clamped = std::clamp(right, windowMargin, std::max(w - width - windowMargin, windowMargin));
    if (left < windowMargin)
        left = clamped;
    const double x = right + width <= w - windowMargin ? right : left;

    double y = node.top() + nodeHeight / 2 * viewport.zoom - cardRiseAboveMiddle;
    y = std::max(y, windowMargin);
    y = std::min(y, std::max(h - height - windowMargin, windowMargin));
    const QRectF card(x, y, width, height);
    if (!keepClear || !card.intersects(*keepClear))
        return card;
    const double bottom = keepClear->top() - clearGap;
    const double least = std::min(height, minimumClearedHeight);
    // With keepClear starting at 500 and y at 300, bottom is 488 and only 188 remain, so a card at
    // least 240 high is lifted to 248.
    const double top = bottom - y >= least ? y : std::max(windowMargin, bottom - least);
    if (bottom - top < least)
        return card;
    return QRectF(x, top, width, std::min(height, bottom - top));
}

std::optional<QRectF> corridor(const QRectF& node, const QRectF& card)
{
    // Taking the smaller right edge and the larger left edge works for a card on either side: a
    // node from 100 to 310 and a card from 330 give a strip from 310 to 330.
    const double from = std::min(node.right(), card.right());
    const double to = std::max(node.left(), card.left());
    if (from > to)
        return std::nullopt;
    return QRectF(from, node.top() - corridorExtension, to - from, node.height() + 2 * corridorExtension);
}

bool keepsCard(QPointF point, const QRectF& node, const QRectF& card)
{
    if (frameContains(card, point))
        return true;
    const auto strip = corridor(node, card);
    return strip && frameContains(*strip, point);
}

} // namespace tovan::mindMapHover
