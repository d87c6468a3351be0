#pragma once

// Wall and processor time of a piece of work, as the bench programs print them.

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <vector>

namespace tovan::benchtiming {

// Processor time of this thread, which a busy machine inflates far less than wall time.
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Processor time of every thread of the process, for work that Qt hands to its pool threads.
inline double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Figure {
    double wall = 0;
    double cpu = 0;
};

// Medians of wall and processor time over `runs`.
template <typename F> Figure median(int runs, F&& f)
{
    std::vector<double> walls, cpus;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        const double cpu = threadCpuMs();
        t.start();
        f();
        walls.push_back(t.nsecsElapsed() / 1e6);
        cpus.push_back(threadCpuMs() - cpu);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

inline QString ms(const Figure& f, int decimals = 2)
{
    return QString::number(f.wall, 'f', decimals) + QStringLiteral(" ms wall, ") + QString::number(f.cpu, 'f', decimals)
         + QStringLiteral(" ms processor");
}

// The gaps between the ticks of a 1 ms timer on this thread while it runs: the longest is the
// longest the event loop was held.
class TickGaps {
public:
    TickGaps()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            m_gaps.push_back(m_sinceTick.nsecsElapsed() / 1e6);
            m_sinceTick.restart();
        });
    }
    void start()
    {
        m_gaps.clear();
        m_sinceTick.start();
        m_ticker.start();
    }
    // Stops, and sorts what was measured. The time since the last tick counts too: work that holds
    // the loop right before the end is measured also.
    void stop()
    {
        m_gaps.push_back(m_sinceTick.nsecsElapsed() / 1e6);
        m_ticker.stop();
        std::sort(m_gaps.begin(), m_gaps.end());
    }
    std::size_t ticks() const { return m_gaps.size(); }
    double longest() const { return m_gaps.empty() ? 0 : m_gaps.back(); }
    double percentile99() const { return m_gaps.empty() ? 0 : m_gaps[m_gaps.size() * 99 / 100]; }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    std::vector<double> m_gaps;
};

} // namespace tovan::benchtiming
