#pragma once

#include "foundation/ContinuousClock.h"

namespace tovan::test {

// A ContinuousClock that only moves when the test says so; advancing runs the timers that came due,
// in deadline order, each at its own deadline (so now() inside a callback reads its deadline).
class ManualClock final : public ContinuousClock {
public:
    Duration now() const override { return m_now; }
    void advance(Duration by);
    template <typename Rep, typename Period>
    void advance(std::chrono::duration<Rep, Period> by)
    {
        advance(std::chrono::duration_cast<Duration>(by));
    }
    int pendingTimers();
    // How many times a timer was set or cancelled (each would rearm a real clock's timer).
    int rearms() const { return m_rearms; }

protected:
    void rearm() override { ++m_rearms; }

private:
    Duration m_now{std::chrono::hours(1)};
    int m_rearms = 0;
};

} // namespace tovan::test
