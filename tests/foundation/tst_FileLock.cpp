#include "TestRegistry.h"

#include "foundation/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace tovan;
using files::FileLock;

Q_DECLARE_METATYPE(tovan::files::FileLock::Outcome)

namespace filelock_test {
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace filelock_test

class FileLockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One holder at a time (two locks in one process are two holders, as two processes are); the
    // other reads what the holder wrote, and takes the lock once it is let go.
    void oneHolderAtATime()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.lock"));
        FileLock first(path);
        QCOMPARE(first.tryLock(), FileLock::Outcome::taken);
        QVERIFY(first.setContent("where the first is\n"));
        QCOMPARE(QFileInfo(path).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

        FileLock second(path);
        QCOMPARE(second.tryLock(), FileLock::Outcome::held);
        QCOMPARE(second.heldContent(), QByteArray("where the first is\n"));
        QVERIFY(!second.isLocked());

        first.unlock();
        QVERIFY(!QFileInfo::exists(path)); // the holder's file goes with it
        QCOMPARE(second.lock(0), FileLock::Outcome::taken);
        QVERIFY(second.heldContent().isEmpty());
    }

    // A lock file left by a killed holder (any content, any mode) holds nothing: it is taken and
    // made private.
    void aLeftoverOfAKilledHolderIsTaken()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.lock"));
        QFile left(path);
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write("left behind\n");
        left.close();
        QVERIFY(left.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        FileLock lock(path);
        QCOMPARE(lock.tryLock(), FileLock::Outcome::taken);
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    }

    // What is not a regular file of ours in the lock's place is never followed, opened for waiting
    // or changed: the lock fails and says why.
    void onlyARegularFileIsALock_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("obstruction");
        QTest::newRow("a link to a learner's file") << QStringLiteral("link") << QStringLiteral("is a link");
        QTest::newRow("a link to nowhere") << QStringLiteral("dangling") << QStringLiteral("is a link");
        QTest::newRow("a pipe") << QStringLiteral("fifo") << QStringLiteral("is not a regular file");
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("is a folder");
        QTest::newRow("another user's file") << QStringLiteral("other") << QStringLiteral("belongs to another user");
    }
    void onlyARegularFileIsALock()
    {
        QFETCH(QString, kind);
        QFETCH(QString, obstruction);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.lock"));
        const QString learners = dir.filePath(QStringLiteral("learner.txt"));
        if (kind == QLatin1String("link")) {
            QFile file(learners);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the learner's own");
            file.close();
            QVERIFY(QFile::link(learners, path));
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(learners, path));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("other")) {
            // What a copy run with sudo leaves: only root can make it for another user.
            if (::getuid() != 0)
                QSKIP("only root can give a file to another user");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        } else {
            QVERIFY(QDir().mkpath(path));
        }
        FileLock lock(path);
        QCOMPARE(lock.tryLock(), FileLock::Outcome::failed);
        QVERIFY(!lock.errorString().isEmpty());
        QCOMPARE(lock.obstruction(), std::optional(obstruction));
        // The learner is told what it is and where, to remove it.
        QVERIFY2(lock.obstructionText().contains(path) && lock.obstructionText().contains(obstruction)
                     && lock.obstructionText().contains(QStringLiteral("Remove it")),
                 qPrintable(lock.obstructionText()));
        QVERIFY(!lock.isLocked());
        lock.unlock();
        QVERIFY(QFileInfo(path).isSymLink() || QFileInfo::exists(path)); // left where it was
        if (kind == QLatin1String("link"))
            QCOMPARE(filelock_test::bytesOf(learners), QByteArray("the learner's own"));
        if (kind == QLatin1String("dangling"))
            QVERIFY(!QFileInfo::exists(learners));
    }

    // A file system that takes no locks (some network mounts answer ENOLCK) is told apart from one
    // that refuses this file: nobody can hold such a lock, so a lone copy may go on.
    void aFileSystemWithoutLocksIsToldApart_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<FileLock::Outcome>("outcome");
        QTest::newRow("no locks (ENOLCK)") << int(ENOLCK) << FileLock::Outcome::unsupported;
        QTest::newRow("not supported") << int(EOPNOTSUPP) << FileLock::Outcome::unsupported;
        QTest::newRow("held elsewhere") << int(EWOULDBLOCK) << FileLock::Outcome::held;
        QTest::newRow("an input error") << int(EIO) << FileLock::Outcome::failed;
    }
    void aFileSystemWithoutLocksIsToldApart()
    {
        QFETCH(int, error);
        QFETCH(FileLock::Outcome, outcome);
        QTemporaryDir dir;
        FileLock::setLockCallForTesting([error](int, int) {
            errno = error;
            return -1;
        });
        const auto restore = qScopeGuard([] { FileLock::setLockCallForTesting({}); });
        FileLock lock(dir.filePath(QStringLiteral("store.lock")));
        QCOMPARE(lock.tryLock(), outcome);
        QVERIFY(!lock.isLocked());
        QVERIFY(!lock.obstruction());
    }

    // The holder before lets go (and removes the file) between this lock's opening and its locking:
    // the lock it then gets is on a file no longer at the path, which a third would create anew and
    // hold too. The look after locking finds that and locks the file at the path instead.
    void aFileRemovedBeforeItIsLockedIsNotHeld()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.lock"));
        FileLock first(path);
        QCOMPARE(first.tryLock(), FileLock::Outcome::taken);
        bool letGo = false;
        FileLock::setLockCallForTesting([&](int fd, int operation) {
            if (!std::exchange(letGo, true))
                first.unlock();
            return ::flock(fd, operation);
        });
        const auto restore = qScopeGuard([] { FileLock::setLockCallForTesting({}); });
        FileLock second(path);
        QCOMPARE(second.tryLock(), FileLock::Outcome::taken);
        QVERIFY(letGo);
        QVERIFY(QFileInfo::exists(path));
        FileLock third(path);
        QCOMPARE(third.tryLock(), FileLock::Outcome::held);
    }
};

TOVAN_TEST(FileLockTest)
#include "tst_FileLock.moc"
