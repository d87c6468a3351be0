#pragma once

#include "TestPatience.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QTest>
#include <QTimer>

#include <functional>

namespace tovan::test {

// A road walked by keys: each stop is reached when its check holds, and then its keys are pressed.
// The checks are asked on a timer, which runs inside the nested event loops a key opens (a modal
// file dialog's), so the road goes on through them as a person's hands do. A stop not reached within
// the suite's patience ends the road there.
class KeyRoad {
public:
    void then(QString stop, std::function<bool()> reached, std::function<void()> keys = {})
    {
        m_stops.append({std::move(stop), std::move(reached), std::move(keys)});
    }

    // Empty once every stop is reached, else the stop where it ended.
    QString walk()
    {
        QTimer tick;
        tick.setInterval(10);
        QDeadlineTimer deadline(test::tryPatienceMs);
        QString fault;
        qsizetype at = 0;
        bool busy = false;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (busy || at >= m_stops.size() || !fault.isEmpty())
                return;
            busy = true;
            if (m_stops.at(at).reached()) {
                if (m_stops.at(at).keys)
                    m_stops.at(at).keys();
                ++at;
                deadline = QDeadlineTimer(test::tryPatienceMs);
            } else if (deadline.hasExpired()) {
                fault = m_stops.at(at).stop;
            }
            busy = false;
        });
        tick.start();
        // Each stop has its own patience, counted by the tick.
        (void)QTest::qWaitFor([&] { return at >= m_stops.size() || !fault.isEmpty(); }, 60 * test::tryPatienceMs);
        const bool walked = at >= m_stops.size() && fault.isEmpty();
        if (!walked && fault.isEmpty())
            fault = m_stops.at(at).stop;
        m_stops.clear();
        return walked ? QString() : fault;
    }

private:
    struct Stop {
        QString stop;
        std::function<bool()> reached;
        std::function<void()> keys;
    };
    QList<Stop> m_stops;
};

} // namespace tovan::test
