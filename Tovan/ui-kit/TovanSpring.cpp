/*
 * Solves a damped spring in closed form and plays the result on one value. animateTo() records the
 * distance and speed at the start of a motion, asks the spring how long it takes to settle and
 * starts a driver on Qt's animation timer. The driver's ticks reach advanceTo(), which works out
 * the value from the elapsed time alone, so uneven ticks add no error. The value then goes through
 * setValue(), which signals real changes.
 */
#include "ui-kit/TovanSpring.h"

#include "ui-kit/TovanMotionPreference.h"

#include <QAbstractAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovan {

namespace tovanSpringDetail {

struct SpringTerms {
    double omega;  // natural angular frequency
    double zeta;   // damping fraction
};

SpringTerms termsOf(const TovanSpring& spring)
{
    // The floor keeps a zero or negative response from dividing by zero. Negative damping would
    // make the motion grow, so it counts as none.
    const double response = std::max(spring.response, 1e-4);
    return {2 * std::numbers::pi / response, std::max(spring.dampingFraction, 0.0)};
}

} // namespace tovanSpringDetail

double TovanSpring::displacement(double t, double x0, double v0) const
{
    const auto [w, z] = tovanSpringDetail::termsOf(*this);
    if (t <= 0)
        return x0;
    if (z < 1) {
        const double wd = w * std::sqrt(1 - z * z);
        return std::exp(-z * w * t) * (x0 * std::cos(wd * t) + (v0 + z * w * x0) / wd * std::sin(wd * t));
    }
    if (z == 1)
        return std::exp(-w * t) * (x0 + (v0 + w * x0) * t);
    // Overdamped: two decaying exponentials whose weights, a and x0 - a, are chosen to meet the
    // starting position and speed.
    const double root = std::sqrt(z * z - 1);
    const double r1 = -w * (z - root), r2 = -w * (z + root);
    const double a = (v0 - r2 * x0) / (r1 - r2);
    return a * std::exp(r1 * t) + (x0 - a) * std::exp(r2 * t);
}

double TovanSpring::velocity(double t, double x0, double v0) const
{
    const double h = 1e-5;
    if (t <= 0)
        return v0;
    // A difference quotient around t. Closer to the start than h, the backward step shrinks to t
    // so that it never reaches before the motion.
    return (displacement(t + h, x0, v0) - displacement(t - std::min(h, t), x0, v0)) / (h + std::min(h, t));
}

double TovanSpring::settlingTime(double x0, double v0, double tolerance) const
{
    const auto [w, z] = tovanSpringDetail::termsOf(*this);
    if (z < 1) {
        // The swings stay inside an envelope that decays at ζω.
        const double wd = w * std::sqrt(1 - z * z);
        const double amplitude = std::abs(x0) + std::abs(v0 + z * w * x0) / wd;
        if (amplitude <= tolerance)
            return 0;
        // An undamped swing never decays, and the division below would be by zero, so the 10
        // second cap stands in.
        if (z <= 0)
            return 10;
        // Solves amplitude · e^(-ζωt) = tolerance for t. The default spring from 1 at rest has
        // amplitude 2.46 and ζω 9.42, so ln(2.46 / 0.0005) / 9.42 gives about 0.90 s.
        return std::clamp(std::log(amplitude / tolerance) / (z * w), 0.0, 10.0);
    }
    // Without swings the motion turns toward the target at most once: step until it stays close.
    constexpr double step = 1.0 / 240;
    for (double t = 0; t < 10; t += step)
        if (std::abs(displacement(t, x0, v0)) <= tolerance && std::abs(velocity(t, x0, v0)) * step <= tolerance
            && std::abs(displacement(t + 0.25, x0, v0)) <= tolerance)
            return t;
    return 10;
}

// Runs on Qt's animation timer, so every spring on screen steps with the other animations.
class TovanSpringAnimation::Driver : public QAbstractAnimation {
public:
    explicit Driver(TovanSpringAnimation* owner) : m_owner(owner) { }
    // Minus one means no fixed end: the driver runs until advanceTo() or a new target stops it.
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int ms) override { m_owner->advanceTo(ms / 1000.0); }

private:
    TovanSpringAnimation* m_owner;
};

TovanSpringAnimation::TovanSpringAnimation(double value, QObject* parent)
    : QObject(parent)
    , m_value(value)
    , m_target(value)
{
}

TovanSpringAnimation::~TovanSpringAnimation() = default;

bool TovanSpringAnimation::isRunning() const
{
    return m_driver && m_driver->state() == QAbstractAnimation::Running;
}

void TovanSpringAnimation::animateTo(double target, TovanSpring spring)
{
    if (TovanMotionPreference::shared().reduceMotion()) {
        jumpTo(target);
        return;
    }
    if (target == m_target && (isRunning() || m_value == target))
        return;
    // Read before the driver stops, since isRunning() is false afterwards and the speed would be
    // lost.
    const double velocity = isRunning() ? m_velocity : 0;
    if (m_driver)
        m_driver->stop();
    m_target = target;
    m_spring = spring;
    // Measured from the target: going from 0 to 100 starts at -100, which advanceTo() adds back to
    // 100.
    m_startDisplacement = m_value - target;
    m_startVelocity = velocity;
    m_duration = spring.settlingTime(m_startDisplacement, m_startVelocity);
    if (m_duration <= 0) {
        jumpTo(target);
        return;
    }
    if (!m_driver)
        m_driver = std::make_unique<Driver>(this);
    m_driver->start();
}

void TovanSpringAnimation::jumpTo(double target)
{
    const bool wasRunning = isRunning();
    if (m_driver)
        m_driver->stop();
    m_target = target;
    m_velocity = 0;
    setValue(target);
    if (wasRunning)
        Q_EMIT finished();
}

void TovanSpringAnimation::advanceTo(double seconds)
{
    if (seconds >= m_duration) {
        if (m_driver)
            m_driver->stop();
        // Snaps to the exact target, dropping the remainder that the tolerance allowed.
        m_velocity = 0;
        setValue(m_target);
        Q_EMIT finished();
        return;
    }
    m_velocity = m_spring.velocity(seconds, m_startDisplacement, m_startVelocity);
    setValue(m_target + m_spring.displacement(seconds, m_startDisplacement, m_startVelocity));
}

void TovanSpringAnimation::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged(value);
}

} // namespace tovan
