/*
 * A button that paints nothing but a translucent highlight over its whole area. Presses, hovering,
 * focus and style changes all lead to retarget(), which derives the wanted opacity from the
 * current state and fades towards it. The animation writes each step to m_displayed, and
 * paintEvent() reads only that, so the state never has to be known while painting.
 */
#include "ui-kit/TovanTableRowButton.h"

#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QPainter>

namespace tovan {

double TovanTableRowButtonStyle::highlightOpacity(bool pressed, bool hovered, bool focused) const
{
    // The order is the priority: a press wins over hovering, and focus counts only if the style
    // asks for it.
    if (pressed)
        return pressedOpacity;
    if (hovered || (highlightsFocus && focused))
        return hoverOpacity;
    return 0;
}

TovanTableRowButton::TovanTableRowButton(const TovanTableRowButtonStyle& style, QWidget* parent)
    : QAbstractButton(parent), m_style(style)
{
    setAttribute(Qt::WA_Hover);
    // Only keyboard focus shows; a click does not leave a highlight behind.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_animation.setEasingCurve(QEasingCurve::OutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_displayed = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { retarget(Cause::press); });
    connect(this, &QAbstractButton::released, this, [this] { retarget(Cause::press); });
}

void TovanTableRowButton::setRowStyle(const TovanTableRowButtonStyle& style)
{
    m_style = style;
    retarget(Cause::hover);
}

double TovanTableRowButton::targetOpacity() const
{
    return m_style.highlightOpacity(isDown(), m_hovered, hasFocus());
}

QColor TovanTableRowButton::highlightColor() const
{
    // The secondary colour is itself translucent; the row's opacity multiplies it.
    QColor color = TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(this));
    // A colour of alpha 0.5 at a displayed opacity of 0.2 paints at 0.1.
    color.setAlphaF(float(color.alphaF() * m_displayed));
    return color;
}

void TovanTableRowButton::retarget(Cause cause)
{
    const double target = targetOpacity();
    // Stopping leaves m_displayed at its last step, so a fade cut short continues from what is on
    // screen.
    m_animation.stop();
    if (target == m_displayed)
        return;
    // A hidden row has no fade to show, so it takes the final opacity at once.
    if (TovanMotionPreference::shared().reduceMotion() || !isVisible()) {
        m_displayed = target;
        update();
        return;
    }
    m_animation.setDuration(cause == Cause::press ? 60 : 140);
    m_animation.setStartValue(m_displayed);
    m_animation.setEndValue(target);
    m_animation.start();
}

void TovanTableRowButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    retarget(Cause::hover);
    QAbstractButton::enterEvent(event);
}

void TovanTableRowButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    retarget(Cause::hover);
    QAbstractButton::leaveEvent(event);
}

void TovanTableRowButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    retarget(Cause::hover);
}

void TovanTableRowButton::focusOutEvent(QFocusEvent* event)
{
    // The base class goes first because losing focus can release a held button, and the target
    // depends on isDown().
    QAbstractButton::focusOutEvent(event);
    retarget(Cause::hover);
}

void TovanTableRowButton::changeEvent(QEvent* event)
{
    // The colour is looked up on each paint, so a repaint is enough.
    if (event->type() == QEvent::PaletteChange)
        update();
    QAbstractButton::changeEvent(event);
}

void TovanTableRowButton::paintEvent(QPaintEvent*)
{
    if (m_displayed <= 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), highlightColor());
}

} // namespace tovan
