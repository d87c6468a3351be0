#include "../standin/StandinTestClient.h"
#include "BackendTestSupport.h"
#include "PendingEvents.h"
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

// The seed's fixed ids (tools/standin/seed/README.md): the child writes them without a stand-in.
QUuid learner() { return *uuid::parse(QStringLiteral("5eed0001-0000-4000-8000-000000000001")); }
QUuid cellBiology() { return *uuid::parse(QStringLiteral("5eed0002-0000-4000-8000-000000000001")); }
QUuid seededCard(int n) { return *uuid::parse(QStringLiteral("5eed000d-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

PendingReviewQueue::Location location(const QString& folder) { return {folder, std::nullopt}; }

} // namespace queuekill_test

// The child side: enqueues new ratings of the seeded learner until it is killed, saying "begin <id>"
// before each enqueue and "done <id>" once it returned. Runs only as the kill test's child.
class PendingReviewQueueWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeUntilKilled()
    {
        using namespace queuekill_test;
        const QString folder = qEnvironmentVariable(kWriterFolder);
        if (folder.isEmpty())
            QSKIP("runs only as the child of the kill test");
        PendingReviewQueue queue(location(folder));
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(1);
        for (int n = 0;; ++n) {
            PendingReviewEvent e = pendingevents::pendingEvent(1);
            e.id = QUuid::createUuid();
            e.accountID = learner();
            e.workspaceID = cellBiology();
            e.cardID = seededCard(1 + n % 5);
            e.reviewedAt = base.addSecs(n);
            std::printf("begin %s\n", qPrintable(uuid::upper(e.id)));
            std::fflush(stdout);
            queue.enqueue(e);
            std::printf("done %s\n", qPrintable(uuid::upper(e.id)));
            std::fflush(stdout);
        }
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
            QCOMPARE(QDir(folder).entryList({QStringLiteral("*.damaged-*")}, QDir::Files), QStringList{});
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
        const auto result = runTask(coordinator.flush(learner(), cellBiology()), 60000);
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
