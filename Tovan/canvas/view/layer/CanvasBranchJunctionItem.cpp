/*
 * Draws a round button about its own origin, so the item's position is the centre of the circle. A
 * press is taken and a release inside the circle calls the toggle; the item does not flip its own
 * state but waits for setCollapsed to bring the new one.
 */
#include "canvas/view/layer/CanvasBranchJunctionItem.h"

#include "canvas/view/layer/CanvasControlPlacement.h"
#include "canvas/view/layer/NotebookCanvasLayerState.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace tovan {

CanvasBranchJunctionItem::CanvasBranchJunctionItem(QUuid questionID, std::function<void(QUuid, bool)> toggle)
    : m_questionID(questionID), m_toggle(std::move(toggle))
{
    setFlag(ItemIgnoresTransformations);
    setZValue(canvasLayerZ::junction);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::PointingHandCursor);
    setToolTip(canvasControlPlacement::junctionHelpText(m_collapsed));
}

void CanvasBranchJunctionItem::setCollapsed(bool collapsed)
{
    // Every relayout sets every junction again.
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    setToolTip(canvasControlPlacement::junctionHelpText(collapsed));
    update();
}

QRectF CanvasBranchJunctionItem::boundingRect() const
{
    // One point more than the radius on each side, as room for the antialiased edge.
    const double r = canvasControlPlacement::junctionDiameter / 2 + 1;
    return {-r, -r, 2 * r, 2 * r};
}

QPainterPath CanvasBranchJunctionItem::shape() const
{
    // Hit testing uses the bare circle, so the corners of the bounding square take no clicks.
    const double r = canvasControlPlacement::junctionDiameter / 2;
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), r, r);
    return path;
}

void CanvasBranchJunctionItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double r = canvasControlPlacement::junctionDiameter / 2;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(TovanPalette::controlBackground());
    painter->setPen(QPen(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.35), 1));
    // The pen is 1 wide and centred on its path; half a point less puts its outer edge on the full
    // radius.
    painter->drawEllipse(QPointF(0, 0), r - 0.5, r - 0.5);
    TovanSymbols::paint(painter, QRectF(-5, -5, 10, 10), canvasControlPlacement::junctionSymbol(m_collapsed),
                        TovanPalette::secondaryLabel());
}

void CanvasBranchJunctionItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press makes this item the mouse grabber; without that the release would not
    // arrive here.
    event->accept();
}

void CanvasBranchJunctionItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Letting go outside the circle cancels the click. The toggle receives the state as it is now,
    // not the one wanted.
    if (shape().contains(event->pos()) && m_toggle)
        m_toggle(m_questionID, m_collapsed);
}

} // namespace tovan
