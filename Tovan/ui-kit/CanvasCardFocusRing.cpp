#include "ui-kit/CanvasCardFocusRing.h"

#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanPalette.h"

#include <QPainter>

#include <cmath>

namespace tovan {

CanvasCardFocusRing::CanvasCardFocusRing(QGraphicsItem* card) : QGraphicsObject(card)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    // Over the card's own drawing, under nothing it holds.
    setFlag(ItemStacksBehindParent, false);
    setZValue(1e6);
}

void CanvasCardFocusRing::setFrame(const QRectF& frame, double cornerRadius)
{
    if (frame == m_frame && cornerRadius == m_radius)
        return;
    prepareGeometryChange();
    m_frame = frame;
    m_radius = cornerRadius;
    update();
}

QColor CanvasCardFocusRing::color()
{
    // The cards lie on the text background, not on the window's.
    return TovanPalette::liftedForContrast(KeyboardFocusRing::ringColor(), TovanPalette::textBackground(), 3.0);
}

QRectF CanvasCardFocusRing::boundingRect() const
{
    const double reach = (KeyboardFocusRing::gap + KeyboardFocusRing::width + 1) / smallestScale;
    return m_frame.adjusted(-reach, -reach, reach, reach);
}

void CanvasCardFocusRing::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_frame.isEmpty())
        return;
    // In device points, so the ring keeps its width and gap whatever the zoom.
    const QTransform toDevice = painter->worldTransform();
    const double scale = std::sqrt(std::abs(toDevice.determinant()));
    const QRectF device = toDevice.mapRect(m_frame);
    const double outset = KeyboardFocusRing::gap + KeyboardFocusRing::width / 2.0;
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color(), KeyboardFocusRing::width));
    painter->setBrush(Qt::NoBrush);
    const double radius = m_radius * scale + outset;
    painter->drawRoundedRect(device.adjusted(-outset, -outset, outset, outset), radius, radius);
    painter->restore();
}

} // namespace tovan
