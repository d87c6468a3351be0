/*
 * Exercises the registry that tracks background activities from begin through update to finish,
 * cancel or dismissal. A ManualClock stands in for real time, so each test decides exactly when
 * presentation and auto-dismiss timers are due. Calls made with a handle match on id and
 * generation, which makes handles from an earlier begin of the same id harmless; calls from a
 * card's buttons use the id alone. Most checks look at both the stored activity and its timers,
 * because the two have to disappear together. The clock is declared before the manager in these
 * tests, so it is destroyed after it.
 */
#include "KitPrinting.h"
#include "ManualClock.h"
#include "TestRegistry.h"

#include "ui-kit/BackgroundActivityManager.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace tovan;
using tovan::test::ManualClock;

namespace {
// Keeps the manager's own order, so callers can check the sequence as well as the membership.
QStringList visibleIds(const BackgroundActivityManager& manager)
{
    QStringList ids;
    for (const auto& activity : manager.visibleActivities())
        ids << activity.id;
    return ids;
}

// Builds an action that counts its runs. The handler holds the raw pointer, so the counter has to
// outlive every manager that may still run the action; the tests declare it as a local of the same
// function.
BackgroundActivityAction action(const QString& label, int* counter)
{
    return BackgroundActivityAction{label, label + QStringLiteral(" now"), [counter] { ++*counter; }};
}
} // namespace


class BackgroundActivityManagerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The total is raised to at least 1, then completed is clamped to the range 0 to total. For 3
    // of -2 the total becomes 1 and completed drops from 3 to 1; 0 of 0 becomes 0 of 1, so a
    // fraction can be computed without dividing by zero.
    void progressIsNormalised_data()
    {
        QTest::addColumn<qint64>("completed");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("storedCompleted");
        QTest::addColumn<qint64>("storedTotal");
        QTest::newRow("within") << qint64(2) << qint64(5) << qint64(2) << qint64(5);
        QTest::newRow("above the total") << qint64(7) << qint64(5) << qint64(5) << qint64(5);
        QTest::newRow("zero of zero") << qint64(0) << qint64(0) << qint64(0) << qint64(1);
        QTest::newRow("negative completed") << qint64(-3) << qint64(4) << qint64(0) << qint64(4);
        QTest::newRow("negative total") << qint64(3) << qint64(-2) << qint64(1) << qint64(1);
    }
    void progressIsNormalised()
    {
        QFETCH(qint64, completed);
        QFETCH(qint64, total);
        QFETCH(qint64, storedCompleted);
        QFETCH(qint64, storedTotal);
        const BackgroundActivityProgress progress(completed, total);
        QCOMPARE(progress.completed(), storedCompleted);
        QCOMPARE(progress.total(), storedTotal);
        // Normalising an already normalised pair has to change nothing, otherwise values would
        // drift when passed on.
        QCOMPARE(progress, BackgroundActivityProgress(storedCompleted, storedTotal));

        ManualClock clock;
        BackgroundActivityManager manager(3000ms, 8000ms, clock);
        auto handle = manager.begin("source-processing.A", "Processing", "Working", progress);
        QCOMPARE(manager.activity(handle)->progress, BackgroundActivityProgress(storedCompleted, storedTotal));
    }

    // Equal handles must hash alike in both Qt and standard containers. Unequal handles are not
    // checked for different hashes, since collisions are allowed.
    void handlesAreEqualByIdAndGeneration()
    {
        const BackgroundActivityHandle a{"x", 1}, b{"x", 1}, c{"x", 2}, d{"y", 1};
        QCOMPARE(a, b);
        QVERIFY(a != c);
        QVERIFY(a != d);
        QCOMPARE(qHash(a), qHash(b));
        QCOMPARE(std::hash<BackgroundActivityHandle>{}(a), std::hash<BackgroundActivityHandle>{}(b));
    }

    // The counter reads 0 before the first begin, whose handle gets 1. It must survive reset: if
    // it started over, the new "a" would get generation 1 again and the old handle would match it.
    void generationsOnlyGrow()
    {
        ManualClock clock;
        BackgroundActivityManager manager(3000ms, 8000ms, clock);
        QCOMPARE(manager.nextGeneration(), std::uint64_t(0));
        auto first = manager.begin("a", "A", "m");
        QCOMPARE(first.generation, std::uint64_t(1));
        auto second = manager.begin("b", "B", "m");
        QCOMPARE(second.generation, std::uint64_t(2));
        manager.reset();
        auto afterReset = manager.begin("a", "A", "m");
        QVERIFY(afterReset.generation > second.generation);
        QVERIFY(!manager.activity(first));
        QVERIFY(manager.activity(afterReset));
    }

    void beginStoresAnInProgressActivity()
    {
        ManualClock clock;
        BackgroundActivityManager manager(3000ms, 8000ms, clock);
        // The spy is attached before begin, so the count of 1 shows that storing and presenting an
        // undelayed activity are announced by a single signal.
        QSignalSpy changed(&manager, &BackgroundActivityManager::changed);
        int cancels = 0;
        auto handle = manager.begin("media-export.1", "Exporting", "Preparing…", std::nullopt, 0ms,
                                    action("Cancel export", &cancels));
        QCOMPARE(changed.count(), 1);
        auto stored = manager.activity(handle);
        QVERIFY(stored);
        QCOMPARE(stored->id, QStringLiteral("media-export.1"));
        QCOMPARE(stored->title, QStringLiteral("Exporting"));
        QCOMPARE(stored->message, QStringLiteral("Preparing…"));
        QCOMPARE(stored->state, BackgroundActivityState::inProgress);
        QVERIFY(!stored->progress);
        // The action given to begin is the cancellation action; the other action slot stays empty
        // until finish supplies one.
        QVERIFY(!stored->action);
        QCOMPARE(stored->cancellationAction->label, QStringLiteral("Cancel export"));
        QVERIFY(stored->isPresented);
        // With a delay of 0 the activity is presented within begin itself, so no timer is left to
        // wait for.
        QVERIFY(!manager.hasPresentationTask(handle.id));
    }

    void presentationDelay_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("link import") << 700;
        QTest::newRow("assessment generation") << 650;
    }
    // Checks the delay to the millisecond. With 700 the activity is still hidden at 699 and
    // visible at 700, and an update in between neither reveals it nor restarts the wait. The new
    // message is stored all the same and appears with the card.
    void presentationDelay()
    {
        QFETCH(int, delayMs);
        ManualClock clock;
        BackgroundActivityManager manager(3000ms, 8000ms, clock);
        auto handle = manager.begin("source-import.1", "Importing", "Uploading", std::nullopt,
                                    std::chrono::milliseconds(delayMs));
        QVERIFY(!manager.activity(handle)->isPresented);
        QVERIFY(manager.hasPresentationTask(handle.id));
        QVERIFY(visibleIds(manager).isEmpty());
        clock.advance(std::chrono::milliseconds(delayMs - 1));
        QVERIFY(visibleIds(manager).isEmpty());
        // An update keeps a hidden activity hidden.
        manager.update(handle, {.message = QStringLiteral("Still uploading")});
        QVERIFY(!manager.activity(handle)->isPresented);
        clock.advance(1ms);
        QCOMPARE(visibleIds(manager), QStringList{"source-import.1"});
        QVERIFY(!manager.hasPresentationTask(handle.id));
        QCOMPARE(manager.activity(handle)->message, QStringLiteral("Still uploading"));
    }

    // A success that arrives at 300 ms, before the 700 ms delay is over and with no action to
    // offer, is dropped at once, so fast work doesn't flash a card. The pending presentation has
    // to go too, or its timer would fire for an activity that no longer exists.
    void quickSuccessLeavesNoTrace()
    {
        ManualClock clock;
        BackgroundActivityManager manager(3000ms, 8000ms, clock);
        QSignalSpy changed(&manager, &BackgroundActivityManager::changed);
        auto handle = manager.begin("source-import.1", "Importing", "Uploading", std::nullopt, 700ms);
        clock.advance(300ms);
        manager.finish(handle, BackgroundActivityState::success, "Imported", "Done");
        QCOMPARE(manager.storedCount(), 0);
        QVERIFY(manager.order().isEmpty());
        QVERIFY(!manager.hasPresentationTask(handle.id));
        QVERIFY(!manager.hasAutoDismissTask(handle.id));
        clock.advance(10s);
        QVERIFY(visibleIds(manager).isEmpty());
        QCOMPARE(clock.pendingTimers(), 0);
    }

    // These outcomes must be seen even when they come before the presentation delay is over.
    // Failure and partial success use the manager's second delay, 8000 ms. Success uses the first,
    // 3000 ms, and is kept here only because it carries an action.
    void autoDismissal_data()
    {
        QTest::addColumn<BackgroundActivityState>("state");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<int>("dismissAfterMs");
        QTest::newRow("quick failure") << BackgroundActivityState::failure << false << 8000;
        QTest::newRow("partial success") << BackgroundActivityState::partialSuccess << false << 8000;
        QTest::newRow("quick success with an action") << BackgroundActivityState::success << true << 3000;
    }
    void autoDismissal()
    {
        QFETCH(BackgroundActivityState, state);
        QFETCH(bool, withAction);
        QFETCH(int, dismissAfterMs);
        ManualClock clock;
        BackgroundActivityManager manager(3000ms, 8000ms, clock);
        int runs = 0;
        auto handle = manager.begin("source-import.1", "Importing", "Uploading", BackgroundActivityProgress(1, 3), 700ms);
        clock.advance(300ms);
        manager.finish(handle, state, "Finished", "Result", BackgroundActivityProgress(3, 3),
                       withAction ? std::optional(action("Take me to sources", &runs)) : std::nullopt);
        // Shown at once, before its presentation delay would have passed.
        QCOMPARE(visibleIds(manager), QStringList{"source-import.1"});
        auto stored = manager.activity(handle);
        QCOMPARE(stored->state, state);
        QCOMPARE(stored->title, QStringLiteral("Finished"));
        QCOMPARE(stored->progress, BackgroundActivityProgress(3, 3));
        QVERIFY(!manager.hasPresentationTask(handle.id));
        QVERIFY(manager.hasAutoDismissTask(handle.id));
        // The dismissal time counts from finish, not from begin. A failure finished at 300 ms is
        // still stored 7999 ms later and gone at 8300 ms on the clock.
        clock.advance(std::chrono::milliseconds(dismissAfterMs - 1));
        QVERIFY(manager.activity(handle));
        clock.advance(1ms);
        QVERIFY(!manager.activity(handle));
        QCOMPARE(manager.storedCount(), 0);
        // Timing out removes the card without running its action.
        QCOMPARE(runs, 0);
    }

    // An absent delay means no timer is created, for a failure as well; the activity then stays
    // until something else removes it.
    void absentDelaysNeverDismiss()
    {
        ManualClock clock;
        BackgroundActivityManager manager(std::nullopt, std::nullopt, clock);
        auto handle = manager.begin("a", "A", "m");
        manager.finish(handle, BackgroundActivityState::failure, "A", "failed");
        QVERIFY(!manager.hasAutoDismissTask("a"));
        clock.advance(1h);
        QVERIFY(manager.activity(handle));
    }

    // Finish is final: it drops the cancellation action, and later finish and update calls leave
    // the state and title alone. The first timer keeps running, so the 5 s and 3 s advances add up
    // to the 8 s counted from the first finish.
    void finishClearsTheCancellationAndHappensOnce()
    {
        ManualClock clock;
        BackgroundActivityManager manager(3000ms, 8000ms, clock);
        int cancels = 0;
        auto handle = manager.begin("a", "A", "m", std::nullopt, 0ms, action("Cancel", &cancels));
        manager.finish(handle, BackgroundActivityState::failure, "A failed", "No");
        QVERIFY(!manager.activity(handle)->cancellationAction);
        clock.advance(5s);
        // A second finish neither changes the outcome nor restarts the timer.
        manager.finish(handle, BackgroundActivityState::success, "A done", "Yes");
        manager.update(handle, {.title = QStringLiteral("changed")});
        QCOMPARE(manager.activity(handle)->state, BackgroundActivityState::failure);
        QCOMPARE(manager.activity(handle)->title, QStringLiteral("A failed"));
        clock.advance(3s);
        QVERIFY(!manager.activity(handle));
        // Cancelling a finished activity does nothing.
        auto again = manager.begin("a", "A", "m");
        // The id is in use again but finished, so cancel by id must leave it in place until its
        // own dismissal.
        manager.finish(again, BackgroundActivityState::failure, "A", "m");
        manager.cancel("a");
        QVERIFY(manager.activity(again));
        QCOMPARE(cancels, 0);
    }

    void updateReplacesOnlyTheGivenFields()
    {
        ManualClock clock;
        BackgroundActivityManager manager(3000ms, 8000ms, clock);
        int cancels = 0;
        auto handle = manager.begin("a", "Title", "Message", BackgroundActivityProgress(0, 4), 0ms, action("Cancel", &cancels));
        // Created after begin, so the counts below cover updates only.
        QSignalSpy changed(&manager, &BackgroundActivityManager::changed);
        // Fields left out of the update are empty and mean "keep", not "clear". The progress 9 of
        // 4 is normalised to 4 of 4 on the way in.
        manager.update(handle, {.progress = BackgroundActivityProgress(9, 4)});
        auto stored = manager.activity(handle);
        QCOMPARE(stored->progress, BackgroundActivityProgress(4, 4));
        QCOMPARE(stored->title, QStringLiteral("Title"));
        QCOMPARE(stored->message, QStringLiteral("Message"));
        QVERIFY(stored->cancellationAction);
        QVERIFY(stored->isPresented);
        manager.update(handle, {.title = QStringLiteral("New"), .message = QStringLiteral("Other")});
        stored = manager.activity(handle);
        QCOMPARE(stored->title, QStringLiteral("New"));
        QCOMPARE(stored->message, QStringLiteral("Other"));
        QCOMPARE(stored->progress, BackgroundActivityProgress(4, 4));
        QCOMPARE(changed.count(), 2);
        // The title already has this value, so nothing changes and no signal is sent. Listeners
        // are spared a needless refresh.
        manager.update(handle, {.title = QStringLiteral("New")});
        QCOMPARE(changed.count(), 2);
    }

    // Beginning an id that is still stored replaces the activity, moves it to the end of the order
    // and stops its dismissal timer. If that timer survived, the new activity would vanish 3 s
    // after the old one had succeeded.
    void beginningAnIdAgainReplacesTheOldIncarnation()
    {
        ManualClock clock;
        BackgroundActivityManager manager(3000ms, 8000ms, clock);
        auto first = manager.begin("source-processing.S", "Processing", "m");
        manager.begin("other", "Other", "m");
        manager.finish(first, BackgroundActivityState::success, "Processed", "m");
        QVERIFY(manager.hasAutoDismissTask("source-processing.S"));
        auto second = manager.begin("source-processing.S", "Processing again", "m");
        QCOMPARE(manager.order(), (QStringList{"other", "source-processing.S"}));
        QVERIFY(!manager.hasAutoDismissTask("source-processing.S"));
        // The old handle is stale for every operation.
        manager.finish(first, BackgroundActivityState::failure, "Old", "m");
        manager.update(first, {.title = QStringLiteral("Old")});
        manager.dismiss(first);
        QVERIFY(!manager.activity(first));
        auto stored = manager.activity(second);
        QVERIFY(stored);
        QCOMPARE(stored->state, BackgroundActivityState::inProgress);
        QCOMPARE(stored->title, QStringLiteral("Processing again"));
        // Ten seconds is longer than both dismissal delays, so a leftover timer of either kind
        // would have fired by now.
        clock.advance(10s);
        QVERIFY(manager.activity(second));
    }

    // The first timer would be due at 700 ms. The second begin comes at 500 ms, so its own delay
    // ends at 1200 ms: the card must still be hidden at 800 ms and shown at 1200 ms.
    void beginningAgainCancelsAPendingPresentation()
    {
        ManualClock clock;
        BackgroundActivityManager manager(3000ms, 8000ms, clock);
        auto first = manager.begin("a", "A", "m", std::nullopt, 700ms);
        clock.advance(500ms);
        auto second = manager.begin("a", "A", "m", std::nullopt, 700ms);
        clock.advance(300ms);
        QVERIFY(!manager.activity(second)->isPresented);
        clock.advance(400ms);
        QVERIFY(manager.activity(second)->isPresented);
        Q_UNUSED(first);
    }

    // Beginning "a" again puts it behind "b" instead of leaving it in its old place. The hidden
    // activity keeps its position in order() but is left out of the visible list until it is
    // presented.
    void visibleActivitiesFollowTheLatestBegin()
    {
        ManualClock clock;
        BackgroundActivityManager manager(3000ms, 8000ms, clock);
        manager.begin("a", "A", "m");
        manager.begin("hidden", "H", "m", std::nullopt, 700ms);
        manager.begin("b", "B", "m");
        QCOMPARE(visibleIds(manager), (QStringList{"a", "b"}));
        manager.begin("a", "A again", "m");
        QCOMPARE(visibleIds(manager), (QStringList{"b", "a"}));
        QCOMPARE(manager.order(), (QStringList{"hidden", "b", "a"}));
    }

    // The card is removed after the first run, so a second click finds no activity and the handler
    // can't run twice. The auto-dismiss timer has to go with it, which the count of pending timers
    // confirms.
    void performActionRunsOnceAndDismisses()
    {
        ManualClock clock;
        BackgroundActivityManager manager(3000ms, 8000ms, clock);
        int runs = 0;
        auto handle = manager.begin("source-import.1", "Importing", "m");
        manager.performAction(handle.id); // still in progress: nothing
        manager.finish(handle, BackgroundActivityState::success, "Imported", "m", std::nullopt,
                       action("Take me to sources", &runs));
        manager.performAction(handle.id);
        QCOMPARE(runs, 1);
        QVERIFY(!manager.activity(handle));
        manager.performAction(handle.id);
        QCOMPARE(runs, 1);
        QVERIFY(!manager.hasAutoDismissTask(handle.id));
        QCOMPARE(clock.pendingTimers(), 0);
    }

    // The handler begins the same id while performAction is still at work. The dismissal that
    // belongs to the clicked card must therefore not hit whatever the id now refers to, or a retry
    // would remove its own new card.
    void actionThatBeginsTheSameIdKeepsTheNewCard()
    {
        ManualClock clock;
        BackgroundActivityManager manager(3000ms, 8000ms, clock);
        BackgroundActivityHandle restarted;
        auto handle = manager.begin("source-processing.S", "Processing", "m");
        manager.finish(handle, BackgroundActivityState::failure, "Failed", "m", std::nullopt,
                       BackgroundActivityAction{"Retry", "Retry processing", [&] {
                                                    // The handle is passed out through a captured
                                                    // reference, since the handler has no return value
                                                    // to carry it.
                                                    restarted = manager.begin("source-processing.S", "Retrying", "m");
                                                }});
        manager.performAction("source-processing.S");
        auto stored = manager.activity(restarted);
        QVERIFY(stored);
        QCOMPARE(stored->title, QStringLiteral("Retrying"));
    }

    // Cancel runs the handler once and removes the activity straight away. The cancelled work may
    // still report its result afterwards; that finish carries a handle with nothing behind it and
    // must not bring a failure card back.
    void cancelRunsTheHandlerAndIgnoresTheLateFinish()
    {
        ManualClock clock;
        BackgroundActivityManager manager(3000ms, 8000ms, clock);
        int cancels = 0;
        auto handle = manager.begin("media-export.1", "Exporting", "m", std::nullopt, 0ms, action("Cancel export", &cancels));
        manager.cancel(handle.id);
        QCOMPARE(cancels, 1);
        QVERIFY(!manager.activity(handle));
        manager.finish(handle, BackgroundActivityState::failure, "Export failed", "m");
        QCOMPARE(manager.storedCount(), 0);
        // Without a cancellation action the cancel button's call does nothing.
        auto plain = manager.begin("b", "B", "m");
        // With no cancellation action there is nothing to stop the work with, so the activity
        // stays visible.
        manager.cancel("b");
        QVERIFY(manager.activity(plain));
    }

    // The result tells whether something was removed: false for an unknown id and for one in
    // progress, true for a finished one. Partial success counts as finished, and its pending 8 s
    // timer is stopped along with the removal.
    void dismissIfFinished()
    {
        ManualClock clock;
        BackgroundActivityManager manager(3000ms, 8000ms, clock);
        QVERIFY(!manager.dismissIfFinished("missing"));
        auto handle = manager.begin("a", "A", "m");
        QVERIFY(!manager.dismissIfFinished("a"));
        QVERIFY(manager.activity(handle));
        manager.finish(handle, BackgroundActivityState::partialSuccess, "A", "m");
        QVERIFY(manager.dismissIfFinished("a"));
        QVERIFY(!manager.activity(handle));
        QCOMPARE(clock.pendingTimers(), 0);
    }

    // Reset is called with both kinds of timer pending, a presentation for "hidden" and a
    // dismissal for "done", and has to stop both. It also raises the generation by one, here from
    // 2 to 3, so handles given out earlier don't match anything begun later.
    void resetForgetsEverything()
    {
        ManualClock clock;
        BackgroundActivityManager manager(3000ms, 8000ms, clock);
        auto hidden = manager.begin("hidden", "H", "m", std::nullopt, 700ms);
        auto done = manager.begin("done", "D", "m");
        manager.finish(done, BackgroundActivityState::success, "D", "m");
        const auto before = manager.nextGeneration();
        manager.reset();
        QCOMPARE(manager.nextGeneration(), before + 1);
        QCOMPARE(manager.storedCount(), 0);
        QVERIFY(manager.order().isEmpty());
        QCOMPARE(clock.pendingTimers(), 0);
        manager.finish(hidden, BackgroundActivityState::failure, "H", "m");
        QCOMPARE(manager.storedCount(), 0);
    }

    // The inner scope destroys the manager while a 700 ms presentation and an 8 s dismissal are
    // pending. Its destruction must withdraw both from the clock, which lives on; the 10 s advance
    // passes both due times and would call into a destroyed object if one were left.
    void timersDoNothingOnceTheRegistryIsGone()
    {
        ManualClock clock;
        {
            BackgroundActivityManager manager(3000ms, 8000ms, clock);
            manager.begin("hidden", "H", "m", std::nullopt, 700ms);
            auto done = manager.begin("done", "D", "m");
            manager.finish(done, BackgroundActivityState::failure, "D", "m");
        }
        QCOMPARE(clock.pendingTimers(), 0);
        clock.advance(10s);
    }
};

TOVAN_TEST(BackgroundActivityManagerTest)
#include "tst_BackgroundActivityManager.moc"
