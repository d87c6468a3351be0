/*
 * Draws one learning-state mark as a circle centred in the given frame, its diameter taken from
 * the mark's size and its look from the mark's kind. The painter is saved first and restored at
 * both exits, so the caller's pen, brush and hints survive.
 */
#include "mindmap/view/MindMapNodeMarkPainter.h"

#include <QPainter>

namespace tovan {

void paintMindMapNodeMark(QPainter& painter, const QRectF& frame, const MindMapNodeMark& mark)
{
    const double d = mark.size;
    const QRectF circle(frame.center().x() - d / 2, frame.center().y() - d / 2, d, d);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor c = mark.color;
    switch (mark.kind) {
    // The ring is stroked, so this case finishes here instead of reaching the shared fill below.
    case MindMapNodeMark::Kind::notEncountered:
        c.setAlphaF(0.66f);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(c, 1.45));
        painter.drawEllipse(circle);
        painter.restore();
        return;
    case MindMapNodeMark::Kind::encountered: c.setAlphaF(0.4f); break;
    case MindMapNodeMark::Kind::practiced: c.setAlphaF(0.88f); break;
    case MindMapNodeMark::Kind::demonstrated: c.setAlphaF(1); break;
    case MindMapNodeMark::Kind::gap: c = mindMapColours::learningGap(); break;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(c);
    painter.drawEllipse(circle);
    painter.restore();
}

} // namespace tovan
