/*
 * Gives a round button its hover easing, hover label, fade and scale, leaving the drawing, the
 * shadow's shape and the label's position to subclasses. Changes of state end in refreshLook(),
 * which repaints the button and the area around it in the container. The container is expected to
 * call paintShadow() while painting itself, unless the button has its own shadow margin and draws
 * the shadow in paintEvent(). Hover drives the label too, through refreshHoverLabel().
 */
#include "canvas/view/modes/CanvasModeCircleButton.h"

#include "canvas/view/modes/CanvasModeHoverLabel.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEnterEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace tovan {

// Mixes each channel on its own, alpha included, with `t` held to 0 … 1. Halfway from transparent
// black to opaque white is therefore mid-grey at half opacity.
QColor canvasModeBlend(const QColor& from, const QColor& to, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const auto mix = [t](float a, float b) { return float(a + (b - a) * t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

CanvasModeCircleButton::CanvasModeCircleButton(double hitDiameter, double frameSide, int hoverMilliseconds, QWidget* parent,
                                               int ownShadowMargin)
    : QAbstractButton(parent)
    , m_hitDiameter(hitDiameter)
    , m_frameSide(frameSide)
    , m_hoverMilliseconds(hoverMilliseconds)
    , m_ownShadowMargin(ownShadowMargin)
{
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    // Reached by Tab; a click leaves focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setProperty("focusRingRadius", frameSide / 2);
    setCursor(Qt::PointingHandCursor);
    // Rounded up so that a fractional frame is not cut off: 33.5 with a margin of 4 gives 34 + 8 =
    // 42.
    const int side = int(std::ceil(frameSide)) + 2 * ownShadowMargin;
    setFixedSize(side, side);
}

QSize CanvasModeCircleButton::sizeHint() const
{
    return size();
}

ColorScheme CanvasModeCircleButton::scheme() const
{
    return colorSchemeOf(this);
}

void CanvasModeCircleButton::placeCentredAt(QPointF centre)
{
    move(int(std::lround(centre.x() - width() / 2.0)), int(std::lround(centre.y() - height() / 2.0)));
}

bool CanvasModeCircleButton::hitButton(const QPoint& pos) const
{
    // Measures from the middle of the pixel, hence the half. With a hit diameter of 30 in a
    // 34-pixel widget the centre is (17, 17): pixel (2, 17) is 14.5 to the left and hits, pixel
    // (1, 17) is 15.5 away and misses.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - centre();
    const double r = m_hitDiameter / 2;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void CanvasModeCircleButton::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    const double target = hovered ? 1 : 0;
    if (TovanMotionPreference::shared().reduceMotion()) {
        // A running animation would otherwise go on overwriting the progress set below.
        if (m_hoverAnimation)
            m_hoverAnimation->stop();
        m_hoverProgress = target;
    } else {
        if (!m_hoverAnimation) {
            m_hoverAnimation = new QVariantAnimation(this);
            m_hoverAnimation->setDuration(m_hoverMilliseconds);
            m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
            connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
                m_hoverProgress = value.toDouble();
                refreshLook();
            });
        }
        // Restarts from the progress as drawn, so a pointer leaving at 0.4 eases from 0.4 back to
        // 0 without a jump.
        m_hoverAnimation->stop();
        m_hoverAnimation->setStartValue(m_hoverProgress);
        m_hoverAnimation->setEndValue(target);
        m_hoverAnimation->start();
    }
    // A hovered target lies over its neighbours, its label over everything.
    if (hovered)
        raise();
    // Comes after raise(): the label raises itself when presented, and so ends up above this
    // button even when both share a parent.
    refreshHoverLabel();
    refreshLook();
    Q_EMIT hoveredChanged(hovered);
}

// Changes only how the control and its shadow are drawn; geometry and hit circle stay as they are.
void CanvasModeCircleButton::setPresentation(double opacity, double scale)
{
    if (m_opacity == opacity && m_scale == scale)
        return;
    m_opacity = opacity;
    m_scale = scale;
    refreshLook();
}

void CanvasModeCircleButton::setHoverLabel(const QString& title, QWidget* layer)
{
    // The label is a child of `layer` and goes with it. The guarded pointer is then null, and the
    // next call creates a new label.
    if (!m_label) {
        m_label = new CanvasModeHoverLabel(title, layer);
        connect(m_label, &CanvasModeHoverLabel::presentedChanged, this, &CanvasModeCircleButton::hoverLabelChanged);
    } else {
        if (m_label->parentWidget() != layer)
            m_label->setParent(layer);
        m_label->setTitle(title);
    }
    refreshHoverLabel();
}

CanvasModeHoverLabel* CanvasModeCircleButton::hoverLabel() const
{
    return m_label;
}

void CanvasModeCircleButton::refreshHoverLabel()
{
    if (!m_label)
        return;
    placeHoverLabel(*m_label);
    m_label->setPresented(m_hovered && isVisible());
}

void CanvasModeCircleButton::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void CanvasModeCircleButton::leaveEvent(QEvent* event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void CanvasModeCircleButton::refreshLook()
{
    update();
    // The shadow lies outside this widget, so update() alone would leave it stale. For a 34-pixel
    // button the container repaints 98 by 98 pixels, 32 more on each side.
    if (QWidget* container = parentWidget())
        container->update(geometry().adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach));
}

void CanvasModeCircleButton::moveEvent(QMoveEvent* event)
{
    QAbstractButton::moveEvent(event);
    if (QWidget* container = parentWidget()) {
        const QRect old(event->oldPos(), size());
        // Both places need repainting: the old one to clear the shadow left behind, the new one to
        // draw it.
        container->update(old.adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach));
        container->update(geometry().adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach));
    }
    // The label belongs to the layer and does not move along with the button.
    if (m_label)
        placeHoverLabel(*m_label);
}

void CanvasModeCircleButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    refreshHoverLabel();
}

void CanvasModeCircleButton::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    // Ends the hover as well, so the button does not come back still looking hovered. setHovered()
    // withdraws the label on its way; the other branch covers a button that was not hovered.
    if (m_hovered)
        setHovered(false);
    else if (m_label)
        m_label->setPresented(false);
}

void CanvasModeCircleButton::paintShadow(QPainter& painter) const
{
    // With its own margin the control paints the shadow in paintEvent(), and a second one here
    // would darken it.
    if (!isVisible() || m_opacity <= 0 || m_ownShadowMargin > 0)
        return;
    paintShadowAt(painter, QRectF(geometry()).center());
}

void CanvasModeCircleButton::paintShadowAt(QPainter& painter, QPointF centre) const
{
    const Shadow s = shadow();
    if (s.color.alphaF() <= 0)
        return;
    painter.save();
    painter.setOpacity(std::clamp(m_opacity, 0.0, 1.0));
    // Same centre, scale and opacity as the control gets in paintEvent(), so both fade and shrink
    // together.
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    const QRectF circle(-s.diameter / 2, -s.diameter / 2, s.diameter, s.diameter);
    TovanShadow::paintRoundedRect(painter, circle, s.diameter / 2, s.color, s.radius, s.offset);
    painter.restore();
}

void CanvasModeCircleButton::paintEvent(QPaintEvent*)
{
    if (m_opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Painted before the painter is translated, because paintShadowAt() expects widget coordinates
    // and does its own transform. Coming first also puts it under the control.
    if (m_ownShadowMargin > 0)
        paintShadowAt(painter, centre());
    painter.setOpacity(std::clamp(m_opacity, 0.0, 1.0));
    painter.translate(centre());
    painter.scale(m_scale, m_scale);
    paintControl(painter);
}

} // namespace tovan
