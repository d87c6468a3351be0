#pragma once

#include "canvas/model/CanvasViewport.h"
#include "mindmap/model/MindMapLayout.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

#include <optional>

namespace tovan::mindMapHover {

inline constexpr double nodeWidth = 210;
inline constexpr double nodeHeight = 76;
inline constexpr double cardGap = 20;
inline constexpr double windowMargin = 16;
inline constexpr double cardWidthShare = 0.34;
inline constexpr double minimumCardWidth = 300;
inline constexpr double maximumCardWidth = 380;
inline constexpr double maximumCardHeight = 460;
inline constexpr double cardRiseAboveMiddle = 64;
inline constexpr double corridorExtension = 12;

// A placed concept's card on screen (screen points, y downwards).
QRectF nodeScreenFrame(const MindMapLayoutPoint& point, const CanvasViewport& viewport);

// A frame holds its minimum edges and not its maximum ones, so two touching cards never share a point.
bool frameContains(const QRectF& frame, QPointF point);

// The concept under `point`: the layout's ids walked from the last drawn to the first. The selection
// plays no part.
std::optional<QUuid> nodeID(QPointF point, const MindMapLayout& layout, const CanvasViewport& viewport);

// Where the hover card of a placed concept goes in an area of `size`: beside the node on the right
// when it fits, else on the left, else kept inside the window. A card that would cover `keepClear`
// (the legend in a small window) ends `clearGap` above it: shortened (its content scrolls), and
// lifted only as far as it takes to keep `minimumClearedHeight`; where even that finds no room it
// stays where it was.
inline constexpr double clearGap = 12;
inline constexpr double minimumClearedHeight = 240;
QRectF hoverCardFrame(const MindMapLayoutPoint& point, const CanvasViewport& viewport, QSizeF size,
                      const std::optional<QRectF>& keepClear = std::nullopt);

// The strip between a node and its card that keeps the card while the pointer crosses it; none when
// the two overlap horizontally.
std::optional<QRectF> corridor(const QRectF& node, const QRectF& card);

// Whether a pointer at `point` keeps the card of a hovered node: inside the card or the corridor.
bool keepsCard(QPointF point, const QRectF& node, const QRectF& card);

} // namespace tovan::mindMapHover
