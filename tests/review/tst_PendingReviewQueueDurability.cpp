#include "FailingDisk.h"
#include "PendingEvents.h"
#include "TestRegistry.h"

#include "foundation/FileSystemError.h"
#include "review/model/PendingReviewQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace tovan;
using namespace tovan::test::pendingevents;
using namespace tovan::test::failingdisk;

namespace queuedurability {

struct Rig {
    QTemporaryDir root;
    QString folder() const { return root.filePath(QStringLiteral("pending")); }
    PendingReviewQueue fresh() const { return PendingReviewQueue({folder(), std::nullopt}); }
    QString list() const { return fresh().accountFilePath(account(1)); }
    QString journal() const { return fresh().journalFilePath(account(1)); }
    // What the queue keeps, without the lock a live queue holds beside the list.
    QStringList files() const
    {
        QStringList names = QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        names.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".json.lock")); });
        return names;
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    static QList<PendingReviewEvent> events(int from, int count)
    {
        QList<PendingReviewEvent> out;
        for (int n = from; n < from + count; ++n)
            out << pendingEvent(n);
        return out;
    }
    static QByteArray encoded(const PendingReviewEvent& e) { return e.encode().toSortedKeysJson(); }
};

QList<QUuid> idList(const QList<PendingReviewEvent>& events)
{
    QList<QUuid> ids;
    for (const PendingReviewEvent& e : events)
        ids << e.id;
    return ids;
}

QList<QUuid> idRange(int from, int count) { return idList(Rig::events(from, count)); }

// A file-size limit for this process: writes past it fail (EFBIG), as on a disk that is full.
struct FileSizeLimit {
    rlimit previous{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous);
        const rlimit limit{bytes, previous.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &previous); }
};

// Enough events that the list passes the size from which changes go to the journal.
constexpr int kLargeQueue = 150;

} // namespace queuedurability

using namespace queuedurability;

class PendingReviewQueueDurabilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A write that cannot be completed throws, leaves what was stored whole on disk and in the
    // cache, and leaves no temporary file. `large`: the list is long enough to take journal lines.
    void failedWriteKeepsWhatWasStored_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<bool>("large");
        for (const bool large : {false, true}) {
            const char* size = large ? "large queue" : "20 ratings";
            QTest::addRow("%s: no room at all (/dev/full)", size) << QStringLiteral("devfull") << large;
            QTest::addRow("%s: room for part of it", size) << QStringLiteral("short") << large;
            QTest::addRow("%s: the sync fails", size) << QStringLiteral("sync") << large;
            if (!large) // a journal line needs no rename
                QTest::addRow("%s: the rename fails", size) << QStringLiteral("rename") << large;
        }
        QTest::addRow("20 ratings: a file-size limit cuts the write at 4 KiB") << QStringLiteral("limit") << false;
    }
    void failedWriteKeepsWhatWasStored()
    {
        QFETCH(QString, disk);
        QFETCH(bool, large);
        Rig rig;
        const int stored = large ? kLargeQueue : 20;
        PendingReviewQueue queue = rig.fresh();
        queue.saveEvents(Rig::events(1, stored), account(1));
        if (large)
            queue.enqueue(pendingEvent(stored + 1)); // the journal exists from here on
        const int before = stored + (large ? 1 : 0);
        const QByteArray list = Rig::read(rig.list());
        const QByteArray journal = Rig::read(rig.journal());
        QCOMPARE(QFileInfo::exists(rig.journal()), large);
        const QStringList files = rig.files();
        {
            DiskScope scope;
            std::optional<FileSizeLimit> limit;
            if (disk == QLatin1String("devfull"))
                Disk::toDevFull = true;
            else if (disk == QLatin1String("short"))
                Disk::room = 100;
            else if (disk == QLatin1String("sync"))
                Disk::syncError = EIO;
            else if (disk == QLatin1String("rename"))
                Disk::renameError = EROFS;
            else
                limit.emplace(4096);
            QVERIFY_THROWS_EXCEPTION(FileSystemError, queue.enqueue(pendingEvent(900)));
        }
        QCOMPARE(queue.pendingEvents(account(1)).size(), before);
        QCOMPARE(Rig::read(rig.list()), list);
        QCOMPARE(Rig::read(rig.journal()), journal);
        QCOMPARE(rig.files(), files);
        QCOMPARE(rig.fresh().pendingEvents(account(1)).size(), before);
        // Once the disk has room the same queue stores again.
        queue.enqueue(pendingEvent(900));
        QCOMPARE(rig.fresh().pendingEvents(account(1)).size(), before + 1);
    }

    // Removing the last rating when the file cannot be removed is a failure, and the rating stays
    // (in the file and the cache), so it is neither lost nor reported gone.
    void removalThatDidNotHappenThrows_data()
    {
        QTest::addColumn<int>("error");
        QTest::newRow("permission denied") << EACCES;
        QTest::newRow("read-only file system") << EROFS;
    }
    void removalThatDidNotHappenThrows()
    {
        QFETCH(int, error);
        Rig rig;
        rig.fresh().enqueue(pendingEvent(1));
        PendingReviewQueue queue = rig.fresh();
        QCOMPARE(queue.pendingEvents(account(1)).size(), 1);
        {
            DiskScope scope;
            Disk::unlinkError = error;
            QVERIFY_THROWS_EXCEPTION(FileSystemError, queue.removeEvent(eventID(1), account(1)));
        }
        QCOMPARE(idList(queue.pendingEvents(account(1))), QList<QUuid>{eventID(1)});
        QCOMPARE(idList(rig.fresh().pendingEvents(account(1))), QList<QUuid>{eventID(1)});
        queue.removeEvent(eventID(1), account(1));
        QCOMPARE(rig.files(), QStringList{});
    }

    // With a journal, a removal is one line: it holds even where files cannot be removed, and the
    // emptied queue reads as empty.
    void journaledRemovalsHoldWhereFilesCannotGo()
    {
        Rig rig;
        rig.fresh().saveEvents(Rig::events(1, kLargeQueue), account(1));
        PendingReviewQueue queue = rig.fresh();
        queue.enqueue(pendingEvent(kLargeQueue + 1));
        {
            DiskScope scope;
            Disk::unlinkError = EACCES;
            for (int n = 1; n <= kLargeQueue + 1; ++n)
                queue.removeEvent(eventID(n), account(1));
        }
        QVERIFY(queue.pendingEvents(account(1)).isEmpty());
        QVERIFY(QFileInfo::exists(rig.list()));
        // The next run's load, where files can go again, reads nothing and clears them away.
        queue = rig.fresh();
        QVERIFY(queue.pendingEvents(account(1)).isEmpty());
        QCOMPARE(rig.files(), QStringList{});
    }

    // A long list is not rewritten for each change: each is one line in the journal, read back in
    // order over the list, and folded into the list once the journal has grown past it.
    void largeQueueTakesChangesAsJournalLines()
    {
        Rig rig;
        rig.fresh().saveEvents(Rig::events(1, kLargeQueue), account(1));
        const QByteArray list = Rig::read(rig.list());
        QVERIFY(list.size() >= 64 * 1024);
        PendingReviewQueue queue = rig.fresh();
        queue.enqueue(pendingEvent(kLargeQueue + 1));
        PendingReviewEvent again = pendingEvent(1);
        again.rating = ReviewRating::easy;
        queue.enqueue(again);
        queue.removeEvent(eventID(2), account(1));
        QCOMPARE(Rig::read(rig.list()), list);
        QCOMPARE(QFileInfo(rig.journal()).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(Rig::read(rig.journal()), "+" + Rig::encoded(pendingEvent(kLargeQueue + 1)) + "\n+" + Rig::encoded(again)
                                               + "\n-\"" + uuid::upper(eventID(2)).toLatin1() + "\"\n");
        QList<QUuid> expected = idRange(3, kLargeQueue - 2);
        expected << eventID(kLargeQueue + 1) << eventID(1);
        QCOMPARE(idList(queue.pendingEvents(account(1))), expected);
        queue = rig.fresh(); // the next run
        const QList<PendingReviewEvent> reread = queue.pendingEvents(account(1));
        QCOMPARE(idList(reread), expected);
        QCOMPARE(reread.last(), again);
        // That first load folded the journal into the list.
        QCOMPARE(rig.files(), QStringList{QFileInfo(rig.list()).fileName()});

        queue = rig.fresh();
        int n = 1000;
        qint64 longest = 0;
        do {
            queue.enqueue(pendingEvent(n++));
            longest = std::max(longest, QFileInfo(rig.journal()).size());
        } while (QFileInfo::exists(rig.journal()) && n < 3000);
        QVERIFY(!QFileInfo::exists(rig.journal()));
        QVERIFY(longest > 200 * 1024);
        QCOMPARE(rig.fresh().pendingEvents(account(1)).size(), expected.size() + (n - 1000));
    }

    // A damaged file gives up only what does not decode: the rest is kept and written back sound,
    // a copy of the file is set aside, and the account is flagged once for the learner.
    void damagedFileKeepsWhatDecodes_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<QList<QUuid>>("kept");
        QTest::addColumn<bool>("notice");
        const QByteArray a = Rig::encoded(pendingEvent(1));
        const QByteArray b = Rig::encoded(pendingEvent(2));
        const QByteArray c = Rig::encoded(pendingEvent(3));
        const QByteArray noCard = QByteArray(b).replace("\"cardID\":", "\"cardId\":");
        const QList<QUuid> ac{eventID(1), eventID(3)};
        QTest::newRow("tail cut inside the third")
            << "[" + a + "," + b + "," + c.left(c.size() / 2) << QByteArray() << idRange(1, 2) << true;
        QTest::newRow("one bad element") << "[" + a + "," + noCard + "," + c + "]" << QByteArray() << ac << true;
        QTest::newRow("a fractional time in one")
            << "[" + a + "," + QByteArray(b).replace(":53Z\"", ":53.25Z\"") + "," + c + "]" << QByteArray() << ac << true;
        QTest::newRow("a stray bracket") << "[" + a + ",}," + c + "]" << QByteArray() << ac << true;
        QTest::newRow("zeros where the file was") << QByteArray(4096, '\0') << QByteArray() << QList<QUuid>{} << true;
        // Nothing was lost: no notice, but the list is written back sound.
        QTest::newRow("closing bracket missing") << "[" + a + "," + b + "," + c << QByteArray() << idRange(1, 3) << false;
        QTest::newRow("journal: a bad line between two good ones")
            << "[" + a + "]" << "+" + b + "\n+{\"id\":1}\n-\"" + uuid::upper(eventID(1)).toLatin1() + "\"\n+" + c + "\n"
            << QList<QUuid>{eventID(2), eventID(3)} << true;
        // The last line was being written when the process stopped: it was never reported stored.
        QTest::newRow("journal: last line torn") << "[" + a + "]" << "+" + b + "\n+" + c.left(40)
                                                 << idRange(1, 2) << false;
        QTest::newRow("journal alone") << QByteArray() << "+" + a + "\n+" + b + "\n" << idRange(1, 2) << false;
    }
    void damagedFileKeepsWhatDecodes()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, journal);
        QFETCH(QList<QUuid>, kept);
        QFETCH(bool, notice);
        Rig rig;
        if (!list.isEmpty())
            Rig::write(rig.list(), list);
        if (!journal.isEmpty())
            Rig::write(rig.journal(), journal);
        PendingReviewQueue queue = rig.fresh();
        QCOMPARE(idList(queue.pendingEvents(account(1))), kept);
        QCOMPARE(queue.takeUnreadableRatingsNotice(account(1)), notice);
        QVERIFY(!queue.takeUnreadableRatingsNotice(account(1)));

        const QStringList aside = QDir(rig.folder()).entryList({QStringLiteral("*.damaged-*")}, QDir::Files);
        QCOMPARE(aside.size(), notice ? 1 : 0);
        if (notice) {
            const QByteArray original = aside.first().contains(QLatin1String(".journal.")) ? journal : list;
            QCOMPARE(Rig::read(rig.folder() + QLatin1Char('/') + aside.first()), original);
        }
        // Written back sound: the next run reads the same, with nothing more set aside.
        PendingReviewQueue next = rig.fresh();
        QCOMPARE(idList(next.pendingEvents(account(1))), kept);
        QVERIFY(!next.takeUnreadableRatingsNotice(account(1)));
        QCOMPARE(QDir(rig.folder()).entryList({QStringLiteral("*.damaged-*")}, QDir::Files), aside);
        QVERIFY(!QFileInfo::exists(rig.journal()));
        QCOMPARE(QFileInfo::exists(rig.list()), !kept.isEmpty());
    }

    // Temporary files of this account's list that a killed run left go at its first load; nothing
    // else in the folder is touched.
    void staleTemporariesGoAtLoad()
    {
        Rig rig;
        rig.fresh().enqueue(pendingEvent(1));
        const QString name = QFileInfo(rig.list()).fileName();
        const QString other = QFileInfo(rig.fresh().accountFilePath(account(2))).fileName();
        const QStringList stale{name + QStringLiteral(".writing-k3x9q1"), name + QStringLiteral(".Ab3dE9")};
        const QStringList kept{name, name + QStringLiteral(".damaged-20260314T092653Z"), other + QStringLiteral(".writing-k3x9q1"),
                               name + QStringLiteral(".notes")};
        for (const QString& file : stale + kept.mid(1))
            Rig::write(rig.folder() + QLatin1Char('/') + file, QByteArray(2048, 'x'));
        QCOMPARE(idList(rig.fresh().pendingEvents(account(1))), QList<QUuid>{eventID(1)});
        QStringList expected = kept;
        expected.sort();
        QCOMPARE(rig.files(), expected);
    }
};

TOVAN_TEST(PendingReviewQueueDurabilityTest)
#include "tst_PendingReviewQueueDurability.moc"
