/*
 * Takes the route loading state through begin, finish, reset and its timeouts on a ManualClock, so
 * waits pass to the exact millisecond without real time. begin() shows the indicator and returns a
 * token; finish() with the current token starts a wait of 180 ms, after which it hides. A safety
 * wait of 5000 ms counted from the latest begin() hides it if no finish does so first. Each test
 * has its own Fixture, so no timer or count carries over.
 */
#include "ManualClock.h"
#include "TestRegistry.h"

#include "ui-kit/RouteLoadingCoordinator.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace tovan;
using tovan::test::ManualClock;

namespace {
// The order of members matters: the coordinator takes the clock and a callback that uses the
// count, so both must be built before it and outlive it.
struct Fixture {
    ManualClock clock;
    int provided = 0;
    RouteLoadingCoordinator coordinator{5000ms, 180ms,
                                        [this] {
                                            ++provided;
                                            // The hue tells which call made the colour: 0.26 for
                                            // the first, 0.27 for the second.
                                            return TovanHelixColor{0.25 + 0.01 * provided, 0.8, 0.7};
                                        },
                                        clock};
};
} // namespace

class RouteLoadingCoordinatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsHiddenWithTheDefaultLook()
    {
        Fixture f;
        QVERIFY(!f.coordinator.isVisible());
        QCOMPARE(f.coordinator.label(), QStringLiteral("Loading"));
        QCOMPARE(f.coordinator.color(), (TovanHelixColor{1.0 / 18.0, 0.686, 1.0}));
        QVERIFY(!f.coordinator.currentToken());
    }

    void tokensCompareById()
    {
        const QUuid id = QUuid::createUuid();
        QCOMPARE((LoadingToken{id}), (LoadingToken{id}));
        QVERIFY((LoadingToken{id}) != (LoadingToken{QUuid::createUuid()}));
        // Equal tokens must hash alike; taking the hash of the id ensures it.
        QCOMPARE(qHash(LoadingToken{id}), qHash(id));
    }

    void beginShowsAndFinishHidesAfterTheCompletionDelay()
    {
        Fixture f;
        QSignalSpy changed(&f.coordinator, &RouteLoadingCoordinator::changed);
        auto token = f.coordinator.begin("Loading workspace");
        QVERIFY(f.coordinator.isVisible());
        QCOMPARE(f.coordinator.label(), QStringLiteral("Loading workspace"));
        QCOMPARE(f.coordinator.currentToken(), std::optional(token));
        QVERIFY(changed.count() > 0);
        // The completion wait counts from finish(), not from begin(): finishing at 1000 ms hides
        // at 1180 ms.
        clock(f, 1000ms);
        f.coordinator.finish(token);
        QVERIFY(f.coordinator.hasPendingCompletion());
        clock(f, 179ms);
        QVERIFY(f.coordinator.isVisible());
        clock(f, 1ms);
        QVERIFY(!f.coordinator.isVisible());
        QVERIFY(!f.coordinator.currentToken());
        // Hiding also drops the safety wait, which would otherwise still have been due at 5000 ms.
        QVERIFY(!f.coordinator.hasPendingSafety());
        // The last look stays for the fade-out.
        QCOMPARE(f.coordinator.label(), QStringLiteral("Loading workspace"));
        QCOMPARE(f.coordinator.color(), (TovanHelixColor{0.26, 0.8, 0.7}));
    }

    void staleTokenIsIgnored()
    {
        Fixture f;
        auto first = f.coordinator.begin("Loading");
        clock(f, 1000ms);
        // A new begin() makes the first token stale and starts the safety wait afresh, so the end
        // comes at 6000 ms and not at 5000 ms.
        auto second = f.coordinator.begin("Loading workspace");
        f.coordinator.finish(first);
        QVERIFY(!f.coordinator.hasPendingCompletion());
        clock(f, 4999ms);
        QVERIFY(f.coordinator.isVisible());
        QCOMPARE(f.coordinator.label(), QStringLiteral("Loading workspace"));
        clock(f, 1ms);
        QVERIFY(!f.coordinator.isVisible());
        Q_UNUSED(second);
    }

    void staleTokenThenCurrentFinish()
    {
        Fixture f;
        auto first = f.coordinator.begin("Loading");
        auto second = f.coordinator.begin("Loading workspace");
        f.coordinator.finish(first);
        // Far longer than the 180 ms wait, so a finish wrongly accepted for the old token would
        // show here.
        clock(f, 2000ms);
        QVERIFY(f.coordinator.isVisible());
        f.coordinator.finish(second);
        clock(f, 180ms);
        QVERIFY(!f.coordinator.isVisible());
    }

    void newBeginWithinTheCompletionDelayKeepsTheCapsuleUp()
    {
        Fixture f;
        QSignalSpy changed(&f.coordinator, &RouteLoadingCoordinator::changed);
        auto first = f.coordinator.begin("Loading");
        f.coordinator.finish(first);
        clock(f, 100ms);
        bool hidden = false;
        // Looks at visibility on each signal, so even a brief hide between the two loads is
        // caught, which a check at the end would miss.
        connect(&f.coordinator, &RouteLoadingCoordinator::changed, this,
                [&] { hidden = hidden || !f.coordinator.isVisible(); });
        // Comes 80 ms before the pending completion is due. The 1000 ms that follow run past that
        // mark, so the new load must have cancelled it.
        f.coordinator.begin("Loading workspace", TovanHelixColor{0.5, 0.5, 0.5});
        clock(f, 1000ms);
        QVERIFY(!hidden);
        QVERIFY(f.coordinator.isVisible());
        QCOMPARE(f.coordinator.label(), QStringLiteral("Loading workspace"));
        QCOMPARE(f.coordinator.color(), (TovanHelixColor{0.5, 0.5, 0.5}));
        // One call, for the first load; the second brought its own colour.
        QCOMPARE(f.provided, 1);
    }

    void secondFinishRestartsTheCompletionWait()
    {
        Fixture f;
        auto token = f.coordinator.begin("Loading");
        f.coordinator.finish(token);
        clock(f, 100ms);
        // The wait starts again at 100 ms, so the end moves from 180 ms to 280 ms; at 279 ms the
        // indicator is still up.
        f.coordinator.finish(token);
        clock(f, 179ms);
        QVERIFY(f.coordinator.isVisible());
        clock(f, 1ms);
        QVERIFY(!f.coordinator.isVisible());
    }

    void safetyTimeoutEndsAnUnfinishedLoad()
    {
        Fixture f;
        f.coordinator.begin("Loading");
        clock(f, 4999ms);
        QVERIFY(f.coordinator.isVisible());
        clock(f, 1ms);
        QVERIFY(!f.coordinator.isVisible());
        // The timeout leaves no timer behind that could fire into a later load.
        QCOMPARE(f.clock.pendingTimers(), 0);
    }

    void lateFinishEndsAtTheSafetyMark()
    {
        Fixture f;
        auto token = f.coordinator.begin("Loading");
        clock(f, 4900ms);
        // Finishing at 4900 ms would hide at 5080 ms, but the safety wait ends first, at 5000 ms,
        // and takes the pending completion with it.
        f.coordinator.finish(token);
        clock(f, 100ms);
        QVERIFY(!f.coordinator.isVisible());
        QVERIFY(!f.coordinator.hasPendingCompletion());
        QCOMPARE(f.clock.pendingTimers(), 0);
    }

    void resetWhileFinishing()
    {
        Fixture f;
        auto token = f.coordinator.begin("Refreshing…");
        f.coordinator.finish(token);
        f.coordinator.reset();
        QVERIFY(!f.coordinator.isVisible());
        QCOMPARE(f.coordinator.label(), QStringLiteral("Loading"));
        // Reset puts back the default label but keeps the colour given at begin(); a fresh call to
        // the provider would have made the hue 0.27.
        QCOMPARE(f.coordinator.color(), (TovanHelixColor{0.26, 0.8, 0.7}));
        QVERIFY(!f.coordinator.currentToken());
        QCOMPARE(f.clock.pendingTimers(), 0);
        // Made after reset() so that only later signals count; 10 s is longer than either wait.
        QSignalSpy changed(&f.coordinator, &RouteLoadingCoordinator::changed);
        clock(f, 10s);
        QCOMPARE(changed.count(), 0);
    }

    void finishWhileHiddenDoesNothing()
    {
        Fixture f;
        QSignalSpy changed(&f.coordinator, &RouteLoadingCoordinator::changed);
        f.coordinator.finish(LoadingToken{QUuid::createUuid()});
        QCOMPARE(changed.count(), 0);
        QVERIFY(!f.coordinator.hasPendingCompletion());
    }

    void explicitAndDefaultColours()
    {
        Fixture f;
        f.coordinator.begin("Loading", TovanHelixColor{0.1, 0.2, 0.3});
        QCOMPARE(f.coordinator.color(), (TovanHelixColor{0.1, 0.2, 0.3}));
        QCOMPARE(f.provided, 0);
        // A load without a colour asks the provider, even when the load before it had an explicit
        // one.
        f.coordinator.begin("Loading");
        QCOMPARE(f.provided, 1);
        QCOMPARE(f.coordinator.color(), (TovanHelixColor{0.26, 0.8, 0.7}));
    }

    void randomHueStaysInRange()
    {
        // The hue is random, so many draws are checked. The range leaves out 1, which is the same
        // hue as 0.
        for (int i = 0; i < 50; ++i) {
            const auto c = RouteLoadingCoordinator::randomHue();
            QVERIFY(c.hue >= 0.0 && c.hue < 1.0);
            QCOMPARE(c.saturation, 0.8);
            QCOMPARE(c.brightness, 0.7);
        }
        const QColor color = TovanHelixColor{0.5, 0.8, 0.7}.toColor();
        QCOMPARE(color.alphaF(), 1.0f);
        // QColor stores its parts as integers, so the hue comes back only nearly equal.
        QVERIFY(qAbs(color.hsvHueF() - 0.5f) < 0.01f);
    }

    void changedOnlyOnRealChange()
    {
        Fixture f;
        QSignalSpy changed(&f.coordinator, &RouteLoadingCoordinator::changed);
        // The coordinator is already in its starting state, so reset() has nothing to announce.
        f.coordinator.reset();
        QCOMPARE(changed.count(), 0);
    }

private:
    static void clock(Fixture& f, ManualClock::Duration by) { f.clock.advance(by); }
};

TOVAN_TEST(RouteLoadingCoordinatorTest)
#include "tst_RouteLoadingCoordinator.moc"
