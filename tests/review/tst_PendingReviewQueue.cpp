#include "PendingEvents.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "foundation/FileLock.h"
#include "foundation/FileSystemError.h"
#include "foundation/PrivateFiles.h"
#include "review/model/PendingReviewQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

using namespace tovan;
using namespace tovan::test::pendingevents;

namespace {

constexpr QFileDevice::Permissions kFolder0700 =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
    | QFileDevice::WriteUser | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions kFile0600 =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

// A queue over a fresh folder: the account files under "<root>/support/pending-review-events/…" and
// the legacy file beside them, as the application lays them out.
struct QueueRig {
    QTemporaryDir root;
    QString base() const { return root.path() + QStringLiteral("/support"); }
    PendingReviewQueue::Location location() const
    {
        return {base() + QStringLiteral("/pending-review-events/auth-rls-cache-v1"),
                base() + QStringLiteral("/pending-review-events-v2.json")};
    }
    PendingReviewQueue fresh() const { return PendingReviewQueue(location()); }
    QString accountFile(int n) const { return fresh().accountFilePath(account(n)); }
    QString legacyFile() const { return *location().legacyFile; }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    static QByteArray array(const QList<PendingReviewEvent>& events)
    {
        QByteArray out = "[";
        for (const PendingReviewEvent& e : events)
            out += (out.size() > 1 ? "," : "") + e.encode().toJson();
        return out + "]";
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The stored files, without the lock a live queue holds beside each account's list.
    QStringList filesIn(const QString& folder) const
    {
        QStringList names = QDir(folder).entryList(QDir::Files);
        names.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".json.lock")); });
        return names;
    }
};

// Whether every public operation of the account throws.
bool everyOperationThrows(PendingReviewQueue& queue, const QUuid& accountID)
{
    int thrown = 0;
    const auto attempt = [&](auto&& op) {
        try {
            op();
        } catch (const TovanError&) {
            ++thrown;
        }
    };
    attempt([&] { queue.pendingEvents(accountID); });
    attempt([&] { queue.workspacesWithPendingEvents(accountID); });
    attempt([&] { queue.enqueue(pendingEvent(90, 1)); });
    attempt([&] { queue.removeEvent(eventID(90), accountID); });
    return thrown == 4;
}

} // namespace

class PendingReviewQueueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultLocationIsUnderApplicationSupport()
    {
        const auto location = PendingReviewQueue::defaultLocation();
        const QString base = files::applicationSupportLocation();
        QCOMPARE(location.directory, base + QStringLiteral("/pending-review-events/auth-rls-cache-v1"));
        QCOMPARE(location.legacyFile, std::optional<QString>(base + QStringLiteral("/pending-review-events-v2.json")));
    }

    void fileArgumentNamesTheFolderAndHasNoLegacyFile()
    {
        const auto location = PendingReviewQueue::locationForFile(QStringLiteral("/data/q/queue.json"));
        QCOMPARE(location.directory, QStringLiteral("/data/q/queue.auth-rls-cache-v1"));
        QCOMPARE(location.legacyFile, std::nullopt);
        // The legacy file is never read, even when one exists where the default would look.
        QueueRig rig;
        QueueRig::write(rig.legacyFile(), QueueRig::array({pendingEvent(1)}));
        PendingReviewQueue queue(PendingReviewQueue::locationForFile(rig.base() + QStringLiteral("/queue.json")));
        QVERIFY(queue.pendingEvents(account(1)).isEmpty());
        QCOMPARE(QueueRig::read(rig.legacyFile()), QueueRig::array({pendingEvent(1)}));
    }

    void firstRunCreatesNothing()
    {
        QueueRig rig;
        PendingReviewQueue queue = rig.fresh();
        QVERIFY(queue.pendingEvents(account(1), workspace(1)).isEmpty());
        QVERIFY(queue.workspacesWithPendingEvents(account(1)).isEmpty());
        queue.removeEvent(eventID(1), account(1));
        QVERIFY(!QFileInfo::exists(rig.base()));
    }

    void firstEnqueueMakesPrivateFoldersAndFile()
    {
        QueueRig rig;
        PendingReviewQueue queue = rig.fresh();
        const PendingReviewEvent e = pendingEvent(1);
        QCOMPARE(queue.enqueue(e), e);
        for (const QString& folder : {rig.base(), rig.base() + QStringLiteral("/pending-review-events"),
                                      rig.location().directory})
            QCOMPARE(QFileInfo(folder).permissions(), kFolder0700);
        QCOMPARE(rig.filesIn(rig.location().directory), QStringList{QStringLiteral("b0000000-0000-4000-8000-000000000001.json")});
        QCOMPARE(QFileInfo(rig.accountFile(1)).permissions(), kFile0600);
        // A bare array; keys sorted at every level; whole-second UTC dates.
        const QByteArray bytes = QueueRig::read(rig.accountFile(1));
        QVERIFY(bytes.startsWith("[{\"accountID\":\"B0000000-0000-4000-8000-000000000001\",\"canvasID\":"));
        QVERIFY(bytes.contains("\"scheduleAfter\":{\"difficulty\":"));
        QVERIFY(bytes.contains("\"reviewedAt\":\"2026-03-14T09:26:53Z\""));
        QCOMPARE(rig.fresh().pendingEvents(account(1)), QList<PendingReviewEvent>{e});
    }

    void reviewTimesComeBackInWholeSeconds()
    {
        QueueRig rig;
        PendingReviewEvent e = pendingEvent(1);
        e.reviewedAt = e.reviewedAt.addMSecs(740);
        rig.fresh().enqueue(e);
        const auto reread = rig.fresh().pendingEvents(account(1));
        QCOMPARE(reread.size(), 1);
        QCOMPARE(reread.first().reviewedAt, pendingEvent(1).reviewedAt);
    }

    void enqueueReplacesByIdAndMovesToTheEnd()
    {
        QueueRig rig;
        PendingReviewQueue queue = rig.fresh();
        queue.enqueue(pendingEvent(1));
        queue.enqueue(pendingEvent(2));
        PendingReviewEvent again = pendingEvent(1);
        again.rating = ReviewRating::easy;
        queue.enqueue(again);
        QCOMPARE(idsOf(queue.pendingEvents(account(1))), (QList<QUuid>{eventID(2), eventID(1)}));
        QCOMPARE(rig.fresh().pendingEvents(account(1)).last(), again);
    }

    void workspaceFilterAndSortedWorkspaces()
    {
        QueueRig rig;
        PendingReviewQueue queue = rig.fresh();
        queue.enqueue(pendingEvent(1, 1, 2));
        queue.enqueue(pendingEvent(2, 1, 1));
        queue.enqueue(pendingEvent(3, 1, 2));
        QCOMPARE(queue.workspacesWithPendingEvents(account(1)), (QList<QUuid>{workspace(1), workspace(2)}));
        QCOMPARE(idsOf(queue.pendingEvents(account(1), workspace(2))), (QList<QUuid>{eventID(1), eventID(3)}));
        QCOMPARE(idsOf(queue.pendingEvents(account(1))), (QList<QUuid>{eventID(1), eventID(2), eventID(3)}));
    }

    void lastRemovalDeletesTheFileAndReadsFromTheCache()
    {
        QueueRig rig;
        PendingReviewQueue queue = rig.fresh();
        queue.enqueue(pendingEvent(1));
        queue.enqueue(pendingEvent(2));
        queue.removeEvent(eventID(1), account(1));
        QVERIFY(QFileInfo::exists(rig.accountFile(1)));
        queue.removeEvent(eventID(99), account(1)); // not there: the list is saved unchanged
        QCOMPARE(idsOf(rig.fresh().pendingEvents(account(1))), QList<QUuid>{eventID(2)});
        queue.removeEvent(eventID(2), account(1));
        QVERIFY(!QFileInfo::exists(rig.accountFile(1)));
        // The disk is not consulted again in this run.
        QueueRig::write(rig.accountFile(1), QueueRig::array({pendingEvent(5)}));
        QVERIFY(queue.pendingEvents(account(1)).isEmpty());
    }

    void eventsOfAnotherAccountAreDroppedFromItsFile()
    {
        QueueRig rig;
        QueueRig::write(rig.accountFile(1), QueueRig::array({pendingEvent(1, 1), pendingEvent(2, 2)}));
        PendingReviewQueue queue = rig.fresh();
        QCOMPARE(idsOf(queue.pendingEvents(account(1))), QList<QUuid>{eventID(1)});
        queue.enqueue(pendingEvent(3, 1));
        QCOMPARE(QueueRig::read(rig.accountFile(1)).count("\"accountID\""), 2);
        QVERIFY(!QueueRig::read(rig.accountFile(1)).contains("B0000000-0000-4000-8000-000000000002"));
    }

    void accountsAreKeptApart()
    {
        QueueRig rig;
        PendingReviewQueue queue = rig.fresh();
        queue.enqueue(pendingEvent(1, 1));
        queue.enqueue(pendingEvent(2, 2));
        QCOMPARE(idsOf(queue.pendingEvents(account(1))), QList<QUuid>{eventID(1)});
        QCOMPARE(idsOf(queue.pendingEvents(account(2))), QList<QUuid>{eventID(2)});
        QCOMPARE(rig.filesIn(rig.location().directory).size(), 2);
    }

    // ---- two copies of Tovan on one home ----

    // A second queue of the account (another copy of Tovan on this home) read the list before the
    // first stored more: a change made over that reading would drop what the first was told was
    // stored. The second refuses its changes (holding its rating in memory) until the first is gone,
    // then reads the files again before it stores.
    void aSecondQueueOfAnAccountLosesNoStoredRating()
    {
        QueueRig rig;
        auto first = std::make_unique<PendingReviewQueue>(rig.location());
        PendingReviewQueue second = rig.fresh();
        QSet<QUuid> told; // the ratings whose enqueue returned: stored, as far as the caller knows
        const auto store = [&](PendingReviewQueue& queue, int n) {
            try {
                queue.enqueue(pendingEvent(n));
            } catch (const FileSystemError&) {
                return false;
            }
            told.insert(eventID(n));
            return true;
        };
        const auto onDisk = [&] {
            const QList<QUuid> ids = idsOf(rig.fresh().pendingEvents(account(1)));
            return QSet<QUuid>(ids.cbegin(), ids.cend());
        };
        QVERIFY(store(*first, 1));
        QCOMPARE(idsOf(second.pendingEvents(account(1))), QList<QUuid>{eventID(1)});
        QVERIFY(store(*first, 2));
        const bool secondStored = store(second, 3);
        QVERIFY(store(*first, 4));
        QVERIFY2(onDisk().contains(told), "a rating told stored is not on disk");

        // The second refused, holds its rating for this run, and changes nothing of the first's.
        QVERIFY(!secondStored);
        QCOMPARE(idsOf(second.heldEvents(account(1))), QList<QUuid>{eventID(3)});
        QVERIFY_THROWS_EXCEPTION(FileSystemError, second.removeEvent(eventID(1), account(1)));
        QVERIFY_THROWS_EXCEPTION(FileSystemError, second.saveEvents({}, account(1)));
        first->removeEvent(eventID(2), account(1));
        told.remove(eventID(2));
        QCOMPARE(onDisk(), told);

        // Once the first is gone the second reads the files again before it stores.
        first.reset();
        QVERIFY(store(second, 5));
        QCOMPARE(idsOf(second.pendingEvents(account(1))), (QList<QUuid>{eventID(1), eventID(4), eventID(5)}));
        QCOMPARE(onDisk(), told);
        // Another account of the second queue was never the first's.
        QCOMPARE(second.enqueue(pendingEvent(6, 2)), pendingEvent(6, 2));
    }

    // The account's lock is a file of the queue's own: a link in its place is never followed, and
    // the queue then stores nothing rather than write without it.
    void aLinkInPlaceOfTheLockIsNotFollowed()
    {
        QueueRig rig;
        const QString learners = rig.root.path() + QStringLiteral("/learner.txt");
        QueueRig::write(learners, "the learner's own");
        PendingReviewQueue queue = rig.fresh();
        QVERIFY(QDir().mkpath(rig.location().directory));
        QVERIFY(QFile::link(learners, queue.lockFilePath(account(1))));
        QVERIFY_THROWS_EXCEPTION(FileSystemError, queue.enqueue(pendingEvent(1)));
        QCOMPARE(idsOf(queue.heldEvents(account(1))), QList<QUuid>{eventID(1)});
        QCOMPARE(QueueRig::read(learners), QByteArray("the learner's own"));
        QVERIFY(!QFileInfo::exists(rig.accountFile(1)));
        QVERIFY(QFileInfo(queue.lockFilePath(account(1))).isSymLink());
    }

    // A file system that takes no locks (some network mounts answer ENOLCK): nobody can hold the
    // account's lock, so a lone copy keeps its ratings as it did before there were locks.
    void aLoneCopyWithoutLocksKeepsItsRatings()
    {
        QueueRig rig;
        files::FileLock::setLockCallForTesting([](int, int) {
            errno = ENOLCK;
            return -1;
        });
        const auto restore = qScopeGuard([] { files::FileLock::setLockCallForTesting({}); });
        PendingReviewQueue queue = rig.fresh();
        QCOMPARE(queue.enqueue(pendingEvent(1)), pendingEvent(1));
        QCOMPARE(queue.enqueue(pendingEvent(2)), pendingEvent(2));
        queue.removeEvent(eventID(1), account(1));
        QVERIFY(queue.heldEvents(account(1)).isEmpty());
        QCOMPARE(idsOf(rig.fresh().pendingEvents(account(1))), QList<QUuid>{eventID(2)});
    }

    // Something not ours where the account's lock goes (a folder, a link, a file of root's left by a
    // copy run with sudo): while this process holds the home no other copy writes here, and the
    // ratings are kept; otherwise they are refused with words that say what to remove.
    void whatBlocksTheLockIsToldOrPassedWhenTheHomeIsOurs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("homeHeld");
        QTest::newRow("a folder, the home ours") << QStringLiteral("folder") << true;
        QTest::newRow("a link, the home ours") << QStringLiteral("link") << true;
        QTest::newRow("a folder, the home not ours") << QStringLiteral("folder") << false;
        QTest::newRow("a link, the home not ours") << QStringLiteral("link") << false;
    }
    void whatBlocksTheLockIsToldOrPassedWhenTheHomeIsOurs()
    {
        QFETCH(QString, kind);
        QFETCH(bool, homeHeld);
        QueueRig rig;
        const QString learners = rig.root.path() + QStringLiteral("/learner.txt");
        QueueRig::write(learners, "the learner's own");
        PendingReviewQueue queue = rig.fresh();
        const QString lock = queue.lockFilePath(account(1));
        QVERIFY(QDir().mkpath(rig.location().directory));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(lock));
        else
            QVERIFY(QFile::link(learners, lock));
        files::setHoldsHome(homeHeld);
        const auto restore = qScopeGuard([] { files::setHoldsHome(false); });
        if (homeHeld) {
            QCOMPARE(queue.enqueue(pendingEvent(1)), pendingEvent(1));
            QCOMPARE(idsOf(rig.fresh().pendingEvents(account(1))), QList<QUuid>{eventID(1)});
        } else {
            QString told;
            try {
                queue.enqueue(pendingEvent(1));
            } catch (const files::LockObstructedError& error) {
                told = error.message();
            }
            QVERIFY2(told.contains(lock) && told.contains(QStringLiteral("Remove it")), qPrintable(told));
            QCOMPARE(idsOf(queue.heldEvents(account(1))), QList<QUuid>{eventID(1)});
            QVERIFY(!QFileInfo::exists(rig.accountFile(1)));
        }
        // What is in the way is the learner's to remove: left as it was.
        QCOMPARE(QueueRig::read(learners), QByteArray("the learner's own"));
        QVERIFY(kind == QLatin1String("folder") ? QFileInfo(lock).isDir() : QFileInfo(lock).isSymLink());
    }

    // ---- migration from the old shared file ----

    void migrationMovesEachAccountOutInTurn()
    {
        QueueRig rig;
        QueueRig::write(rig.legacyFile(), QueueRig::array({pendingEvent(1, 1), pendingEvent(2, 2), pendingEvent(3, 1)}));
        PendingReviewQueue queue = rig.fresh();
        QCOMPARE(idsOf(queue.pendingEvents(account(1))), (QList<QUuid>{eventID(1), eventID(3)}));
        QCOMPARE(idsOf(rig.fresh().pendingEvents(account(1))), (QList<QUuid>{eventID(1), eventID(3)}));
        // The old file now holds only the other account's event.
        QCOMPARE(QueueRig::read(rig.legacyFile()).count("\"accountID\""), 1);
        QVERIFY(QueueRig::read(rig.legacyFile()).contains("\"accountID\":\"B0000000-0000-4000-8000-000000000002\""));
        QCOMPARE(QFileInfo(rig.legacyFile()).permissions(), kFile0600);
        QCOMPARE(idsOf(queue.pendingEvents(account(2))), QList<QUuid>{eventID(2)});
        QVERIFY(QFileInfo::exists(rig.accountFile(2)));
        QVERIFY(!QFileInfo::exists(rig.legacyFile()));
    }

    void migrationOfAnAccountWithoutEventsRewritesTheOthers()
    {
        QueueRig rig;
        QueueRig::write(rig.legacyFile(), QueueRig::array({pendingEvent(2, 2)}));
        PendingReviewQueue queue = rig.fresh();
        QVERIFY(queue.pendingEvents(account(1)).isEmpty());
        QVERIFY(!QFileInfo::exists(rig.accountFile(1)));
        QCOMPARE(QueueRig::read(rig.legacyFile()).count("\"accountID\""), 1);
    }

    void emptyLegacyFileIsDeleted()
    {
        QueueRig rig;
        QueueRig::write(rig.legacyFile(), "[]");
        QVERIFY(rig.fresh().pendingEvents(account(1)).isEmpty());
        QVERIFY(!QFileInfo::exists(rig.legacyFile()));
    }

    void accountWithItsOwnFileNeverMigrates()
    {
        QueueRig rig;
        QueueRig::write(rig.accountFile(1), QueueRig::array({pendingEvent(1, 1)}));
        const QByteArray legacy = QueueRig::array({pendingEvent(2, 1)});
        QueueRig::write(rig.legacyFile(), legacy);
        QCOMPARE(idsOf(rig.fresh().pendingEvents(account(1))), QList<QUuid>{eventID(1)});
        QCOMPARE(QueueRig::read(rig.legacyFile()), legacy);
    }

    // ---- damaged and unreadable files ----

    void damagedFileIsSetAsideAndTheAccountGoesOn_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = QueueRig::array({pendingEvent(1)});
        const QByteArray missingKey = test::edited("{\"a\":" + good + "}", "a.0.cardID", test::removed());
        for (const bool legacy : {false, true}) {
            const char* file = legacy ? "legacy" : "account";
            QTest::addRow("%s: not JSON", file) << legacy << QByteArray("[{\"id\":");
            QTest::addRow("%s: an object", file) << legacy << QByteArray("{}");
            QTest::addRow("%s: event without its card", file)
                << legacy << QJsonDocument(QJsonDocument::fromJson(missingKey).object().value("a").toArray()).toJson();
            QTest::addRow("%s: fractional review time", file)
                << legacy << QByteArray(good).replace("09:26:53Z\",\"scheduleAfter", "09:26:53.250Z\",\"scheduleAfter");
            QTest::addRow("%s: empty", file) << legacy << QByteArray();
        }
    }
    void damagedFileIsSetAsideAndTheAccountGoesOn()
    {
        QFETCH(bool, legacy);
        QFETCH(QByteArray, bytes);
        QueueRig rig;
        const QString path = legacy ? rig.legacyFile() : rig.accountFile(1);
        QueueRig::write(path, bytes);
        QueueRig::write(rig.accountFile(2), QueueRig::array({pendingEvent(7, 2)}));
        PendingReviewQueue queue = rig.fresh();
        QVERIFY(queue.pendingEvents(account(1)).isEmpty());
        QVERIFY(!QFileInfo::exists(path));
        const QStringList aside = QDir(QFileInfo(path).absolutePath())
                                      .entryList({QFileInfo(path).fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        const QString kept = QFileInfo(path).absolutePath() + QLatin1Char('/') + aside.first();
        QCOMPARE(QueueRig::read(kept), bytes);
        QCOMPARE(QFileInfo(kept).permissions(), kFile0600);
        // The account works after it, and another account never noticed.
        queue.enqueue(pendingEvent(3, 1));
        QCOMPARE(idsOf(rig.fresh().pendingEvents(account(1))), QList<QUuid>{eventID(3)});
        QCOMPARE(idsOf(queue.pendingEvents(account(2))), QList<QUuid>{eventID(7)});
    }

    void quarantineNameCarriesTheUTCTime()
    {
        const QDateTime when(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC);
        QCOMPARE(PendingReviewQueue::quarantineName(QStringLiteral("a.json"), when),
                 QStringLiteral("a.json.damaged-20260314T092653Z"));
    }

    // A file that cannot be read is not "no file": nothing is migrated over it, nothing cached.
    // `legacyAccount`: whose rating the old shared file holds (0: it is the place that is blocked).
    void unreadablePlacesThrowAndCacheNothing_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<int>("legacyAccount");
        QTest::newRow("folder in the account file's place") << QStringLiteral("accountFile") << 1;
        QTest::newRow("file in the folder's place") << QStringLiteral("directory") << 1;
        QTest::newRow("folder in the legacy file's place") << QStringLiteral("legacyFile") << 0;
        // stat() fails with ELOOP. Read as "no file", the account would get an empty list from the
        // migration, and its next save would replace whatever the link hides.
        QTest::newRow("link that loops in the account file's place") << QStringLiteral("loop") << 2;
    }
    void unreadablePlacesThrowAndCacheNothing()
    {
        QFETCH(QString, blocked);
        QFETCH(int, legacyAccount);
        QueueRig rig;
        const QString path = blocked == QLatin1String("directory")    ? rig.location().directory
                             : blocked == QLatin1String("legacyFile") ? rig.legacyFile()
                                                                      : rig.accountFile(1);
        const QByteArray legacy = QueueRig::array({pendingEvent(1, legacyAccount)});
        if (legacyAccount)
            QueueRig::write(rig.legacyFile(), legacy);
        if (blocked == QLatin1String("directory")) {
            QueueRig::write(path, "not a folder");
        } else if (blocked == QLatin1String("loop")) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QVERIFY(QFile::link(path, path));
        } else {
            QVERIFY(QDir().mkpath(path));
        }
        PendingReviewQueue queue = rig.fresh();
        QVERIFY(everyOperationThrows(queue, account(1)));
        if (legacyAccount)
            QCOMPARE(QueueRig::read(rig.legacyFile()), legacy);
        // Once the place is clear the same queue reads it: the failure was not cached.
        if (blocked == QLatin1String("directory") || blocked == QLatin1String("loop"))
            QFile::remove(path);
        else
            QDir(path).removeRecursively();
        const QList<QUuid> expected = legacyAccount == 1 ? QList<QUuid>{eventID(1)} : QList<QUuid>{};
        QCOMPARE(idsOf(queue.pendingEvents(account(1))), expected);
    }

    void failedWriteLeavesFileAndCache()
    {
        QueueRig rig;
        PendingReviewQueue queue = rig.fresh();
        queue.enqueue(pendingEvent(1));
        // A folder where the file must go: the atomic rename cannot replace it.
        QFile::remove(rig.accountFile(1));
        QVERIFY(QDir().mkpath(rig.accountFile(1)));
        QVERIFY_THROWS_EXCEPTION(TovanError, queue.enqueue(pendingEvent(2)));
        QCOMPARE(idsOf(queue.pendingEvents(account(1))), QList<QUuid>{eventID(1)});
        QVERIFY(QFileInfo(rig.accountFile(1)).isDir());
    }
};

TOVAN_TEST(PendingReviewQueueTest)
#include "tst_PendingReviewQueue.moc"
