/*
 * Drives the authentication view with real clicks and key presses against a fake HTTP server and a
 * fake browser. Fixture::start() wires server, client and view together; starting a sign-in then
 * hands the page's URL to the fixture's opener, which records it. The test plays the provider by
 * passing a callback URL to the auth client's handle(), after which the client exchanges the code
 * at the server's token route. Waits measured in patience move only when the test advances the
 * manual clock, while the QTRY macros and qWait run the real event loop. The motion preference is
 * shared by the whole process, so it is set before each test and cleared after it.
 */
#include "AnnouncementLog.h"
#include "ManualClock.h"
#include "SupabaseTestSupport.h"
#include "TestRegistry.h"

#include "app/signin/AuthenticationView.h"
#include "app/signin/TovanSignInScreen.h"
#include "app/signin/TovanWelcomeScreen.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanTextBlock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

using tovan::AuthenticationView;
using tovan::test::FakeReply;

namespace authenticationviewtest {

// A session store that takes a while to answer, like the secret service at start-up.
class SlowSessionStore : public tovan::SessionStore {
public:
    QCoro::Task<std::optional<QByteArray>> load() override
    {
        // Awaiting instead of blocking keeps the event loop running, so a test can act on the view
        // while the client is still loading its session.
        co_await tovan::async::sleep(std::chrono::milliseconds(100));
        co_return std::nullopt;
    }
    QCoro::Task<bool> save(QByteArray) override { co_return true; }
    QCoro::Task<bool> remove() override { co_return true; }
};

// A Supabase client on the fake service whose browser can be made to refuse the page.
struct Fixture {
    tovan::test::FakeHttpServer server;
    // start() copies this pointer into the client's options, so a test that wants another store
    // must replace it before calling start().
    std::shared_ptr<tovan::SessionStore> store = std::make_shared<tovan::InMemorySessionStore>();
    QList<QUrl> opened;
    // Read each time a page is to be opened, so a test can change it between two attempts.
    bool browserOpens = true;
    // What the browser of the last page calls when it fails after taking it.
    std::function<void()> unopened;
    std::unique_ptr<tovan::SupabaseClient> client;
    // Declared after the client and therefore destroyed before it: the window takes its child view
    // along while the client still exists.
    QWidget window;
    tovan::test::ManualClock clock;
    // Owned by the window. A test that deletes the view itself sets this to null, as the helpers
    // below would otherwise use a dangling pointer.
    AuthenticationView* view = nullptr;

    // Returns false if the server cannot listen or the window is not exposed in time. The view
    // pointer is null until this has run, so tests check the result before anything else.
    bool start()
    {
        if (!server.listen())
            return false;
        tovan::SupabaseClient::Options options;
        options.sessionStore = store;
        options.allowLoopbackHttpForTesting = true;
        // A page is recorded only when the browser takes it, so the size of the list counts opened
        // pages. Failure has two forms: returning false refuses the page at once, while the stored
        // callback reports a failure after the page was taken.
        options.auth.openURL = [this](const QUrl& url, std::function<void()> failed) {
            if (browserOpens)
                opened.append(url);
            unopened = std::move(failed);
            return browserOpens;
        };
        client = std::make_unique<tovan::SupabaseClient>(server.baseUrl(), QStringLiteral("sb_publishable_test"), options);
        view = new AuthenticationView(client.get(), &window, clock);
        window.resize(980, 680);
        // No layout ties the view to the window, so its size is set by hand here, and again in any
        // test that resizes the window.
        view->setGeometry(window.rect());
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    tovan::SupabaseAuthClient* auth() const { return client->auth(); }
    // Must be called before the callback is handled, since the exchange follows it. The access-1
    // token is what tests look for in the resulting session.
    void answerExchanges()
    {
        server.route("POST", "/auth/v1/token",
                     FakeReply::json(200, tovan::test::sessionJson("access-1", "refresh-1", tovan::test::inAnHour())));
    }
    // Continue, then Google; true once the provider's page is open.
    bool beginAttempt()
    {
        view->showSignIn();
        view->startSignIn();
        // Waits for a count of exactly one, so this helper suits only the first attempt of a
        // fixture: the list is never cleared, and a second page makes it two.
        return QTest::qWaitFor([this] { return opened.size() == 1; });
    }
    tovan::TovanSignInScreen* signIn() const { return view->signInScreen(); }
    QString errorLineText() const
    {
        // A hidden line counts as empty, so tests compare what the user can see and not text left
        // behind in an invisible label.
        auto* line = signIn()->errorLine();
        return line->isVisible() ? line->text() : QString();
    }
};

} // namespace authenticationviewtest

class AuthenticationViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row. With motion reduced a screen switch
    // completes at once, so tests can use the new screen on the next line; tests of the fade turn
    // this off themselves.
    void init() { tovan::TovanMotionPreference::shared().setOverride(true); }
    // Qt Test calls this even after a failed test, so an override cannot leak into the next one.
    void cleanup() { tovan::TovanMotionPreference::shared().setOverride(std::nullopt); }

    void startsOnTheWelcomeScreenAtLeastItsMinimumSize()
    {
        authenticationviewtest::Fixture f;
        QVERIFY(f.start());
        QVERIFY(f.view->welcomeScreen());
        QVERIFY(!f.view->showingSignIn());
        QVERIFY(!f.view->isSigningIn());
        QCOMPARE(f.view->errorMessage(), std::nullopt);
        QVERIFY(!f.view->welcomeScreen()->showsArtwork());
        QCOMPARE(f.view->minimumSize(), QSize(560, 440));
        f.window.resize(300, 200);
        f.view->resize(300, 200);
        // A widget cannot be resized below its minimum, so asking for 300 by 200 yields 560 by
        // 440.
        QCOMPARE(f.view->size(), QSize(560, 440));
    }

    void googleSignInThroughTheCallback()
    {
        authenticationviewtest::Fixture f;
        QVERIFY(f.start());
        f.server.route("POST", "/auth/v1/token",
                       FakeReply::json(200, tovan::test::sessionJson("access-1", "refresh-1", tovan::test::inAnHour())));
        QTest::mouseClick(f.view->welcomeScreen()->continueButton(), Qt::LeftButton);
        QVERIFY(f.signIn());
        QVERIFY(f.view->showingSignIn());
        const auto first = f.signIn()->selectedIndex();
        // No selection source is set here, so the first index may be any of 0 to 4 and only its
        // range can be checked.
        QVERIFY(first && *first >= 0 && *first < 5);

        QTest::mouseClick(f.signIn()->googleButton(), Qt::LeftButton);
        // The view counts as signing in from the click itself, before the page has opened, so the
        // buttons are already locked when the next lines look.
        QVERIFY(f.view->isSigningIn());
        QCOMPARE(f.signIn()->googleButton()->text(), QStringLiteral("Signing in…"));
        QVERIFY(!f.signIn()->googleButton()->isEnabled());
        QVERIFY(!f.signIn()->backButton()->isEnabled());
        QTRY_COMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened.first().path(), QStringLiteral("/auth/v1/authorize"));
        // Return is ignored while the attempt runs: still one page.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QTest::keyClick(&f.window, Qt::Key_Return);
        // Gives a wrongly started second attempt time to reach the opener before the pages are
        // counted.
        QTest::qWait(20);
        QCOMPARE(f.opened.size(), 1);

        // Stands for the browser returning to the app. The result only says that the callback was
        // accepted; the code is exchanged afterwards, hence the wait on the next line.
        QVERIFY(f.auth()->handle(QUrl(QStringLiteral("tovan://auth-callback?code=the-code"))));
        QTRY_VERIFY(!f.view->isSigningIn());
        QCOMPARE(f.view->errorMessage(), std::nullopt);
        QVERIFY(f.auth()->currentSession());
        QCOMPARE(f.auth()->currentSession()->accessToken, QStringLiteral("access-1"));
        // The view stays on the sign-in screen; the root view is the one that takes it away.
        QVERIFY(f.view->showingSignIn());
    }

    void failuresShowTheirOwnText_data()
    {
        QTest::addColumn<bool>("browserOpens");
        QTest::newRow("refused exchange") << true;
        QTest::newRow("unopenable browser") << false;
    }
    void failuresShowTheirOwnText()
    {
        QFETCH(bool, browserOpens);
        authenticationviewtest::Fixture f;
        QVERIFY(f.start());
        f.browserOpens = browserOpens;
        f.server.route("POST", "/auth/v1/token",
                       FakeReply::json(400, R"({"error":"invalid_grant","error_description":"<b>Code</b> expired"})"));
        f.view->showSignIn();
        f.view->startSignIn();
        if (browserOpens) {
            QTRY_COMPARE(f.opened.size(), 1);
            QVERIFY(f.auth()->handle(QUrl(QStringLiteral("tovan://auth-callback?code=old"))));
            // A refused code shows its text, but the attempt waits on: the callback may have come
            // from some other page, and the real one can still arrive.
            QTRY_VERIFY(f.view->errorMessage().has_value());
            QVERIFY(f.view->isSigningIn());
            QVERIFY(f.auth()->hasPendingSignIn());
            QVERIFY(f.signIn()->cancelButton()->isVisible());
            // Needed for the wait below: a refused code leaves the attempt running, so only Cancel
            // ends it in this row. The error text must outlive the cancelling, as it is compared
            // afterwards.
            QTest::mouseClick(f.signIn()->cancelButton(), Qt::LeftButton);
        }
        QTRY_VERIFY(!f.view->isSigningIn());
        // The tags in the server's description must appear as they were sent, neither stripped nor
        // escaped.
        const QString expected = browserOpens ? QStringLiteral("<b>Code</b> expired")
                                              : QStringLiteral("The sign-in page couldn’t be opened in a web browser. Check that "
                                                                "this computer has a default web browser, then try again.");
        // value_or turns a missing message into a failed check instead of a read of an empty
        // optional. Once this has passed, the line below can dereference the message.
        QVERIFY2(f.view->errorMessage().value_or(QString()).contains(expected),
                 qPrintable(f.view->errorMessage().value_or(QStringLiteral("(none)"))));
        QCOMPARE(f.errorLineText(), *f.view->errorMessage());
        QVERIFY(f.signIn()->googleButton()->isEnabled());
        // Only a page no browser took is offered to copy.
        QCOMPARE(f.signIn()->copyLinkButton()->isVisible(), !browserOpens);

        // Google again removes the error before the page opens.
        f.browserOpens = true;
        f.view->startSignIn();
        QCOMPARE(f.view->errorMessage(), std::nullopt);
        QCOMPARE(f.errorLineText(), QString());
        QVERIFY(f.view->isSigningIn());
    }

    // The desktop's opener took the page and then ended with a failure (no browser behind it): the
    // wait ends then, not after the patience with a wrong reason. The screen says why, a screen
    // reader hears it once, and the page's link can be copied; the page opened by hand signs in.
    void aBrowserThatFailsAfterTakingThePageSaysSo()
    {
        authenticationviewtest::Fixture f;
        QVERIFY(f.start());
        f.answerExchanges();
        QVERIFY(f.beginAttempt());
        QVERIFY(f.unopened);
        // Created after the attempt has begun, so it holds only what is announced from the failure
        // on.
        tovan::test::AnnouncementLog said;
        f.unopened();
        QTRY_VERIFY(!f.view->isSigningIn());
        const QString expected = QStringLiteral("The sign-in page couldn’t be opened in a web browser. Check that this "
                                                "computer has a default web browser, then try again.");
        QCOMPARE(f.errorLineText(), expected);
        QCOMPARE(said.texts(), QStringList{expected});
        QVERIFY(f.signIn()->googleButton()->isEnabled());
        QVERIFY(!f.signIn()->cancelButton()->isVisible());
        QAbstractButton* copy = f.signIn()->copyLinkButton();
        QVERIFY(copy->isVisible());
        QCOMPARE(copy->text(), QStringLiteral("Copy Link"));
        QVERIFY(copy->geometry().top() >= f.signIn()->errorLine()->geometry().bottom());
        // Emptied first, so that text already on the clipboard cannot make the comparison pass.
        QApplication::clipboard()->clear();
        QTest::mouseClick(copy, Qt::LeftButton);
        // The copied link must keep its percent-encoding, so that it opens the same page when
        // pasted into a browser.
        QCOMPARE(QApplication::clipboard()->text(), f.opened.first().toString(QUrl::FullyEncoded));
        // Moves past the moment at which a running attempt would show its waiting note. The failed
        // attempt must have stopped that wait, so neither the note nor a second announcement may
        // appear.
        f.clock.advance(tovan::async::servicePatience() + std::chrono::milliseconds(1));
        QVERIFY(!f.signIn()->stillWaitingNote()->isVisible());
        QCOMPARE(said.texts(), QStringList{expected});

        // The failure ended the view's attempt but not the client's pending sign-in, so a code
        // from the page opened by hand is still exchanged.
        QVERIFY(f.auth()->handle(QUrl(QStringLiteral("tovan://auth-callback?code=by-hand"))));
        QTRY_VERIFY(f.auth()->currentSession());
        QCOMPARE(f.auth()->currentSession()->accessToken, QStringLiteral("access-1"));
    }

    void backClearsTheError()
    {
        authenticationviewtest::Fixture f;
        QVERIFY(f.start());
        f.browserOpens = false;
        f.view->showSignIn();
        f.view->startSignIn();
        QTRY_VERIFY(f.view->errorMessage());
        QTest::mouseClick(f.signIn()->backButton(), Qt::LeftButton);
        QVERIFY(f.view->welcomeScreen());
        QCOMPARE(f.view->errorMessage(), std::nullopt);
        // The error must be gone from the view itself, or the sign-in screen shown next would
        // display it again.
        f.view->showSignIn();
        QVERIFY(!f.signIn()->errorLine()->isVisible());
    }

    void cancelEndsTheAttemptSilently()
    {
        authenticationviewtest::Fixture f;
        QVERIFY(f.start());
        f.answerExchanges();
        QVERIFY(f.beginAttempt());
        QVERIFY(f.signIn()->cancelButton()->isVisible());
        QCOMPARE(f.signIn()->cancelButton()->text(), QStringLiteral("Cancel"));
        QTest::mouseClick(f.signIn()->cancelButton(), Qt::LeftButton);
        // The view leaves the attempt within the click, while the client drops its pending sign-in
        // a little later. That is why this is checked at once and the pending state below is
        // waited for.
        QVERIFY(!f.view->isSigningIn());
        QCOMPARE(f.view->errorMessage(), std::nullopt);
        QVERIFY(f.signIn()->googleButton()->isEnabled());
        QVERIFY(!f.signIn()->cancelButton()->isVisible());
        // The page's late return is ignored: no exchange, no session.
        QTRY_VERIFY(!f.auth()->hasPendingSignIn());
        QVERIFY(!f.auth()->handle(QUrl(QStringLiteral("tovan://auth-callback?code=late"))));
        QTest::qWait(50);
        // Opening the page goes to the fake browser and not to the server, so any request counted
        // here would be an exchange of the late code.
        QCOMPARE(f.server.requestCount(), 0);
        QVERIFY(!f.auth()->currentSession());
        QVERIFY(!f.view->isSigningIn());
        QCOMPARE(f.view->errorMessage(), std::nullopt);
        // A new attempt can start.
        f.view->startSignIn();
        QTRY_COMPARE(f.opened.size(), 2);
    }

    // A sign-in that has not ended after the patience other waits have says, under Cancel, that
    // Tovan is still waiting (told to a screen reader too); ending it takes the note away, and the
    // next attempt waits afresh.
    void aLongSignInSaysTovanIsStillWaiting()
    {
        authenticationviewtest::Fixture f;
        QVERIFY(f.start());
        QVERIFY(f.beginAttempt());
        tovan::TovanSignInScreen* screen = f.signIn();
        QVERIFY(!screen->stillWaitingNote()->isVisible());
        // One millisecond short of the patience nothing may show; the single millisecond added
        // below reaches it exactly. The pair pins the limit from both sides.
        f.clock.advance(tovan::async::servicePatience() - std::chrono::milliseconds(1));
        QVERIFY(!f.view->isStillWaiting());
        // Attached just before the limit is reached, so it counts the note's announcement alone.
        // The announced text is the signal's second argument.
        QSignalSpy said(&tovan::TovanAnnouncer::shared(), &tovan::TovanAnnouncer::announced);
        f.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(f.view->isStillWaiting());
        QVERIFY(screen->stillWaitingNote()->isVisible());
        QCOMPARE(screen->stillWaitingNote()->text(), tovan::ServiceWaitPage::stillWaitingText());
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.first().at(1).toString(), tovan::ServiceWaitPage::stillWaitingText());
        // Under Cancel, apart from it.
        QVERIFY(screen->stillWaitingNote()->geometry().top() >= screen->cancelButton()->geometry().bottom());

        QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
        QVERIFY(!f.view->isStillWaiting());
        QVERIFY(!screen->stillWaitingNote()->isVisible());
        f.view->startSignIn();
        QTRY_COMPARE(f.opened.size(), 2);
        // The second attempt has to count from its own start. By now the clock has moved almost
        // twice the patience in total, so a wait carried over from the first attempt would already
        // show the note.
        f.clock.advance(tovan::async::servicePatience() - std::chrono::milliseconds(1));
        QVERIFY(!screen->stillWaitingNote()->isVisible());
        f.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(screen->stillWaitingNote()->isVisible());
    }

    void startDoesNothingWhileAnAttemptRuns()
    {
        authenticationviewtest::Fixture f;
        QVERIFY(f.start());
        f.view->showSignIn();
        f.view->startSignIn();
        QTRY_COMPARE(f.opened.size(), 1);
        f.view->startSignIn();
        QTest::qWait(50);
        QCOMPARE(f.opened.size(), 1);
        // The refused second start must leave the first attempt pending, not just avoid opening
        // another page.
        QVERIFY(f.auth()->hasPendingSignIn());
    }

    void destroyedMidAttemptStopsItAndWritesNothing()
    {
        authenticationviewtest::Fixture f;
        QVERIFY(f.start());
        // With this route in place a late exchange would succeed, so the zero request count below
        // shows that none was sent, not that one failed.
        f.answerExchanges();
        QVERIFY(f.beginAttempt());
        delete f.view;
        f.view = nullptr;
        QTRY_VERIFY(!f.auth()->hasPendingSignIn());
        QVERIFY(!f.auth()->handle(QUrl(QStringLiteral("tovan://auth-callback?code=late"))));
        QTest::qWait(50);
        QCOMPARE(f.server.requestCount(), 0);
    }

    void destroyedBeforeThePageOpensOpensNone()
    {
        authenticationviewtest::Fixture f;
        // Replaced before start(), which hands the store to the client. The slow load holds the
        // attempt back long enough for the view to be deleted before any page opens.
        f.store = std::make_shared<authenticationviewtest::SlowSessionStore>();
        QVERIFY(f.start());
        // The client has not read its stored session yet: the attempt waits for that first.
        QVERIFY(!f.auth()->isInitialized());
        f.view->showSignIn();
        f.view->startSignIn();
        delete f.view;
        f.view = nullptr;
        QTRY_VERIFY(f.auth()->isInitialized());
        // The end of loading is the moment a waiting attempt would go on, so the page count is
        // read only after the event loop has had time to run one.
        QTest::qWait(50);
        QCOMPARE(f.opened.size(), 0);
        QVERIFY(!f.auth()->hasPendingSignIn());
    }

    void screenSwitchFadesUnlessMotionIsReduced()
    {
        authenticationviewtest::Fixture f;
        QVERIFY(f.start());
        // Forces the fade on whatever the desktop prefers. It comes after start(), which needs no
        // switch of screens.
        tovan::TovanMotionPreference::shared().setOverride(false);
        f.view->showSignIn();
        QVERIFY(f.view->isSwitching());
        QVERIFY(f.signIn());
        QTRY_VERIFY(!f.view->isSwitching());
        // During the fade both screens are children of the view; once it ends the old one must be
        // deleted, not merely hidden.
        QCOMPARE(f.view->findChildren<tovan::TovanWelcomeScreen*>().size(), 0);
        tovan::TovanMotionPreference::shared().setOverride(true);
        f.view->showWelcome();
        QVERIFY(!f.view->isSwitching());
        QVERIFY(f.view->welcomeScreen());
    }

    void onlyTheScreenSwitchedToTakesReturn()
    {
        authenticationviewtest::Fixture f;
        QVERIFY(f.start());
        tovan::TovanMotionPreference::shared().setOverride(false);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // This first Return presses Continue on the welcome screen and starts the fade, which the
        // second one below must arrive within.
        QTest::keyClick(&f.window, Qt::Key_Return);
        QVERIFY(f.view->showingSignIn());
        QVERIFY(f.view->isSwitching());
        // Mid-fade the welcome screen no longer answers; Return goes to the Google button.
        QTest::keyClick(&f.window, Qt::Key_Return);
        QVERIFY(f.view->isSigningIn());
        QTRY_COMPARE(f.opened.size(), 1);
    }

    void eachSignInScreenDrawsItsOwnSelection()
    {
        authenticationviewtest::Fixture f;
        QVERIFY(f.start());
        int next = 0;
        // Hands out 0, then 1, so the index shows which screen asked. It is set while the welcome
        // screen is up, before the first sign-in screen draws its selection.
        f.view->setInitialSelectionSource([&] { return next++; });
        f.view->showSignIn();
        QCOMPARE(f.signIn()->selectedIndex(), std::optional<int>(0));
        f.view->showWelcome();
        f.view->showSignIn();
        // Going back and forth makes a new sign-in screen, which draws again instead of keeping
        // the earlier index 0.
        QCOMPARE(f.signIn()->selectedIndex(), std::optional<int>(1));
    }
};

TOVAN_TEST(AuthenticationViewTest)
#include "tst_AuthenticationView.moc"
