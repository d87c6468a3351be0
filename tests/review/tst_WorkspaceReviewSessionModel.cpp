#include "BackendTestSupport.h"
#include "FailingDisk.h"
#include "ReviewSessionRig.h"
#include "TestRegistry.h"

#include "foundation/BackgroundWriter.h"
#include "foundation/DurableFile.h"
#include "review/model/WorkspaceReviewSessionModel.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <unistd.h>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::pendingevents;
using FinishState = WorkspaceReviewSessionModel::FinishState;

namespace sessionmodeltest {

// Whether any sync of the durable writes ran on the interface thread.
std::atomic<bool> syncedOnInterfaceThread{false};
QThread* interfaceThread = nullptr;
int recordingSync(int fd)
{
    if (QThread::currentThread() == interfaceThread)
        syncedOnInterfaceThread = true;
    return ::fsync(fd);
}

struct SessionRig : ReviewRig {
    QList<PendingReviewEvent> optimistic;
    int completions = 0;

    std::unique_ptr<WorkspaceReviewSessionModel> make(int cardCount, QString scope = QStringLiteral("All notebooks"))
    {
        QList<WorkspaceReviewCard> cards;
        for (int n = 1; n <= cardCount; ++n)
            cards << dueCard(n);
        WorkspaceReviewSessionModel::Services services{scheduler, queue, coordinator.get(),
                                                       [this] { return eventID(nextEventID++); },
                                                       [this] { return now; }, &clock};
        WorkspaceReviewSessionModel::Callbacks callbacks{
            [this](const PendingReviewEvent& e) { optimistic << e; }, [this] { ++completions; }};
        return std::make_unique<WorkspaceReviewSessionModel>(cards, account(1), workspace(1), std::move(scope),
                                                             std::move(services), std::move(callbacks));
    }
};

void reveal(WorkspaceReviewSessionModel& s)
{
    QVERIFY(s.beginFlip());
    s.toggleAnswer();
    s.setIsFlipping(false);
}

QList<QUuid> idsOf(const QList<WorkspaceReviewCard>& cards)
{
    QList<QUuid> ids;
    for (const WorkspaceReviewCard& c : cards)
        ids << c.id;
    return ids;
}

// The session once the queue has run its writes and told it.
void settle(ReviewRig& rig, WorkspaceReviewSessionModel& s)
{
    rig.queue->waitForWrites();
    QTRY_VERIFY(!s.isSaving());
}

bool finishOf(WorkspaceReviewSessionModel& s)
{
    auto outcome = runTask(s.finish());
    if (!outcome.done || outcome.error)
        qFatal("finish did not end");
    return *outcome.value;
}

} // namespace sessionmodeltest

using namespace sessionmodeltest;

class WorkspaceReviewSessionModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The bar is at 1/N on the first card and full once complete.
    void progressThroughASession()
    {
        SessionRig rig;
        auto s = rig.make(3);
        QCOMPARE(s->progress(), 1.0 / 3);
        for (int step = 1; step <= 3; ++step) {
            reveal(*s);
            s->rate(ReviewRating::good);
            QCOMPARE(s->progress(), std::min(1.0, (step + 1) / 3.0));
        }
        QVERIFY(s->isComplete());
        QCOMPARE(s->completedCount(), s->initialCardCount());
        QCOMPARE(rig.completions, 1);
        QVERIFY(s->queue().isEmpty());
    }

    void skip_data()
    {
        QTest::addColumn<int>("cards");
        QTest::addColumn<QList<int>>("after");
        QTest::newRow("one card stays") << 1 << QList<int>{1};
        QTest::newRow("two swap") << 2 << QList<int>{2, 1};
        QTest::newRow("three rotate") << 3 << QList<int>{2, 3, 1};
    }
    // Skipping moves the card to the back and shows the next one's question; alone it does nothing,
    // not even a face reset.
    void skip()
    {
        QFETCH(int, cards);
        QFETCH(QList<int>, after);
        SessionRig rig;
        auto s = rig.make(cards);
        reveal(*s);
        s->skip();
        QList<QUuid> expected;
        for (int n : after)
            expected << card(n);
        QCOMPARE(idsOf(s->queue()), expected);
        QCOMPARE(s->isAnswerVisible(), cards == 1);
        QCOMPARE(s->hasRevealedAnswer(), cards == 1);
        QCOMPARE(s->completedCount(), 0);
        QVERIFY(rig.optimistic.isEmpty());
    }

    void rateGuards_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("answer never shown") << "hidden";
        QTest::newRow("during a flip") << "flipping";
        QTest::newRow("after completion") << "complete";
    }
    void rateGuards()
    {
        QFETCH(QString, situation);
        SessionRig rig;
        auto s = rig.make(1);
        if (situation == QLatin1String("flipping")) {
            reveal(*s);
            QVERIFY(s->beginFlip());
        } else if (situation == QLatin1String("complete")) {
            reveal(*s);
            s->rate(ReviewRating::good);
            rig.optimistic.clear();
            rig.scheduler->state->ratings.clear();
        }
        const QList<QUuid> before = idsOf(s->queue());
        s->rate(ReviewRating::easy);
        QCOMPARE(idsOf(s->queue()), before);
        QVERIFY(rig.optimistic.isEmpty());
        QVERIFY(rig.scheduler->state->ratings.isEmpty());
        QCOMPARE(rig.completions, situation == QLatin1String("complete") ? 1 : 0);
    }

    // Flipping back to the question keeps the card ratable; "again" leaves the session like any rating.
    void ratingAfterFlippingBackAndAgain()
    {
        SessionRig rig;
        auto s = rig.make(2);
        reveal(*s);
        reveal(*s);
        QVERIFY(!s->isAnswerVisible());
        QVERIFY(s->hasRevealedAnswer());
        s->rate(ReviewRating::again);
        QCOMPARE(idsOf(s->queue()), QList<QUuid>{card(2)});
        QVERIFY(!s->hasRevealedAnswer());
        reveal(*s);
        s->rate(ReviewRating::good);
        QVERIFY(s->isComplete());
        QCOMPARE(rig.optimistic.size(), 2);
    }

    void eventFromInjectedClockAndID_data()
    {
        QTest::addColumn<ReviewRating>("rating");
        for (ReviewRating r : reviewRating::allCases)
            QTest::newRow(qPrintable(reviewRating::rawValue(r))) << r;
    }
    // The event carries the injected id and time, the card's notebook and the scheduler's answer,
    // and is written to disk.
    void eventFromInjectedClockAndID()
    {
        QFETCH(ReviewRating, rating);
        SessionRig rig;
        rig.nextEventID = 42;
        auto s = rig.make(2);
        reveal(*s);
        s->rate(rating);
        QCOMPARE(rig.scheduler->state->ratings, QList<ReviewRating>{rating});
        QCOMPARE(rig.optimistic.size(), 1);
        const PendingReviewEvent& e = rig.optimistic.first();
        QCOMPARE(e.id, eventID(42));
        QCOMPARE(e.reviewedAt, rig.now);
        QCOMPARE(e.cardID, card(1));
        QCOMPARE(e.canvasID, dueCard(1).canvasID);
        QCOMPARE(e.accountID, account(1));
        QCOMPARE(e.rating, rating);
        QCOMPARE(e.scheduleAfter, ReviewScheduler().schedule(dueCard(1).schedule, rating, rig.now));
        QCOMPARE(rig.storedIDs(), QList<QUuid>{eventID(42)});
        QVERIFY(!s->persistenceError());
    }

    void schedulerFailureQueuesNothing()
    {
        SessionRig rig;
        auto s = rig.make(2);
        reveal(*s);
        rig.scheduler->state->fail = true;
        s->rate(ReviewRating::good);
        QCOMPARE(s->persistenceError(), std::optional(WorkspaceReviewSessionModel::schedulingFailureMessage));
        QCOMPARE(idsOf(s->queue()), (QList<QUuid>{card(1), card(2)}));
        QVERIFY(s->isAnswerVisible());
        QVERIFY(rig.optimistic.isEmpty());
        QVERIFY(rig.storedIDs().isEmpty());
        // The next successful rating clears it.
        rig.scheduler->state->fail = false;
        s->rate(ReviewRating::good);
        settle(rig, *s);
        QVERIFY(!s->persistenceError());
    }

    // A rating the queue refused is kept and written, oldest first, before the next one; the
    // message stays until everything is saved.
    void failedWriteIsWrittenAgainLater()
    {
        SessionRig rig;
        auto s = rig.make(3);
        rig.breakQueue();
        reveal(*s);
        s->rate(ReviewRating::good);
        settle(rig, *s);
        QCOMPARE(s->persistenceError(), std::optional(WorkspaceReviewSessionModel::memoryOnlyMessage));
        QCOMPARE(s->unsavedEvents().size(), 1);
        QCOMPARE(idsOf(s->queue()), (QList<QUuid>{card(2), card(3)}));
        reveal(*s);
        s->rate(ReviewRating::hard);
        settle(rig, *s);
        QCOMPARE(s->persistenceError(), std::optional(WorkspaceReviewSessionModel::memoryOnlyMessage));
        QCOMPARE(s->unsavedEvents().size(), 2);
        rig.mendQueue();
        reveal(*s);
        s->rate(ReviewRating::easy);
        settle(rig, *s);
        QVERIFY(!s->persistenceError());
        QVERIFY(s->unsavedEvents().isEmpty());
        QCOMPARE(rig.storedIDs(), (QList<QUuid>{eventID(100), eventID(101), eventID(102)}));
    }

    // Something not ours where the queue's lock goes (a file of root's left by a copy run with sudo,
    // here a folder), in a run that does not hold the home: the learner is told what it is and to
    // remove it, not that the disk failed; removed, the ratings are written.
    void aBlockedLockIsToldWithWhatToRemove()
    {
        SessionRig rig;
        auto s = rig.make(3);
        const QString lock = rig.queue->lockFilePath(account(1));
        QVERIFY(QDir().mkpath(lock));
        reveal(*s);
        s->rate(ReviewRating::good);
        settle(rig, *s);
        QVERIFY(s->persistenceError());
        const QString told = *s->persistenceError();
        QVERIFY2(told.startsWith(WorkspaceReviewSessionModel::memoryOnlyMessage) && told.contains(lock)
                     && told.contains(QStringLiteral("is a folder")) && told.contains(QStringLiteral("Remove it")),
                 qPrintable(told));
        QVERIFY(QDir(lock).removeRecursively());
        reveal(*s);
        s->rate(ReviewRating::easy);
        settle(rig, *s);
        QVERIFY(!s->persistenceError());
        QCOMPARE(rig.storedIDs(), (QList<QUuid>{eventID(100), eventID(101)}));
    }

    // On a full disk the rating is shown as kept in memory only, and the ratings the queue held stay
    // whole; it is written once there is room again.
    void fullDiskShowsTheRatingAsNotSaved()
    {
        SessionRig rig;
        for (int n = 1; n <= 20; ++n)
            rig.queue->enqueue(pendingEvent(n));
        auto s = rig.make(2);
        {
            failingdisk::DiskScope scope;
            failingdisk::Disk::toDevFull = true;
            reveal(*s);
            s->rate(ReviewRating::good);
            settle(rig, *s);
        }
        QCOMPARE(s->persistenceError(), std::optional(WorkspaceReviewSessionModel::memoryOnlyMessage));
        QCOMPARE(rig.storedIDs().size(), 20);
        reveal(*s);
        s->rate(ReviewRating::easy);
        settle(rig, *s);
        QVERIFY(!s->persistenceError());
        QCOMPARE(rig.storedIDs().size(), 22);
    }

    // A rating the full disk would not take, delivered from memory by a flush the session did not
    // start (the review tab's): it has reached the service, and is no longer said to be only in
    // memory.
    void aRatingDeliveredFromMemoryIsNoLongerOnlyInMemory()
    {
        SessionRig rig;
        auto s = rig.make(3);
        failingdisk::DiskScope scope;
        failingdisk::Disk::toDevFull = true;
        reveal(*s);
        s->rate(ReviewRating::good);
        settle(rig, *s);
        QCOMPARE(s->persistenceError(), std::optional(WorkspaceReviewSessionModel::memoryOnlyMessage));
        const auto flushed = runTask(rig.coordinator->flush(account(1), workspace(1)));
        QVERIFY(flushed.done && !flushed.error);
        QCOMPARE(rig.api->state->sent.size(), 1);
        QVERIFY(!s->persistenceError());
        QVERIFY(s->unsavedEvents().isEmpty());
        // Nothing is written twice at the next rating or the finish.
        reveal(*s);
        s->rate(ReviewRating::easy);
        QVERIFY(finishOf(*s));
        QCOMPARE(rig.api->state->sent.size(), 2);
    }

    // Rating and closing at once loses nothing: the write asked for lands without the session.
    void closingRightAfterARatingLosesNothing()
    {
        SessionRig rig;
        auto s = rig.make(2);
        reveal(*s);
        s->rate(ReviewRating::good);
        s.reset();
        QCOMPARE(rig.storedIDs(), QList<QUuid>{eventID(100)});
    }

    // The rating is written by the queue's own thread: the interface thread never syncs.
    void ratingsAreStoredOffTheInterfaceThread()
    {
        SessionRig rig;
        auto s = rig.make(2);
        interfaceThread = QThread::currentThread();
        syncedOnInterfaceThread = false;
        const files::DurableFileCallsOverride seam({::write, recordingSync, ::rename, ::unlink, ::ftruncate});
        reveal(*s);
        s->rate(ReviewRating::good);
        QVERIFY(!syncedOnInterfaceThread);
        QCOMPARE(rig.storedIDs(), QList<QUuid>{eventID(100)});
        QVERIFY(!syncedOnInterfaceThread);
    }

    // While the disk holds a rating's write, the session moves on and takes more ratings; the one
    // being written is shown but not delivered (a flush waits for it), and they land in order.
    void aRatingBeingWrittenIsNotDeliveredYet()
    {
        SessionRig rig;
        auto s = rig.make(3);
        BackgroundWriter::Hold hold;
        reveal(*s);
        s->rate(ReviewRating::good);
        QCOMPARE(idsOf(s->queue()), (QList<QUuid>{card(2), card(3)}));
        QTRY_COMPARE(BackgroundWriter::heldJobs(), 1);
        QVERIFY(s->isSaving());
        QCOMPARE(s->unsavedEvents().size(), 1);
        QVERIFY(rig.queue->pendingEvents(account(1)).isEmpty());
        QCOMPARE(rig.queue->writingEvents(account(1)).size(), 1);
        reveal(*s);
        s->rate(ReviewRating::easy);
        std::optional<ReviewSyncResult> flushed;
        QObject owner;
        async::start(&owner, rig.coordinator->flush(account(1), workspace(1)),
                     [&](ReviewSyncResult result) { flushed = result; }, [](std::exception_ptr) {});
        QCoreApplication::processEvents();
        QVERIFY(!flushed);
        QVERIFY(rig.api->state->sent.isEmpty());
        hold.release();
        QTRY_VERIFY(flushed.has_value());
        QCOMPARE(flushed->synced, 2);
        QCOMPARE(rig.api->state->sent.size(), 2);
        QCOMPARE(rig.api->state->sent.at(0).id, eventID(100));
        settle(rig, *s);
        QVERIFY(s->unsavedEvents().isEmpty());
        QVERIFY(!s->persistenceError());
        QVERIFY(rig.storedIDs().isEmpty()); // delivered, and removed once on disk
    }

    // A refused write, then a close: the closing session writes it once the queue takes it.
    void closingWithAnUnsavedRatingWritesIt()
    {
        SessionRig rig;
        auto s = rig.make(2);
        rig.breakQueue();
        reveal(*s);
        s->rate(ReviewRating::good);
        settle(rig, *s);
        QVERIFY(s->persistenceError());
        rig.mendQueue();
        s.reset();
        QCOMPARE(rig.storedIDs(), QList<QUuid>{eventID(100)});
    }

    // The last rating completes the session before its queue write has run, and the write still lands.
    void completionComesBeforeTheLastWrite()
    {
        SessionRig rig;
        QList<QUuid> storedAtCompletion{QUuid()};
        QList<WorkspaceReviewCard> cards{dueCard(1)};
        WorkspaceReviewSessionModel::Services services{rig.scheduler, rig.queue, rig.coordinator.get(),
                                                       [] { return eventID(7); }, [&] { return rig.now; },
                                                       &rig.clock};
        WorkspaceReviewSessionModel s(cards, account(1), workspace(1), QStringLiteral("All notebooks"), services,
                                      {{}, [&] { storedAtCompletion = rig.storedIDs(); }});
        reveal(s);
        s.rate(ReviewRating::good);
        QVERIFY(storedAtCompletion.isEmpty());
        QCOMPARE(rig.storedIDs(), QList<QUuid>{eventID(7)});
    }

    // A newer highlight is not cleared by the older one's timer.
    void shortcutHighlightTiming()
    {
        SessionRig rig;
        auto s = rig.make(2);
        s->flashShortcut(QStringLiteral("flip"));
        QCOMPARE(s->activeShortcut(), std::optional<QString>(QStringLiteral("flip")));
        rig.clock.advance(std::chrono::milliseconds(50));
        s->flashShortcut(QStringLiteral("good"));
        rig.clock.advance(std::chrono::milliseconds(60)); // the first would have ended here
        QCOMPARE(s->activeShortcut(), std::optional<QString>(QStringLiteral("good")));
        rig.clock.advance(std::chrono::milliseconds(39));
        QCOMPARE(s->activeShortcut(), std::optional<QString>(QStringLiteral("good")));
        rig.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(!s->activeShortcut());
        QCOMPARE(rig.clock.pendingTimers(), 0);
    }

    void finish_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("ratings");
        QTest::addColumn<QString>("disk"); // "ok", "unreadable" (the queue cannot be read or written), "full"
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("requests"); // a flush stops at the first that fails
        QTest::newRow("nothing rated") << QStringList{} << 0 << "ok" << true << 0 << 0;
        QTest::newRow("all delivered") << QStringList{} << 2 << "ok" << true << 0 << 2;
        QTest::newRow("two offline") << QStringList{"offline", "offline"} << 2 << "ok" << false << 2 << 1;
        QTest::newRow("one unsaved, queue unreadable") << QStringList{} << 1 << "unreadable" << false << 1 << 0;
        // What the disk would not take still goes out while the network is there, and counts once.
        QTest::newRow("two unsaved, disk full") << QStringList{} << 2 << "full" << true << 0 << 2;
        QTest::newRow("two unsaved, disk full, offline")
            << QStringList{"offline", "offline"} << 2 << "full" << false << 2 << 1;
    }
    void finish()
    {
        QFETCH(QStringList, script);
        QFETCH(int, ratings);
        QFETCH(QString, disk);
        QFETCH(bool, expected);
        QFETCH(int, remaining);
        QFETCH(int, requests);
        SessionRig rig;
        rig.api->state->script = script;
        auto s = rig.make(3);
        if (disk == QLatin1String("unreadable"))
            rig.breakQueue();
        std::optional<failingdisk::DiskScope> full;
        if (disk == QLatin1String("full")) {
            full.emplace();
            failingdisk::Disk::toDevFull = true;
        }
        for (int i = 0; i < ratings; ++i) {
            reveal(*s);
            s->rate(ReviewRating::good);
        }
        settle(rig, *s);
        QCOMPARE(s->persistenceError().has_value(), disk != QLatin1String("ok") && ratings > 0);
        QSignalSpy states(s.get(), &WorkspaceReviewSessionModel::finishStateChanged);
        QCOMPARE(finishOf(*s), expected);
        QCOMPARE(s->finishState(), expected ? FinishState::idle() : FinishState::unsynced(remaining));
        QCOMPARE(states.size(), 2); // through syncing to the end state
        QCOMPARE(rig.api->state->sent.size(), qsizetype(requests));
        if (expected)
            QVERIFY(!s->persistenceError());
    }

    // A second finish while one runs returns false at once; the first goes on.
    void finishWhileOneRuns()
    {
        SessionRig rig;
        rig.api->state->script = QStringList{"hold"};
        auto s = rig.make(2);
        reveal(*s);
        s->rate(ReviewRating::good);
        std::optional<bool> first;
        QObject owner;
        async::start(&owner, s->finish(), [&](bool done) { first = done; }, [](std::exception_ptr) {});
        QTRY_COMPARE(rig.api->state->holding, 1);
        QCOMPARE(s->finishState(), FinishState::syncing());
        QCOMPARE(finishOf(*s), false);
        rig.api->state->released = true;
        QTRY_VERIFY(first.has_value());
        QCOMPARE(*first, true);
        QCOMPARE(s->finishState(), FinishState::idle());
    }

    // A backend that does not answer holds the delivery, never the learner: after its wait the
    // finish gives up with the rating counted as waiting, while the delivery goes on untouched. A
    // second finish joins it rather than posting again, and the outcome reaches the state when it
    // comes; the rating goes out once and leaves the queue.
    void aHungDeliveryLetsTheLearnerGo()
    {
        SessionRig rig;
        rig.api->state->script = QStringList{"hold"};
        auto s = rig.make(2);
        reveal(*s);
        s->rate(ReviewRating::good);
        QObject owner;
        std::optional<bool> first;
        async::start(&owner, s->finish(), [&](bool done) { first = done; }, [](std::exception_ptr) {});
        QTRY_COMPARE(rig.api->state->holding, 1);
        QCOMPARE(s->finishState(), FinishState::syncing());
        rig.clock.advance(WorkspaceReviewSessionModel::finishWait - std::chrono::milliseconds(1));
        QTest::qWait(20);
        QVERIFY(!first);
        rig.clock.advance(std::chrono::milliseconds(1));
        QTRY_VERIFY(first.has_value());
        QCOMPARE(*first, false);
        QCOMPARE(s->finishState(), FinishState::unsynced(1));
        QCOMPARE(rig.api->state->cancelled, QList<bool>{false});
        QCOMPARE(rig.storedIDs().size(), 1);

        std::optional<bool> second;
        async::start(&owner, s->finish(), [&](bool done) { second = done; }, [](std::exception_ptr) {});
        QCOMPARE(s->finishState(), FinishState::syncing());
        rig.clock.advance(WorkspaceReviewSessionModel::finishWait);
        QTRY_VERIFY(second.has_value());
        QCOMPARE(*second, false);
        QCOMPARE(s->finishState(), FinishState::unsynced(1));

        rig.api->state->released = true;
        QTRY_COMPARE(s->finishState(), FinishState::idle());
        QCOMPARE(rig.api->state->sent.size(), 1);
        QVERIFY(rig.storedIDs().isEmpty());
    }

    // Once the queue takes the unsaved rating, finish writes and delivers it.
    void finishWritesUnsavedFirst()
    {
        SessionRig rig;
        auto s = rig.make(2);
        rig.breakQueue();
        reveal(*s);
        s->rate(ReviewRating::good);
        rig.mendQueue();
        QVERIFY(finishOf(*s));
        QCOMPARE(rig.api->state->sent.size(), 1);
        QVERIFY(!s->persistenceError());
    }
};

TOVAN_TEST(WorkspaceReviewSessionModelTest)
#include "tst_WorkspaceReviewSessionModel.moc"
