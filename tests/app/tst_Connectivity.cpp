/*
 * Tests the connectivity observer against a fake path monitor, and the offline banner for its
 * texts, contrast and width. The observer gets its monitors from a factory, and those made by
 * fakeFactory write to a state object the test also holds, so a test can count starts and cancels
 * and push a status through the stored handler. The observer handles an update from the event
 * loop, not inside the handler call, so a test runs processEvents between delivering a status and
 * reading the result.
 */
#include "TestRegistry.h"

#include "app/TovanConnectivityObserver.h"
#include "app/TovanOfflineBanner.h"
#include "ui-kit/TovanPalette.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace tovan;

namespace {
// Shared by the test and the monitors made for it, so the counts stay readable after a monitor is
// gone and add up over successive ones: a start, a stop and another start leave started at 2.
struct FakeMonitorState {
    int started = 0;
    int cancelled = 0;
    NetworkPathMonitor::Handler handler;
    // Does nothing before a start or after a cancel, since the handler is empty then.
    void deliver(NetworkPathStatus status)
    {
        if (handler)
            handler(status);
    }
};

class FakeMonitor : public NetworkPathMonitor {
public:
    explicit FakeMonitor(std::shared_ptr<FakeMonitorState> state) : m_state(std::move(state)) {}
    // Replaces the handler in the shared state, so after a restart deliver() reaches the newest
    // monitor's handler.
    void start(Handler handler) override
    {
        ++m_state->started;
        m_state->handler = std::move(handler);
    }
    void cancel() override
    {
        ++m_state->cancelled;
        m_state->handler = nullptr;
    }

private:
    std::shared_ptr<FakeMonitorState> m_state;
};

NetworkPathMonitorFactory fakeFactory(std::shared_ptr<FakeMonitorState> state)
{
    // The state is captured by value, so the factory keeps it alive, and a further call gives a
    // new monitor on the same state.
    return [state] { return std::make_unique<FakeMonitor>(state); };
}

// Counts the queued calls the event loop delivers to one object, by its address: it sees a call
// that would reach an object already gone.
class CallsTo : public QObject {
public:
    // The filter sits on the application because one installed on the observer would end with it,
    // and the calls of interest come after that.
    CallsTo() { QCoreApplication::instance()->installEventFilter(this); }
    // Only compared, never dereferenced, so it may hold the address of a destroyed object.
    const void* receiver = nullptr;
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt delivers a queued call as a MetaCall event.
        if (receiver && watched == receiver && event->type() == QEvent::MetaCall)
            ++count;
        // False lets the event go on to its receiver, so counting doesn't change what is
        // delivered.
        return false;
    }
};
} // namespace

class ConnectivityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectedUntilToldOtherwise()
    {
        auto state = std::make_shared<FakeMonitorState>();
        TovanConnectivityObserver observer(fakeFactory(state));
        QVERIFY(observer.isConnected());
        QVERIFY(!observer.isRunning());
        QCOMPARE(state->started, 0);
    }

    void startTwiceMakesOneMonitor()
    {
        auto state = std::make_shared<FakeMonitorState>();
        TovanConnectivityObserver observer(fakeFactory(state));
        observer.start();
        observer.start();
        QCOMPARE(state->started, 1);
        QVERIFY(observer.isRunning());
    }

    void pathUpdates_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<bool>("connected");
        // Counts changes of the connected value, not deliveries. In "lost twice" the first status
        // turns true into false and the second leaves it false, which makes 1.
        QTest::addColumn<int>("notifications");
        const int ok = int(NetworkPathStatus::satisfied), no = int(NetworkPathStatus::unsatisfied),
                  needs = int(NetworkPathStatus::requiresConnection);
        QTest::newRow("unsatisfied") << QList<int>{no} << false << 1;
        QTest::newRow("requires a connection") << QList<int>{needs} << false << 1;
        QTest::newRow("back again") << QList<int>{no, ok} << true << 2;
        QTest::newRow("satisfied while connected") << QList<int>{ok, ok} << true << 0;
        QTest::newRow("lost twice") << QList<int>{no, needs} << false << 1;
    }
    void pathUpdates()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(bool, connected);
        QFETCH(int, notifications);
        auto state = std::make_shared<FakeMonitorState>();
        TovanConnectivityObserver observer(fakeFactory(state));
        QSignalSpy changed(&observer, &TovanConnectivityObserver::changed);
        observer.start();
        for (int s : statuses) {
            state->deliver(NetworkPathStatus(s));
            // Run inside the loop so that one status is handled before the next arrives; "back
            // again" must show up as two separate changes.
            QCoreApplication::processEvents();
        }
        QCOMPARE(observer.isConnected(), connected);
        QCOMPARE(changed.size(), notifications);
    }

    void stopThenStartMakesANewMonitor()
    {
        auto state = std::make_shared<FakeMonitorState>();
        TovanConnectivityObserver observer(fakeFactory(state));
        observer.start();
        state->deliver(NetworkPathStatus::unsatisfied);
        QCoreApplication::processEvents();
        observer.stop();
        QCOMPARE(state->cancelled, 1);
        QVERIFY(!observer.isRunning());
        QVERIFY(!observer.isConnected()); // keeps its last value while stopped
        observer.start();
        QCOMPARE(state->started, 2);
        // The state now holds the second monitor's handler, so this update proves that the
        // restarted observer listens to the new monitor.
        state->deliver(NetworkPathStatus::satisfied);
        QCoreApplication::processEvents();
        QVERIFY(observer.isConnected());
    }

    void updateOnItsWayWhenTheObserverGoes()
    {
        auto state = std::make_shared<FakeMonitorState>();
        QCoreApplication::processEvents(); // nothing left over from earlier cases
        CallsTo callsToGone;
        NetworkPathMonitor::Handler kept;
        {
            TovanConnectivityObserver observer(fakeFactory(state));
            observer.start();
            callsToGone.receiver = &observer;
            // A copy is needed because cancel() empties the one in the shared state, and the call
            // after the observer has gone needs a handler to call.
            kept = state->handler;
            kept(NetworkPathStatus::unsatisfied); // queued, not yet handled
        }
        // Going away cancels the monitor, and the update it had queued is dropped with it.
        QCOMPARE(state->cancelled, 1);
        QVERIFY(!state->handler);
        // A monitor that still calls the handler afterwards reaches nothing.
        kept(NetworkPathStatus::satisfied);
        // Gives the dropped update and the late one their chance to arrive. A count of 0 means
        // that neither was delivered to the old address.
        QCoreApplication::processEvents();
        QCOMPARE(callsToGone.count, 0);
    }

    void bannerTexts()
    {
        TovanOfflineBanner banner;
        QCOMPARE(banner.label()->text(),
                 QStringLiteral("Offline — saved content remains available; retry network actions after reconnecting."));
        QCOMPARE(banner.label()->textFormat(), Qt::PlainText);
        QCOMPARE(banner.accessibleName(), QStringLiteral("Tovan is offline. Saved content remains available. Retry network actions after reconnecting."));
        QVERIFY(banner.minimumHeight() >= 42);
        QCOMPARE(banner.maximumWidth(), 720);
    }

    // The text and its symbol read at 4.5:1 or better on the banner as drawn, in light and dark,
    // whatever lies under the translucent banner.
    void bannerInksReadOnTheBanner_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        // White and black are the two extremes a translucent banner can lie over, so the colours
        // between them are not listed.
        QTest::addColumn<QColor>("beneath");
        QTest::newRow("light over white") << ColorScheme::light << QColor(Qt::white);
        QTest::newRow("light over black") << ColorScheme::light << QColor(Qt::black);
        QTest::newRow("dark over white") << ColorScheme::dark << QColor(Qt::white);
        QTest::newRow("dark over black") << ColorScheme::dark << QColor(Qt::black);
    }
    void bannerInksReadOnTheBanner()
    {
        QFETCH(ColorScheme, scheme);
        QFETCH(QColor, beneath);
        TovanPalette::apply(scheme);
        // The guard puts the light palette back even when a check fails, since a failed QVERIFY
        // returns from the function early and later cases would otherwise start in the dark
        // scheme.
        const auto back = qScopeGuard([] { TovanPalette::apply(ColorScheme::light); });
        QWidget under;
        // Without this a plain child-less widget need not paint its Window colour, and the banner
        // would not be blended over the chosen one.
        under.setAutoFillBackground(true);
        QPalette fill = under.palette();
        fill.setColor(QPalette::Window, beneath);
        under.setPalette(fill);
        under.resize(800, 120);
        auto* banner = new TovanOfflineBanner(&under);
        banner->setPalette(TovanPalette::palette(scheme));
        banner->setGeometry(40, 20, 720, 42);
        // Grabbing the parent draws the banner over the filled ground, so the pixels read below
        // are the blended colours.
        const QImage drawn = under.grab().toImage();
        // The banner's own ground, left of its centred row and clear of its outline.
        const QColor ground = drawn.pixelColor(banner->geometry().left() + 12, banner->geometry().center().y());
        const QColor ink = banner->label()->palette().color(QPalette::WindowText);
        QVERIFY2(TovanPalette::contrastRatio(ink, ground) >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2: %3").arg(ink.name(), ground.name()).arg(TovanPalette::contrastRatio(ink, ground))));
        QCOMPARE(ink, TovanOfflineBanner::ink(scheme));
        // The darkest text pixel drawn is the ink itself (the label draws in it).
        bool inkDrawn = false;
        // The label's geometry is relative to the banner; adding the banner's position gives
        // coordinates in the grabbed image.
        const QRect text = banner->label()->geometry().translated(banner->pos());
        for (int y = text.top(); y <= text.bottom() && !inkDrawn; ++y)
            for (int x = text.left(); x <= text.right() && !inkDrawn; ++x)
                inkDrawn = TovanPalette::contrastRatio(drawn.pixelColor(x, y), ground) >= 4.5;
        // The palette check above only shows which colour was asked for. This one needs at least
        // one pixel in the label's area to reach the same ratio, so text that was never painted
        // fails.
        QVERIFY(inkDrawn);
    }

    void bannerWidth_data()
    {
        // The rows fit the available width less 48, capped at 720: 600 gives 552, 768 gives
        // exactly 720, and 1200 would give 1152 but stops at the cap.
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("width");
        QTest::newRow("wide window") << 1200 << 720;
        QTest::newRow("exactly fits") << 768 << 720;
        QTest::newRow("narrow window") << 600 << 552;
    }
    void bannerWidth()
    {
        QFETCH(int, available);
        QFETCH(int, width);
        QCOMPARE(TovanOfflineBanner::widthFor(available), width);
    }
};

TOVAN_TEST(ConnectivityTest)
#include "tst_Connectivity.moc"
