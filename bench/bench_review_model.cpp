// The review tab's derivation: makeEffectiveReview over 5,000 cards with 500 pending ratings (one
// pass over cards and events, four interval previews per card, the sort). Goal: at most 30 ms.
// Prints figures only.

#include "BenchTiming.h"

#include "review/model/ReviewScheduler.h"
#include "review/model/WorkspaceReviewModel.h"

#include <QCoreApplication>
#include <QTextStream>

namespace benchreviewmodel {
using namespace tovan;

// Builds the same schedules on every run for a given now; only the ids are random.
WorkspaceReviewDashboard dashboard(const QDateTime& now)
{
    WorkspaceReviewDashboard d;
    d.stats.weeklyReviews = QList<qint64>(7, 0);
    d.stats.persistenceAvailable = true;
    for (int n = 0; n < 5000; ++n) {
        WorkspaceReviewCard c;
        c.id = QUuid::createUuid();
        // Each card gets a canvas of its own, so 5,000 canvas ids share just 12 notebook titles.
        c.canvasID = QUuid::createUuid();
        c.notebookTitle = QStringLiteral("Notebook %1").arg(n % 12);
        c.questionText = QStringLiteral("Question %1").arg(n);
        c.answerMarkdown = QStringLiteral("Answer %1").arg(n);
        c.createdAt = now.addDays(-40);
        // Due times run hourly from 100 hours before now (n = 0) to 99 hours after it (n = 199),
        // then repeat, so about half the cards are due.
        c.schedule.due = now.addSecs((n % 200 - 100) * 3600);
        c.schedule.stability = 2.5 + n % 17;
        c.schedule.difficulty = 3 + n % 6;
        c.schedule.elapsedDays = n % 9;
        c.schedule.scheduledDays = n % 14;
        c.schedule.reps = n % 7;
        c.schedule.lapses = n % 3;
        // Every seventh card has no repetitions; it gets state 0 and no lastReview.
        c.schedule.state = c.schedule.reps == 0 ? 0 : 2;
        if (c.schedule.reps > 0)
            c.schedule.lastReview = c.schedule.due.addDays(-c.schedule.scheduledDays);
        d.cards.append(c);
        // One past rating for each of the first 2,000 cards, a minute apart, reaching back about
        // 33 hours.
        if (n < 2000)
            d.events.append({QUuid::createUuid(), c.canvasID, ReviewRating(n % 4), now.addSecs(-n * 60)});
    }
    return d;
}

// Needs a dashboard with cards, since the index is taken modulo their count.
QList<PendingReviewEvent> pending(const WorkspaceReviewDashboard& d, const QDateTime& now)
{
    QList<PendingReviewEvent> events;
    for (int n = 0; n < 500; ++n) {
        // The largest index is 499 * 7 = 3493, so nothing wraps and the 500 cards are distinct.
        // Being multiples of 7, they all have zero repetitions.
        const WorkspaceReviewCard& c = d.cards.at((n * 7) % d.cards.size());
        PendingReviewEvent e;
        e.id = QUuid::createUuid();
        e.cardID = c.id;
        e.canvasID = c.canvasID;
        e.rating = ReviewRating(n % 4);
        e.reviewedAt = now.addSecs(-n);
        // The schedule is copied and adjusted by hand, so no scheduler run is needed to prepare
        // the input.
        e.scheduleAfter = c.schedule;
        e.scheduleAfter.due = now.addDays(1 + n % 5);
        e.scheduleAfter.reps += 1;
        events.append(e);
    }
    return events;
}

} // namespace benchreviewmodel

int main(int argc, char** argv)
{
    using namespace tovan;
    using namespace benchreviewmodel;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QDateTime now(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC);
    const WorkspaceReviewDashboard d = dashboard(now);
    const QList<PendingReviewEvent> events = pending(d, now);
    const ReviewScheduler scheduler;
    const QTimeZone zone("Europe/Berlin");
    EffectiveWorkspaceReview result;
    // The inputs are built beforehand, so only the derivation is timed.
    const auto figure = benchtiming::median(15, [&] {
        result = WorkspaceReviewModel::makeEffectiveReview(scheduler, d, events, now, zone);
    });
    out << result.cards.size() << " cards, " << result.pendingEvents.size() << " pending, "
        << result.stats.totalReviews << " reviews counted\n";
    out << "makeEffectiveReview, 5,000 cards and 500 pending (goal <= 30 ms): " << benchtiming::ms(figure) << "\n";
    return 0;
}
