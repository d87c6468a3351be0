#include "TestRegistry.h"

#include "sources/model/YouTubeEmbedPlayerPage.h"
#include "sources/view/YouTubePlayerModule.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QOpenGLContext>
#include <QWidget>

#include <memory>

// Exported by Qt's GUI module for the web engine.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace youtubeembedplayertest {
using namespace tovan;
using Decision = youTubeEmbedPlayer::NavigationDecision;
using Action = Decision::Action;

// Eleven characters long; the ten and twelve character rows of badIdentifiersMakeNoPage are this
// value cut and extended by one. The expected watch and embed addresses below spell it out, so
// changing it here means changing them too.
const QString kID = QStringLiteral("dQw4w9WgXcQ");

// What the page does with the video service's script, played by the test: a player that records
// its seeks and plays and reports the time it was last sent to.
const char* const kStandInYT = R"(
window.__seeks = []; window.__plays = 0;
window.YT = { Player: function (id, options) {
  var self = this; self.t = 0;
  self.seekTo = function (v, allow) { window.__seeks.push(v); self.t = v; };
  self.playVideo = function () { window.__plays++; };
  self.getCurrentTime = function () { return self.t; };
  window.__ready = function () { options.events.onReady(); };
} };
true;
)";

// One player in its own window, with a record of what its callbacks reported. Tests call make()
// first, then player->update() to load a page, then pageReady() before any script that relies on
// that page. The callbacks hold the rig's address, so a rig must not be copied or moved once
// make() has run.
struct PlayerRig {
    // Passed to makePlayer as the parent widget, so the player lives inside this window and the
    // rig keeps only a plain pointer to it.
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    YouTubePlayer* player = nullptr;
    QList<double> times;
    QList<QUrl> opened;
    int failures = 0;

    // Returns false when the module gives no factory, and leaves player null in that case. Callers
    // must stop there, which is why the tests turn false into a failure before they touch the
    // player.
    bool make()
    {
        YouTubePlayerFactory* factory = youTubePlayerModule::factory();
        if (!factory)
            return false;
        YouTubePlayerSettings settings;
        settings.baseURL = QUrl(QStringLiteral("https://tovan.app"));
        // Keeps the tests independent of the real service: the page's own script still runs, but
        // the service's script cannot load. realPage relies on this to put its own window.YT in
        // place, and aPageWithoutTheServicesScriptReportsFailure to get a failure.
        settings.refusesNetwork = true;
        YouTubePlayerCallbacks callbacks;
        callbacks.currentTimeChanged = [this](double t) { times.append(t); };
        callbacks.openExternally = [this](const QUrl& url) { opened.append(url); };
        callbacks.pageFailed = [this] { ++failures; };
        player = factory->makePlayer(settings, callbacks, host.get());
        host->resize(480, 270);
        player->widget()->resize(480, 270);
        host->show();
        return true;
    }
    // Makes an asynchronous script call look synchronous: it starts the script, then runs the
    // event loop until the answer arrives. Other callbacks, such as positions and opened links,
    // can therefore be recorded while it waits.
    QVariant eval(const QString& script)
    {
        QVariant result;
        // A separate flag is needed because an invalid QVariant is a legitimate answer, for
        // example for a script that yields undefined, and could not be told apart from no answer
        // yet.
        bool done = false;
        player->runScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        // After 10 s without an answer the caller gets the string "timed out" instead of a script
        // value, so a comparison with an expected string or number shows the reason in its failure
        // message.
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            return QStringLiteral("timed out");
        return result;
    }
    // Polls for a function that the page's own script defines, so it does not depend on the
    // service's script. Asking for typeof gives a plain string even while the function is missing,
    // where naming the function directly would throw.
    bool pageReady()
    {
        return QTest::qWaitFor([&] { return eval(QStringLiteral("typeof window.tovanSeek")).toString() == QLatin1String("function"); },
                               20000);
    }
};

// Qt Test finds the private slots by name through the meta-object: a slot X_data fills the table,
// and X then runs once per row. Since the class is declared in a .cpp file, the .moc include at
// the end of the file supplies that meta-object.
class YouTubeEmbedPlayerTest : public QObject {
    Q_OBJECT
private slots:
    // The expected text starts with window.tovanSeek && so that the call does nothing in a page
    // that has not defined the function. Numbers take the shortest form that reads back as the
    // same double, so 1.0 / 3 gives sixteen digits, and whole numbers keep a .0 unless written
    // with an exponent, as 1e+21 is. Negative and non-finite times become 0.0.
    void seekTexts_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<QString>("script");
        QTest::newRow("whole keeps .0") << 83.0 << "window.tovanSeek && window.tovanSeek(83.0);";
        QTest::newRow("fraction") << 83.25 << "window.tovanSeek && window.tovanSeek(83.25);";
        QTest::newRow("shortest round trip") << 0.1 << "window.tovanSeek && window.tovanSeek(0.1);";
        QTest::newRow("a third") << 1.0 / 3 << "window.tovanSeek && window.tovanSeek(0.3333333333333333);";
        QTest::newRow("negative") << -3.0 << "window.tovanSeek && window.tovanSeek(0.0);";
        // Minus zero compares equal to zero, so a plain test for less than zero would let it
        // through and could print a sign; the expected script has none.
        QTest::newRow("minus zero") << -0.0 << "window.tovanSeek && window.tovanSeek(0.0);";
        QTest::newRow("NaN") << qQNaN() << "window.tovanSeek && window.tovanSeek(0.0);";
        QTest::newRow("infinity") << qInf() << "window.tovanSeek && window.tovanSeek(0.0);";
        QTest::newRow("huge") << 1e21 << "window.tovanSeek && window.tovanSeek(1e+21);";
    }
    void seekTexts()
    {
        QFETCH(double, time);
        QFETCH(QString, script);
        QCOMPARE(youTubeEmbedPlayer::seekScript(time), script);
    }

    // Numbers are accepted, and negative or non-finite ones become 0. Other types are ignored
    // rather than converted: QVariant could turn "12" into 12 and true into 1, but both must give
    // no position.
    void positions_data()
    {
        QTest::addColumn<QVariant>("body");
        QTest::addColumn<double>("expected"); // -1: ignored
        QTest::newRow("number") << QVariant(12.5) << 12.5;
        QTest::newRow("integer") << QVariant(7) << 7.0;
        QTest::newRow("negative") << QVariant(-3.0) << 0.0;
        QTest::newRow("NaN") << QVariant(qQNaN()) << 0.0;
        QTest::newRow("infinity") << QVariant(qInf()) << 0.0;
        QTest::newRow("string") << QVariant(QStringLiteral("12")) << -1.0;
        QTest::newRow("boolean") << QVariant(true) << -1.0;
        QTest::newRow("nothing") << QVariant() << -1.0;
    }
    void positions()
    {
        QFETCH(QVariant, body);
        QFETCH(double, expected);
        // Here -1 can stand for no value because an accepted position is never negative: -3.0
        // comes back as 0.0, not as -3.0.
        QCOMPARE(youTubeEmbedPlayer::playerPosition(body).value_or(-1), expected);
    }

    void baseURL_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("origin"); // empty: none
        QTest::newRow("origin") << "https://tovan.app" << "https://tovan.app";
        QTest::newRow("path and query dropped") << "https://tovan.app/player?x=1" << "https://tovan.app";
        QTest::newRow("port kept") << "https://tovan.app:8443" << "https://tovan.app:8443";
        QTest::newRow("http") << "http://tovan.app" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no host") << "https://" << "";
        QTest::newRow("user info") << "https://me@tovan.app" << "";
    }
    void baseURL()
    {
        QFETCH(QString, setting);
        QFETCH(QString, origin);
        // A missing result becomes an empty QUrl, whose text is empty, which is how an empty
        // origin in the table means none.
        QCOMPARE(youTubeEmbedPlayer::playerPageBaseURL(setting).value_or(QUrl()).toString(), origin);
    }

    void page()
    {
        const QString html = youTubeEmbedPlayer::playerPageHTML(youTubeEmbedPlayer::pageTemplate(), kID,
                                                                QUrl(QStringLiteral("https://tovan.app")));
        QVERIFY(html.startsWith(QStringLiteral("<!doctype html>")));
        // The separators appear as &amp; because the address sits inside an HTML attribute, and
        // the origin is percent-encoded because it is itself a query value. Both origin and
        // widget_referrer come from the base address passed in.
        QVERIFY(html.contains(QStringLiteral(
            "src=\"https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?enablejsapi=1&amp;playsinline=1&amp;rel=0&amp;controls=1"
            "&amp;origin=https%3A%2F%2Ftovan.app&amp;widget_referrer=https%3A%2F%2Ftovan.app\"")));
        QVERIFY(html.contains(QStringLiteral("<script src=\"https://www.youtube.com/iframe_api\"></script>")));
        // Double braces mark the template's placeholders, so any left over means that a value was
        // not filled in.
        QVERIFY(!html.contains(QStringLiteral("{{")));
    }

    // The identifier ends up inside an HTML attribute, so a quote or bracket could close it and
    // add markup. Such values, and ones of the wrong length, give an empty page text rather than
    // an escaped identifier.
    void badIdentifiersMakeNoPage_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("quote") << "abc\"><scri";
        QTest::newRow("ten") << "dQw4w9WgXc";
        QTest::newRow("twelve") << "dQw4w9WgXcQQ";
        QTest::newRow("space") << "dQw4w9 gXcQ";
    }
    void badIdentifiersMakeNoPage()
    {
        QFETCH(QString, id);
        QVERIFY(youTubeEmbedPlayer::playerPageHTML(youTubeEmbedPlayer::pageTemplate(), id, QUrl(QStringLiteral("https://tovan.app")))
                    .isEmpty());
    }

    void signIn_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("signIn");
        QTest::newRow("accounts host") << "https://accounts.google.com/o/oauth2" << true;
        QTest::newRow("accounts subdomain") << "https://x.accounts.google.com/" << true;
        QTest::newRow("ServiceLogin any case") << "https://www.youtube.com/SeRvIcElOgIn?x" << true;
        QTest::newRow("signin path") << "https://www.youtube.com/signin" << true;
        QTest::newRow("watch page") << "https://www.youtube.com/watch?v=dQw4w9WgXcQ" << false;
    }
    // Checks two functions on the same address. A sign-in address is replaced by the video's watch
    // page when it goes to the browser, while any other address in the table goes out unchanged.
    // The replacement needs a valid identifier, so with "bad" even a sign-in address is returned
    // as it is.
    void signIn()
    {
        QFETCH(QString, url);
        QFETCH(bool, signIn);
        QCOMPARE(youTubeEmbedPlayer::isSignInURL(QUrl(url)), signIn);
        const QUrl external = youTubeEmbedPlayer::externalURL(QUrl(url), kID);
        QCOMPARE(external, signIn ? QUrl(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ")) : QUrl(url));
        // Without a valid identifier the link itself.
        QCOMPARE(youTubeEmbedPlayer::externalURL(QUrl(url), QStringLiteral("bad")), QUrl(url));
    }

    // The rows cover the order of the decision. The view's own load is allowed in the main frame
    // even with a data: address. Any other main-frame navigation here leaves for the browser if it
    // is a web address and is refused otherwise. Subframes may navigate, except that a clicked
    // sign-in link opens outside.
    void navigation_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("linkActivated");
        QTest::addColumn<bool>("ownLoad");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("external");
        const QString watch = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
        QTest::newRow("own page load") << "data:text/html,x" << true << false << true << int(Action::allow) << "";
        QTest::newRow("main frame, web link") << "https://example.com/a" << true << true << false
                                              << int(Action::openExternally) << "https://example.com/a";
        QTest::newRow("main frame, script redirect") << "https://example.com/b" << true << false << false
                                                     << int(Action::openExternally) << "https://example.com/b";
        QTest::newRow("main frame, sign-in") << "https://accounts.google.com/x" << true << true << false
                                             << int(Action::openExternally) << watch;
        QTest::newRow("main frame, file") << "file:///etc/passwd" << true << false << false << int(Action::refuse) << "";
        QTest::newRow("main frame, custom scheme") << "tovan://auth-callback?code=1" << true << true << false
                                                   << int(Action::refuse) << "";
        QTest::newRow("subframe, embed") << "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ" << false << false << false
                                         << int(Action::allow) << "";
        QTest::newRow("subframe, clicked sign-in") << "https://accounts.google.com/ServiceLogin" << false << true << false
                                                   << int(Action::openExternally) << watch;
        // Differs from the row above in the click: a sign-in address that a frame loads by itself
        // stays inside the frame, and no browser window opens without a user action.
        QTest::newRow("subframe, sign-in not clicked") << "https://accounts.google.com/x" << false << false << false
                                                       << int(Action::allow) << "";
    }
    void navigation()
    {
        QFETCH(QString, url);
        QFETCH(bool, mainFrame);
        QFETCH(bool, linkActivated);
        QFETCH(bool, ownLoad);
        QFETCH(int, action);
        QFETCH(QString, external);
        const Decision d = youTubeEmbedPlayer::decideNavigation({QUrl(url), mainFrame, linkActivated, ownLoad}, kID);
        QCOMPARE(int(d.action), action);
        QCOMPARE(d.externalURL.toString(), external);
    }

    void newWindows_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("external"); // empty: refused
        QTest::newRow("web") << "https://example.org/x" << "https://example.org/x";
        QTest::newRow("sign-in") << "https://accounts.google.com/" << "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("no host") << "https:///x" << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
    }
    void newWindows()
    {
        QFETCH(QString, url);
        QFETCH(QString, external);
        const Decision d = youTubeEmbedPlayer::decideNewWindow(QUrl(url), kID);
        QCOMPARE(d.action, external.isEmpty() ? Action::refuse : Action::openExternally);
        QCOMPARE(d.externalURL.toString(), external);
    }

    // The real web view, with the video service played by a script: the page parks a seek that comes
    // before the player is ready, posts positions, seeks once per request id and loads only its own page.
    void realPage()
    {
        // The application starts without shared GL contexts; the module's loading makes the one the
        // engine shares, without a word about the application attribute that comes too late by then.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("AA_ShareOpenGLContexts|initialized from a plugin")));
        PlayerRig rig;
        if (!rig.make())
            QFAIL("the video player module did not load");
        QVERIFY(qt_gl_global_share_context());
        // Preparing again after the module has loaded must report the state of the context that
        // already exists.
        QCOMPARE(youTubePlayerModule::prepareSharedGraphics(), qt_gl_global_share_context()->isValid());
        rig.player->update(kID, std::nullopt);
        QCOMPARE(rig.player->loadedVideoID(), kID);
        QVERIFY(rig.pageReady());
        QCOMPARE(rig.eval(QString::fromLatin1(kStandInYT)).toBool(), true);
        // A variable that lives as long as the document. Later checks that it is still 7 prove
        // that the page was neither left nor reloaded. The trailing 1 gives the script a plain
        // value to return.
        QCOMPARE(rig.eval(QStringLiteral("window.__marker = 7; 1")).toInt(), 1);

        const YouTubeSeekRequest first{QUuid::createUuid(), 42};
        rig.player->update(kID, first);
        // The player object does not exist yet, so the page can only store the time. The check
        // polls because update() hands the seek to the page asynchronously.
        QTRY_COMPARE(rig.eval(QStringLiteral("window.tovanPendingSeek")).toDouble(), 42.0);
        QCOMPARE(rig.eval(QStringLiteral("onYouTubeIframeAPIReady(); window.__ready(); window.__seeks.length")).toInt(), 1);
        QCOMPARE(rig.eval(QStringLiteral("window.__plays")).toInt(), 1);
        QVERIFY(rig.eval(QStringLiteral("window.tovanPendingSeek === null")).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(rig.times.contains(42.0), 10000);

        // The same request again does not seek; a new one for the same time does.
        rig.player->update(kID, first);
        // Nothing signals that a seek was not sent, so the test allows time for a wrong one to
        // arrive before counting.
        QTest::qWait(100);
        QCOMPARE(rig.eval(QStringLiteral("window.__seeks.length")).toInt(), 1);
        rig.player->update(kID, YouTubeSeekRequest{QUuid::createUuid(), 42});
        QTRY_COMPARE(rig.eval(QStringLiteral("window.__seeks.length")).toInt(), 2);

        // Negative positions arrive as 0.
        rig.times.clear();
        rig.eval(QStringLiteral("tovanPlayer.t = -3; 1"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.times.contains(0.0), 10000);

        // Leaving the page: a web address goes to the browser, the page stays.
        rig.eval(QStringLiteral("window.location = 'https://example.com/elsewhere'; 1"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.opened.contains(QUrl(QStringLiteral("https://example.com/elsewhere"))), 10000);
        QTest::qWait(200);
        QCOMPARE(rig.eval(QStringLiteral("window.__marker")).toInt(), 7);
        rig.eval(QStringLiteral("window.location = 'file:///etc/passwd'; 1"));
        // New windows: a web one opens in the browser, a file one nowhere.
        rig.eval(QStringLiteral("window.open('file:///etc/passwd'); window.open('https://example.org/x'); 1"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.opened.contains(QUrl(QStringLiteral("https://example.org/x"))), 10000);
        QTest::qWait(200);
        for (const QUrl& url : std::as_const(rig.opened))
            QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(rig.eval(QStringLiteral("window.__marker")).toInt(), 7);

        // The same identifier never reloads the page.
        rig.player->update(kID, std::nullopt);
        QTest::qWait(200);
        QCOMPARE(rig.eval(QStringLiteral("window.__marker")).toInt(), 7);
    }

    // The account purge: what the page stored for one account (cookies, local storage, IndexedDB)
    // is gone from the next account's player, while a player of the same account still sees it.
    // Here the video service is out of reach (the test mode refuses the network), as offline: the
    // player says its page failed once the page has loaded without the service's script.
    // What the page draws reaches the window: the engine composites its frames into the player's
    // widget with the context the module shares (software on the offscreen platform, GL on a display).
    void pageComposites()
    {
        PlayerRig rig;
        if (!rig.make())
            QFAIL("the video player module did not load");
        rig.player->update(kID, std::nullopt);
        QVERIFY(rig.pageReady());
        // The root element's background paints the whole view even though the body is hidden, and
        // hiding the body removes the embedded frame that would otherwise cover the centre.
        rig.eval(QStringLiteral("document.documentElement.style.background = 'rgb(255, 0, 0)';"
                                "document.body.style.background = 'rgb(255, 0, 0)';"
                                "document.body.style.visibility = 'hidden'; 1"));
        QWidget* widget = rig.player->widget();
        const auto centre = [widget] {
            // The sample point is computed from the image's own size, not the widget's, so it
            // stays in the centre when the display scale makes the image larger. A null grab
            // yields an invalid colour with red 0, so the polling simply goes on.
            const QImage picture = widget->grab().toImage();
            return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
        };
        QTRY_VERIFY_WITH_TIMEOUT(centre().red() > 230 && centre().green() < 30 && centre().blue() < 30, 10000);
    }

    void aPageWithoutTheServicesScriptReportsFailure()
    {
        PlayerRig rig;
        if (!rig.make())
            QFAIL("the video player module did not load");
        rig.player->update(kID, std::nullopt);
        QVERIFY(rig.pageReady());
        // Comparing with 1 rather than testing for any failure also catches a page that has
        // reported twice by the time of the check.
        QTRY_COMPARE_WITH_TIMEOUT(rig.failures, 1, 20000);
        QCOMPARE(rig.eval(QStringLiteral("typeof window.YT")).toString(), QStringLiteral("undefined"));
    }

    void purgeLeavesNothingForTheNextAccount()
    {
        // Held by pointer so that this player can be destroyed in the middle of the test, before
        // the purge runs.
        auto first = std::make_unique<PlayerRig>();
        if (!first->make())
            QFAIL("the video player module did not load");
        first->player->update(kID, std::nullopt);
        QVERIFY(first->pageReady());
        // Writes to three separate stores, since a purge could clear one and miss another. Opening
        // the database is asynchronous, so its success sets a flag that the next check waits for.
        QCOMPARE(first->eval(QStringLiteral("localStorage.setItem('who', 'A'); document.cookie = 'who=A; max-age=3600'; "
                                            "indexedDB.open('account-a').onsuccess = function () { window.__opened = true; }; 1"))
                     .toInt(),
                 1);
        QTRY_VERIFY_WITH_TIMEOUT(first->eval(QStringLiteral("window.__opened === true")).toBool(), 10000);

        // Shows that the data really is shared between players before the purge. Without this
        // step, players with isolated storage would pass the final checks even if the purge did
        // nothing.
        auto sameAccount = std::make_unique<PlayerRig>();
        QVERIFY(sameAccount->make());
        sameAccount->player->update(kID, std::nullopt);
        QVERIFY(sameAccount->pageReady());
        QCOMPARE(sameAccount->eval(QStringLiteral("localStorage.getItem('who')")).toString(), QStringLiteral("A"));
        sameAccount.reset();

        // The screen goes with the account, then the purge runs.
        first.reset();
        youTubePlayerModule::purgeWebsiteDataIfLoaded();

        PlayerRig next;
        QVERIFY(next.make());
        next.player->update(kID, std::nullopt);
        QVERIFY(next.pageReady());
        // The comparison with null is made inside the page, so the answer is a definite true and
        // not a null value converted on the way back.
        QCOMPARE(next.eval(QStringLiteral("localStorage.getItem('who') === null")).toBool(), true);
        QCOMPARE(next.eval(QStringLiteral("document.cookie")).toString(), QString());
        // databases() answers through a promise, so the names are stored on window and polled. The
        // typeof check separates an answer that has not come yet from an empty list, which joins
        // to an empty string.
        next.eval(QStringLiteral("indexedDB.databases().then(function (d) { window.__names = d.map(function (x) { "
                                 "return x.name; }).join(','); }); 1"));
        QTRY_VERIFY_WITH_TIMEOUT(next.eval(QStringLiteral("typeof window.__names === 'string'")).toBool(), 10000);
        QCOMPARE(next.eval(QStringLiteral("window.__names")).toString(), QString());
    }

    void badIdentifierLoadsNothing()
    {
        PlayerRig rig;
        if (!rig.make())
            QFAIL("the video player module did not load");
        // This text would break out of the attribute if it were inserted. No page is loaded, so
        // loadedVideoID() stays empty and the page's seek function never appears.
        rig.player->update(QStringLiteral("x\"><img src=y>"), std::nullopt);
        QCOMPARE(rig.player->loadedVideoID(), std::nullopt);
        QTest::qWait(300);
        QVERIFY(rig.eval(QStringLiteral("typeof window.tovanSeek")).toString() != QLatin1String("function"));
        // A seek request together with the bad identifier must not open anything outside either.
        rig.player->update(QStringLiteral("x\"><img src=y>"), YouTubeSeekRequest{QUuid::createUuid(), 3});
        QVERIFY(rig.opened.isEmpty());
    }
};

TOVAN_TEST(YouTubeEmbedPlayerTest)

} // namespace youtubeembedplayertest

#include "tst_YouTubeEmbedPlayer.moc"
