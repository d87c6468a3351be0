#pragma once

#include <QEasingCurve>
#include <QObject>

class QVariantAnimation;

namespace tovan {

// A number that eases from where it stands to a new target (out-cubic by default) or jumps there.
// Whoever owns it decides when to jump (reduce motion, off screen); it reports every step.
class EasedValue : public QObject {
    Q_OBJECT
public:
    EasedValue(double value, int milliseconds, QObject* parent, QEasingCurve curve = QEasingCurve::OutCubic);

    double value() const { return m_value; }
    double target() const { return m_target; }
    // Easing, or held part way (paused).
    bool isMoving() const;
    // Eases from the value as it stands now, or sets it at once when not animated.
    void moveTo(double target, bool animated);

signals:
    void changed(double value);
    // The value reached its target, eased or at once.
    void settled();

private:
    double m_value;
    double m_from;
    double m_target;
    QVariantAnimation* m_animation;
};

} // namespace tovan
