/*
 * Keeps one-shot timers as an unsorted list of deadlines with shared states, and runs those that
 * have come due. Scheduling adds an entry and rearms one system timer for the earliest deadline;
 * when that expires, the due callbacks run and the timer is armed for the rest. A handle and its
 * list entry share one state, so cancelling marks the state and pruning then drops the entry.
 * There is no lock, so scheduling, cancelling and firing must stay on one thread.
 */
#include "foundation/ContinuousClock.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <ctime>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace tovan {

namespace detail {
// Shared by the caller's handle and the clock's entry. Once pending is false it stays false. The
// clock pointer turns null when the clock goes first, so a handle that outlives it has nothing to
// call into.
struct ClockTimerState {
    ContinuousClock* clock = nullptr;
    std::function<void()> fire;
    unsigned long long sequence = 0;
    bool pending = true;
};
} // namespace detail

ClockTimer& ClockTimer::operator=(ClockTimer&& other) noexcept
{
    // Moving a handle onto itself must not cancel its timer. Any other assignment ends the timer
    // held so far.
    if (this != &other) {
        cancel();
        m_state = std::move(other.m_state);
    }
    return *this;
}

ClockTimer::~ClockTimer()
{
    cancel();
}

void ClockTimer::cancel()
{
    if (!m_state || !m_state->pending)
        return;
    // This comes before prune(), which picks entries by this flag. Clearing the callback frees
    // what it captured, even while the handle keeps the state alive.
    m_state->pending = false;
    m_state->fire = nullptr;
    if (m_state->clock) {
        m_state->clock->prune();
        m_state->clock->rearm();
    }
}

bool ClockTimer::isPending() const
{
    return m_state && m_state->pending;
}

ContinuousClock::~ContinuousClock()
{
    for (auto& entry : m_entries) {
        entry.state->clock = nullptr;
        entry.state->pending = false;
        entry.state->fire = nullptr;
    }
}

ClockTimer ContinuousClock::schedule(Duration delay, std::function<void()> fire)
{
    auto state = std::make_shared<detail::ClockTimerState>();
    state->clock = this;
    state->fire = std::move(fire);
    state->sequence = ++m_sequence;
    // A negative delay counts as zero, so -5 ms gives a deadline of now.
    m_entries.push_back(Entry{now() + std::max(delay, Duration::zero()), state});
    rearm();
    return ClockTimer(state);
}

void ContinuousClock::prune()
{
    std::erase_if(m_entries, [](const Entry& e) { return !e.state->pending; });
}

bool ContinuousClock::earliestDeadline(Duration* out)
{
    prune();
    if (m_entries.empty())
        return false;
    *out = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
               return a.deadline < b.deadline;
           })->deadline;
    return true;
}

int ContinuousClock::pendingCount()
{
    prune();
    return static_cast<int>(m_entries.size());
}

void ContinuousClock::fireDue()
{
    for (;;) {
        prune();
        const Duration current = now();
        auto due = m_entries.end();
        // Of equal deadlines the lower sequence wins. At time 100, with deadlines 90 (second
        // scheduled), 90 (first scheduled) and 120, the first runs, then the second, and 120
        // stays.
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->deadline > current)
                continue;
            if (due == m_entries.end() || it->deadline < due->deadline
                || (it->deadline == due->deadline && it->state->sequence < due->state->sequence))
                due = it;
        }
        if (due == m_entries.end())
            break;
        // Entry and callback are taken out before the call, because the callback may schedule or
        // cancel timers and so change the list under the iterator.
        auto state = due->state;
        m_entries.erase(due);
        state->pending = false;
        auto fire = std::move(state->fire);
        state->fire = nullptr;
        if (fire)
            fire();
    }
    rearm();
}

namespace {

ContinuousClock::Duration bootTimeNow()
{
    timespec ts{};
#ifdef CLOCK_BOOTTIME
    clock_gettime(CLOCK_BOOTTIME, &ts);
#else
    clock_gettime(CLOCK_MONOTONIC, &ts);
#endif
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// CLOCK_BOOTTIME keeps counting through suspend; a timerfd on it wakes us at the right moment even
// when the deadline passed while the machine slept. Without timerfd, a QTimer is the fallback.
class SystemClock final : public ContinuousClock {
public:
    SystemClock()
    {
#ifdef Q_OS_LINUX
        m_fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_fd >= 0) {
            m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
            QObject::connect(m_notifier, &QSocketNotifier::activated, [this] {
                unsigned long long expirations = 0;
                // Reading makes the descriptor unreadable again; otherwise the notifier would keep
                // activating. The count is not needed, as fireDue() compares deadlines with now().
                [[maybe_unused]] auto n = ::read(m_fd, &expirations, sizeof expirations);
                fireDue();
            });
            return;
        }
#endif
        m_timer = new QTimer;
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, [this] { fireDue(); });
    }

    Duration now() const override { return bootTimeNow(); }

protected:
    void rearm() override
    {
        Duration deadline{};
        const bool any = earliestDeadline(&deadline);
#ifdef Q_OS_LINUX
        if (m_fd >= 0) {
            // Left at zero when nothing is pending, which disarms the timer.
            itimerspec armed{};
            if (any) {
                // An absolute value of zero would disarm the timer; a deadline is never that early.
                const auto ns = std::max<long long>(deadline.count(), 1);
                // 2,500,000,000 ns becomes 2 s and 500,000,000 ns.
                armed.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
                armed.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
            }
            timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &armed, nullptr);
            return;
        }
#endif
        if (!any) {
            m_timer->stop();
            return;
        }
        // Rounded up, so 1.2 ms waits 2 ms. Rounding down would wake too early and then spin on
        // zero-length waits.
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now());
        m_timer->start(std::max<qint64>(remaining.count(), 0));
    }

private:
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace

ContinuousClock& ContinuousClock::system()
{
    // Never destroyed: timers may be cancelled by objects that outlive static destruction order.
    static auto* clock = new SystemClock;
    return *clock;
}

} // namespace tovan
