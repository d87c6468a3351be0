#include "ui-kit/CanvasCardFocusRing.h"

#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanPalette.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tovan {

CanvasCardFocusRing::CanvasCardFocusRing(QGraphicsItem* card)
    : QGraphicsObject(card),
      // Until it is read from the view: the cards lie on the text background, not on the window's.
      m_color(KeyboardFocusRing::ringColorOver({TovanPalette::textBackground()}))
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    // Over the card's own drawing, under nothing it holds.
    setFlag(ItemStacksBehindParent, false);
    setZValue(1e6);
    connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, [this] { scheduleSample(); });
    scheduleSample();
}

void CanvasCardFocusRing::setFrame(const QRectF& frame, double cornerRadius)
{
    if (frame == m_frame && cornerRadius == m_radius)
        return;
    prepareGeometryChange();
    m_frame = frame;
    m_radius = cornerRadius;
    update();
    scheduleSample();
}

int CanvasCardFocusRing::lineWidth() const
{
    const bool round = !m_frame.isEmpty() && 2 * m_radius >= std::min(m_frame.width(), m_frame.height());
    return round ? roundWidth : KeyboardFocusRing::width;
}

QRectF CanvasCardFocusRing::boundingRect() const
{
    const double reach = (KeyboardFocusRing::gap + roundWidth + 1) / smallestScale;
    return m_frame.adjusted(-reach, -reach, reach, reach);
}

QVariant CanvasCardFocusRing::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemVisibleHasChanged && value.toBool())
        scheduleSample();
    return QGraphicsObject::itemChange(change, value);
}

void CanvasCardFocusRing::scheduleSample()
{
    if (m_sampleQueued)
        return;
    m_sampleQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_sampleQueued = false;
        sampleBackdrop();
    });
}

void CanvasCardFocusRing::sampleBackdrop()
{
    if (!scene() || !isVisible() || m_frame.isEmpty())
        return;
    const int outset = KeyboardFocusRing::gap + lineWidth();
    for (QGraphicsView* view : scene()->views()) {
        QWidget* port = view->viewport();
        if (!view->isVisible() || !port)
            continue;
        // Through the device transform: a ring round an item that keeps its size at every zoom
        // (a card's small button) is not scaled by the view.
        const QRect card = deviceTransform(view->viewportTransform()).mapRect(m_frame).toAlignedRect();
        const QRect outer = card.adjusted(-outset, -outset, outset, outset);
        const int gap = KeyboardFocusRing::gap;
        // Only the band is painted, as the window's ring does: the card inside it is of no interest
        // and a focused card is sampled again at every step of a zoom.
        const QRegion band = (QRegion(outer) - QRegion(card.adjusted(-gap, -gap, gap, gap))) & port->rect();
        const QRect shown = band.boundingRect();
        if (shown.isEmpty())
            continue;
        // The view's picture under the ring's band, the ring left out.
        QImage picture(shown.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(view->palette().color(QPalette::Base));
        m_sampling = true;
        {
            QPainter painter(&picture);
            // render() puts the top-left corner of the part asked for at the offset given.
            port->render(&painter, QPoint(), band, QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
        m_sampling = false;
        const QColor color =
            KeyboardFocusRing::ringColorOver(KeyboardFocusRing::backdropColors(picture, band.translated(-shown.topLeft())));
        if (color != m_color) {
            m_color = color;
            update();
        }
        return;
    }
}

void CanvasCardFocusRing::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_frame.isEmpty() || m_sampling)
        return;
    // In device points, so the ring keeps its width and gap whatever the zoom.
    const QTransform toDevice = painter->worldTransform();
    const double scale = std::sqrt(std::abs(toDevice.determinant()));
    // On whole pixels, so the ring is drawn sharp in its own colour rather than half-blended with
    // what is under it.
    const QRectF mapped = toDevice.mapRect(m_frame);
    const QRectF device(QPointF(std::round(mapped.left()), std::round(mapped.top())),
                        QPointF(std::round(mapped.right()), std::round(mapped.bottom())));
    const double outset = KeyboardFocusRing::gap + lineWidth() / 2.0;
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(m_color, lineWidth()));
    painter->setBrush(Qt::NoBrush);
    const double radius = m_radius * scale + outset;
    painter->drawRoundedRect(device.adjusted(-outset, -outset, outset, outset), radius, radius);
    painter->restore();
}

} // namespace tovan
