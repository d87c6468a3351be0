/*
 * Follows a button's hover and press and turns them into a wash and a scale for the code that
 * paints the card. Enter, leave and hide events drive one HoverProgress, the pressed and released
 * signals the other, and the getters read their current progress. Nothing is drawn from here
 * unasked: the card's painting has to apply scale() and call paintOverlay.
 */
#include "workspaces/view/NotebookHoverButtonStyle.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/HoverProgress.h"
#include "ui-kit/TovanPalette.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace tovan {

// The button must not be null; it is also the parent, so this object goes when the button does.
NotebookHoverButtonStyle::NotebookHoverButtonStyle(QAbstractButton* button)
    : QObject(button), m_button(button),
      m_hover(new HoverProgress(button, kHoverMilliseconds, QEasingCurve::OutQuad)),
      m_press(new HoverProgress(button, kPressMilliseconds, QEasingCurve::OutQuad))
{
    button->setAttribute(Qt::WA_Hover);
    button->installEventFilter(this);
    connect(button, &QAbstractButton::pressed, this, [this] { m_press->setHovered(true); });
    connect(button, &QAbstractButton::released, this, [this] { m_press->setHovered(false); });
}

bool NotebookHoverButtonStyle::isHovering() const
{
    return m_hover->isHovered();
}

bool NotebookHoverButtonStyle::isPressed() const
{
    return m_press->isHovered();
}

double NotebookHoverButtonStyle::overlayOpacity() const
{
    return kOverlayOpacity * m_hover->progress();
}

double NotebookHoverButtonStyle::scale() const
{
    // The larger of the two is used, not the sum, so pressing a fully hovered card shrinks it no
    // further: full progress gives 1 - 0.015 = 0.985, half gives 0.9925.
    const double t = std::max(m_hover->progress(), m_press->progress());
    return 1 - (1 - kPressedScale) * t;
}

void NotebookHoverButtonStyle::paintOverlay(QPainter& painter, const QRectF& card, double cornerRadius) const
{
    const double opacity = overlayOpacity();
    if (opacity <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(kit::continuousRoundedRect(card, cornerRadius),
                     TovanPalette::withAlphaScaled(TovanPalette::secondaryLabel(), opacity));
    painter.restore();
}

bool NotebookHoverButtonStyle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_button) {
        // Hide counts as leaving, since a button hidden under the pointer could otherwise come
        // back still marked as hovered.
        if (event->type() == QEvent::Enter)
            m_hover->setHovered(true);
        else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide)
            m_hover->setHovered(false);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tovan
