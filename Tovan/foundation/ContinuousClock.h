#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tovan {

class ContinuousClock;

namespace detail {
struct ClockTimerState;
}

// A pending one-shot timer of a ContinuousClock. Move-only; cancelling (or destroying) it guarantees
// that its callback will not run. A cancelled handle stays a valid, inactive value.
class ClockTimer {
public:
    ClockTimer() = default;
    ClockTimer(ClockTimer&&) noexcept = default;
    ClockTimer& operator=(ClockTimer&& other) noexcept;
    ClockTimer(const ClockTimer&) = delete;
    ClockTimer& operator=(const ClockTimer&) = delete;
    ~ClockTimer();

    void cancel();
    // True while the callback has neither run nor been cancelled.
    bool isPending() const;
    // True when this handle was made by a clock (even if it has fired or was cancelled since).
    bool isValid() const { return m_state != nullptr; }

private:
    friend class ContinuousClock;
    explicit ClockTimer(std::shared_ptr<detail::ClockTimerState> state) : m_state(std::move(state)) { }
    std::shared_ptr<detail::ClockTimerState> m_state;
};

// A monotonic clock that keeps counting while the computer sleeps, with one-shot timers measured on
// it. Timers fire on the thread that owns the clock (the main thread for system()). QTimer runs on
// CLOCK_MONOTONIC, which stops during suspend, so a "dismiss after 3 s" would otherwise wait the whole
// night out; the system clock uses a CLOCK_BOOTTIME timerfd instead.
class ContinuousClock {
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~ContinuousClock();

    // Time since an arbitrary fixed origin.
    virtual Duration now() const = 0;

    // Calls `fire` once, `delay` from now (a delay of zero or less fires on the next pass of the event
    // loop, never synchronously).
    ClockTimer schedule(Duration delay, std::function<void()> fire);

    // The process's clock; create and use it on the main thread.
    static ContinuousClock& system();

protected:
    struct Entry {
        Duration deadline;
        std::shared_ptr<detail::ClockTimerState> state;
    };
    // Called after a timer was added or cancelled; the clock arranges to call fireDue() by the
    // earliest pending deadline.
    virtual void rearm() = 0;
    // Runs every pending timer whose deadline is not after now(), earliest first (equal deadlines in
    // the order they were scheduled), including those scheduled by the callbacks themselves.
    void fireDue();
    // Earliest pending deadline, if any.
    bool earliestDeadline(Duration* out);
    int pendingCount();

private:
    friend class ClockTimer;
    void prune();
    std::vector<Entry> m_entries;
    unsigned long long m_sequence = 0;
};

} // namespace tovan
