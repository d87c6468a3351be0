#pragma once

#include <QObject>

#include <memory>

namespace tovan {

// A spring as the layouts name one: `response` is roughly the time (seconds) one swing takes, and
// `dampingFraction` how much of the overshoot is damped away (1: none, below 1: it bounces).
// Unit mass, stiffness (2π / response)², damping 4π · dampingFraction / response.
struct TovanSpring {
    double response = 0.55;
    double dampingFraction = 0.825;

    // Displacement from the target `seconds` after a motion began `from` away from it at `velocity`
    // (units per second).
    double displacement(double seconds, double from, double velocity = 0) const;
    double velocity(double seconds, double from, double velocity = 0) const;
    // The share of the way covered after `seconds` of a motion from rest (0 … about 1, more while it
    // overshoots).
    double progress(double seconds) const { return 1 - displacement(seconds, 1); }
    // Time after which the motion stays within `tolerance` of the target.
    double settlingTime(double from, double velocity = 0, double tolerance = 0.0005) const;

    bool operator==(const TovanSpring&) const = default;
};

// One value carried toward its target along a spring. A new target while it moves keeps the
// current velocity. Under the kit's reduce-motion preference the value jumps to the target.
class TovanSpringAnimation : public QObject {
    Q_OBJECT
public:
    explicit TovanSpringAnimation(double value = 0, QObject* parent = nullptr);
    ~TovanSpringAnimation() override;

    double value() const { return m_value; }
    double target() const { return m_target; }
    // The spring of the latest motion.
    TovanSpring spring() const { return m_spring; }
    bool isRunning() const;

    void animateTo(double target, TovanSpring spring);
    void jumpTo(double target);
    // Where the motion is `seconds` after its latest start; drives the value (the animation timer
    // calls it, tests may too).
    void advanceTo(double seconds);

Q_SIGNALS:
    void valueChanged(double value);
    void finished();

private:
    class Driver;
    void setValue(double value);

    double m_value;
    double m_target;
    double m_startDisplacement = 0;
    double m_startVelocity = 0;
    double m_velocity = 0;
    double m_duration = 0;
    TovanSpring m_spring;
    std::unique_ptr<Driver> m_driver;
};

} // namespace tovan
