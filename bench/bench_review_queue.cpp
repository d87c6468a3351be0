// One rating stored with `PendingReviewQueue::enqueue` on the main thread into an account that
// already has 5,000 (then 10,000) pending events. Goal: under 4 ms at 5,000 (median). Each enqueue
// is paired with its yardstick, run right after it on the same bytes: a bare open, append, fsync and
// close of the enqueue's journal line in a file of its own (the least a durable enqueue can cost),
// and, for comparison, a bare write, fsync and rename of the whole list (the least the old whole-file
// rewrite could cost). Also the worst enqueue (the one that folds the journal into the list), the
// first load of that list in a fresh run, and a removal. Prints figures only.

#include "BenchTiming.h"

#include "contracts/review/PendingReviewEvent.h"
#include "review/model/PendingReviewFile.h"
#include "review/model/PendingReviewQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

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

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// The yardsticks: plain system calls, every result checked.
double appendAndSync(const QByteArray& path, const QByteArray& bytes)
{
    QElapsedTimer t;
    t.start();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fsync(fd) != 0)
        std::perror("yardstick append");
    ::close(fd);
    return msSince(t);
}

double rewriteAndSync(const QByteArray& path, const QByteArray& bytes)
{
    QElapsedTimer t;
    t.start();
    const QByteArray temporary = path + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fsync(fd) != 0)
        std::perror("yardstick rewrite");
    ::close(fd);
    if (::rename(temporary.constData(), path.constData()) != 0)
        std::perror("yardstick rename");
    return msSince(t);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void measure(QTextStream& out, int pending, int rounds)
{
    QTemporaryDir dir;
    const PendingReviewQueue::Location location{dir.filePath(QStringLiteral("pending")), std::nullopt};
    const QUuid account = QUuid::createUuid();
    {
        PendingReviewQueue queue(location);
        QList<PendingReviewEvent> events;
        for (int n = 0; n < pending; ++n)
            events.append(rating(account, n));
        queue.saveEvents(events, account);
    }
    PendingReviewQueue queue(location);
    const auto load = benchtiming::median(1, [&] { queue.pendingEvents(account); });
    const QByteArray listBytes = [&] {
        QFile f(queue.accountFilePath(account));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QByteArray appendPath = QFile::encodeName(dir.filePath(QStringLiteral("yardstick.journal")));
    const QByteArray rewritePath = QFile::encodeName(dir.filePath(QStringLiteral("yardstick.json")));

    std::vector<double> enqueue, append, rewrite, ratio;
    double worst = 0;
    int n = pending;
    for (int r = 0; r < rounds; ++r) {
        const PendingReviewEvent e = rating(account, n++);
        QElapsedTimer t;
        t.start();
        queue.enqueue(e);
        const double took = msSince(t);
        const double floor = appendAndSync(appendPath, pendingreviewfile::storedLine(PendingReviewEntry::of(e)));
        enqueue.push_back(took);
        append.push_back(floor);
        ratio.push_back(took / floor);
        worst = std::max(worst, took);
        if (r % 8 == 0)
            rewrite.push_back(rewriteAndSync(rewritePath, listBytes));
    }
    // Enough changes that the journal passes the list: that enqueue rewrites the list.
    double fold = 0;
    while (QFileInfo::exists(queue.journalFilePath(account)) || fold == 0) {
        QElapsedTimer t;
        t.start();
        queue.enqueue(rating(account, n++));
        if (!QFileInfo::exists(queue.journalFilePath(account)))
            fold = std::max(fold, msSince(t));
        if (n > pending + 20000)
            break;
    }
    const auto remove = benchtiming::median(31, [&] { queue.removeEvent(queue.pendingEvents(account).first().id, account); });

    out << "\n" << pending << " pending (list " << listBytes.size() / 1024 << " KiB):\n";
    out << "  first load: " << benchtiming::ms(load) << "\n";
    out << "  enqueue (goal under 4 ms at 5,000), median of " << rounds << ": " << QString::number(median(enqueue), 'f', 3)
        << " ms; worst without a fold " << QString::number(worst, 'f', 3) << " ms\n";
    out << "  yardstick, bare append + fsync of the same line: " << QString::number(median(append), 'f', 3)
        << " ms; enqueue / yardstick, median of pairs: " << QString::number(median(ratio), 'f', 2) << "x\n";
    out << "  bare write + fsync + rename of the whole list (the old way's floor): "
        << QString::number(median(rewrite), 'f', 3) << " ms\n";
    out << "  the enqueue that folds the journal into the list: " << QString::number(fold, 'f', 3) << " ms (after "
        << (n - pending - rounds) << " more)\n";
    out << "  removal: " << benchtiming::ms(remove, 3) << "\n";
    out.flush();
}

} // namespace benchreviewqueue

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    benchreviewqueue::measure(out, 5000, 301);
    benchreviewqueue::measure(out, 10000, 101);
    return 0;
}
