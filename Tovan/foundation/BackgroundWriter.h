#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tovan {

// One thread that runs jobs one at a time, in the order they were given: the stores that write to
// disk (user defaults, the pending review queue) hand their synced writes to one, so the interface
// thread never waits on the disk. The thread starts with the first job; a job reports back to the
// thread that gave it by a queued call of its own.
class BackgroundWriter {
public:
    BackgroundWriter() = default;
    // Runs every job given, then ends the thread.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    void post(std::function<void()> job);
    // Blocks until every job given so far has run.
    void waitForIdle();

    // For tests: while one lives, no writer of the process starts a job (one already running goes
    // on to its end), so a test decides when a write lands.
    class Hold {
    public:
        Hold();
        ~Hold() { release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        void release();

    private:
        bool m_holding = true;
    };
    // For tests: how many writers have a job waiting at a hold.
    static int heldJobs();
    // For tests: how many threads are asleep in waitForIdle, waiting for a job to end.
    int idleWaiters();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false; // a job is running
    bool m_stopping = false;
    int m_idleWaiters = 0;
    std::thread m_thread;
};

} // namespace tovan
