#pragma once

// How the window fares while hostile input goes in, as the hostile-input programs measure it.

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace tovan::hostileprobe {

// A size in this process's status (VmHWM, VmRSS), in MB.
inline double statusMB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The peak resident set of this process, in MB.
inline double peakResidentMB()
{
    return statusMB("VmHWM");
}

// The resident set of this process now, in MB.
inline double residentMB()
{
    return statusMB("VmRSS");
}

// From its making until finish(), how late a 5 ms timer fires: the longest stretch in which the
// window could not have answered input.
class GapTimer {
public:
    GapTimer()
    {
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_tick.setInterval(5);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { note(); });
        m_tick.start();
    }
    // The worst gap, the stretch up to now included.
    double finish()
    {
        m_tick.stop();
        note();
        return m_worstMs;
    }
    double elapsedMs() const { return m_clock.nsecsElapsed() / 1e6; }

private:
    void note()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_worstMs = std::max(m_worstMs, (now - m_last) / 1e6 - 5);
        m_last = now;
    }

    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_worstMs = 0;
    QTimer m_tick;
};

// What a probe came to: the worst gap while it ran, and whether what it waited for came.
struct ProbeOutcome {
    double gap = 0;
    bool came = false;
};

// Runs `start` from the event loop, then turns it until `done` (or `limitMs`).
inline ProbeOutcome probeUntil(const std::function<void()>& start, const std::function<bool()>& done, int limitMs)
{
    GapTimer gaps;
    bool started = false;
    QTimer::singleShot(0, [&] {
        started = true;
        start();
    });
    const bool came = QTest::qWaitFor([&] { return started && done(); }, limitMs);
    return {gaps.finish(), came};
}

} // namespace tovan::hostileprobe
