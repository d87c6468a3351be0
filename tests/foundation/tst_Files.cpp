#include "TestAwait.h"
#include "TestRegistry.h"

#include "foundation/BackgroundWriter.h"
#include "foundation/DurableFile.h"
#include "foundation/FileLock.h"
#include "foundation/PrivateFiles.h"
#include "foundation/TextFolding.h"
#include "foundation/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include <sys/mount.h>

using namespace tovan;

namespace files_test {
// The child's settings file, and the filler it removes before it quits when there is one.
const char* const kQuitDefaults = "TOVAN_DEFAULTS_AT_QUIT";
const char* const kQuitFiller = "TOVAN_DEFAULTS_AT_QUIT_FILLER";

// What the durable writes did, and whether any sync ran on the interface thread.
std::atomic<int> syncs{0};
std::atomic<int> replaces{0};
std::atomic<bool> syncedOnInterfaceThread{false};
QThread* interfaceThread = nullptr;
tovan::files::DurableFileCalls countingCalls()
{
    return {::write,
            [](int fd) {
                ++syncs;
                if (QThread::currentThread() == interfaceThread)
                    syncedOnInterfaceThread = true;
                return ::fsync(fd);
            },
            [](const char* from, const char* to) {
                ++replaces;
                return ::rename(from, to);
            },
            ::unlink, ::ftruncate};
}
// The other copy whose write runs inside this copy's, between its reading and its rename.
UserDefaults* interleavedCopy = nullptr;
bool interleavedWritten = false;
tovan::files::DurableFileCalls interleavingCalls()
{
    return {::write, ::fsync,
            [](const char* from, const char* to) {
                if (UserDefaults* other = std::exchange(interleavedCopy, nullptr))
                    interleavedWritten = other->sync();
                return ::rename(from, to);
            },
            ::unlink, ::ftruncate};
}
void resetCounts()
{
    interfaceThread = QThread::currentThread();
    syncs = 0;
    replaces = 0;
    syncedOnInterfaceThread = false;
}
} // namespace files_test

// The child side of userDefaultsRefusedAtQuit: the application's own store refuses a change on a
// full disk, and the process quits. Runs only as that test's child.
class UserDefaultsAtQuit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changeRefusedThenQuit()
    {
        using namespace files_test;
        const QString path = qEnvironmentVariable(kQuitDefaults);
        if (path.isEmpty())
            QSKIP("runs only as the child of userDefaultsRefusedAtQuit");
        UserDefaults::setStandardPath(path);
        QCOMPARE(UserDefaults::standard().filePath(), path);
        UserDefaults::standard().setValue(QStringLiteral("tovan.appearance"), QStringLiteral("dark"));
        QVERIFY(!UserDefaults::standard().sync());
        if (const QString filler = qEnvironmentVariable(kQuitFiller); !filler.isEmpty())
            QVERIFY(QFile::remove(filler));
    }
};

class FilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void userDefaultsArePrivateAndKeepKeysVerbatim()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.ini"));
        {
            UserDefaults d(path);
            d.setValue(QStringLiteral("tovan.appearance"), QStringLiteral("dark"));
            d.setValue(QStringLiteral("a/b c=d"), QStringLiteral("odd key"));
            d.setValue(QStringLiteral("tovan.account-cache.auth-rls-cache-v1.home-v1.abc"), QByteArray("{}"));
            d.setValue(QStringLiteral("tovan.account-cache.auth-rls-cache-v1.navigation-v1.abc"), QStringLiteral("x"));
            d.setValue(QStringLiteral("tovan.account-cache.auth-rls-cache-v1.home-v1.other"), QStringLiteral("y"));
        }
        const auto permissions = QFileInfo(path).permissions();
        QVERIFY(permissions.testFlag(QFileDevice::ReadOwner) && permissions.testFlag(QFileDevice::WriteOwner));
        QVERIFY(!(permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)));
        UserDefaults d(path);
        QCOMPARE(d.string(QStringLiteral("tovan.appearance")), QStringLiteral("dark"));
        QCOMPARE(d.string(QStringLiteral("a/b c=d")), QStringLiteral("odd key"));
        QVERIFY(d.keys().contains(QStringLiteral("a/b c=d")));
        QCOMPARE(d.optionalString(QStringLiteral("missing")), std::nullopt);
    }

    void userDefaultsReportWritesThatFail()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("settings"));
        UserDefaults d(folder + QStringLiteral("/defaults.ini"));
        const auto shared = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFileInfo(folder).permissions() & shared, QFileDevice::Permissions());
        d.setValue(QStringLiteral("a"), 1);
        QVERIFY(d.sync());

        // A file where the folder was: no write can land there, not even as root.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        d.setValue(QStringLiteral("b"), 2);
        QVERIFY(!d.sync());
        d.remove(QStringLiteral("a"));
        QVERIFY(!d.sync());

        // Once the folder is back, writes land again and report so; what failed before goes with them.
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        d.setValue(QStringLiteral("c"), 3);
        QVERIFY(d.sync());
        QFile written(folder + QStringLiteral("/defaults.ini"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        QVERIFY2(text.contains("b=2") && text.contains("c=3") && !text.contains("a=1"), text.constData());
    }

    // A run of failed writes is told once, and the first write that lands after it (the disk came
    // back) is told too, once, so that the learner's notice can go; writes that land with none failed
    // before tell nothing. Through sync() and through the background writer alike.
    void userDefaultsTellWhenWritesLandAgain_data()
    {
        QTest::addColumn<bool>("inTheBackground");
        QTest::newRow("synced") << false;
        QTest::newRow("in the background") << true;
    }
    void userDefaultsTellWhenWritesLandAgain()
    {
        QFETCH(bool, inTheBackground);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("settings"));
        const QString path = folder + QStringLiteral("/defaults.ini");
        UserDefaults d(path);
        QStringList told;
        d.setWriteFailureHandler([&] { told << QStringLiteral("failed"); });
        d.setWrittenAgainHandler([&] { told << QStringLiteral("written again"); });
        int changes = 0;
        const auto write = [&] {
            d.setValue(QStringLiteral("changes"), ++changes);
            return inTheBackground ? test::awaitTask(d.written(), test::tryPatienceMs) : d.sync();
        };
        // A file where the folder was: no write can land there, not even as root.
        const auto block = [&] {
            QFile blocker(folder);
            return QDir(folder).removeRecursively() && blocker.open(QIODevice::WriteOnly);
        };
        const auto unblock = [&] { return QFile::remove(folder) && QDir().mkpath(folder); };

        QVERIFY(write());
        QVERIFY(write());
        QCOMPARE(told, QStringList());

        QVERIFY(block());
        QVERIFY(!write());
        QVERIFY(!write());
        QCOMPARE(told, QStringList{QStringLiteral("failed")});

        QVERIFY(unblock());
        QVERIFY(write());
        QCOMPARE(told, (QStringList{QStringLiteral("failed"), QStringLiteral("written again")}));
        QCOMPARE(UserDefaults(path).value(QStringLiteral("changes")).toInt(), changes);
        QVERIFY(write());
        QCOMPARE(told.size(), 2);

        QVERIFY(block());
        QVERIFY(!write());
        QCOMPARE(told, (QStringList{QStringLiteral("failed"), QStringLiteral("written again"), QStringLiteral("failed")}));
    }

    // A value rewritten at the same size within the file clock's resolution stays what was written
    // last when another key is written after it.
    void userDefaultsKeepAValueRewrittenAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.ini"));
        UserDefaults d(path);
        d.setValue(QStringLiteral("home"), QStringLiteral("older"));
        QVERIFY(d.sync());
        d.setValue(QStringLiteral("other"), 1); // a reading of the file as it stands
        QVERIFY(d.sync());
        const QDateTime stamp = QFileInfo(path).lastModified();
        d.setValue(QStringLiteral("home"), QStringLiteral("newer"));
        QVERIFY(d.sync());
        // Both writes in one tick of the file's clock.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();
        d.setValue(QStringLiteral("other"), 2);
        QVERIFY(d.sync());
        QCOMPARE(d.string(QStringLiteral("home")), QStringLiteral("newer"));
        QCOMPARE(UserDefaults(path).string(QStringLiteral("home")), QStringLiteral("newer"));
    }

    // Taking away what is not there writes nothing.
    void userDefaultsRemoveNothingWithoutAWrite()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.ini"));
        UserDefaults d(path);
        d.setValue(QStringLiteral("a"), 1);
        QVERIFY(d.sync());
        const QDateTime written = QFileInfo(path).lastModified();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QDateTime earlier = written.addSecs(-60);
        QVERIFY(file.setFileTime(earlier, QFileDevice::FileModificationTime));
        file.close();
        d.remove(QStringLiteral("missing"));
        QVERIFY(d.sync());
        QCOMPARE(QFileInfo(path).lastModified(), earlier);
        d.remove(QStringLiteral("a"));
        QVERIFY(d.sync());
        QVERIFY(QFileInfo(path).lastModified() != earlier);
    }

    void userDefaultsKeepTheirFileWholeOnAFullDisk()
    {
        // A real small disk: Qt's own save file reports a cut file as written there.
        QTemporaryDir dir;
        const QString disk = dir.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(disk));
        if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=512k") != 0)
            QSKIP("mounting a small tmpfs needs root");
        const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
        const auto fileBytes = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QString path = disk + QStringLiteral("/defaults.ini");
        const QString appearance = QStringLiteral("tovan.appearance");
        const QString home = QStringLiteral("tovan.account-cache.auth-rls-cache-v1.home-v1.abc");
        UserDefaults d(path);
        d.setValue(appearance, QStringLiteral("dark"));
        QVERIFY(d.sync());
        const QByteArray before = fileBytes(path);

        QFile filler(disk + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        QCOMPARE(filler.write(QByteArray(400 * 1024, 'f')), 400 * 1024);
        filler.close();
        const QByteArray cache(120 * 1024, 'c');
        d.setValue(home, cache);
        QVERIFY(!d.sync());
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(UserDefaults(path).keys(), QStringList{appearance});
        QCOMPARE(d.data(home), cache); // kept for this run
        QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden), (QStringList{QStringLiteral("defaults.ini"), QStringLiteral("filler")}));

        // With room again the change kept in memory lands with the next write.
        QVERIFY(filler.remove());
        d.setValue(QStringLiteral("tovan.update.automatic"), true);
        QVERIFY(d.sync());
        const UserDefaults reread(path);
        QCOMPARE(reread.string(appearance), QStringLiteral("dark"));
        QCOMPARE(reread.data(home), cache);
        QVERIFY(reread.value(QStringLiteral("tovan.update.automatic")).toBool());
    }

    // A burst of changes in one turn is one write, made off the interface thread: one synced file
    // and its folder.
    void userDefaultsWriteInTheBackground()
    {
        using namespace files_test;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.ini"));
        UserDefaults d(path);
        resetCounts();
        const files::DurableFileCallsOverride seam(countingCalls());
        d.setValue(QStringLiteral("a"), 1);
        d.setValue(QStringLiteral("b"), QStringLiteral("two"));
        d.remove(QStringLiteral("a"));
        QVERIFY(!syncedOnInterfaceThread);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(d.string(QStringLiteral("b")), QStringLiteral("two"));
        QVERIFY(!d.contains(QStringLiteral("a")));
        QTRY_COMPARE(replaces.load(), 1);
        QVERIFY(d.sync()); // waits for the folder's sync
        QVERIFY(!syncedOnInterfaceThread);
        QCOMPARE(replaces.load(), 1);
        QCOMPARE(syncs.load(), 2);
        const UserDefaults reread(path);
        QCOMPARE(reread.keys(), QStringList{QStringLiteral("b")});
        QCOMPARE(reread.string(QStringLiteral("b")), QStringLiteral("two"));
    }

    // Two copies of Tovan on one home write one settings file. Were the other's write to land
    // between this copy's reading of the file and its rename, this copy would put the file back
    // without the other's key, although the other was told its write landed. A write holds the
    // file's lock from its reading to its rename: the other's waits, fails and is told so, and its
    // change lands with its next write.
    void userDefaultsOfTwoCopiesLoseNoWrittenKey()
    {
        using namespace files_test;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.ini"));
        UserDefaults first(path);
        UserDefaults second(path);
        int secondFailures = 0;
        second.setWriteFailureHandler([&] { ++secondFailures; });
        first.setValue(QStringLiteral("first"), 1);
        second.setValue(QStringLiteral("second"), 2);
        interleavedCopy = &second;
        interleavedWritten = false;
        {
            const files::DurableFileCallsOverride seam(interleavingCalls());
            QVERIFY(first.sync());
        }
        QVERIFY(!interleavedCopy); // the other copy's write ran inside this one's
        {
            const UserDefaults reread(path);
            QCOMPARE(reread.value(QStringLiteral("first")).toInt(), 1);
            if (interleavedWritten) // told it landed: then it is there
                QCOMPARE(reread.value(QStringLiteral("second")).toInt(), 2);
        }
        QVERIFY(!interleavedWritten);
        QCOMPARE(secondFailures, 1);
        QCOMPARE(second.value(QStringLiteral("second")).toInt(), 2); // kept for its next write

        QVERIFY(second.sync());
        const UserDefaults reread(path);
        QCOMPARE(reread.value(QStringLiteral("first")).toInt(), 1);
        QCOMPARE(reread.value(QStringLiteral("second")).toInt(), 2);
        QCOMPARE(second.value(QStringLiteral("first")).toInt(), 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("d.ini")});
    }

    // On a file system that takes no locks (some network mounts answer ENOLCK) nobody can hold the
    // writer lock, so a lone copy writes its settings as it did before there were locks.
    void userDefaultsWithoutLocksAreKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.ini"));
        files::FileLock::setLockCallForTesting([](int, int) {
            errno = ENOLCK;
            return -1;
        });
        const auto restore = qScopeGuard([] { files::FileLock::setLockCallForTesting({}); });
        UserDefaults d(path);
        int failures = 0;
        d.setWriteFailureHandler([&] { ++failures; });
        d.setValue(QStringLiteral("tovan.appearance"), QStringLiteral("dark"));
        QVERIFY(d.sync());
        QCOMPARE(failures, 0);
        QCOMPARE(UserDefaults(path).string(QStringLiteral("tovan.appearance")), QStringLiteral("dark"));
    }

    // A folder where the writer lock goes (or a file of root's, left by a copy run with sudo): while
    // this process holds the home, no other copy writes, and the settings are kept; otherwise the
    // write fails and the store says what is in the way, for the learner to remove.
    void userDefaultsBlockedLock_data()
    {
        QTest::addColumn<bool>("homeHeld");
        QTest::newRow("the home ours") << true;
        QTest::newRow("the home not ours") << false;
    }
    void userDefaultsBlockedLock()
    {
        QFETCH(bool, homeHeld);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.ini"));
        const QString lock = path + QStringLiteral(".writer-lock");
        QVERIFY(QDir().mkpath(lock));
        files::setHoldsHome(homeHeld);
        const auto restore = qScopeGuard([] { files::setHoldsHome(false); });
        UserDefaults d(path);
        d.setValue(QStringLiteral("kept"), 1);
        QCOMPARE(d.sync(), homeHeld);
        QCOMPARE(UserDefaults(path).value(QStringLiteral("kept")).toInt(), homeHeld ? 1 : 0);
        const QString told = d.lastWriteObstruction();
        if (homeHeld)
            QVERIFY(told.isEmpty());
        else
            QVERIFY2(told.contains(lock) && told.contains(QStringLiteral("is a folder")), qPrintable(told));
        QVERIFY(QFileInfo(lock).isDir());
        // Removed, the next write lands and the words go.
        QVERIFY(QDir(lock).removeRecursively());
        d.setValue(QStringLiteral("kept"), 2);
        QVERIFY(d.sync());
        QVERIFY(d.lastWriteObstruction().isEmpty());
    }

    // A copy killed mid-write leaves its temporaries beside the file; the next start removes them
    // however new, only names this store makes, and only regular files. While another copy is
    // writing (it holds the file's lock), a new one may be that copy's own and stays.
    void userDefaultsRemoveTheLeftoversOfAKilledCopy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.ini"));
        const auto make = [&](const QString& name, const QByteArray& bytes) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        const QStringList leftovers{QStringLiteral("defaults.ini.writing-k3x9q1a"),
                                    QStringLiteral("defaults.ini.writing-settings-3w5e11264sgsf")};
        const QStringList kept{QStringLiteral("defaults.ini"), QStringLiteral("defaults.ini.writing-Notes"),
                               QStringLiteral("defaults.ini.writing-k3x9q1.txt"), QStringLiteral("other.ini.writing-k3x9q1"),
                               QStringLiteral("defaults.ini.backup"), QStringLiteral("learner.txt")};
        make(QStringLiteral("defaults.ini"), "[General]\nkept=1\n");
        for (const QString& name : leftovers)
            make(name, "[General]\nhalf");
        for (const QString& name : kept.mid(1))
            make(name, "the learner's own");
        const QString link = dir.filePath(QStringLiteral("defaults.ini.writing-zz9"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("learner.txt")), link));
        {
            files::FileLock writing(path + QStringLiteral(".writer-lock"));
            QCOMPARE(writing.tryLock(), files::FileLock::Outcome::taken);
            const UserDefaults during(path);
            for (const QString& name : leftovers)
                QVERIFY2(QFileInfo::exists(dir.filePath(name)), qPrintable(name));
        }
        const UserDefaults next(path);
        QCOMPARE(next.value(QStringLiteral("kept")).toInt(), 1);
        for (const QString& name : leftovers)
            QVERIFY2(!QFileInfo::exists(dir.filePath(name)), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFileInfo::exists(dir.filePath(name)), qPrintable(name));
        QVERIFY(QFileInfo(link).isSymLink());
        QFile learners(dir.filePath(QStringLiteral("learner.txt")));
        QVERIFY(learners.open(QIODevice::ReadOnly));
        QCOMPARE(learners.readAll(), QByteArray("the learner's own"));
    }

    // Changes made while a write runs go out together in the next one; written() tells when a
    // change is on disk, and a write that fails is told on the thread that made the store.
    void userDefaultsCoalesceWhileAWriteRuns()
    {
        using namespace files_test;
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("settings"));
        const QString path = folder + QStringLiteral("/d.ini");
        UserDefaults d(path);
        QThread* toldOn = nullptr;
        int failures = 0;
        d.setWriteFailureHandler([&] {
            ++failures;
            toldOn = QThread::currentThread();
        });
        resetCounts();
        const files::DurableFileCallsOverride seam(countingCalls());
        BackgroundWriter::Hold hold;
        d.setValue(QStringLiteral("first"), 1);
        QTRY_COMPARE(BackgroundWriter::heldJobs(), 1);
        for (int n = 0; n < 5; ++n) {
            d.setValue(QStringLiteral("burst"), n);
            QCoreApplication::processEvents();
        }
        QCOMPARE(replaces.load(), 0);
        hold.release();
        QVERIFY(test::awaitTask(d.written(), test::tryPatienceMs));
        QCOMPARE(replaces.load(), 2);
        QCOMPARE(UserDefaults(path).string(QStringLiteral("burst")), QStringLiteral("4"));
        QCOMPARE(failures, 0);

        // A file where the folder was: no write can land there, not even as root.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        d.setValue(QStringLiteral("refused"), true);
        QVERIFY(!test::awaitTask(d.written(), test::tryPatienceMs));
        QCOMPARE(failures, 1);
        QCOMPARE(toldOn, QThread::currentThread());
        QVERIFY(d.value(QStringLiteral("refused")).toBool()); // for this run
        QVERIFY(!syncedOnInterfaceThread);
    }

    // What this store writes itself reads back through QSettings as it was given.
    void userDefaultsTextReadsBack_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("plain") << QVariant(QStringLiteral("dark"));
        QTest::newRow("empty") << QVariant(QString());
        QTest::newRow("spaces at the ends") << QVariant(QStringLiteral("  both  "));
        QTest::newRow("list and comment marks") << QVariant(QStringLiteral("a, b; c = d"));
        QTest::newRow("quotes and backslashes") << QVariant(QStringLiteral("say \"hi\" \\ C:\\dir"));
        QTest::newRow("line ends and tabs") << QVariant(QStringLiteral("one\ntwo\r\n\tthree"));
        QTest::newRow("control then hex digit") << QVariant(QStringLiteral("\x01" "abc\x7f" "F0"));
        QTest::newRow("leading at sign") << QVariant(QStringLiteral("@ByteArray(not bytes)"));
        QTest::newRow("accents, CJK, emoji") << QVariant(QStringLiteral("café 中文 \U0001F600"));
        QTest::newRow("json bytes") << QVariant(QByteArray(R"({"a":[1,2],"b":"x, y; z"})"));
        QByteArray everyByte;
        for (int b = 0; b < 256; ++b)
            everyByte.append(char(b));
        QTest::newRow("every byte") << QVariant(everyByte + everyByte);
        QTest::newRow("empty bytes") << QVariant(QByteArray());
        QTest::newRow("flag") << QVariant(true);
        QTest::newRow("number") << QVariant(qint64(-1234567890123));
    }
    void userDefaultsTextReadsBack()
    {
        QFETCH(QVariant, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.ini"));
        {
            UserDefaults d(path);
            d.setValue(QStringLiteral("tovan.key%odd"), value);
            d.setValue(QStringLiteral("plain"), QStringLiteral("after"));
            QVERIFY(d.sync());
        }
        const QSettings file(path, QSettings::IniFormat);
        QCOMPARE(file.status(), QSettings::NoError);
        QCOMPARE(file.allKeys().size(), 2);
        const QVariant back = file.value(QStringLiteral("tovan.key%25odd"));
        if (value.typeId() == QMetaType::QByteArray)
            QCOMPARE(back.toByteArray(), value.toByteArray());
        else
            QCOMPARE(back.toString(), value.toString());
        QCOMPARE(file.value(QStringLiteral("plain")).toString(), QStringLiteral("after"));
        QCOMPARE(UserDefaults(path).value(QStringLiteral("tovan.key%odd")).toString(), value.toString());
    }

    // Tovan quits with a change of its settings that a full disk refused (the file never written):
    // it ends normally, and the change lands when the disk has room again by then.
    void userDefaultsRefusedAtQuit_data()
    {
        QTest::addColumn<bool>("roomAtQuit");
        QTest::newRow("disk still full") << false;
        QTest::newRow("room again") << true;
    }
    void userDefaultsRefusedAtQuit()
    {
        using namespace files_test;
        QFETCH(bool, roomAtQuit);
        QTemporaryDir dir;
        const QString disk = dir.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(disk));
        if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=256k") != 0)
            QSKIP("mounting a small tmpfs needs root");
        const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
        const QString filler = disk + QStringLiteral("/filler");
        QFile fill(filler);
        QVERIFY(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (fill.write(QByteArray(4096, 'f')) == 4096) {
        }
        fill.close();

        const QString path = disk + QStringLiteral("/defaults.ini");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kQuitDefaults), path);
        if (roomAtQuit)
            environment.insert(QString::fromLatin1(kQuitFiller), filler);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("UserDefaultsAtQuit")});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(UserDefaults(path).string(QStringLiteral("tovan.appearance")), roomAtQuit ? QStringLiteral("dark") : QString());
    }

    void atomicWriteSetsPermissionsAndReplaces()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sub/queue.json"));
        files::writeAtomically(path, "one");
        files::writeAtomically(path, "two");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("two"));
        QVERIFY(!(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
    }

    void temporaryFoldersArePrivate()
    {
        const QString folder = files::temporaryFolder(QStringLiteral("previews"));
        QVERIFY(!folder.startsWith(QStringLiteral("/tmp/previews")));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
    }

    // Folded texts match across case, diacritics, width and the German sharp s.
    void folding_data()
    {
        QTest::addColumn<QString>("haystack");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("found");
        QTest::newRow("case") << QStringLiteral("Photosynthesis") << QStringLiteral("PHOTO") << true;
        QTest::newRow("diacritics") << QStringLiteral("Café au lait") << QStringLiteral("cafe") << true;
        QTest::newRow("width") << QStringLiteral("ＡＢＣ notes") << QStringLiteral("abc") << true;
        QTest::newRow("german sharp s") << QStringLiteral("Straße") << QStringLiteral("STRASSE") << true;
        QTest::newRow("absent") << QStringLiteral("Cell biology") << QStringLiteral("physics") << false;
    }
    void folding()
    {
        QFETCH(QString, haystack);
        QFETCH(QString, needle);
        QFETCH(bool, found);
        QCOMPARE(text::fold(haystack).contains(text::fold(needle)), found);
    }

    void graphemes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("prefixLength");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("ascii") << QStringLiteral("hello") << 5 << 3 << QStringLiteral("hel");
        QTest::newRow("combining") << QStringLiteral("e\u0301e\u0301") << 2 << 1 << QStringLiteral("e\u0301");
        QTest::newRow("emoji family") << QStringLiteral("👨‍👩‍👧x") << 2 << 1 << QStringLiteral("👨‍👩‍👧");
        QTest::newRow("flag") << QStringLiteral("🇫🇷🇩🇪") << 2 << 1 << QStringLiteral("🇫🇷");
        QTest::newRow("short") << QStringLiteral("ab") << 2 << 80 << QStringLiteral("ab");
        QTest::newRow("empty") << QString() << 0 << 3 << QString();
    }
    void graphemes()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(int, prefixLength);
        QFETCH(QString, prefix);
        QCOMPARE(text::graphemeCount(text), count);
        QCOMPARE(text::graphemePrefix(text, prefixLength), prefix);
    }
};

TOVAN_TEST(UserDefaultsAtQuit)
TOVAN_TEST(FilesTest)
#include "tst_Files.moc"
