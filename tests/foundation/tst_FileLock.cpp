#include "TestRegistry.h"

#include "foundation/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/types.h>

using namespace tovan;
using files::FileLock;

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
        QTest::newRow("a link to a learner's file") << QStringLiteral("link");
        QTest::newRow("a link to nowhere") << QStringLiteral("dangling");
        QTest::newRow("a pipe") << QStringLiteral("fifo");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }
    void onlyARegularFileIsALock()
    {
        QFETCH(QString, kind);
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
        } else {
            QVERIFY(QDir().mkpath(path));
        }
        FileLock lock(path);
        QCOMPARE(lock.tryLock(), FileLock::Outcome::failed);
        QVERIFY(!lock.errorString().isEmpty());
        QVERIFY(!lock.isLocked());
        lock.unlock();
        QVERIFY(QFileInfo(path).isSymLink() || QFileInfo::exists(path)); // left where it was
        if (kind == QLatin1String("link"))
            QCOMPARE(filelock_test::bytesOf(learners), QByteArray("the learner's own"));
        if (kind == QLatin1String("dangling"))
            QVERIFY(!QFileInfo::exists(learners));
    }
};

TOVAN_TEST(FileLockTest)
#include "tst_FileLock.moc"
