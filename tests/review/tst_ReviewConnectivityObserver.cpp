/*
 * Checks how ReviewConnectivityObserver turns path reports into a connected flag and its signals,
 * with a scripted monitor in place of a platform one. The factory given to the observer makes
 * monitors that write to one shared MonitorLog, through which a test counts starts and cancels and
 * plays reports by hand. A report changes the state when the event loop runs, so a test calls
 * settle() before it looks for the effect.
 */
#include "TestRegistry.h"

#include "review/model/ReviewConnectivityObserver.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tovan;

namespace reviewconnectivity_tests {

// Monitors made by one factory share this record: how many started, and the live handler.
struct MonitorLog {
    int started = 0;
    int cancelled = 0;
    // Null before the first start and after a cancel; report() then does nothing, as a cancelled
    // monitor has nobody to tell.
    NetworkPathMonitor::Handler handler;
    void report(NetworkPathStatus status)
    {
        if (handler)
            handler(status);
    }
};

class ScriptedMonitor final : public NetworkPathMonitor {
public:
    explicit ScriptedMonitor(std::shared_ptr<MonitorLog> log) : m_log(std::move(log)) { }
    void start(Handler handler) override
    {
        ++m_log->started;
        // A restart goes through here on the same log, so report() then reaches the handler of the
        // newest start.
        m_log->handler = std::move(handler);
    }
    void cancel() override
    {
        ++m_log->cancelled;
        m_log->handler = nullptr;
    }

private:
    std::shared_ptr<MonitorLog> m_log;
};

NetworkPathMonitorFactory factoryFor(const std::shared_ptr<MonitorLog>& log)
{
    // The lambda keeps the log alive and makes a new monitor per call, so the counts add up over a
    // restart.
    return [log] { return std::make_unique<ScriptedMonitor>(log); };
}

void settle()
{
    // Delivers what is queued so far, which is how a report made on this thread gets applied.
    QCoreApplication::processEvents();
}

} // namespace reviewconnectivity_tests

using namespace reviewconnectivity_tests;

class ReviewConnectivityObserverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsConnectedWithoutMonitor()
    {
        auto log = std::make_shared<MonitorLog>();
        ReviewConnectivityObserver observer(factoryFor(log));
        QVERIFY(observer.isConnected());
        QVERIFY(!observer.isRunning());
        QCOMPARE(log->started, 0);
    }

    void reports_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("notifications");
        // The statuses travel as ints so the column needs no metatype for the enum; reports()
        // casts them back.
        const int ok = int(NetworkPathStatus::satisfied), lost = int(NetworkPathStatus::unsatisfied),
                  needs = int(NetworkPathStatus::requiresConnection);
        // The observer starts out connected, so a first "satisfied" changes nothing and sends no
        // signal.
        QTest::newRow("equal first report is silent") << QList<int>{ok} << true << 0;
        QTest::newRow("loss") << QList<int>{lost} << false << 1;
        QTest::newRow("loss and return") << QList<int>{ok, lost, ok} << true << 2;
        QTest::newRow("requires a connection") << QList<int>{needs} << false << 1;
        // Both other statuses count as disconnected, so of these three reports the first alone
        // flips the flag.
        QTest::newRow("still offline") << QList<int>{lost, needs, lost} << false << 1;
    }
    void reports()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(bool, connected);
        QFETCH(int, notifications);
        auto log = std::make_shared<MonitorLog>();
        ReviewConnectivityObserver observer(factoryFor(log));
        QSignalSpy changed(&observer, &ReviewConnectivityObserver::changed);
        observer.start();
        for (int status : statuses) {
            log->report(NetworkPathStatus(status));
            settle();
        }
        QCOMPARE(observer.isConnected(), connected);
        QCOMPARE(changed.size(), notifications);
    }

    void reportsReachTheStateOnlyFromTheEventLoop()
    {
        auto log = std::make_shared<MonitorLog>();
        ReviewConnectivityObserver observer(factoryFor(log));
        observer.start();
        log->report(NetworkPathStatus::unsatisfied);
        // Still the old value: the report waits in the queue even though it was made on the
        // observer's own thread.
        QVERIFY(observer.isConnected());
        settle();
        QVERIFY(!observer.isConnected());
    }

    void doubleStartMakesOneMonitor()
    {
        auto log = std::make_shared<MonitorLog>();
        ReviewConnectivityObserver observer(factoryFor(log));
        QSignalSpy monitorChanged(&observer, &ReviewConnectivityObserver::monitorChanged);
        observer.start();
        // A start while running is ignored: no second monitor starts and monitorChanged is not
        // sent again.
        observer.start();
        QCOMPARE(log->started, 1);
        QCOMPARE(monitorChanged.size(), 1);
        QVERIFY(observer.isRunning());
    }

    void stopCancelsClearsAndKeepsTheValue()
    {
        auto log = std::make_shared<MonitorLog>();
        ReviewConnectivityObserver observer(factoryFor(log));
        observer.start();
        log->report(NetworkPathStatus::unsatisfied);
        settle();
        // The spies are made after the loss, so they count what the stops do and nothing earlier.
        QSignalSpy monitorChanged(&observer, &ReviewConnectivityObserver::monitorChanged);
        QSignalSpy changed(&observer, &ReviewConnectivityObserver::changed);
        observer.stop();
        QCOMPARE(log->cancelled, 1);
        QVERIFY(!observer.isRunning());
        // Stopping keeps the last known value; it does not fall back to the initial "connected".
        QVERIFY(!observer.isConnected());
        observer.stop(); // already idle: the monitor is cleared again, nothing is cancelled
        QCOMPARE(log->cancelled, 1);
        QCOMPARE(monitorChanged.size(), 2);
        QCOMPARE(changed.size(), 0);
    }

    void restartMakesAFreshMonitorAndAnEqualReportIsSilent()
    {
        auto log = std::make_shared<MonitorLog>();
        ReviewConnectivityObserver observer(factoryFor(log));
        observer.start();
        log->report(NetworkPathStatus::unsatisfied);
        settle();
        observer.stop();
        observer.start();
        QCOMPARE(log->started, 2);
        // Made after the restart, so it would also show whether the next equal report notifies.
        QSignalSpy changed(&observer, &ReviewConnectivityObserver::changed);
        log->report(NetworkPathStatus::unsatisfied);
        settle();
        // The loss outlived both stop and restart, so hearing it again from the new monitor is no
        // change.
        QCOMPARE(changed.size(), 0);
        log->report(NetworkPathStatus::satisfied);
        settle();
        QCOMPARE(changed.size(), 1);
        QVERIFY(observer.isConnected());
    }

    void reportQueuedBeforeStopStillApplies()
    {
        auto log = std::make_shared<MonitorLog>();
        ReviewConnectivityObserver observer(factoryFor(log));
        observer.start();
        log->report(NetworkPathStatus::unsatisfied); // on its way to the main thread
        // Cancels the monitor but does not withdraw the change that is already queued.
        observer.stop();
        settle();
        QVERIFY(!observer.isConnected());
    }

    void lateReportAfterTheObserverWentIsDropped()
    {
        auto log = std::make_shared<MonitorLog>();
        NetworkPathMonitor::Handler kept;
        {
            ReviewConnectivityObserver observer(factoryFor(log));
            observer.start();
            // A copy, since cancelling clears the handler in the log and the test must still call
            // it afterwards.
            kept = log->handler;
            kept(NetworkPathStatus::unsatisfied); // queued, not yet applied
        }
        QCOMPARE(log->cancelled, 1); // going away cancels the monitor
        kept(NetworkPathStatus::satisfied); // a report after the observer is gone
        settle();                           // neither report reaches freed memory
        QCOMPARE(log->started, 1);
    }
};

TOVAN_TEST(ReviewConnectivityObserverTest)
#include "tst_ReviewConnectivityObserver.moc"
