#include "../standin/StandinTestClient.h"
#include "BackendTestSupport.h"
#include "PendingEvents.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "StandinReview.h"
#include "backend/repositories/RailwayReviewRatingAPI.h"
#include "review/model/ReviewSyncCoordinator.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>

using namespace tovan;
using namespace tovan::test;

namespace queuekill_test {

const char* const kWriterFolder = "TOVAN_REVIEW_QUEUE_WRITER";
// Also removes the oldest rating after every third stored one, and after each once 400 wait, so the
// list stays short enough to be folded often (scripts/queue-kill-loop).
const char* const kWriterRemoves = "TOVAN_REVIEW_QUEUE_REMOVALS";
// What the writers of every round printed, for checkAcknowledged.
const char* const kAcknowledgements = "TOVAN_REVIEW_QUEUE_ACKNOWLEDGEMENTS";

// The seed's fixed ids (tools/standin/seed/README.md): the child writes them without a stand-in.
QUuid learner() { return *uuid::parse(QStringLiteral("5eed0001-0000-4000-8000-000000000001")); }
QUuid cellBiology() { return *uuid::parse(QStringLiteral("5eed0002-0000-4000-8000-000000000001")); }
QUuid seededCard(int n) { return *uuid::parse(QStringLiteral("5eed000d-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

PendingReviewQueue::Location location(const QString& folder) { return {folder, std::nullopt}; }

void say(const char* what, const QUuid& id)
{
    std::printf("%s %s\n", what, qPrintable(uuid::upper(id)));
    std::fflush(stdout);
}

// The files a loaded queue of the learner may leave: its list, and the lock a killed writer held
// (taken again by the next), nothing else.
QStringList strayFiles(const QString& folder)
{
    PendingReviewQueue queue(location(folder));
    const QString list = QFileInfo(queue.accountFilePath(learner())).fileName();
    QStringList stray = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    stray.removeAll(list);
    stray.removeAll(QFileInfo(queue.lockFilePath(learner())).fileName());
    return stray;
}

} // namespace queuekill_test

// The child side: enqueues new ratings of the seeded learner until it is killed, as the study
// session does (in the background, told once stored), saying "begin <id>" before each enqueue and
// "done <id>" once it was told. Runs only as the kill test's child.
class PendingReviewQueueWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeUntilKilled()
    {
        using namespace queuekill_test;
        const QString folder = qEnvironmentVariable(kWriterFolder);
        if (folder.isEmpty())
            QSKIP("runs only as the child of the kill test");
        const bool removes = qEnvironmentVariableIsSet(kWriterRemoves);
        PendingReviewQueue queue(location(folder));
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(1);
        for (int n = 0;; ++n) {
            PendingReviewEvent e = pendingevents::pendingEvent(1);
            e.id = QUuid::createUuid();
            e.accountID = learner();
            e.workspaceID = cellBiology();
            e.cardID = seededCard(1 + n % 5);
            e.reviewedAt = base.addSecs(n);
            say("begin", e.id);
            awaitTask(queue.enqueueAsync(e), tryPatienceMs);
            say("done", e.id);
            const QList<PendingReviewEvent> pending = queue.pendingEvents(learner());
            if (removes && (n % 3 == 2 || pending.size() > 400)) {
                const QUuid oldest = pending.first().id;
                say("removing", oldest);
                awaitTask(queue.removeEventAsync(oldest, learner()), tryPatienceMs);
                say("removed", oldest);
            }
        }
    }

    // After the writers of scripts/queue-kill-loop: every rating they reported stored and did not
    // begin to remove is there, every one they reported removed is gone, nothing else is there but
    // what was being written when a kill came, and the folder holds the list alone.
    void checkAcknowledged()
    {
        using namespace queuekill_test;
        const QString folder = qEnvironmentVariable(kWriterFolder);
        const QString log = qEnvironmentVariable(kAcknowledgements);
        if (folder.isEmpty() || log.isEmpty())
            QSKIP("runs only from scripts/queue-kill-loop");
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QSet<QUuid> stored, removed, inFlight;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype space = line.indexOf(' ');
            const auto id = uuid::parse(QString::fromLatin1(line.mid(space + 1)));
            if (space < 0 || !id)
                continue;
            const QByteArray word = line.left(space);
            if (word == "begin" || word == "removing")
                inFlight.insert(*id);
            else if (word == "done")
                stored.insert(*id), inFlight.remove(*id);
            else if (word == "removed")
                removed.insert(*id), stored.remove(*id), inFlight.remove(*id);
        }
        QSet<QUuid> onDisk;
        for (const PendingReviewEvent& e : PendingReviewQueue(location(folder)).pendingEvents(learner()))
            onDisk.insert(e.id);
        const QSet<QUuid> lost = stored - onDisk - inFlight;
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("%1 acknowledged ratings lost").arg(lost.size())));
        const QSet<QUuid> back = onDisk & removed;
        QVERIFY2(back.isEmpty(), qPrintable(QStringLiteral("%1 removed ratings came back").arg(back.size())));
        const QSet<QUuid> unknown = onDisk - stored - inFlight;
        QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("%1 ratings never written").arg(unknown.size())));
        QCOMPARE(strayFiles(folder), QStringList{});
        std::printf("checked %lld stored, %lld removed, %lld on disk\n", qint64(stored.size()), qint64(removed.size()),
                    qint64(onDisk.size()));
    }
};

// A writer killed at random moments never loses a rating it reported stored, and never leaves a
// file that does not read; what it stored is then delivered to the stand-in, each rating once.
class PendingReviewQueueKillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyStoredRatingSurvivesAKill()
    {
        using namespace queuekill_test;
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("pending"));
        QSet<QUuid> stored;
        QRandomGenerator random(QRandomGenerator::global()->generate());
        for (int round = 0; round < 30; ++round) {
            QProcess writer;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(kWriterFolder), folder);
            // A killed child cannot remove its own temporary folders: they go with ours.
            QDir().mkpath(root.filePath(QStringLiteral("child-tmp")));
            environment.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("child-tmp")));
            writer.setProcessEnvironment(environment);
            writer.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("PendingReviewQueueWriter"), QStringLiteral("writeUntilKilled")});
            QVERIFY(writer.waitForStarted());
            // Some ratings in, then a kill at a random point of the next write.
            const int wanted = 1 + int(random.bounded(12));
            QByteArray out;
            while (out.count("done ") < wanted && writer.state() == QProcess::Running) {
                writer.waitForReadyRead(5000);
                out += writer.readAllStandardOutput();
            }
            QThread::usleep(random.bounded(3000));
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(10000));
            out += writer.readAllStandardOutput();

            std::optional<QUuid> inFlight;
            for (const QByteArray& line : out.split('\n')) {
                const auto id = uuid::parse(QString::fromLatin1(line.mid(line.indexOf(' ') + 1)));
                if (line.startsWith("begin ") && id)
                    inFlight = id;
                else if (line.startsWith("done ") && id) {
                    stored.insert(*id);
                    inFlight.reset();
                }
            }
            PendingReviewQueue fresh(location(folder));
            QSet<QUuid> onDisk;
            for (const PendingReviewEvent& e : fresh.pendingEvents(learner()))
                onDisk.insert(e.id);
            QVERIFY2(onDisk.contains(stored), qPrintable(QStringLiteral("round %1 lost a stored rating").arg(round)));
            // Only the rating being written when the kill came may be there besides them.
            QSet<QUuid> extra = onDisk - stored;
            if (inFlight)
                extra.remove(*inFlight);
            QVERIFY2(extra.isEmpty(), qPrintable(QStringLiteral("round %1 holds a rating never written").arg(round)));
            stored = onDisk;
            QCOMPARE(strayFiles(folder), QStringList{});
        }
        QVERIFY(!stored.isEmpty());

        // A fresh start delivers them all, each once.
        auto server = standintest::seededStandin();
        QVERIFY(server);
        const standintest::Reply session =
            standintest::Wire(server->baseURL()).signIn(QString(50, QLatin1Char('k')));
        auto tokens = std::make_shared<standintest::Tokens>();
        tokens->access = session.json().value(QStringLiteral("access_token")).toString();
        tokens->refresh = session.json().value(QStringLiteral("refresh_token")).toString();
        tokens->base = server->baseURL();
        auto queue = std::make_shared<PendingReviewQueue>(location(folder));
        ReviewSyncCoordinator coordinator(queue, std::make_shared<RailwayReviewRatingAPI>(standintest::clientFor(tokens)));
        const auto result = runTask(coordinator.flush(learner(), cellBiology()), 300000); // a guard only: every round's ratings go out one by one
        QVERIFY(result.done);
        QCOMPARE(result.value->synced, stored.size());
        QVERIFY(result.value->allDelivered());
        QHash<QUuid, int> received;
        for (const standin::ReviewRatingRecord& r : standin::reviewRatings(*server))
            ++received[r.eventId];
        QCOMPARE(QSet<QUuid>(received.keyBegin(), received.keyEnd()), stored);
        for (auto it = received.cbegin(); it != received.cend(); ++it)
            QCOMPARE(it.value(), 1);
    }
};

TOVAN_TEST(PendingReviewQueueWriter)
TOVAN_TEST(PendingReviewQueueKillTest)
#include "tst_PendingReviewQueueKill.moc"
