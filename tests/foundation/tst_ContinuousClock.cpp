/*
 * Checks that one-shot timers fire at their deadlines and that their handles control them. Most
 * tests run on a ManualClock, where advance() moves time and fires due callbacks before it
 * returns, so results are read straight after it. The sleep test also pumps the event loop, and
 * the last test waits on the system clock. A timer lives only as long as its handle, which is why
 * each returned handle is kept in a variable.
 */
#include "ManualClock.h"
#include "TestRegistry.h"

#include "foundation/Async.h"
#include "foundation/ContinuousClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

using namespace std::chrono_literals;
using tovan::ClockTimer;
using tovan::ContinuousClock;
using tovan::test::ManualClock;

class ContinuousClockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void manualClockFiresInDeadlineOrder()
    {
        ManualClock clock;
        QStringList fired;
        auto late = clock.schedule(300ms, [&] { fired << "late"; });
        auto early = clock.schedule(100ms, [&] { fired << "early"; });
        auto tie = clock.schedule(100ms, [&] { fired << "tie"; });
        clock.advance(99ms);
        QVERIFY(fired.isEmpty());
        // Time now stands at exactly 100ms, so a deadline counts as reached when the clock equals
        // it. Equal deadlines fire in the order they were scheduled.
        clock.advance(1ms);
        QCOMPARE(fired, (QStringList{"early", "tie"}));
        QVERIFY(!early.isPending());
        QVERIFY(late.isPending());
        clock.advance(1s);
        QCOMPARE(fired, (QStringList{"early", "tie", "late"}));
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void cancelledAndDestroyedTimersNeverFire()
    {
        ManualClock clock;
        int fired = 0;
        auto kept = clock.schedule(10ms, [&] { ++fired; });
        kept.cancel();
        QVERIFY(kept.isValid());
        QVERIFY(!kept.isPending());
        {
            // The handle dies at the closing brace, before the clock moves, and takes its timer
            // with it.
            auto dropped = clock.schedule(10ms, [&] { ++fired; });
        }
        clock.advance(1s);
        QCOMPARE(fired, 0);
    }

    void callbacksSeeTheirDeadlineAndMayScheduleMore()
    {
        ManualClock clock;
        const auto start = clock.now();
        QList<ContinuousClock::Duration> seen;
        // Declared outside the callback: a handle local to it would be destroyed on return and
        // cancel the nested timer.
        ClockTimer second;
        auto first = clock.schedule(100ms, [&] {
            seen << clock.now() - start;
            second = clock.schedule(50ms, [&] { seen << clock.now() - start; });
        });
        // One advance runs both: the first callback sees 100ms, and the timer it adds is due at
        // 100 + 50 = 150ms, still inside the same second.
        clock.advance(1s);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0), ContinuousClock::Duration(100ms));
        QCOMPARE(seen.at(1), ContinuousClock::Duration(150ms));
    }

    void movingAHandleCancelsTheOneItReplaces()
    {
        ManualClock clock;
        int a = 0, b = 0;
        ClockTimer slot = clock.schedule(10ms, [&] { ++a; });
        slot = clock.schedule(10ms, [&] { ++b; });
        clock.advance(20ms);
        QCOMPARE(a, 0);
        QCOMPARE(b, 1);
    }

    // The time comes and the stop is asked for before the event loop runs: one wake-up, no
    // resumption left queued for the finished frame.
    void sleepWhoseTimeAndStopMeetWakesOnce()
    {
        ManualClock clock;
        std::stop_source stop;
        int ended = 0;
        int cancelled = 0;
        QObject owner;
        tovan::async::start(&owner, tovan::async::sleep(clock, std::chrono::seconds(3), stop.get_token()),
                            [&ended] { ++ended; }, [&cancelled](std::exception_ptr) { ++cancelled; });
        clock.advance(std::chrono::seconds(3));
        stop.request_stop();
        // Several passes, so that a second resumption left in the queue would run and be counted.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(ended + cancelled, 1);
    }

    void systemClockFiresOnTheEventLoop()
    {
        auto& clock = ContinuousClock::system();
        const auto before = clock.now();
        bool fired = false;
        auto timer = clock.schedule(20ms, [&] { fired = true; });
        QVERIFY(!fired);
        QTRY_VERIFY(fired);
        QVERIFY(clock.now() - before >= ContinuousClock::Duration(20ms));
        bool cancelled = false;
        auto other = clock.schedule(10ms, [&] { cancelled = true; });
        other.cancel();
        bool after = false;
        // Due 20ms after the cancelled timer, so once this one has fired the other has had its
        // chance.
        auto marker = clock.schedule(30ms, [&] { after = true; });
        QTRY_VERIFY(after);
        QVERIFY(!cancelled);
    }
};

TOVAN_TEST(ContinuousClockTest)
#include "tst_ContinuousClock.moc"
