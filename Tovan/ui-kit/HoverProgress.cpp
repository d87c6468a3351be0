#include "ui-kit/HoverProgress.h"

#include "ui-kit/TovanMotionPreference.h"

#include <QVariantAnimation>
#include <QWidget>

namespace tovan {

HoverProgress::HoverProgress(QWidget* widget) : QObject(widget), m_widget(widget) {}

void HoverProgress::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    const double target = hovered ? 1.0 : 0.0;
    if (TovanMotionPreference::shared().reduceMotion()) {
        if (m_animation)
            m_animation->stop();
        m_progress = target;
        m_widget->update();
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(140);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_progress = v.toDouble();
            m_widget->update();
        });
    }
    m_animation->stop();
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(target);
    m_animation->start();
}

} // namespace tovan
