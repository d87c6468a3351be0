/*
 * Queues jobs under m_mutex and runs them on a worker thread that the first post starts. Before
 * each job the worker passes a process-wide gate, which stays shut while the count of holds is
 * above zero. Worker and idle waiters share one condition variable, so each rechecks its own
 * condition on waking.
 */
#include "foundation/BackgroundWriter.h"

namespace tovan {

namespace backgroundwriter_detail {
namespace {
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int holds = 0;
    int waiting = 0;
};

Gate& gate()
{
    static Gate g;
    return g;
}

void passGate()
{
    Gate& g = gate();
    std::unique_lock lock(g.mutex);
    if (g.holds == 0)
        return;
    ++g.waiting;
    g.changed.notify_all();
    g.changed.wait(lock, [&] { return g.holds == 0; });
    --g.waiting;
}
} // namespace
} // namespace backgroundwriter_detail
namespace bw = backgroundwriter_detail;

BackgroundWriter::Hold::Hold()
{
    std::lock_guard lock(bw::gate().mutex);
    ++bw::gate().holds;
}

void BackgroundWriter::Hold::release()
{
    // An explicit release followed by the destructor's lowers the count once, not twice.
    if (!m_holding)
        return;
    m_holding = false;
    std::lock_guard lock(bw::gate().mutex);
    --bw::gate().holds;
    bw::gate().changed.notify_all();
}

int BackgroundWriter::heldJobs()
{
    std::lock_guard lock(bw::gate().mutex);
    return bw::gate().waiting;
}

BackgroundWriter::~BackgroundWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // The join lasts until the queue is empty, so a Hold still in force with a job queued blocks
    // it.
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundWriter::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

void BackgroundWriter::waitForIdle()
{
    std::unique_lock lock(m_mutex);
    // A popped job has left the queue but may still be running, hence m_running.
    while (!m_jobs.empty() || m_running) {
        ++m_idleWaiters;
        m_changed.wait(lock);
        --m_idleWaiters;
    }
}

int BackgroundWriter::idleWaiters()
{
    std::lock_guard lock(m_mutex);
    return m_idleWaiters;
}

void BackgroundWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return !m_jobs.empty() || m_stopping; });
        if (m_jobs.empty())
            return; // stopping, with nothing left to run
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        // Unlocked, so a job can itself call post without deadlock.
        lock.unlock();
        bw::passGate();
        job();
        // Destroys the job's captures before idle is reported, and outside the lock.
        job = nullptr;
        lock.lock();
        m_running = false;
        m_changed.notify_all();
    }
}

} // namespace tovan
