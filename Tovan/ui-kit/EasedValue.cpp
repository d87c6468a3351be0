#include "ui-kit/EasedValue.h"

#include <QVariantAnimation>

namespace tovan {

// The animation runs 0 … 1 and the value follows it from where it stood, so a test holding the
// animation at its start holds the value there too.
EasedValue::EasedValue(double value, int milliseconds, QObject* parent, QEasingCurve curve)
    : QObject(parent), m_value(value), m_from(value), m_target(value), m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(milliseconds);
    m_animation->setEasingCurve(std::move(curve));
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& step) {
        m_value = m_from + (m_target - m_from) * step.toDouble();
        emit changed(m_value);
    });
    connect(m_animation, &QVariantAnimation::finished, this, &EasedValue::settled);
}

bool EasedValue::isMoving() const
{
    return m_animation->state() != QAbstractAnimation::Stopped;
}

void EasedValue::moveTo(double target, bool animated)
{
    m_animation->stop();
    m_target = target;
    if (!animated) {
        m_value = target;
        emit changed(m_value);
        emit settled();
        return;
    }
    m_from = m_value;
    m_animation->start();
}

} // namespace tovan
