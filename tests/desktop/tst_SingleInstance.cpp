#include "TestRegistry.h"

#include "foundation/FileLock.h"
#include "foundation/PrivateFiles.h"
#include "platform/desktop/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

using namespace tovan;

namespace singleinstancetest {

// Starts another instance on a thread of its own, as a second process would, while this thread's
// event loop lets a primary made here answer it.
SingleInstance::Role startElsewhere(const QString& folder, const QString& home, const QList<QUrl>& urls)
{
    std::atomic<bool> done{false};
    SingleInstance::Role role{};
    std::thread start([&] {
        SingleInstance other(folder, home);
        role = other.start(urls);
        done = true;
    });
    const bool ended = QTest::qWaitFor([&] { return done.load(); }, test::tryPatience(30000));
    start.join();
    if (!ended)
        qWarning("The other start took longer than its waits allow");
    return role;
}

SingleInstance::Role startElsewhere(const QString& folder, const QList<QUrl>& urls)
{
    return startElsewhere(folder, SingleInstance::defaultHomeFolder(), urls);
}

} // namespace singleinstancetest

class SingleInstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondInstanceForwardsItsUrls_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::newRow("auth callback") << QList<QUrl>{QUrl(QStringLiteral("tovan://auth-callback?code=abc%2B1"))};
        QTest::newRow("two links") << QList<QUrl>{QUrl(QStringLiteral("tovan://workspace/0f8fad5b-d9cb-469f-a165-70867728950e")),
                                                  QUrl(QStringLiteral("tovan://home"))};
    }
    void secondInstanceForwardsItsUrls()
    {
        QFETCH(QList<QUrl>, urls);
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/instance");
        SingleInstance first(folder);
        QCOMPARE(first.start({}), SingleInstance::Role::primary);
        QVERIFY(first.isListening());
        QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        QSignalSpy received(&first, &SingleInstance::urlReceived);

        QCOMPARE(singleinstancetest::startElsewhere(folder, urls), SingleInstance::Role::forwarded);
        QTRY_COMPARE(received.size(), urls.size());
        for (int i = 0; i < urls.size(); ++i)
            QCOMPARE(received.at(i).at(0).toUrl(), urls.at(i));
    }

    void secondStartWithoutUrlAsksForTheWindow()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path() + QStringLiteral("/i"));
        QCOMPARE(first.start({}), SingleInstance::Role::primary);
        QSignalSpy activation(&first, &SingleInstance::activationRequested);
        QCOMPARE(singleinstancetest::startElsewhere(dir.path() + QStringLiteral("/i"), {}), SingleInstance::Role::forwarded);
        QTRY_COMPARE(activation.size(), 1);
    }

    // Links too long for one message are not dropped on the way: the start says they were not taken.
    void linksPastTheCapAreReported()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/i");
        SingleInstance first(folder);
        QCOMPARE(first.start({}), SingleInstance::Role::primary);
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        const QUrl huge(QStringLiteral("tovan://home?q=") + QString(SingleInstance::maximumMessageBytes, u'a'));
        QCOMPARE(singleinstancetest::startElsewhere(folder, {huge}), SingleInstance::Role::undelivered);
        QTest::qWait(50);
        QCOMPARE(received.size(), 0);
    }

    // A running instance whose window is busy (its thread held, here by the second start itself)
    // still takes the links at once, and they open once the window is free: the start never says
    // they were not taken.
    void aBusyPrimaryTakesTheLinks()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/i");
        SingleInstance first(folder);
        QCOMPARE(first.start({}), SingleInstance::Role::primary);
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        SingleInstance second(folder); // on this thread: the primary's window cannot run meanwhile
        second.setAcknowledgementWait(test::tryPatienceMs);
        QCOMPARE(second.start({QUrl(QStringLiteral("tovan://home"))}), SingleInstance::Role::forwarded);
        QCOMPARE(received.size(), 0);
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toUrl(), QUrl(QStringLiteral("tovan://home")));
    }

    // An instance that answers nothing at all (a stopped process): the start waits, then withdraws
    // its links and says they were not taken.
    void aStartThatHearsNothingWithdrawsItsLinks()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/i");
        SingleInstance second(folder);
        QVERIFY(files::ensurePrivateFolder(folder));
        QLocalServer silent; // accepts (the system does) and never reads while the start runs
        silent.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(silent.listen(second.socketPath()));
        second.setAcknowledgementWait(10);
        QCOMPARE(second.start({QUrl(QStringLiteral("tovan://home"))}), SingleInstance::Role::undelivered);
        QVERIFY(silent.waitForNewConnection(test::tryPatienceMs));
        QLocalSocket* connection = silent.nextPendingConnection();
        QVERIFY(connection);
        QByteArray got = connection->readAll();
        while (!got.endsWith("withdraw\n") && connection->waitForReadyRead(test::tryPatienceMs))
            got += connection->readAll();
        QCOMPARE(got, QByteArray("url tovan://home\nend\nwithdraw\n"));
    }

    // Links that reach the running instance only after their start withdrew them are left: that
    // start has said they were not taken. Taken ones are answered so, as before.
    void linksReadAfterTheirWithdrawalAreLeft_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("opened");
        QTest::newRow("withdrawn") << QByteArray("url tovan://home\nend\nwithdraw\n") << QByteArray("withdrawn\n") << 0;
        QTest::newRow("whole") << QByteArray("url tovan://home\nend\n") << QByteArray("taken\n") << 1;
    }
    void linksReadAfterTheirWithdrawalAreLeft()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, answer);
        QFETCH(int, opened);
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/i");
        SingleInstance first(folder);
        QCOMPARE(first.start({}), SingleInstance::Role::primary);
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        QLocalSocket late;
        late.connectToServer(first.socketPath());
        QVERIFY(late.waitForConnected(test::tryPatienceMs));
        late.write(sent); // at once, as a busy instance reads a message and its withdrawal together
        QVERIFY(late.waitForBytesWritten(test::tryPatienceMs));
        QByteArray got;
        while (!got.endsWith('\n') && late.waitForReadyRead(test::tryPatienceMs))
            got += late.readAll();
        QCOMPARE(got, answer);
        // A start after it is delivered, so anything the first would have opened has come by then.
        QCOMPARE(singleinstancetest::startElsewhere(folder, {QUrl(QStringLiteral("tovan://workspace/next"))}),
                 SingleInstance::Role::forwarded);
        QTRY_COMPARE(received.size(), opened + 1);
        QCOMPARE(received.last().at(0).toUrl(), QUrl(QStringLiteral("tovan://workspace/next")));
    }

    void aBurstOfStartsIsEveryOneDelivered()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/i");
        SingleInstance first(folder);
        QCOMPARE(first.start({}), SingleInstance::Role::primary);
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        constexpr int starts = 60;
        std::atomic<int> forwarded{0};
        std::atomic<int> done{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < starts; ++i)
            threads.emplace_back([&, i] {
                SingleInstance other(folder);
                if (other.start({QUrl(QStringLiteral("tovan://workspace/%1").arg(i))}) == SingleInstance::Role::forwarded)
                    ++forwarded;
                ++done;
            });
        QVERIFY(QTest::qWaitFor([&] { return done.load() == starts; }, test::tryPatience(60000)));
        for (auto& thread : threads)
            thread.join();
        QCOMPARE(forwarded.load(), starts);
        QTRY_COMPARE(received.size(), starts);
    }

    void anIdleConnectionIsClosed()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path() + QStringLiteral("/i"));
        first.setIdleTimeout(200);
        QCOMPARE(first.start({}), SingleInstance::Role::primary);
        QLocalSocket idle;
        idle.connectToServer(first.socketPath());
        QVERIFY(idle.waitForConnected(1000));
        idle.write("url tovan://home\n"); // never ended
        idle.flush();
        QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QLocalSocket::UnconnectedState, 5000);
    }

    void aSocketLeftBehindIsTakenOver()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/i");
        QVERIFY(QDir().mkpath(folder));
        SingleInstance probe(folder);
        QFile stale(probe.socketPath());
        QVERIFY(stale.open(QIODevice::WriteOnly)); // a leftover file nobody listens on
        stale.close();
        QCOMPARE(probe.start({}), SingleInstance::Role::primary);
    }

    void aStartWithoutTheLockLeavesTheSocketAlone_data()
    {
        QTest::addColumn<bool>("primaryRuns");
        QTest::newRow("the other start has not listened yet") << false;
        QTest::newRow("a primary answers") << true;
    }
    void aStartWithoutTheLockLeavesTheSocketAlone()
    {
        // Another start holds the instance lock: it may be about to listen on the socket path, so
        // this start never removes what is there and never listens itself.
        QFETCH(bool, primaryRuns);
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/i");
        SingleInstance primary(folder);
        if (primaryRuns) {
            QCOMPARE(primary.start({}), SingleInstance::Role::primary);
        } else {
            QVERIFY(QDir().mkpath(folder));
            QFile left(primary.socketPath());
            QVERIFY(left.open(QIODevice::WriteOnly));
            left.close();
        }
        QLockFile otherStart(folder + QStringLiteral("/instance.lock"));
        QVERIFY(otherStart.tryLock(0));

        const SingleInstance::Role role = singleinstancetest::startElsewhere(folder, {QUrl(QStringLiteral("tovan://home"))});
        QCOMPARE(role, primaryRuns ? SingleInstance::Role::forwarded : SingleInstance::Role::failed);
        QVERIFY(QFileInfo::exists(primary.socketPath()));
        if (primaryRuns)
            QVERIFY(primary.isListening());
    }

    void startsAtTheSameMomentEndWithOnePrimary()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/i");
        constexpr int starts = 4;
        std::atomic<int> ready{0};
        std::atomic<int> started{0};
        std::array<SingleInstance::Role, starts> roles{};
        std::vector<std::thread> threads;
        for (int i = 0; i < starts; ++i)
            threads.emplace_back([&, i] {
                QEventLoop loop; // made first: the thread's event dispatcher, which the primary's socket needs
                SingleInstance instance(folder);
                ++ready;
                while (ready.load() < starts)
                    std::this_thread::yield();
                roles[i] = instance.start({QUrl(QStringLiteral("tovan://home"))});
                // The primary stays, answering, until every start is through.
                ++started;
                while (started.load() < starts)
                    loop.processEvents(QEventLoop::AllEvents, 5);
            });
        for (auto& thread : threads)
            thread.join();
        QCOMPARE(std::count(roles.cbegin(), roles.cend(), SingleInstance::Role::primary), 1);
        QCOMPARE(std::count(roles.cbegin(), roles.cend(), SingleInstance::Role::forwarded), starts - 1);
    }

    // Another session on the same home has a runtime folder of its own: the start finds the running
    // instance through the home's lock and hands over, as a start in the same session does.
    void aStartFromAnotherSessionOnThisHomeHandsOver_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::newRow("a link") << QList<QUrl>{QUrl(QStringLiteral("tovan://auth-callback?code=abc"))};
        QTest::newRow("no link") << QList<QUrl>{};
    }
    void aStartFromAnotherSessionOnThisHomeHandsOver()
    {
        QFETCH(QList<QUrl>, urls);
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        SingleInstance first(dir.path() + QStringLiteral("/run-1"), home);
        QCOMPARE(first.start({}), SingleInstance::Role::primary);
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        QSignalSpy activation(&first, &SingleInstance::activationRequested);

        const SingleInstance::Role role = singleinstancetest::startElsewhere(dir.path() + QStringLiteral("/run-2"), home, urls);
        QCOMPARE(role, SingleInstance::Role::forwarded);
        if (urls.isEmpty()) {
            QTRY_COMPARE(activation.size(), 1);
        } else {
            QTRY_COMPARE(received.size(), 1);
            QCOMPARE(received.at(0).at(0).toUrl(), urls.first());
        }
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/run-2/tovan-%1.socket").arg(getuid())));
    }

    // The home is held by an instance this start cannot reach: one on another computer sharing the
    // home, or one that runs without a socket. This start must not run beside it as a second writer.
    void aHomeHeldWhereNoHandOverReachesEndsTheStart_data()
    {
        QTest::addColumn<QByteArray>("holder");
        QTest::newRow("another computer") << QByteArray("machine 0123456789abcdef\nhost far-away\nsocket /run/user/1/tovan/x\nend\n");
        QTest::newRow("no socket") << SingleInstance::rendezvous({});
        QTest::newRow("a socket nobody answers") << SingleInstance::rendezvous(QStringLiteral("/nonexistent/tovan.socket"));
    }
    void aHomeHeldWhereNoHandOverReachesEndsTheStart()
    {
        QFETCH(QByteArray, holder);
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(home));
        SingleInstance probe(dir.path() + QStringLiteral("/run"), home);
        files::FileLock held(probe.homeLockPath());
        QCOMPARE(held.tryLock(), files::FileLock::Outcome::taken);
        QVERIFY(held.setContent(holder));

        const SingleInstance::Role role = singleinstancetest::startElsewhere(dir.path() + QStringLiteral("/run"), home,
                                                                             {QUrl(QStringLiteral("tovan://home"))});
        QCOMPARE(role, SingleInstance::Role::elsewhere);
        QVERIFY(!QFileInfo::exists(probe.socketPath()));
    }

    // The computer was renamed while Tovan ran: the home's lock names the old host, yet the socket
    // it names answers, so the start hands over instead of saying Tovan runs on another computer.
    void aComputerRenamedWhileTovanRunsStillHandsOver()
    {
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        SingleInstance first(dir.path() + QStringLiteral("/run-1"), home);
        QCOMPARE(first.start({}), SingleInstance::Role::primary);
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        QByteArray renamed;
        for (const QByteArray& line : SingleInstance::rendezvous(first.socketPath()).split('\n'))
            if (!line.isEmpty())
                renamed += (line.startsWith("host ") ? QByteArray("host name-before") : line) + '\n';
        QFile lock(first.homeLockPath()); // what the holder wrote at its start, under the old name
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(lock.write(renamed), renamed.size());
        lock.close();

        const SingleInstance::Role role = singleinstancetest::startElsewhere(dir.path() + QStringLiteral("/run-2"), home,
                                                                             {QUrl(QStringLiteral("tovan://home"))});
        QCOMPARE(role, SingleInstance::Role::forwarded);
        QTRY_COMPARE(received.size(), 1);
    }

    // A home lock that cannot be taken (something not ours in its place, a file system without
    // locks) is no copy running elsewhere: the start runs, and its stores keep to their own locks.
    void aHomeLockThatCannotBeTakenLetsTheStartRun_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder in its place") << QStringLiteral("folder");
        QTest::newRow("a link in its place") << QStringLiteral("link");
        QTest::newRow("a file system without locks") << QStringLiteral("no locks");
    }
    void aHomeLockThatCannotBeTakenLetsTheStartRun()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(home));
        SingleInstance first(dir.path() + QStringLiteral("/run"), home);
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(first.homeLockPath()));
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(dir.path() + QStringLiteral("/elsewhere"), first.homeLockPath()));
        // Only the home's file system takes no locks; the runtime folder's does.
        const QByteArray homePrefix = QFile::encodeName(home) + '/';
        if (kind == QLatin1String("no locks"))
            files::FileLock::setLockCallForTesting([homePrefix](int fd, int operation) {
                const QByteArray path = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget());
                if (path.startsWith(homePrefix)) {
                    errno = ENOLCK;
                    return -1;
                }
                return ::flock(fd, operation);
            });
        const auto restore = qScopeGuard([] { files::FileLock::setLockCallForTesting({}); });
        QCOMPARE(first.start({}), SingleInstance::Role::primary);
        QVERIFY(first.isListening());
        QVERIFY(!files::holdsHome());
        // A second start of this session still finds it.
        QSignalSpy activation(&first, &SingleInstance::activationRequested);
        QCOMPARE(singleinstancetest::startElsewhere(dir.path() + QStringLiteral("/run"), home, {}),
                 SingleInstance::Role::forwarded);
        QTRY_COMPARE(activation.size(), 1);
    }

    // A home lock left by a run that was killed holds nothing: the next start is the primary and
    // writes where it listens into it.
    void aHomeLockLeftByAKilledRunIsTakenOver()
    {
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(home));
        SingleInstance first(dir.path() + QStringLiteral("/run"), home);
        QFile left(first.homeLockPath());
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write(SingleInstance::rendezvous(QStringLiteral("/gone/tovan.socket")));
        left.close();
        QCOMPARE(first.start({}), SingleInstance::Role::primary);
        QVERIFY(files::holdsHome()); // its stores may go on past what blocks their own locks
        QFile lock(first.homeLockPath());
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readAll(), SingleInstance::rendezvous(first.socketPath()));
        QCOMPARE(QFileInfo(first.homeLockPath()).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    void urlsFromArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::newRow("none") << QStringList{"tovan"} << QList<QUrl>{};
        QTest::newRow("one link") << QStringList{"tovan", "tovan://auth-callback?code=x"}
                                  << QList<QUrl>{QUrl(QStringLiteral("tovan://auth-callback?code=x"))};
        QTest::newRow("not a url") << QStringList{"tovan", "--verbose", "notes.txt"} << QList<QUrl>{};
    }
    void urlsFromArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QList<QUrl>, urls);
        QCOMPARE(SingleInstance::urlsFromArguments(arguments), urls);
    }
};

TOVAN_TEST(SingleInstanceTest)
#include "tst_SingleInstance.moc"
