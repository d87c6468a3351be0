/*
 * Turns hover changes into a progress value that the widget can read while painting. A change of
 * state either sets the value at once or retargets a single animation, made on first need and
 * reused, whose steps write it.
 */
#include "ui-kit/HoverProgress.h"

#include "ui-kit/TovanMotionPreference.h"

#include <QVariantAnimation>
#include <QWidget>

namespace tovan {

HoverProgress::HoverProgress(QWidget* widget, int milliseconds, QEasingCurve curve)
    : QObject(widget), m_widget(widget), m_milliseconds(milliseconds), m_curve(std::move(curve))
{
}

void HoverProgress::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    const double target = hovered ? 1.0 : 0.0;
    if (TovanMotionPreference::shared().reduceMotion()) {
        // A run still in progress would overwrite the jump at its next step.
        if (m_animation)
            m_animation->stop();
        m_progress = target;
        m_widget->update();
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(m_milliseconds);
        m_animation->setEasingCurve(m_curve);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_progress = v.toDouble();
            m_widget->update();
        });
    }
    // Restarts from the value as drawn: leaving at 0.6 eases from 0.6 to 0, without a jump to 1
    // first.
    m_animation->stop();
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(target);
    m_animation->start();
}

} // namespace tovan
