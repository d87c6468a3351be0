/*
 * Drives the coordinator that sends queued ratings to the backend, one account and workspace per
 * flush, against a queue on disk and a scripted endpoint. A test enqueues events, sets the
 * replies, runs a flush and then looks at its result, at the requests the endpoint saw and at what
 * is left in the queue. Replies are used up in request order, and a request past the end of the
 * script is accepted. Where a test must act in the middle of a flush, it scripts a "hold", which
 * parks a request until released is set or the flush is cancelled.
 */
#include "BackendTestSupport.h"
#include "FailingDisk.h"
#include "FakeRatingAPI.h"
#include "PendingEvents.h"
#include "TestRegistry.h"

#include "review/model/ReviewSyncCoordinator.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::pendingevents;

namespace {

// A coordinator over a queue in a fresh folder and a scripted endpoint.
struct SyncRig {
    // Declared first, so the folder exists before the queue is given a path in it and is the last
    // member to be destroyed.
    QTemporaryDir root;
    std::shared_ptr<PendingReviewQueue> queue = std::make_shared<PendingReviewQueue>(PendingReviewQueue::Location{
        root.path() + QStringLiteral("/pending"), std::nullopt});
    std::shared_ptr<FakeRatingAPI> api = std::make_shared<FakeRatingAPI>();
    // Shares the queue and the endpoint with the tests, which change both while a flush runs. It
    // must stay below them, as its initialiser reads both.
    ReviewSyncCoordinator coordinator{queue, api};

    // Returns the endpoint's whole state, not only its requests, hence sent().sent for the list
    // and sent().script for the replies. It is a reference, so a test can set released while a
    // request is parked.
    FakeRatingAPI::State& sent() const { return *api->state; }
    // In request order, with a retried rating listed once for each attempt.
    QList<QUuid> sentIDs() const
    {
        QList<QUuid> ids;
        for (const PendingReviewEvent& e : api->state->sent)
            ids << e.id;
        return ids;
    }
    // What a fresh queue reads from the disk.
    QList<QUuid> queuedIDs(int accountN = 1, int workspaceN = 1) const
    {
        QList<QUuid> ids;
        // A new object over the same folder, so the answer comes from the file and not from
        // anything the rig's own queue keeps in memory.
        PendingReviewQueue fresh(PendingReviewQueue::Location{queue->directory(), std::nullopt});
        for (const PendingReviewEvent& e : fresh.pendingEvents(account(accountN), workspace(workspaceN)))
            ids << e.id;
        return ids;
    }
    // Three events of account 1 in workspace 1, a minute apart, cards 1 to 3.
    void enqueueThree()
    {
        // The arguments are event number, account, workspace, card and time. Times rise with the
        // number, so the events go out as 1, 2, 3, and the nth script entry answers event n until
        // a retry uses up an extra one.
        queue->enqueue(pendingEvent(1, 1, 1, 1, QStringLiteral("2026-03-14T09:00:00Z")));
        queue->enqueue(pendingEvent(2, 1, 1, 2, QStringLiteral("2026-03-14T09:01:00Z")));
        queue->enqueue(pendingEvent(3, 1, 1, 3, QStringLiteral("2026-03-14T09:02:00Z")));
    }
    void spinUntil(const std::function<bool()>& condition) const
    {
        // The macro processes events while it waits, which the flush needs to move on; a blocking
        // wait would stall it.
        QTRY_VERIFY_WITH_TIMEOUT(condition(), 10000);
    }
};

// Only for flushes that can finish unaided; one with a parked request is started with async::start
// instead. QVERIFY returns no value when it fails, so it cannot be used in a function with a
// result, and a flush that hangs or throws ends the whole run here.
ReviewSyncResult resultOf(QCoro::Task<ReviewSyncResult> task)
{
    auto outcome = runTask(std::move(task));
    if (!outcome.done || outcome.error)
        qFatal("the flush did not end with a result");
    return *outcome.value;
}

} // namespace

namespace QTest {
// QCOMPARE prints a failed comparison through this. Qt Test frees the text with delete[], so it
// has to come from qstrdup, and the specialisation must stand before the first comparison of this
// type. Only the sizes of the two collections are printed, so unequal results can look alike.
template <> inline char* toString(const ReviewSyncResult& r)
{
    return qstrdup(QStringLiteral("synced %1, remaining %2, %3 schedules, %4 conflicts%5")
                       .arg(r.synced)
                       .arg(r.remaining)
                       .arg(r.authoritativeSchedules.size())
                       .arg(r.conflictedCardIDs.size())
                       .arg(r.queueUnreadable ? QStringLiteral(", queue unreadable") : QString())
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class ReviewSyncCoordinatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyQueueSendsNothing()
    {
        SyncRig rig;
        const ReviewSyncResult result = resultOf(rig.coordinator.flush(account(1), workspace(1)));
        // An untouched result counts as all delivered: nothing synced, nothing left and the queue
        // readable.
        QCOMPARE(result, ReviewSyncResult{});
        QVERIFY(result.allDelivered());
        QVERIFY(rig.sent().sent.isEmpty());
        QCOMPARE(rig.coordinator.activeFlushCount(), 0);
    }

    // Oldest first; equal times by the id's upper-case text; other workspaces are not touched.
    void deliveryOrder()
    {
        SyncRig rig;
        // Events 9, 10 and 12 share 09:00 and go by id, and 3 at 09:05 goes last although it was
        // added first. Event 11 is the oldest of all but belongs to workspace 2, so it stays
        // queued.
        rig.queue->enqueue(pendingEvent(3, 1, 1, 1, QStringLiteral("2026-03-14T09:05:00Z")));
        rig.queue->enqueue(pendingEvent(12, 1, 1, 2, QStringLiteral("2026-03-14T09:00:00Z")));
        rig.queue->enqueue(pendingEvent(11, 1, 2, 2, QStringLiteral("2026-03-14T08:00:00Z")));
        rig.queue->enqueue(pendingEvent(10, 1, 1, 3, QStringLiteral("2026-03-14T09:00:00Z")));
        // Same second, different ids: "F…0A" sorts after "F…09" as text.
        rig.queue->enqueue(pendingEvent(9, 1, 1, 4, QStringLiteral("2026-03-14T09:00:00Z")));
        const ReviewSyncResult result = resultOf(rig.coordinator.flush(account(1), workspace(1)));
        QCOMPARE(rig.sentIDs(), (QList<QUuid>{eventID(9), eventID(10), eventID(12), eventID(3)}));
        QCOMPARE(result.synced, 4);
        QCOMPARE(result.remaining, 0);
        QCOMPARE(rig.queuedIDs(1, 2), QList<QUuid>{eventID(11)});
    }

    void sortedIdsCompareAsUpperCaseText()
    {
        // The id starting with B is listed first, so the sort has to swap the two. A QUuid keeps
        // no letter case, so the lower-case b typed here has no effect.
        QList<PendingReviewEvent> events{pendingEvent(1), pendingEvent(2)};
        events[0].id = *uuid::parse(QStringLiteral("b0000000-0000-4000-8000-000000000000"));
        events[1].id = *uuid::parse(QStringLiteral("A0000000-0000-4000-8000-000000000000"));
        ReviewSyncCoordinator::sortForDelivery(events);
        QCOMPARE(uuid::upper(events.first().id).left(1), QStringLiteral("A"));
    }

    // One row per line of the outcome table, over three queued events (cards 1, 2, 3).
    void outcomes_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("synced");
        QTest::addColumn<QList<int>>("queued");     // events left, by number
        QTest::addColumn<QList<int>>("conflicted"); // cards
        QTest::newRow("all accepted") << QStringList{} << 3 << 3 << QList<int>{} << QList<int>{};
        // Event 1 is sent twice, then 2 and 3 once, which makes 4 requests. A conflict settled by
        // the retry is not reported.
        QTest::newRow("conflict, accepted on the retry")
            << QStringList{"conflict", "ok"} << 4 << 3 << QList<int>{} << QList<int>{};
        // There is one retry only. The second conflict ends the flush, so events 2 and 3 are never
        // sent and all three stay queued.
        QTest::newRow("conflict twice") << QStringList{"conflict", "conflict"} << 2 << 0 << QList<int>{1, 2, 3}
                                        << QList<int>{1};
        // Event 1 is accepted, and event 2 takes the other two replies. Its card is still reported
        // as conflicted although the last failure was the connection.
        QTest::newRow("conflict, retry offline") << QStringList{"ok", "conflict", "offline"} << 3 << 1
                                                 << QList<int>{2, 3} << QList<int>{2};
        // A forbidden rating is dropped: event 2 leaves the queue without counting as synced, and
        // the flush goes on to event 3. That gives 3 requests, 2 synced and none left.
        QTest::newRow("forbidden in the middle") << QStringList{"ok", "forbidden"} << 3 << 2 << QList<int>{}
                                                 << QList<int>{};
        QTest::newRow("offline first") << QStringList{"offline"} << 1 << 0 << QList<int>{1, 2, 3} << QList<int>{};
        QTest::newRow("unsupported reply") << QStringList{"ok", "unsupported"} << 2 << 1 << QList<int>{2, 3}
                                           << QList<int>{};
        // A reply that names another event does not count as acceptance, so event 3 stays queued.
        QTest::newRow("reply for another event") << QStringList{"ok", "ok", "invalid"} << 3 << 2 << QList<int>{3}
                                                 << QList<int>{};
        QTest::newRow("another backend error") << QStringList{"server"} << 1 << 0 << QList<int>{1, 2, 3}
                                               << QList<int>{};
    }
    void outcomes()
    {
        QFETCH(QStringList, script);
        QFETCH(int, requests);
        QFETCH(int, synced);
        QFETCH(QList<int>, queued);
        QFETCH(QList<int>, conflicted);
        SyncRig rig;
        rig.enqueueThree();
        rig.sent().script = script;
        const ReviewSyncResult result = resultOf(rig.coordinator.flush(account(1), workspace(1)));
        QCOMPARE(rig.sent().sent.size(), requests);
        QCOMPARE(result.synced, synced);
        QList<QUuid> queuedIDs;
        for (int n : queued)
            queuedIDs << eventID(n);
        QCOMPARE(rig.queuedIDs(), queuedIDs);
        QCOMPARE(result.remaining, queued.size());
        QSet<QUuid> conflictedCards;
        for (int n : conflicted)
            conflictedCards << card(n);
        QCOMPARE(result.conflictedCardIDs, conflictedCards);
        // Schedules are kept by card, and this size matches synced only because each of the three
        // events has its own card.
        QCOMPARE(result.authoritativeSchedules.size(), synced);
        QVERIFY(!result.queueUnreadable);
        // A retry is the same rating again.
        if (script.value(0) == QLatin1String("conflict"))
            QCOMPARE(rig.sent().sent.at(0), rig.sent().sent.at(1));
    }

    void secondRatingOfACardGivesTheSchedule()
    {
        SyncRig rig;
        PendingReviewEvent first = pendingEvent(1, 1, 1, 1, QStringLiteral("2026-03-14T09:00:00Z"));
        first.scheduleAfter.reps = 1;
        PendingReviewEvent second = pendingEvent(2, 1, 1, 1, QStringLiteral("2026-03-14T09:10:00Z"));
        second.scheduleAfter.reps = 2;
        // Added newest first, yet sent oldest first. The schedule of the later reply replaces the
        // earlier one under the same card, so reps ends at 2; sent in the order of adding it would
        // end at 1.
        rig.queue->enqueue(second);
        rig.queue->enqueue(first);
        const ReviewSyncResult result = resultOf(rig.coordinator.flush(account(1), workspace(1)));
        QCOMPARE(result.authoritativeSchedules.value(card(1)).reps, 2);
    }

    void callersOfOneKeyShareOneFlush()
    {
        SyncRig rig;
        rig.enqueueThree();
        rig.sent().script = {"hold"};
        std::optional<ReviewSyncResult> a;
        std::optional<ReviewSyncResult> b;
        QObject owner;
        async::start(&owner, rig.coordinator.flush(account(1), workspace(1)), [&](ReviewSyncResult r) { a = r; },
                     [](std::exception_ptr) {});
        // Waits until the first flush is surely in flight, so that the second call has something
        // to join.
        rig.spinUntil([&] { return rig.sent().holding == 1; });
        async::start(&owner, rig.coordinator.flush(account(1), workspace(1)), [&](ReviewSyncResult r) { b = r; },
                     [](std::exception_ptr) {});
        QCOMPARE(rig.coordinator.activeFlushCount(), 1);
        // Another workspace is not held up by it.
        rig.queue->enqueue(pendingEvent(8, 1, 2, 8));
        // The script's only hold is already taken by workspace 1, so this request is accepted at
        // once while the other flush stays parked.
        QCOMPARE(resultOf(rig.coordinator.flush(account(1), workspace(2))).synced, 1);
        QCOMPARE(rig.sent().sent.size(), 2);
        rig.sent().released = true;
        QTRY_VERIFY_WITH_TIMEOUT(a && b, 10000);
        QCOMPARE(*a, *b);
        QCOMPARE(a->synced, 3);
        QCOMPARE(rig.sent().sent.size(), 4); // three of workspace 1, one of workspace 2
        QCOMPARE(rig.coordinator.activeFlushCount(), 0);
    }

    void joinedCallersGetEqualResults()
    {
        SyncRig rig;
        rig.enqueueThree();
        // Event 1 is held and then accepted, event 2 is accepted, and event 3 meets a conflict
        // twice. That makes exactly 4 requests, so a separate flush for the second caller would
        // show up as extra ones.
        rig.sent().script = {"hold", "ok", "conflict", "conflict"};
        std::optional<ReviewSyncResult> a;
        std::optional<ReviewSyncResult> b;
        QObject owner;
        async::start(&owner, rig.coordinator.flush(account(1), workspace(1)), [&](ReviewSyncResult r) { a = r; },
                     [](std::exception_ptr) {});
        async::start(&owner, rig.coordinator.flush(account(1), workspace(1)), [&](ReviewSyncResult r) { b = r; },
                     [](std::exception_ptr) {});
        rig.sent().released = true;
        QTRY_VERIFY_WITH_TIMEOUT(a && b, 10000);
        QCOMPARE(*a, *b);
        QCOMPARE(a->synced, 2);
        QCOMPARE(a->conflictedCardIDs, QSet<QUuid>{card(3)});
        QCOMPARE(rig.sent().sent.size(), 4);
    }

    void scheduleFlushRunsEveryWorkspace()
    {
        SyncRig rig;
        rig.queue->enqueue(pendingEvent(1, 1, 2));
        rig.queue->enqueue(pendingEvent(2, 1, 1));
        rig.queue->enqueue(pendingEvent(3, 2, 1)); // another account
        // With an empty second argument the call ends normally and sends nothing; it does not fall
        // back to every workspace, as flushAllPending does.
        QCOMPARE(ending(runTask(rig.coordinator.scheduleFlush(account(1), {}))), Ending::withValue());
        QVERIFY(rig.sent().sent.isEmpty());
        QCOMPARE(ending(runTask(rig.coordinator.flushAllPending(account(1)))), Ending::withValue());
        QCOMPARE(rig.sent().sent.size(), 2);
        QVERIFY(rig.queue->pendingEvents(account(1)).isEmpty());
        QCOMPARE(rig.queue->pendingEvents(account(2)).size(), 1);
    }

    // A cancel aborts the request in flight and posts nothing more; the ratings stay queued.
    void cancelledFlushResultAndFileKept()
    {
        SyncRig rig;
        rig.enqueueThree();
        // Event 1 is delivered and event 2 is parked, so the cancel lands with one rating done,
        // one in flight and one not yet sent.
        rig.sent().script = {"ok", "hold"};
        std::optional<ReviewSyncResult> result;
        QObject owner;
        async::start(&owner, rig.coordinator.flush(account(1), workspace(1)), [&](ReviewSyncResult r) { result = r; },
                     [](std::exception_ptr) {});
        rig.spinUntil([&] { return rig.sent().holding == 1; });
        runTask(rig.coordinator.cancelFlushes(account(1)));
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
        // A cancelled flush still ends with a result and not an error, and it keeps the count of
        // what was delivered before the cancel.
        QCOMPARE(result->synced, 1);
        QCOMPARE(result->remaining, 2);
        QCOMPARE(rig.sent().sent.size(), 2);
        // Requests are numbered from 0, so 1 is the parked request for event 2.
        QCOMPARE(rig.sent().cancelled.value(1), true);
        QCOMPARE(rig.queuedIDs(), (QList<QUuid>{eventID(2), eventID(3)}));
        QVERIFY(QFileInfo::exists(rig.queue->accountFilePath(account(1))));
    }

    void cancelTouchesOnlyThatAccount()
    {
        SyncRig rig;
        rig.queue->enqueue(pendingEvent(1, 1));
        rig.queue->enqueue(pendingEvent(2, 2));
        // One hold for each account, so that both flushes are parked when the cancel comes.
        rig.sent().script = {"hold", "hold"};
        std::optional<ReviewSyncResult> other;
        QObject owner;
        // The 0 lets runTask return while the flush is still parked. resultOf would end the run
        // here.
        runTask(rig.coordinator.flush(account(1), workspace(1)), 0);
        async::start(&owner, rig.coordinator.flush(account(2), workspace(1)), [&](ReviewSyncResult r) { other = r; },
                     [](std::exception_ptr) {});
        rig.spinUntil([&] { return rig.sent().holding == 2; });
        runTask(rig.coordinator.cancelFlushes(account(1)));
        QCOMPARE(rig.coordinator.activeFlushCount(), 1);
        rig.sent().released = true;
        QTRY_VERIFY_WITH_TIMEOUT(other.has_value(), 10000);
        QCOMPARE(other->synced, 1);
    }

    // A flush started after a cancel has its own entry, which the cancelled starter leaves alone.
    void newFlushAfterCancelKeepsItsEntry()
    {
        SyncRig rig;
        rig.enqueueThree();
        // The first hold parks the flush that gets cancelled, the second parks the newer one, so
        // its entry is still there to be counted.
        rig.sent().script = {"hold", "hold"};
        std::optional<ReviewSyncResult> cancelled;
        QObject owner;
        async::start(&owner, rig.coordinator.flush(account(1), workspace(1)), [&](ReviewSyncResult r) { cancelled = r; },
                     [](std::exception_ptr) {});
        rig.spinUntil([&] { return rig.sent().holding == 1; });
        runTask(rig.coordinator.cancelFlushes(account(1)));
        std::optional<ReviewSyncResult> newer;
        async::start(&owner, rig.coordinator.flush(account(1), workspace(1)), [&](ReviewSyncResult r) { newer = r; },
                     [](std::exception_ptr) {});
        QTRY_VERIFY_WITH_TIMEOUT(cancelled.has_value(), 10000);
        // The cancelled starter has ended while the newer flush holds the same key. If it removed
        // whatever entry it found under that key, the count would be 0.
        QCOMPARE(rig.coordinator.activeFlushCount(), 1);
        rig.sent().released = true;
        QTRY_VERIFY_WITH_TIMEOUT(newer.has_value(), 10000);
        // Event 1 was cancelled before it was accepted, so it stayed queued and goes out again
        // with the other two.
        QCOMPARE(newer->synced, 3);
        QCOMPARE(rig.coordinator.activeFlushCount(), 0);
    }

    void ratingEnqueuedMidFlushIsLeftForLater()
    {
        SyncRig rig;
        rig.enqueueThree();
        rig.sent().script = {"hold"};
        std::optional<ReviewSyncResult> result;
        QObject owner;
        async::start(&owner, rig.coordinator.flush(account(1), workspace(1)), [&](ReviewSyncResult r) { result = r; },
                     [](std::exception_ptr) {});
        rig.spinUntil([&] { return rig.sent().holding == 1; });
        // At 08:00 this is older than the rest, so sorting would put it ahead of events 2 and 3 if
        // the running flush read the queue again for what to send. It is still counted in
        // remaining, which is why the flush is not all delivered.
        rig.queue->enqueue(pendingEvent(4, 1, 1, 4, QStringLiteral("2026-03-14T08:00:00Z")));
        rig.sent().released = true;
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
        QCOMPARE(result->synced, 3);
        QCOMPARE(result->remaining, 1);
        QVERIFY(!result->allDelivered());
        QCOMPARE(rig.queuedIDs(), QList<QUuid>{eventID(4)});
    }

    // Accepted but not removed: not counted, the flush stops, the rating goes out again later.
    void removalFailureStopsTheFlush()
    {
        SyncRig rig;
        rig.enqueueThree();
        rig.sent().script = {"hold"};
        std::optional<ReviewSyncResult> result;
        QObject owner;
        async::start(&owner, rig.coordinator.flush(account(1), workspace(1)), [&](ReviewSyncResult r) { result = r; },
                     [](std::exception_ptr) {});
        rig.spinUntil([&] { return rig.sent().holding == 1; });
        const QString file = rig.queue->accountFilePath(account(1));
        QFile::remove(file);
        // A folder now stands where the account's file was, so the queue cannot take event 1 out
        // once its request is accepted.
        QVERIFY(QDir().mkpath(file));
        rig.sent().released = true;
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
        QCOMPARE(result->synced, 0);
        // The file is gone by now, so this 3 does not come from the disk: it is the flush's own
        // three events with none removed.
        QCOMPARE(result->remaining, 3);
        QCOMPARE(rig.sent().sent.size(), 1);
    }

    // A rating the full disk would not take is held for this run and delivered like a queued one,
    // by a workspace's flush and by the flush of every workspace.
    void aRatingTheDiskWouldNotTakeIsStillDelivered()
    {
        SyncRig rig;
        rig.queue->enqueue(pendingEvent(1, 1, 1, 1, QStringLiteral("2026-03-14T09:00:00Z")));
        // Lasts to the end of the test, so both flushes below run while the disk still refuses
        // writes.
        failingdisk::DiskScope full;
        failingdisk::Disk::toDevFull = true;
        // The caller gets the error even though the rating is held. Held and queued ratings are
        // listed apart, as the two checks below show.
        QVERIFY_THROWS_EXCEPTION(TovanError, rig.queue->enqueue(pendingEvent(2, 1, 1, 2, QStringLiteral("2026-03-14T08:59:00Z"))));
        QVERIFY_THROWS_EXCEPTION(TovanError, rig.queue->enqueue(pendingEvent(3, 1, 2, 3, QStringLiteral("2026-03-14T09:01:00Z"))));
        QCOMPARE(idsOf(rig.queue->heldEvents(account(1))), (QList<QUuid>{eventID(2), eventID(3)}));
        QCOMPARE(idsOf(rig.queue->pendingEvents(account(1))), QList<QUuid>{eventID(1)});

        // The held one is the older, so it goes first; the last queued one leaves by the file's removal.
        const ReviewSyncResult result = resultOf(rig.coordinator.flush(account(1), workspace(1)));
        QCOMPARE(rig.sentIDs(), (QList<QUuid>{eventID(2), eventID(1)}));
        QCOMPARE(result.synced, 2);
        QVERIFY(result.allDelivered());
        QCOMPARE(idsOf(rig.queue->heldEvents(account(1))), QList<QUuid>{eventID(3)});

        // Workspace 2 has no rating in the file, only the held event 3, so the workspaces to flush
        // have to be gathered from the held ratings as well.
        QCOMPARE(ending(runTask(rig.coordinator.flushAllPending(account(1)))), Ending::withValue());
        QCOMPARE(rig.sentIDs(), (QList<QUuid>{eventID(2), eventID(1), eventID(3)}));
        QVERIFY(rig.queue->heldEvents(account(1)).isEmpty());
        QVERIFY(rig.queuedIDs().isEmpty());
        QVERIFY(rig.queuedIDs(1, 2).isEmpty());
    }

    // Written once the disk takes it again: no longer held, so it goes out once.
    void aHeldRatingWrittenLaterIsNoLongerHeld()
    {
        SyncRig rig;
        {
            // The inner block ends the scope, so the second enqueue finds a disk that takes writes
            // again.
            failingdisk::DiskScope full;
            failingdisk::Disk::toDevFull = true;
            QVERIFY_THROWS_EXCEPTION(TovanError, rig.queue->enqueue(pendingEvent(1)));
        }
        QCOMPARE(idsOf(rig.queue->heldEvents(account(1))), QList<QUuid>{eventID(1)});
        // The same event once more. A write that succeeds drops the held copy; if both remained,
        // the flush would find the rating in two places.
        rig.queue->enqueue(pendingEvent(1));
        QVERIFY(rig.queue->heldEvents(account(1)).isEmpty());
        const ReviewSyncResult result = resultOf(rig.coordinator.flush(account(1), workspace(1)));
        QCOMPARE(rig.sentIDs(), QList<QUuid>{eventID(1)});
        QVERIFY(result.allDelivered());
    }

    void unreadableQueueSaysSo()
    {
        SyncRig rig;
        // A folder at the file's path makes reading fail without relying on file permissions,
        // which some users can bypass.
        QVERIFY(QDir().mkpath(rig.queue->accountFilePath(account(1))));
        const ReviewSyncResult result = resultOf(rig.coordinator.flush(account(1), workspace(1)));
        QVERIFY(result.queueUnreadable);
        // Nothing was sent here either, as with an empty queue, but ratings may be waiting unseen,
        // so the result must not claim full delivery.
        QVERIFY(!result.allDelivered());
        QVERIFY(rig.sent().sent.isEmpty());
        // Nothing to list: the root's synchronisation ends silently.
        QCOMPARE(ending(runTask(rig.coordinator.flushAllPending(account(1)))), Ending::withValue());
        QVERIFY(rig.sent().sent.isEmpty());
    }
};

TOVAN_TEST(ReviewSyncCoordinatorTest)
#include "tst_ReviewSyncCoordinator.moc"
