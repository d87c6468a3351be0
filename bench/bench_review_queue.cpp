// One rating stored into a queue that already holds 10,000 pending events: `enqueue` on the main
// thread, which rewrites the account's whole file atomically (written, synced, renamed). Goal:
// at most 30 ms. Also the first load of that file in a fresh run, and a removal. Prints figures only.

#include "BenchTiming.h"

#include "contracts/review/PendingReviewEvent.h"
#include "review/model/PendingReviewQueue.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace benchreviewqueue {
using namespace tovan;

PendingReviewEvent rating(const QUuid& account, int n)
{
    PendingReviewEvent e;
    e.id = QUuid::createUuid();
    e.accountID = account;
    e.workspaceID = QUuid::createUuid();
    e.canvasID = QUuid::createUuid();
    e.cardID = QUuid::createUuid();
    e.rating = ReviewRating(n % 4);
    e.reviewedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).addSecs(n * 7);
    e.scheduleAfter.due = e.reviewedAt.addDays(3);
    e.scheduleAfter.stability = 3.17364911 + n % 11;
    e.scheduleAfter.difficulty = 5.31739121;
    e.scheduleAfter.elapsedDays = n % 5;
    e.scheduleAfter.scheduledDays = 3;
    e.scheduleAfter.reps = 1 + n % 9;
    e.scheduleAfter.state = 2;
    e.scheduleAfter.lastReview = e.reviewedAt;
    return e;
}

} // namespace benchreviewqueue

int main(int argc, char** argv)
{
    using namespace tovan;
    using namespace benchreviewqueue;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const PendingReviewQueue::Location location{dir.filePath(QStringLiteral("pending")), std::nullopt};
    const QUuid account = QUuid::createUuid();
    {
        PendingReviewQueue queue(location);
        QList<PendingReviewEvent> events;
        for (int n = 0; n < 10000; ++n)
            events.append(rating(account, n));
        queue.saveEvents(events, account);
    }
    PendingReviewQueue queue(location);
    const auto load = benchtiming::median(1, [&] { queue.pendingEvents(account); });
    int n = 10000;
    const auto enqueue = benchtiming::median(31, [&] { queue.enqueue(rating(account, n++)); });
    const auto remove = benchtiming::median(31, [&] {
        queue.removeEvent(queue.pendingEvents(account).first().id, account);
    });
    out << "file: " << QFileInfo(queue.accountFilePath(account)).size() / 1024 << " KiB, "
        << queue.pendingEvents(account).size() << " events\n";
    out << "first load of 10,000: " << benchtiming::ms(load) << "\n";
    out << "enqueue into 10,000 (goal <= 30 ms): " << benchtiming::ms(enqueue) << "\n";
    out << "removal from 10,000: " << benchtiming::ms(remove) << "\n";
    return 0;
}
