#pragma once

#include "mindmap/model/MindMapNodeMark.h"

#include <QRectF>

class QPainter;

namespace tovan {

// Draws a learning-state glyph centred in `frame`: a ring for an unmet concept, a disc of rising
// opacity for the others, and the gap colour for a gap whatever colour the mark carries.
void paintMindMapNodeMark(QPainter& painter, const QRectF& frame, const MindMapNodeMark& mark);

} // namespace tovan
