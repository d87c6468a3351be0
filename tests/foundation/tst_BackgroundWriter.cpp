#include "TestRegistry.h"

#include "foundation/BackgroundWriter.h"

#include <QObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace tovan;

// The one thread the stores hand their writes to: jobs one at a time in the order given, off the
// thread that gave them, and a wait for idle that ends only once the job under way has ended.
class BackgroundWriterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void jobsRunOneAtATimeInTheOrderGiven()
    {
        BackgroundWriter writer;
        std::vector<int> order; // touched by the writer's thread only until it is idle
        std::atomic<int> running = 0;
        std::atomic<int> mostAtOnce = 0;
        std::atomic<bool> onThisThread = false;
        const std::thread::id here = std::this_thread::get_id();
        for (int i = 0; i < 40; ++i)
            writer.post([&, i] {
                const int now = ++running;
                mostAtOnce = std::max(mostAtOnce.load(), now);
                if (std::this_thread::get_id() == here)
                    onThisThread = true;
                order.push_back(i);
                --running;
            });
        writer.waitForIdle();
        std::vector<int> expected(40);
        for (int i = 0; i < 40; ++i)
            expected[size_t(i)] = i;
        QCOMPARE(order, expected);
        QCOMPARE(mostAtOnce.load(), 1);
        QVERIFY(!onThisThread);
    }

    // A job the test holds while it runs, with nothing queued behind it: a wait for idle sleeps
    // until the test lets the job end, and finds it ended.
    void waitingForIdleWaitsForTheRunningJob()
    {
        BackgroundWriter writer;
        QSemaphore started;
        QSemaphore go;
        const auto letGo = qScopeGuard([&] { go.release(); }); // a failed check leaves no thread held
        std::atomic<bool> ended = false;
        writer.post([&] {
            started.release();
            go.acquire();
            ended = true;
        });
        started.acquire(); // running, and the queue empty
        std::atomic<bool> returned = false;
        std::atomic<bool> endedAtReturn = false;
        std::thread waiter([&] {
            writer.waitForIdle();
            endedAtReturn = ended.load();
            returned = true;
        });
        const auto join = qScopeGuard([&] {
            go.release();
            waiter.join();
        });
        // Asleep in the wait, or back from it: which one is the writer's, not the scheduler's.
        QVERIFY(QTest::qWaitFor([&] { return returned || writer.idleWaiters() == 1; }, test::tryPatienceMs));
        QVERIFY2(!returned, "the wait for idle returned while a job was running");
        go.release();
        QVERIFY(QTest::qWaitFor([&] { return returned.load(); }, test::tryPatienceMs));
        QVERIFY(endedAtReturn);
        QCOMPARE(writer.idleWaiters(), 0);
    }

    // While a hold lives no job starts; once it is let go the job runs.
    void aHoldKeepsJobsFromStarting()
    {
        BackgroundWriter writer;
        std::atomic<bool> ran = false;
        BackgroundWriter::Hold hold;
        writer.post([&] { ran = true; });
        QVERIFY(QTest::qWaitFor([] { return BackgroundWriter::heldJobs() == 1; }, test::tryPatienceMs));
        QVERIFY(!ran);
        hold.release();
        writer.waitForIdle();
        QVERIFY(ran);
        QCOMPARE(BackgroundWriter::heldJobs(), 0);
    }
};

TOVAN_TEST(BackgroundWriterTest)
#include "tst_BackgroundWriter.moc"
