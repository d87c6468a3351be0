/*
 * Runs the whole updater against a local HTTP server: fetching the feed, offering a version,
 * downloading, verifying and showing the folder. A Rig supplies the server, keys, settings and a
 * recording presenter, and the tests judge the service by what the presenter was told, what the
 * server was asked and what lies in the download folder. The usual order is to set routes and
 * preferences, call make, start a check and then wait, since replies arrive through the event
 * loop. Availability frames each session: it goes off when a check begins and comes back when the
 * session ends.
 */
#include "FakeHttpServer.h"
#include "TestRegistry.h"
#include "UpdateTestSupport.h"

#include "foundation/UserDefaults.h"
#include "platform/updates/UpdateService.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QTest>

using namespace tovan;
using namespace tovan::updates;
using namespace std::chrono_literals;
using tovan::test::FakeHttpServer;
using tovan::test::FakeReply;
using tovan::test::FakeUpdatePresenter;
using tovan::test::FeedItem;
using tovan::test::rssFeed;
using tovan::test::TestKeyPair;

namespace {
// Gives the same 48 KiB on each call, with values that vary by position. At i = 100 the value is
// 3100 ^ 3 = 3103, and the cast keeps the low byte, 31.
QByteArray releaseBytes()
{
    QByteArray bytes(48 * 1024, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 31) ^ (i >> 5));
    return bytes;
}

// One updater against a local feed server, with everything it touches kept inside the test.
struct Rig {
    FakeHttpServer server;
    // The private half signs the items and the public half goes into the service's configuration,
    // so files signed through this rig verify.
    TestKeyPair keys;
    QTemporaryDir dir;
    // The service gets this as a raw pointer, so the rig keeps ownership and must outlive the
    // service.
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<FakeUpdatePresenter> presenter = std::make_shared<FakeUpdatePresenter>();
    QStringList revealed;
    // Declared last so that it is destroyed first: it holds a pointer to the defaults and a
    // callback into this rig, both of which must still exist while it shuts down.
    std::unique_ptr<UpdateService> service;

    Rig()
    {
        server.listen();
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
    }
    QString folder() const { return dir.filePath(QStringLiteral("updates")); }
    QUrl feedURL() const { return server.url(QStringLiteral("/feed.xml")); }

    // The schedule is the delay before the first automatic check, then the interval between
    // checks. The default of one hour keeps automatic checks from firing during a test; tests that
    // want one pass 0ms.
    UpdateService::Dependencies dependencies(UpdateSchedule schedule = {1h, 24h})
    {
        UpdateService::Dependencies deps;
        deps.presenter = presenter;
        deps.urlAllowed = tovan::test::loopbackOrSecure;
        deps.defaults = defaults.get();
        deps.downloadFolder = folder();
        // Captures this, so the rig must stay where it is for as long as the service may call
        // back.
        deps.revealFolder = [this](const QString& f) { revealed.append(f); };
        deps.runningVersion = QStringLiteral("0.1.0");
        deps.schedule = schedule;
        return deps;
    }
    // Builds the service from the rig's own parts unless told otherwise. To change one dependency,
    // take the result of dependencies(), alter it and pass it in. Calling make again replaces the
    // service, so earlier references to it dangle.
    UpdateService& make(std::optional<QUrl> feed = {}, UpdateService::Dependencies deps = {}, bool started = true)
    {
        // A missing presenter is the sign that no dependencies were passed. A set built by hand
        // without one would be replaced whole, along with its other fields.
        if (!deps.presenter)
            deps = dependencies();
        service = std::make_unique<UpdateService>(
            UpdateConfiguration{(feed ? *feed : feedURL()).toString(), keys.publicKeyText()}, std::move(deps));
        if (started)
            service->start();
        return *service;
    }
    // Size and signature come from the given bytes, so the item is truthful about that file. It
    // does not publish the file: a test that downloads must also add a route for the path.
    FeedItem item(const QString& version, const QByteArray& file, const QString& path = {})
    {
        const QString p = path.isEmpty() ? QStringLiteral("/Tovan-%1.tar.gz").arg(version) : path;
        return FeedItem{version, server.url(p).toString(), QString::number(file.size()), keys.signatureText(file)};
    }
    void serveFeed(const QList<FeedItem>& items)
    {
        server.route("GET", "/feed.xml", FakeReply::text(200, rssFeed(items), "application/rss+xml"));
    }
    QStringList filesInFolder() const
    {
        // Hidden and system entries are listed too, so a leftover partial file shows up whatever
        // its name. A folder that was never created gives an empty list.
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};
} // namespace

class UpdateServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checkFindsAnUpdate()
    {
        Rig rig;
        // Two items are above the running 0.1.0; 0.2.0 has to win although it is neither first nor
        // last.
        rig.serveFeed({rig.item(QStringLiteral("0.1.5"), "a"), rig.item(QStringLiteral("0.2.0"), "b"),
                       rig.item(QStringLiteral("0.0.9"), "c")});
        UpdateService& service = rig.make();
        QVERIFY(service.canCheckForUpdates());
        service.checkForUpdates();
        // Availability drops inside the call itself, before the event loop has run or a reply has
        // come.
        QVERIFY(!service.canCheckForUpdates());
        QTRY_COMPARE(rig.presenter->offers.size(), 1);
        QCOMPARE(rig.presenter->offers.at(0).version, QStringLiteral("0.2.0"));
        QCOMPARE(rig.presenter->offers.at(0).runningVersion, QStringLiteral("0.1.0"));
        QCOMPARE(rig.presenter->told(), 1);
        // Declining ends the session without downloading.
        QVERIFY(service.canCheckForUpdates());
        // The one request is the feed. The presenter declines unless acceptOffers is set, so no
        // download follows.
        QCOMPARE(rig.server.requestCount(), 1);
        const auto request = rig.server.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QByteArray("/feed.xml"));
        QVERIFY(request.header("Accept").contains("application/rss+xml"));
        QVERIFY(!request.hasHeader("Authorization"));
    }

    void theFeedIsReadOffTheInterfaceThread()
    {
        Rig rig;
        rig.serveFeed({rig.item(QStringLiteral("0.2.0"), "b")});
        // Calls to urlAllowed can come from several threads, so the set needs the mutex. Shared
        // ownership lets the callback keep both alive for as long as the service holds it.
        auto threads = std::make_shared<std::pair<QMutex, QSet<QThread*>>>();
        UpdateService::Dependencies deps = rig.dependencies();
        deps.urlAllowed = [threads](const QUrl& url) {
            const QMutexLocker lock(&threads->first);
            threads->second.insert(QThread::currentThread());
            return tovan::test::loopbackOrSecure(url);
        };
        UpdateService& service = rig.make({}, deps);
        service.checkForUpdates();
        QTRY_COMPARE(rig.presenter->offers.size(), 1);
        // Reading takes the same lock as the callback, since this thread and a worker share the
        // set.
        const QMutexLocker lock(&threads->first);
        // The download address of the item is judged while parsing: on a worker.
        QVERIFY(std::any_of(threads->second.cbegin(), threads->second.cend(),
                            [](QThread* t) { return t != QCoreApplication::instance()->thread(); }));
    }

    void checkFindsNone()
    {
        Rig rig;
        // An equal version and an older one both count as nothing new, so the presenter hears the
        // running version as up to date.
        rig.serveFeed({rig.item(QStringLiteral("0.1.0"), "a"), rig.item(QStringLiteral("0.0.9"), "b")});
        UpdateService& service = rig.make();
        service.checkForUpdates();
        QTRY_COMPARE(rig.presenter->upToDate, QStringList{QStringLiteral("0.1.0")});
        QCOMPARE(rig.presenter->told(), 1);
        QVERIFY(service.canCheckForUpdates());
    }

    void checkFails_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("reason");
        QTest::newRow("server down") << "down" << "Could not connect to the server.";
        QTest::newRow("server error") << "503" << "The update server answered with status 503.";
        QTest::newRow("not a feed") << "html" << "The update feed couldn’t be read.";
        QTest::newRow("connection dropped") << "drop" << "The network connection was lost.";
    }
    void checkFails()
    {
        QFETCH(QString, server);
        QFETCH(QString, reason);
        Rig rig;
        std::optional<QUrl> feed;
        if (server == QLatin1String("down")) {
            // Listening once yields an address with a real port. The server is destroyed at the
            // end of this block, so nothing listens there when the check runs.
            auto gone = std::make_unique<FakeHttpServer>();
            QVERIFY(gone->listen());
            feed = gone->url(QStringLiteral("/feed.xml"));
        } else if (server == QLatin1String("503")) {
            rig.server.route("GET", "/feed.xml", FakeReply::text(503, "busy"));
        } else if (server == QLatin1String("html")) {
            rig.server.route("GET", "/feed.xml", FakeReply::text(200, "<html><body>hi</body></html>", "text/html"));
        } else {
            // No route for the feed is set in this branch, so the fallback answers the request by
            // dropping the connection.
            rig.server.setFallback([](const auto&) { return FakeReply::dropped(); });
        }
        UpdateService& service = rig.make(feed);
        service.checkForUpdates();
        QTRY_COMPARE(rig.presenter->checkFailures, QStringList{reason});
        QCOMPARE(rig.presenter->told(), 1);
        QVERIFY(service.canCheckForUpdates());
    }

    void refusesAFeedThatMovesToAnUntrustedAddress()
    {
        Rig rig;
        rig.server.route("GET", "/feed.xml",
                         FakeReply::text(302, "").header("Location", rig.server.url(QStringLiteral("/elsewhere")).toEncoded()));
        // The target serves a well-formed feed with version 9.0. If the redirect were followed, an
        // offer would appear, so the empty offers list at the end shows that it was not.
        rig.server.route("GET", "/elsewhere", FakeReply::text(200, rssFeed({rig.item(QStringLiteral("9.0"), "x")})));
        auto deps = rig.dependencies();
        const QUrl feed = rig.feedURL();
        // Allows just the exact feed address and https. The redirect leads to plain http on the
        // same server, so being on the same host is not enough to pass.
        deps.urlAllowed = [feed](const QUrl& url) { return url == feed || url.scheme() == QLatin1String("https"); };
        UpdateService& service = rig.make(feed, deps);
        service.checkForUpdates();
        QTRY_COMPARE(rig.presenter->checkFailures.size(), 1);
        QCOMPARE(rig.presenter->checkFailures.at(0), QStringLiteral("The update feed moved to an address Tovan doesn’t trust."));
        QVERIFY(rig.presenter->offers.isEmpty());
    }

    void onlyOneCheckAtATime()
    {
        Rig rig;
        FakeReply slow = FakeReply::text(200, rssFeed({}));
        // The delay keeps the first check open for a while, so the two calls below clearly
        // overlap.
        slow.delayMs = 50;
        rig.server.route("GET", "/feed.xml", slow);
        UpdateService& service = rig.make();
        QSignalSpy spy(&service, &UpdateService::canCheckForUpdatesChanged);
        service.checkForUpdates();
        service.checkForUpdates();
        // The first call reports unavailable at once, and the second finds a check running and
        // does nothing, not even emit a signal.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), false);
        // The change back to available comes only when the delayed reply has been handled, so this
        // one is waited for.
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toBool(), true);
        QCOMPARE(rig.server.requestCount(), 1);
        QCOMPARE(rig.presenter->upToDate.size(), 1);
    }

    void staysUnavailableWhileAnOfferIsOpen()
    {
        Rig rig;
        // The presenter keeps the answer callback in pendingAnswer instead of calling it, which
        // leaves the offer open until the test answers.
        rig.presenter->holdOffers = true;
        rig.serveFeed({rig.item(QStringLiteral("0.2.0"), "x")});
        UpdateService& service = rig.make();
        service.checkForUpdates();
        QTRY_COMPARE(rig.presenter->offers.size(), 1);
        QVERIFY(!service.canCheckForUpdates());
        rig.presenter->pendingAnswer(false);
        QVERIFY(service.canCheckForUpdates());
        // A second answer to the same offer changes nothing.
        rig.presenter->pendingAnswer(true);
        QVERIFY(service.canCheckForUpdates());
        QCOMPARE(rig.server.requestCount(), 1);
    }

    void anAnswerAfterTheUpdaterIsGoneIsIgnored()
    {
        Rig rig;
        rig.presenter->holdOffers = true;
        rig.serveFeed({rig.item(QStringLiteral("0.2.0"), "x")});
        rig.make().checkForUpdates();
        QTRY_COMPARE(rig.presenter->offers.size(), 1);
        // Destroys the service while the presenter still holds its callback. Accepting afterwards
        // must neither reach the dead object nor start a download, so the request count stays at
        // one.
        rig.service.reset();
        rig.presenter->pendingAnswer(true);
        QCOMPARE(rig.server.requestCount(), 1);
    }

    void downloadsVerifiesAndShowsTheFolder()
    {
        Rig rig;
        // The presenter now says yes by itself, so a single checkForUpdates runs through offer,
        // download, verification and reveal.
        rig.presenter->acceptOffers = true;
        const QByteArray file = releaseBytes();
        rig.serveFeed({rig.item(QStringLiteral("0.2.0"), file)});
        rig.server.route("GET", "/Tovan-0.2.0.tar.gz", FakeReply::text(200, file, "application/octet-stream"));
        UpdateService& service = rig.make();
        service.checkForUpdates();
        QTRY_COMPARE(rig.presenter->downloadedPaths.size(), 1);
        const QString path = rig.folder() + QStringLiteral("/Tovan-0.2.0.tar.gz");
        QCOMPARE(rig.presenter->downloadedPaths.at(0), path);
        // The callback gets the folder, not the path of the file, and gets it once.
        QCOMPARE(rig.revealed, QStringList{rig.folder()});
        // An exact match also shows that no partial file stayed beside the finished one.
        QCOMPARE(rig.filesInFolder(), QStringList{QStringLiteral("Tovan-0.2.0.tar.gz")});
        // The permission mask below names the bits that must be off. Reading and writing by the
        // owner are left out of it, so those two may be set.
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), file);
        // Private to the learner and never marked executable.
        QCOMPARE(saved.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup |
                                        QFile::WriteGroup | QFile::ExeGroup | QFile::ExeOwner | QFile::ExeUser),
                 QFile::Permissions());
        QCOMPARE(rig.presenter->told(), 2); // the offer and the result
        QVERIFY(service.canCheckForUpdates());
        // One request for the feed and one for the file.
        QCOMPARE(rig.server.requestCount(), 2);
        QVERIFY(!rig.server.lastRequest().hasHeader("Authorization"));
    }

    void deletesADownloadThatFails_data()
    {
        QTest::addColumn<QString>("fault");
        // Chooses the presenter's list to look in. A verification failure is reported with the
        // version alone, so those rows leave the reason empty.
        QTest::addColumn<bool>("verificationFailure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("tampered byte") << "tampered" << true << "";
        QTest::newRow("signed with another key") << "other key" << true << "";
        QTest::newRow("larger than announced") << "longer" << false << "The download is larger than the update feed says.";
        QTest::newRow("smaller than announced") << "shorter" << false << "The download is incomplete.";
        QTest::newRow("not found") << "404" << false << "The download server answered with status 404.";
        QTest::newRow("connection dropped") << "drop" << false << "The network connection was lost.";
    }
    void deletesADownloadThatFails()
    {
        QFETCH(QString, fault);
        QFETCH(bool, verificationFailure);
        QFETCH(QString, reason);
        Rig rig;
        rig.presenter->acceptOffers = true;
        const QByteArray file = releaseBytes();
        // Size and signature describe the intact file. Most branches below change what the server
        // sends, so the feed and the download disagree in one respect.
        FeedItem item = rig.item(QStringLiteral("0.2.0"), file);
        QByteArray served = file;
        FakeReply reply = FakeReply::text(200, served, "application/octet-stream");
        if (fault == QLatin1String("tampered")) {
            // Flips a single bit and keeps the length, so the size check passes and only the
            // signature can catch it.
            served[100] = static_cast<char>(served[100] ^ 0x20);
            reply.body = served;
        } else if (fault == QLatin1String("other key")) {
            // A well-formed signature of the right bytes by a different key: the item survives
            // parsing and is offered, then fails verification.
            item.signature = TestKeyPair().signatureText(file);
        } else if (fault == QLatin1String("longer")) {
            // Five bytes beyond the announced 49152. The next branch is ten short, at 49142, so
            // both sides of the size check are covered.
            reply.body = file + "extra";
        } else if (fault == QLatin1String("shorter")) {
            reply.body = file.left(file.size() - 10);
        } else if (fault == QLatin1String("404")) {
            reply = FakeReply::text(404, "missing");
        } else {
            reply = FakeReply::dropped();
        }
        // Comes after the branches because one of them changes the item's signature, which has to
        // be in the feed text.
        rig.serveFeed({item});
        rig.server.route("GET", "/Tovan-0.2.0.tar.gz", reply);
        UpdateService& service = rig.make();
        service.checkForUpdates();
        // The first message is the offer and the second the failure, so waiting for two lets the
        // download run to its end.
        QTRY_COMPARE(rig.presenter->told(), 2);
        if (verificationFailure) {
            QCOMPARE(rig.presenter->verificationFailures, QStringList{QStringLiteral("0.2.0")});
        } else {
            QCOMPARE(rig.presenter->downloadFailures, QStringList{reason});
        }
        QVERIFY(rig.presenter->downloadedPaths.isEmpty());
        QVERIFY(rig.revealed.isEmpty());
        // Whatever had been written before the failure must be gone, including a partial file.
        QCOMPARE(rig.filesInFolder(), QStringList());
        QVERIFY(service.canCheckForUpdates());
    }

    void automaticCheckOffersWhatItFinds()
    {
        Rig rig;
        // Stored before the service is made, which then finds the preference already on.
        rig.defaults->setValue(QString::fromLatin1(automaticChecksKey), true);
        rig.serveFeed({rig.item(QStringLiteral("0.3.0"), "x")});
        // With no initial delay the first check runs as soon as the event loop does, without a
        // call to checkForUpdates.
        UpdateService& service = rig.make({}, rig.dependencies({0ms, 24h}));
        QVERIFY(service.automaticallyChecksForUpdates());
        QTRY_COMPARE(rig.presenter->offers.size(), 1);
        QCOMPARE(rig.presenter->offers.at(0).version, QStringLiteral("0.3.0"));
        // The next automatic check waits for the interval.
        QVERIFY(service.isAutomaticCheckScheduled());
        QCOMPARE(rig.server.requestCount(), 1);
    }

    void automaticCheckIsQuietWithoutNews_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("nothing newer") << 200;
        QTest::newRow("server error") << 500;
    }
    void automaticCheckIsQuietWithoutNews()
    {
        QFETCH(int, status);
        Rig rig;
        rig.defaults->setValue(QString::fromLatin1(automaticChecksKey), true);
        // Both rows send the same body with nothing newer than 0.1.0; only the status differs, so
        // the second row tests a failed check.
        rig.server.route("GET", "/feed.xml", FakeReply::text(status, rssFeed({rig.item(QStringLiteral("0.1.0"), "x")})));
        UpdateService service(UpdateConfiguration{rig.feedURL().toString(), rig.keys.publicKeyText()},
                              rig.dependencies({0ms, 24h}));
        // Attached before start, because starting emits a signal of its own that belongs to the
        // expected three.
        QSignalSpy spy(&service, &UpdateService::canCheckForUpdatesChanged);
        service.start();
        // started (true), checking (false), done (true)
        QTRY_COMPARE(spy.count(), 3);
        QCOMPARE(spy.at(2).at(0).toBool(), true);
        // A check asked for by hand reports both outcomes, as checkFindsNone and checkFails show;
        // an automatic one keeps silent.
        QCOMPARE(rig.presenter->told(), 0);
        QCOMPARE(rig.server.requestCount(), 1);
        // The next check is scheduled after a server error as well, so one failure does not end
        // automatic checking.
        QVERIFY(service.isAutomaticCheckScheduled());
    }

    void scheduleFollowsThePreference()
    {
        Rig rig;
        UpdateService& service = rig.make();
        // With nothing stored, the preference counts as off and no check is scheduled.
        QVERIFY(!service.automaticallyChecksForUpdates());
        QVERIFY(!service.isAutomaticCheckScheduled());
        QSignalSpy spy(&service, &UpdateService::automaticallyChecksForUpdatesChanged);
        service.setAutomaticallyChecksForUpdates(true);
        QCOMPARE(spy.count(), 1);
        QVERIFY(service.automaticallyChecksForUpdates());
        // The setter writes the value through to the defaults at once.
        QVERIFY(rig.defaults->value(QString::fromLatin1(automaticChecksKey)).toBool());
        QVERIFY(service.isAutomaticCheckScheduled());
        service.setAutomaticallyChecksForUpdates(true);
        QCOMPARE(spy.count(), 1); // no change, no signal
        service.setAutomaticallyChecksForUpdates(false);
        QCOMPARE(spy.count(), 2);
        QVERIFY(!service.isAutomaticCheckScheduled());
        // Turning the preference on only schedules a check. The rig's one-hour delay means none
        // was due before it was turned off again.
        QCOMPARE(rig.server.requestCount(), 0);
    }

    void anUnstartedUpdaterNeverChecks()
    {
        Rig rig;
        rig.defaults->setValue(QString::fromLatin1(automaticChecksKey), true);
        // The preference is on and the delay is zero, so starting would lead to a check; the false
        // holds start back.
        UpdateService& service = rig.make({}, rig.dependencies({0ms, 24h}), false);
        // The preference can be read before start, but it schedules nothing until then.
        QVERIFY(service.automaticallyChecksForUpdates());
        QVERIFY(!service.canCheckForUpdates());
        QVERIFY(!service.isAutomaticCheckScheduled());
        // A manual check is ignored too: no request goes out and the presenter is told nothing.
        service.checkForUpdates();
        QCOMPARE(rig.server.requestCount(), 0);
        QCOMPARE(rig.presenter->told(), 0);
    }

    void theProductRuleRefusesPlainHttp_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<bool>("usable");
        // The rig's usual rule lets loopback addresses through; the product's rule makes no such
        // exception.
        QTest::newRow("loopback http") << "http://127.0.0.1:9/feed.xml" << false;
        QTest::newRow("http") << "http://updates.example.com/feed.xml" << false;
        QTest::newRow("https") << "https://updates.example.com/feed.xml" << true;
    }
    void theProductRuleRefusesPlainHttp()
    {
        QFETCH(QString, feed);
        QFETCH(bool, usable);
        Rig rig;
        auto deps = rig.dependencies();
        deps.urlAllowed = {}; // the product's own rule
        UpdateService service(UpdateConfiguration{feed, rig.keys.publicKeyText()}, deps);
        // Usability is settled without start. The https row stops here, so the test does not
        // contact that host.
        QCOMPARE(service.isUsable(), usable);
        if (!usable) {
            service.start();
            QVERIFY(!service.isStarted());
            QVERIFY(!service.canCheckForUpdates());
        }
    }

    void aBadKeyMakesTheUpdaterUnusable()
    {
        Rig rig;
        // Cut to 31 bytes before encoding, so the text is still valid base64 and only the key's
        // length is wrong.
        const QString shortKey = QString::fromLatin1(rig.keys.publicKey.left(31).toBase64());
        UpdateService service(UpdateConfiguration{rig.feedURL().toString(), shortKey}, rig.dependencies());
        QVERIFY(!service.isUsable());
        // Starting an unusable updater has no effect, so checks stay unavailable.
        service.start();
        QVERIFY(!service.canCheckForUpdates());
    }
};

TOVAN_TEST(UpdateServiceTest)
#include "tst_UpdateService.moc"
