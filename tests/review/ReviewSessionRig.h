#pragma once

#include "FakeRatingAPI.h"
#include "ManualClock.h"
#include "PendingEvents.h"

#include "contracts/review/WorkspaceReviewDashboard.h"
#include "contracts/workspaces/WorkspaceNotebook.h"
#include "platform/fsrs/FSRSScheduler.h"
#include "review/model/PendingReviewQueue.h"
#include "review/model/ReviewScheduler.h"
#include "review/model/ReviewSyncCoordinator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tovan::test {

// The real scheduler, unless told to fail; remembers the ratings it was asked for.
class RecordingScheduler final : public ReviewScheduling {
public:
    struct State {
        QList<ReviewRating> ratings;
        QList<QDateTime> times;
        bool fail = false;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    ReviewCardState schedule(const ReviewCardState& s, ReviewRating rating, const QDateTime& reviewTime) const override
    {
        state->ratings << rating;
        state->times << reviewTime;
        if (state->fail)
            throw fsrs::FSRSError(QStringLiteral("no finite interval"));
        return ReviewScheduler().schedule(s, rating, reviewTime);
    }
    ReviewIntervals intervalPreviews(const ReviewCardState& s, const QDateTime& now) const override
    {
        return ReviewScheduler().intervalPreviews(s, now);
    }
};

// A real queue in a fresh folder, a coordinator over a scripted endpoint, a manual clock.
struct ReviewRig {
    QTemporaryDir root;
    std::shared_ptr<PendingReviewQueue> queue = std::make_shared<PendingReviewQueue>(
        PendingReviewQueue::Location{root.path() + QStringLiteral("/pending"), std::nullopt});
    std::shared_ptr<FakeRatingAPI> api = std::make_shared<FakeRatingAPI>();
    std::unique_ptr<ReviewSyncCoordinator> coordinator = std::make_unique<ReviewSyncCoordinator>(queue, api);
    std::shared_ptr<RecordingScheduler> scheduler = std::make_shared<RecordingScheduler>();
    ManualClock clock;
    QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC);
    int nextEventID = 100;

    QString accountFile(int accountN = 1) const { return queue->accountFilePath(pendingevents::account(accountN)); }
    // A folder in the file's place: every write (and a first read) of the account fails.
    void breakQueue() const
    {
        QFile::remove(accountFile());
        QDir().mkpath(root.path() + QStringLiteral("/pending"));
        QDir().mkpath(accountFile());
    }
    void mendQueue() const { QDir(accountFile()).removeRecursively(); }
    // The account's file as a run killed mid-write of an old version left it (a cut last element),
    // read by the queue as a new run would.
    void cutQueueTail() const
    {
        QFile file(accountFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(file.size() - 1)); // over the closing bracket
        file.write(",{\"id\":\"cut");
        file.close();
        *queue = PendingReviewQueue(PendingReviewQueue::Location{queue->directory(), std::nullopt});
    }
    // What a fresh queue reads from the disk, once the writes asked for have run.
    QList<QUuid> storedIDs(int accountN = 1, int workspaceN = 1) const
    {
        queue->waitForWrites();
        QList<QUuid> ids;
        PendingReviewQueue fresh(PendingReviewQueue::Location{queue->directory(), std::nullopt});
        for (const PendingReviewEvent& e : fresh.pendingEvents(pendingevents::account(accountN),
                                                               pendingevents::workspace(workspaceN)))
            ids << e.id;
        return ids;
    }
};

// A due card of notebook `notebookN`, due `minutesAgo` before 10:00 on 14 March 2026.
inline WorkspaceReviewCard dueCard(int n, int notebookN = 1, int minutesAgo = 60, qint64 reps = 2)
{
    WorkspaceReviewCard card;
    card.id = pendingevents::card(n);
    card.canvasID = pendingevents::id('C', notebookN);
    card.notebookTitle = QStringLiteral("Notebook %1").arg(notebookN);
    card.questionText = QStringLiteral("Question %1").arg(n);
    card.answerMarkdown = QStringLiteral("Answer **%1**").arg(n);
    card.createdAt = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    card.schedule.due = QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC).addSecs(-60 * minutesAgo);
    card.schedule.stability = 3.5;
    card.schedule.difficulty = 5;
    card.schedule.elapsedDays = 3;
    card.schedule.scheduledDays = 3;
    card.schedule.reps = reps;
    card.schedule.state = reps == 0 ? 0 : 2;
    if (reps > 0)
        card.schedule.lastReview = card.schedule.due.addDays(-3);
    card.isDue = true;
    card.isNew = reps == 0;
    return card;
}

// Notebook `n` of workspace 1 ("Notebook n"), changed at 9:`updatedMinute` on 10 March 2026.
inline WorkspaceNotebook reviewNotebook(int n, int updatedMinute = 0)
{
    WorkspaceNotebook nb;
    nb.id = pendingevents::id('C', n);
    nb.workspaceID = pendingevents::workspace(1);
    nb.title = QStringLiteral("Notebook %1").arg(n);
    nb.updatedAt = QDateTime(QDate(2026, 3, 10), QTime(9, updatedMinute), Qt::UTC);
    return nb;
}

// A week without ratings, with scheduling stored by the service.
inline WorkspaceReviewStats quietReviewWeek()
{
    WorkspaceReviewStats stats;
    stats.weeklyReviews = QList<qint64>(7, 0);
    stats.persistenceAvailable = true;
    return stats;
}

} // namespace tovan::test
