#pragma once

#include "canvas/model/CanvasViewport.h"
#include "mindmap/model/MindMapLayout.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

namespace tovan::mindMapFit {

// Concepts keep this far from the view's edges and from a floating piece when moved clear of one.
inline constexpr double edgeMargin = 16;
inline constexpr double pieceGap = 12;

// The layout fitted into a view of `viewSize`: margins of 12 % of the width (60 to 150) and height
// (54 to 130), the zoom kept within 0.35 … 1, the content's middle at the view's middle.
CanvasViewport into(const MindMapLayout& layout, QSizeF viewSize);

// Whether a placed concept's card lies under one of `pieces` at `viewport`.
bool covers(const MindMapLayout& layout, const CanvasViewport& viewport, const QList<QRectF>& pieces);

// The plain fit, unless it puts a concept under one of `keepClear`. Then the largest zoom, from the
// plain one down to 0.35, at which the map can be moved so that every concept lies inside the view
// and clear of all of them, at the place nearest the plain fit's middle. The plain fit where no
// such place exists.
CanvasViewport clearOf(const MindMapLayout& layout, QSizeF viewSize, const QList<QRectF>& keepClear);

} // namespace tovan::mindMapFit
