/*
 * Moves time from deadline to deadline, asking again after each, so timers set meanwhile can still
 * run.
 */
#include "ManualClock.h"

namespace tovan::test {

void ManualClock::advance(Duration by)
{
    const Duration target = m_now + by;
    Duration next{};
    while (earliestDeadline(&next) && next <= target) {
        // An overdue deadline never turns the clock back.
        m_now = std::max(m_now, next);
        fireDue();
    }
    m_now = target;
    fireDue();
}

int ManualClock::pendingTimers()
{
    return pendingCount();
}

} // namespace tovan::test
