/*
 * Drives a Supabase auth client against a local fake HTTP server and checks PKCE sign-in, token
 * refresh and its timing, sign-out, and what stays in the session store. A typical test seeds a
 * stored session, routes canned replies for the auth endpoints, awaits the client's coroutines,
 * then compares the recorded requests, the stored bytes and the states that a subscription queued.
 * Order matters in two places: a listener that should see the whole story subscribes before the
 * action, and a sign-in must already be pending before a callback URL is handed to the client.
 * Effects that finish after the awaited call, such as deleting the stored session, are polled with
 * the QTRY macros rather than checked at once.
 */
#include "SupabaseTestSupport.h"
#include "TestJson.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "foundation/BackgroundWriter.h"
#include "foundation/Json.h"
#include "foundation/UserDefaults.h"
#include "platform/supabase/SupabaseError.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace tovan;
using namespace tovan::test;

namespace {

// Takes just the states that are already queued. The count is checked before each next(), because
// next() on an empty queue waits for a state that may not come. Call it after the action under
// test has finished: a state announced later is not in the result.
std::vector<AuthState> drain(const std::shared_ptr<AuthStateSubscription>& subscription)
{
    std::vector<AuthState> out;
    while (subscription->pendingCount() > 0)
        out.push_back(*awaitTask(subscription->next()));
    return out;
}

// Reduces states to their kinds, so that one QCOMPARE checks order, number and kind together. An
// extra or missing announcement fails the test just as a wrong one does.
QList<AuthChangeEvent> events(const std::vector<AuthState>& states)
{
    QList<AuthChangeEvent> out;
    for (const auto& s : states)
        out.append(s.event);
    return out;
}

// Reads one top-level string field of a JSON request body, which lets a test check what was sent
// without depending on the order of the fields.
QString bodyValue(const RecordedRequest& request, const char* key)
{
    return JsonValueRef::parse(request.body)[key].string();
}

// An in-memory store whose deletes the "secret service" refuses while `refusedRemovals` lasts.
struct RefusingStore : InMemorySessionStore {
    using InMemorySessionStore::InMemorySessionStore;
    // Counts down with each refused call. A value of 1 means one failure followed by success,
    // while 1000 is simply more than a test will use up, so the store keeps refusing.
    int refusedRemovals = 0;
    // Refused attempts are counted too, so this is the number of tries and not of sessions
    // deleted.
    int removeCalls = 0;
    // Shows whether a starting client read the store at all, which cannot be told from the session
    // it ends up with.
    int loadCalls = 0;
    QCoro::Task<std::optional<QByteArray>> load() override
    {
        ++loadCalls;
        return InMemorySessionStore::load();
    }
    QCoro::Task<bool> remove() override
    {
        ++removeCalls;
        // A refusal leaves the stored bytes in place and reports false instead of throwing.
        if (refusedRemovals > 0) {
            --refusedRemovals;
            return refused();
        }
        return InMemorySessionStore::remove();
    }
    // remove() is a plain function that hands on the base class's task, so the refusal needs a
    // small coroutine of its own to produce a task holding false.
    static QCoro::Task<bool> refused() { co_return false; }
};

// A token response whose token lives `lifetime` seconds, with the service's own "expires_at".
QByteArray shortLivedSession(const QString& access, qint64 lifetime)
{
    // Starts from the usual one-hour session and overwrites both expiry fields, so the two agree
    // with each other. With access "a1" and lifetime 20 the refresh token is "r-a1", expires_in is
    // 20 and expires_at is the real time plus 20 seconds, whatever clock the client was given.
    QJsonObject o = QJsonDocument::fromJson(sessionJson(access, QStringLiteral("r-") + access, inAnHour())).object();
    o.insert(QStringLiteral("expires_in"), lifetime);
    o.insert(QStringLiteral("expires_at"), QDateTime::currentDateTimeUtc().addSecs(lifetime).toSecsSinceEpoch());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Starts a sign-in and leaves it waiting for its callback.
struct PendingSignIn {
    // Set on success and on failure alike. Tests wait for this flag first and then look at
    // `session` and `error` to learn which of the two happened.
    bool done = false;
    std::optional<SupabaseSession> session;
    QString error;
    // Context object for the started task. As a QObject it also makes the struct non-copyable,
    // which matters because the callbacks hold `this`.
    QObject owner;

    // Returns without waiting for the sign-in, since the sign-in ends only after a callback that
    // the test itself has yet to deliver. The object must outlive the attempt, because both
    // callbacks write into it.
    void start(SupabaseAuthClient* auth)
    {
        async::start(
            &owner, auth->signInWithOAuth(OAuthProvider::google),
            [this](SupabaseSession s) {
                session = s;
                done = true;
            },
            [this](std::exception_ptr e) {
                // An exception_ptr can be inspected only by throwing it again, hence the rethrow
                // inside a try block just to get at the message.
                try {
                    std::rethrow_exception(e);
                } catch (const TovanError& error) {
                    // `this->` is needed here: the caught exception has the same name as the field
                    // and hides it.
                    this->error = error.message();
                }
                done = true;
            });
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot it is named after. The class has no fields, so a test builds its own server, store
// and client and leaves nothing here for the next one.
class SupabaseAuthTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first row pins the result to a fixed answer. The second computes the expected value with
    // Qt's own hash from a freshly made verifier, so real verifiers are covered as well.
    void codeChallengeIsBase64UrlSha256_data()
    {
        QTest::addColumn<QString>("verifier");
        QTest::addColumn<QString>("challenge");
        // SHA-256 of "abc" is the well-known ba7816bf…f20015ad.
        QTest::newRow("known digest") << QStringLiteral("abc") << QStringLiteral("ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0");
        // Held in a variable because the same verifier has to appear in both columns; a second
        // call would give a different one.
        const QString made = SupabaseAuthClient::makeCodeVerifier();
        // A SHA-256 digest is 32 bytes, which base64 writes as 43 characters and one "=". The
        // padding is dropped and the URL alphabet is used, so the expected challenge has 43
        // characters and can stand in a query as it is.
        QTest::newRow("made here")
            << made
            << QString::fromLatin1(QCryptographicHash::hash(made.toLatin1(), QCryptographicHash::Sha256)
                                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
    void codeChallengeIsBase64UrlSha256()
    {
        QFETCH(QString, verifier);
        QFETCH(QString, challenge);
        QCOMPARE(SupabaseAuthClient::codeChallenge(verifier), challenge);
    }

    // PKCE allows verifiers of 43 to 128 characters. Two are made and compared because a constant
    // verifier would pass the shape checks while giving no protection.
    void verifierHasThePkceShape()
    {
        const QString a = SupabaseAuthClient::makeCodeVerifier();
        const QString b = SupabaseAuthClient::makeCodeVerifier();
        QVERIFY(a != b);
        QVERIFY(a.size() >= 43 && a.size() <= 128);
        for (const QChar c : a)
            QVERIFY(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'));
    }

    // Follows one sign-in through both halves: the authorize URL that would go to the browser,
    // then the exchange of the returned code for a session.
    void signInOpensAuthorizeUrlAndExchangesTheCode()
    {
        TestSupabase t;
        QVERIFY(t.start());
        // Taken before the sign-in, so the signed-out initial state is queued ahead of signedIn
        // and both can be compared at the end.
        auto stream = t.auth()->authStateChanges();
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("access-1", "refresh-1", inAnHour())));

        PendingSignIn signIn;
        signIn.start(t.auth());
        // The URL is captured in `opened`, so the test can read its query and play the browser's
        // part itself.
        QTRY_COMPARE(t.opened.size(), 1);
        const QUrl authorize = t.opened.first();
        QCOMPARE(authorize.path(), QStringLiteral("/auth/v1/authorize"));
        const QUrlQuery query(authorize);
        QCOMPARE(query.queryItemValue("provider"), QStringLiteral("google"));
        // Checked decoded for its value and then, in the next check, in encoded form: the colon
        // and slashes of the inner URL have to be percent-encoded inside the outer query.
        QCOMPARE(query.queryItemValue("redirect_to", QUrl::FullyDecoded), QStringLiteral("tovan://auth-callback"));
        QVERIFY(authorize.toEncoded().contains("redirect_to=tovan%3A%2F%2Fauth-callback"));
        QCOMPARE(query.queryItemValue("code_challenge_method"), QStringLiteral("s256"));
        const QString challenge = query.queryItemValue("code_challenge");
        // 32 digest bytes are 256 bits, and at 6 bits a character that makes 43 characters without
        // padding.
        QCOMPARE(challenge.size(), 43);
        QVERIFY(t.auth()->hasPendingSignIn());

        // A true result means just that the callback was accepted. The code is exchanged
        // afterwards over HTTP, so the outcome has to be waited for.
        QVERIFY(t.auth()->handle(QUrl(QStringLiteral("tovan://auth-callback?code=the-code"))));
        QTRY_VERIFY(signIn.done);
        QVERIFY2(signIn.session.has_value(), qPrintable(signIn.error));
        QCOMPARE(signIn.session->accessToken, QStringLiteral("access-1"));
        QCOMPARE(signIn.session->user.id, accountA);

        const RecordedRequest exchange = t.server.lastRequest();
        QCOMPARE(exchange.query, QByteArray("grant_type=pkce"));
        QCOMPARE(exchange.header("apikey"), QByteArray("sb_publishable_test"));
        QCOMPARE(bodyValue(exchange, "auth_code"), QStringLiteral("the-code"));
        // Ties the two halves together: hashing the verifier sent with the code must give the
        // challenge that was sent in the authorize URL. If the client made a new verifier in
        // between, this would fail.
        QCOMPARE(SupabaseAuthClient::codeChallenge(bodyValue(exchange, "code_verifier")), challenge);

        QCOMPARE(events(drain(stream)), (QList{AuthChangeEvent::initialSession, AuthChangeEvent::signedIn}));
        // A finished sign-in has also been written to the store, which was empty at the start of
        // this test.
        QVERIFY(t.store->bytes().has_value());
        QVERIFY(!t.auth()->hasPendingSignIn());
    }

    // The first row has a good URL and is ignored because no sign-in is waiting. In the other rows
    // a sign-in is waiting and the URL itself is at fault.
    void callbacksThatAreIgnored_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("url");
        QTest::newRow("nothing pending") << false << QStringLiteral("tovan://auth-callback?code=abc");
        QTest::newRow("implicit form") << true << QStringLiteral("tovan://auth-callback#access_token=x&refresh_token=y");
        QTest::newRow("no code") << true << QStringLiteral("tovan://auth-callback?state=1");
        // The parameter name is right but stands after "#". The code counts only when it is in the
        // query.
        QTest::newRow("code only in fragment") << true << QStringLiteral("tovan://auth-callback#code=abc");
        // Shares the app's scheme and even carries a code, so the host is what tells an auth
        // callback from other links into the app.
        QTest::newRow("another host") << true << QStringLiteral("tovan://workspace/abc?code=abc");
        QTest::newRow("another scheme") << true << QStringLiteral("https://auth-callback?code=abc");
    }
    void callbacksThatAreIgnored()
    {
        QFETCH(bool, pending);
        QFETCH(QString, url);
        TestSupabase t;
        QVERIFY(t.start());
        PendingSignIn signIn;
        if (pending) {
            signIn.start(t.auth());
            QTRY_VERIFY(t.auth()->hasPendingSignIn());
        }
        QVERIFY(!t.auth()->handle(QUrl(url)));
        // Gives a request that was wrongly started the chance to go out before the count is read.
        QCoreApplication::processEvents();
        // Zero holds for the pending rows too, because the authorize page is handed over for
        // opening and not fetched by the client.
        QCOMPARE(t.server.requestCount(), 0);
        // An ignored URL must neither end a waiting attempt nor create one.
        QCOMPARE(t.auth()->hasPendingSignIn(), pending);
        QVERIFY(!signIn.done);
    }

    void aSecondCallbackIsIgnored()
    {
        TestSupabase t;
        QVERIFY(t.start());
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("a", "r", inAnHour())));
        PendingSignIn signIn;
        signIn.start(t.auth());
        QTRY_VERIFY(t.auth()->hasPendingSignIn());
        // Mixed case on purpose: QUrl lowercases the scheme and host, so this is the same callback
        // address as the one below.
        QVERIFY(t.auth()->handle(QUrl(QStringLiteral("TOVAN://Auth-Callback?code=one"))));
        // Follows with no event loop turn in between, so the first exchange cannot have been
        // answered yet. The code is already taken at that point, and the single request counted
        // below confirms it.
        QVERIFY(!t.auth()->handle(QUrl(QStringLiteral("tovan://auth-callback?code=one"))));
        QTRY_VERIFY(signIn.done);
        QCOMPARE(t.server.requestCount(), 1);
    }

    // The description is form-encoded: "Access+was+denied%20here" has to come out as "Access was
    // denied here", with "+" and "%20" both read as spaces. Unlike a refused code, an error
    // callback ends the attempt, and since it carries no code the token endpoint is not called.
    void callbackErrorSurfacesAsItsDescription()
    {
        TestSupabase t;
        QVERIFY(t.start());
        PendingSignIn signIn;
        signIn.start(t.auth());
        QTRY_VERIFY(t.auth()->hasPendingSignIn());
        QVERIFY(t.auth()->handle(QUrl(QStringLiteral(
            "tovan://auth-callback?error=access_denied&error_code=provider_error&error_description=Access+was+denied%20here"))));
        QTRY_VERIFY(signIn.done);
        QVERIFY(!signIn.session);
        QCOMPARE(signIn.error, QStringLiteral("Access was denied here"));
        QCOMPARE(t.server.requestCount(), 0);
    }

    void aRefusedCodeLeavesTheAttemptPending()
    {
        // Any page can open a callback with some code: a refused one must not end the sign-in
        // that the learner is completing in the browser.
        TestSupabase t;
        QVERIFY(t.start());
        // Answers by the code it receives, so one route serves the junk callback and the real one
        // within the same attempt.
        t.server.route("POST", "/auth/v1/token", [](const RecordedRequest& request) {
            if (bodyValue(request, "auth_code") == QStringLiteral("real-code"))
                return FakeReply::json(200, sessionJson("access-1", "refresh-1", inAnHour()));
            return FakeReply::json(400, jq("{'error_code':'bad_code_verifier','msg':'code junk-code is invalid'}"));
        });
        PendingSignIn signIn;
        signIn.start(t.auth());
        QTRY_VERIFY(t.auth()->hasPendingSignIn());
        // Has to exist before the callback is handled. A refused code does not finish the sign-in
        // task, so this signal is what the test can wait on.
        QSignalSpy refused(t.auth(), &SupabaseAuthClient::signInCodeRefused);
        QVERIFY(t.auth()->handle(QUrl(QStringLiteral("tovan://auth-callback?code=junk-code"))));
        QTRY_COMPARE(refused.size(), 1);
        // The service's text is passed on without the code it quoted.
        const QString message = refused.at(0).at(0).toString();
        QVERIFY(!message.isEmpty());
        QVERIFY(!message.contains(QStringLiteral("junk-code")));
        // The attempt survives with its verifier, and that is why the real code below can still be
        // exchanged.
        QVERIFY(!signIn.done);
        QVERIFY(t.auth()->hasPendingSignIn());
        QVERIFY(!t.auth()->currentSession());
        // Each code is exchanged once.
        QVERIFY(!t.auth()->handle(QUrl(QStringLiteral("tovan://auth-callback?code=junk-code"))));

        QVERIFY(t.auth()->handle(QUrl(QStringLiteral("tovan://auth-callback?code=real-code"))));
        QTRY_VERIFY(signIn.done);
        QVERIFY2(signIn.session.has_value(), qPrintable(signIn.error));
        QCOMPARE(signIn.session->accessToken, QStringLiteral("access-1"));
        // One request for the junk code and one for the real code; the repeated junk callback
        // added none.
        QCOMPARE(t.server.requestCount(), 2);
        QVERIFY(!t.auth()->hasPendingSignIn());
    }

    // Just one attempt can wait at a time. Starting the second ends the first without a session,
    // so its caller is not left waiting for a callback that now belongs to the second.
    void aNewAttemptSupersedesThePendingOne()
    {
        TestSupabase t;
        QVERIFY(t.start());
        PendingSignIn first, second;
        first.start(t.auth());
        // Waiting for the first URL makes sure the first attempt is really under way before it is
        // replaced.
        QTRY_COMPARE(t.opened.size(), 1);
        second.start(t.auth());
        QTRY_COMPARE(t.opened.size(), 2);
        QTRY_VERIFY(first.done);
        QVERIFY(!first.session);
        QVERIFY(!second.done);
        QVERIFY(t.auth()->hasPendingSignIn());
    }

    // A listener's first state is always initialSession, holding the session at that point. One
    // that subscribes before the refresh sees stored-access and then new-access; one that
    // subscribes afterwards sees new-access as its initial state and no tokenRefreshed, since past
    // events are not replayed.
    void restoredSessionComesFirstToEveryListener()
    {
        TestSupabase t;
        QVERIFY(t.start(sessionJson("stored-access", "stored-refresh", inAnHour())));
        auto first = t.auth()->authStateChanges();
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("new-access", "new-refresh", inAnHour())));
        awaitTask(t.auth()->refreshSession());
        auto late = t.auth()->authStateChanges();

        const auto states = drain(first);
        QCOMPARE(events(states), (QList{AuthChangeEvent::initialSession, AuthChangeEvent::tokenRefreshed}));
        QCOMPARE(states[0].session->accessToken, QStringLiteral("stored-access"));
        QCOMPARE(states[1].session->accessToken, QStringLiteral("new-access"));
        const auto lateStates = drain(late);
        QCOMPARE(events(lateStates), QList{AuthChangeEvent::initialSession});
        QCOMPARE(lateStates[0].session->accessToken, QStringLiteral("new-access"));
    }

    // No one calls next() until all the actions are over, so five states pile up. They must arrive
    // in order and none may be merged, not even the two equal tokenRefreshed events in a row.
    void statesWaitForABusyListener()
    {
        TestSupabase t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        auto stream = t.auth()->authStateChanges();
        // The counter lives in the mutable lambda, so the replies are a1 with r1, then a2 with r2,
        // and a state can be matched to the refresh it came from.
        t.server.route("POST", "/auth/v1/token", [n = 0](const RecordedRequest&) mutable {
            ++n;
            return FakeReply::json(200, sessionJson(QStringLiteral("a%1").arg(n), QStringLiteral("r%1").arg(n), inAnHour()));
        });
        t.server.route("PUT", "/auth/v1/user", FakeReply::json(200, QJsonDocument(userJson(accountA, {{"full_name", "Ada"}})).toJson()));
        awaitTask(t.auth()->refreshSession());
        awaitTask(t.auth()->refreshSession());
        awaitTask(t.auth()->updateUserMetadata({{QStringLiteral("full_name"), QStringLiteral("Ada")}}));
        awaitTask(t.auth()->signOut());
        const auto states = drain(stream);
        QCOMPARE(events(states), (QList{AuthChangeEvent::initialSession, AuthChangeEvent::tokenRefreshed,
                                        AuthChangeEvent::tokenRefreshed, AuthChangeEvent::userUpdated,
                                        AuthChangeEvent::signedOut}));
        // Index 2 is the second refresh. By now the client is signed out, so finding a2 here shows
        // that a queued state keeps the session of its own moment and is not filled in on
        // delivery.
        QCOMPARE(states[2].session->accessToken, QStringLiteral("a2"));
        QVERIFY(!states[4].session);
    }

    // Covers the opposite case, a listener that is ahead of the events: with the queue empty,
    // next() stays suspended until the next announcement resumes it.
    void nextWaitsForTheFollowingState()
    {
        TestSupabase t;
        QVERIFY(t.start());
        auto stream = t.auth()->authStateChanges();
        QCOMPARE(awaitTask(stream->next())->event, AuthChangeEvent::initialSession);
        std::optional<AuthState> received;
        QObject owner;
        // Started and not awaited, because awaiting here would block before the sign-in that is
        // meant to complete it.
        async::start(&owner, stream->next(), [&](std::optional<AuthState> s) { received = s; }, [](std::exception_ptr) {});
        // Still empty, so next() did not hand out the initial state a second time.
        QVERIFY(!received);
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("a", "r", inAnHour())));
        PendingSignIn signIn;
        signIn.start(t.auth());
        QTRY_VERIFY(t.auth()->hasPendingSignIn());
        t.auth()->handle(QUrl(QStringLiteral("tovan://auth-callback?code=c")));
        QTRY_VERIFY(received.has_value());
        QCOMPARE(received->event, AuthChangeEvent::signedIn);
    }

    void concurrentRefreshesShareOneRequest()
    {
        TestSupabase t;
        QVERIFY(t.start(sessionJson("a0", "refresh-0", inAnHour())));
        FakeReply slow = FakeReply::json(200, sessionJson("a1", "refresh-1", inAnHour()));
        // The delay keeps the first request open while the other two calls are made, so that they
        // have a running refresh to join.
        slow.delayMs = 50;
        t.server.route("POST", "/auth/v1/token", slow);
        QList<QString> tokens;
        QObject owner;
        // Failures are added to the same list, so the list reaches three entries either way and
        // the comparison shows which call went wrong.
        for (int i = 0; i < 3; ++i)
            async::start(&owner, t.auth()->refreshSession(), [&](SupabaseSession s) { tokens.append(s.accessToken); },
                         [&](std::exception_ptr) { tokens.append(QStringLiteral("error")); });
        QTRY_COMPARE(tokens.size(), 3);
        QCOMPARE(tokens, (QList<QString>{"a1", "a1", "a1"}));
        // A refresh token is replaced when it is used, so three separate requests with refresh-0
        // would compete for it. The callers share one request and its answer.
        QCOMPARE(t.server.requestCount(), 1);
        QCOMPARE(bodyValue(t.server.lastRequest(), "refresh_token"), QStringLiteral("refresh-0"));
        QCOMPARE(t.server.lastRequest().query, QByteArray("grant_type=refresh_token"));

        // The rotated refresh token is the one used next, and the one stored.
        t.server.reset();
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("a2", "refresh-2", inAnHour())));
        awaitTask(t.auth()->refreshSession());
        // The chain is refresh-0, refresh-1, refresh-2: the first refresh returned refresh-1, this
        // one sends it, and the refresh-2 it brings back is what the store must hold.
        QCOMPARE(bodyValue(t.server.lastRequest(), "refresh_token"), QStringLiteral("refresh-1"));
        QCOMPARE(JsonValueRef::parse(*t.store->bytes())["refresh_token"].string(), QStringLiteral("refresh-2"));
    }

    // The stored token ran out ten seconds ago, so announcing it would give listeners a token that
    // no longer works.
    void expiredStoredSessionIsRefreshedBeforeItIsAnnounced()
    {
        TestSupabase t;
        QVERIFY(t.start(sessionJson("old", "refresh-old", QDateTime::currentDateTimeUtc().addSecs(-10))));
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("fresh", "refresh-new", inAnHour())));
        auto stream = t.auth()->authStateChanges();
        const auto first = awaitTask(stream->next());
        QCOMPARE(first->event, AuthChangeEvent::initialSession);
        QCOMPARE(first->session->accessToken, QStringLiteral("fresh"));
        // The renewal is folded into the initial state and not announced again as tokenRefreshed.
        QCOMPARE(stream->pendingCount(), 0);
    }

    // A stored token about to lapse is renewed before it is announced, but a silent service holds
    // the start only so long: the stored session is announced, and the renewal's answer follows as
    // a refresh, or as a sign-out when refused. Refused before the announcement, the initial state
    // names the account whose session ended.
    void theStartWaitsOnASilentRenewalOnlySoLong_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<AuthChangeEvent>>("states");
        QTest::addColumn<QString>("firstToken"); // empty: no session
        // 600 ms is well past the 100 ms patience set in the test, so the initial state must still
        // hold the old token and the answer comes as a second state.
        QTest::newRow("silent, then renewed") << 600 << 200
                                              << QList{AuthChangeEvent::initialSession, AuthChangeEvent::tokenRefreshed}
                                              << QStringLiteral("old");
        QTest::newRow("silent, then refused") << 600 << 400
                                              << QList{AuthChangeEvent::initialSession, AuthChangeEvent::signedOut}
                                              << QStringLiteral("old");
        // With no delay the refusal arrives within the patience, so it is already part of the
        // initial state: no session, and no signedOut to follow.
        QTest::newRow("refused at once") << 0 << 400 << QList{AuthChangeEvent::initialSession} << QString();
    }
    void theStartWaitsOnASilentRenewalOnlySoLong()
    {
        QFETCH(int, delayMs);
        QFETCH(int, status);
        QFETCH(QList<AuthChangeEvent>, states);
        QFETCH(QString, firstToken);
        TestSupabase t;
        // Shortened so that the late replies are clearly late without a slow test. The options
        // have to be adjusted before start().
        t.adjust = [](SupabaseClient::Options& o) { o.auth.startRefreshPatience = std::chrono::milliseconds(100); };
        // With 20 seconds left the token is close enough to its end to be renewed, yet it still
        // works, so it can be announced as it is when the service stays silent.
        QVERIFY(t.start(sessionJson("old", "refresh-old", QDateTime::currentDateTimeUtc().addSecs(20))));
        FakeReply reply = status == 200 ? FakeReply::json(200, sessionJson("fresh", "refresh-new", inAnHour()))
                                        : FakeReply::json(400, jq("{'error_code':'refresh_token_not_found','msg':'Invalid Refresh Token'}"));
        reply.delayMs = delayMs;
        t.server.route("POST", "/auth/v1/token", reply);
        auto stream = t.auth()->authStateChanges();
        const auto first = awaitTask(stream->next());
        QCOMPARE(first->event, AuthChangeEvent::initialSession);
        QCOMPARE(first->session ? first->session->accessToken : QString(), firstToken);
        // The account is named only when the refusal came before the announcement. In the slow
        // rows the old session is announced and the field stays empty.
        QCOMPARE(first->refusedAccount, firstToken.isEmpty() ? std::optional(accountA) : std::nullopt);
        QCOMPARE(stream->pendingCount(), 0); // announced before the renewal's answer
        std::vector<AuthState> all{*first};
        // Awaits the number of states the row expects instead of draining, because the second one
        // arrives about half a second later. In the "refused at once" row the loop does not run.
        while (int(all.size()) < int(states.size()))
            all.push_back(*awaitTask(stream->next()));
        QCOMPARE(events(all), states);
        QCOMPARE(t.auth()->currentSession().has_value(), status == 200);
    }

    // Walks the clock by hand. With 3600 seconds left a0 is returned without a request, with 30
    // left it is renewed to a1, and five seconds after a0's end a1 is returned again without a
    // second request.
    void tokenNearExpiryIsRefreshedOnDemand()
    {
        TestSupabase t;
        const QDateTime start = QDateTime::currentDateTimeUtc();
        // The clock is shared with the client, so assigning through the pointer moves the client's
        // time as well. It stands still between assignments.
        t.clock = std::make_shared<QDateTime>(start);
        QVERIFY(t.start(sessionJson("a0", "r0", start.addSecs(3600))));
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("a1", "r1", start.addSecs(7200))));
        QCOMPARE(awaitTask(t.auth()->session()).accessToken, QStringLiteral("a0"));
        QCOMPARE(t.server.requestCount(), 0);
        *t.clock = start.addSecs(3600 - 30);
        // The token has not expired yet. It is renewed early so that a caller does not receive one
        // that lapses on the way to the service.
        QCOMPARE(awaitTask(t.auth()->session()).accessToken, QStringLiteral("a1"));
        *t.clock = start.addSecs(3600 + 5);
        QCOMPARE(awaitTask(t.auth()->session()).accessToken, QStringLiteral("a1"));
        QCOMPARE(t.server.requestCount(), 1);
    }

    void expiryIsCountedOnThisComputersClock()
    {
        // This computer's clock runs two hours ahead of the service's: the service's "expires_at"
        // lies in our past, but the token is good for its "expires_in".
        TestSupabase t;
        // The reply's expires_at is the real time plus one hour, which on this clock is one hour
        // ago. Trusting it would make the new token look expired on arrival.
        const QDateTime local = QDateTime::currentDateTimeUtc().addSecs(2 * 3600);
        t.clock = std::make_shared<QDateTime>(local);
        QVERIFY(t.start());
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("access-1", "refresh-1", inAnHour())));
        PendingSignIn signIn;
        signIn.start(t.auth());
        QTRY_VERIFY(t.auth()->hasPendingSignIn());
        QVERIFY(t.auth()->handle(QUrl(QStringLiteral("tovan://auth-callback?code=c"))));
        QTRY_VERIFY(signIn.done);
        QVERIFY(signIn.session.has_value());
        // Can be compared exactly because the injected clock does not advance: the expiry is the
        // local time of receipt plus 3600 seconds.
        QCOMPARE(signIn.session->expiresAt, local.addSecs(3600));
        QTest::qWait(500); // time for a runaway refresh timer to show itself
        QCOMPARE(t.server.requestCount(), 1);
        // Asking on demand must agree with the timer that the token is still good, so the request
        // count stays at one.
        QCOMPARE(awaitTask(t.auth()->session()).accessToken, QStringLiteral("access-1"));
        QCOMPARE(t.server.requestCount(), 1);
        // The delay is the token's lifetime less the margin, with nothing added or lost for the
        // two hours between the clocks.
        QCOMPARE(t.auth()->scheduledRefreshDelay(),
                 std::optional(std::chrono::milliseconds((3600 - SupabaseAuthClient::refreshMarginSeconds) * 1000)));
        // What is stored keeps the expiry on our clock.
        QCOMPARE(JsonValueRef::parse(*t.store->bytes())["expires_at"].integer(), local.addSecs(3600).toSecsSinceEpoch());
    }

    void aShortLivedTokenIsNotRefreshedBackToBack()
    {
        // Tokens that live less than the refresh margin: each refresh hands out one that already
        // looks due.
        TestSupabase t;
        const QDateTime start = QDateTime::currentDateTimeUtc();
        t.clock = std::make_shared<QDateTime>(start);
        QVERIFY(t.start(sessionJson("a0", "r0", start.addSecs(3600))));
        t.server.route("POST", "/auth/v1/token", [n = 0](const RecordedRequest&) mutable {
            ++n;
            return FakeReply::json(200, shortLivedSession(QStringLiteral("a%1").arg(n), 20));
        });
        QCOMPARE(awaitTask(t.auth()->refreshSession()).accessToken, QStringLiteral("a1"));
        // 20 seconds less the margin would be below zero, that is, refresh at once and for ever.
        // The minimum delay takes its place.
        QCOMPARE(t.auth()->scheduledRefreshDelay(),
                 std::optional(std::chrono::milliseconds(SupabaseAuthClient::minimumRefreshDelaySeconds * 1000)));
        // Repeated calls accept a1 although it is within the margin, because it was issued just
        // now and another would be no better.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(awaitTask(t.auth()->session()).accessToken, QStringLiteral("a1"));
        QCOMPARE(t.server.requestCount(), 1);
        // Once the floor has passed, a due token is renewed on demand again; an expired one always is.
        *t.clock = start.addSecs(SupabaseAuthClient::minimumRefreshDelaySeconds);
        QCOMPARE(awaitTask(t.auth()->session()).accessToken, QStringLiteral("a2"));
        *t.clock = start.addSecs(SupabaseAuthClient::minimumRefreshDelaySeconds + 21);
        // a2 was received when the clock stood at the floor and lives 20 seconds, so 21 seconds
        // later it is one second past its end and has to be replaced.
        QCOMPARE(awaitTask(t.auth()->session()).accessToken, QStringLiteral("a3"));
        QCOMPARE(t.server.requestCount(), 3);
    }

    // The wait doubles with each failure in a row, from one retry interval to two and then four,
    // until it reaches the maximum.
    void failedRefreshesBackOff()
    {
        TestSupabase t;
        const QDateTime start = QDateTime::currentDateTimeUtc();
        t.clock = std::make_shared<QDateTime>(start);
        t.server.route("POST", "/auth/v1/token", FakeReply::dropped());
        QVERIFY(t.start(sessionJson("a0", "r0", start.addSecs(3600))));
        auto stream = t.auth()->authStateChanges();
        // Taking the initial state first makes sure the start is over, so the failures counted
        // below are just those the test causes.
        awaitTask(stream->next());
        *t.clock = start.addSecs(3590); // due now
        // Wrapped in an optional to match scheduledRefreshDelay(), so a client that has no refresh
        // scheduled fails the comparison too.
        const auto seconds = [](qint64 s) { return std::optional(std::chrono::milliseconds(s * 1000)); };
        // True means the refresh failed in transport, as wanted. A success gives false, and an
        // exception of another kind leaves the lambda and fails the test.
        const auto failOnce = [&] {
            try {
                awaitTask(t.auth()->refreshSession());
                return false;
            } catch (const TransportError&) {
                return true;
            }
        };
        QVERIFY(failOnce());
        QCOMPARE(t.auth()->scheduledRefreshDelay(), seconds(SupabaseAuthClient::refreshRetrySeconds));
        QVERIFY(failOnce());
        QCOMPARE(t.auth()->scheduledRefreshDelay(), seconds(2 * SupabaseAuthClient::refreshRetrySeconds));
        QVERIFY(failOnce());
        QCOMPARE(t.auth()->scheduledRefreshDelay(), seconds(4 * SupabaseAuthClient::refreshRetrySeconds));
        // Ten more make thirteen failures in a row. Doubling without a limit would reach 4096
        // intervals by then, so this also shows that the cap holds.
        for (int i = 0; i < 10; ++i)
            QVERIFY(failOnce());
        QCOMPARE(t.auth()->scheduledRefreshDelay(), seconds(SupabaseAuthClient::maximumRefreshRetrySeconds));
        QVERIFY(t.auth()->currentSession().has_value());

        // A success starts the count again.
        t.server.reset();
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("a1", "r1", inAnHour())));
        awaitTask(t.auth()->refreshSession());
        // The clock stands at 3590 seconds, so the reply's expires_at is only about ten seconds
        // ahead of it. The full hour less the margin shows that the lifetime was counted from
        // receipt, and that nothing is left of the earlier backoff.
        QCOMPARE(t.auth()->scheduledRefreshDelay(), seconds(3600 - SupabaseAuthClient::refreshMarginSeconds));
    }

    // A refusal means the refresh token is no longer accepted, so keeping the session would lead
    // nowhere. The caller gets the error, listeners get signedOut and the stored copy goes.
    void refusedRefreshSignsOut()
    {
        TestSupabase t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        auto stream = t.auth()->authStateChanges();
        t.server.route("POST", "/auth/v1/token",
                       FakeReply::json(400, jq("{'error':'invalid_grant','error_description':'Invalid Refresh Token: r0'}")));
        // Declared outside the try block: if nothing is thrown it stays empty and the check below
        // fails.
        QString message;
        try {
            awaitTask(t.auth()->refreshSession());
        } catch (const SupabaseAuthError& e) {
            message = e.message();
            QCOMPARE(e.code(), QStringLiteral("invalid_grant"));
        }
        QVERIFY(!message.isEmpty());
        // The service quoted the refresh token in its description. The message must not carry it
        // further, as it may end up on screen or in a log.
        QVERIFY(!message.contains(QStringLiteral("r0")));
        QVERIFY(!t.auth()->currentSession());
        QTRY_VERIFY(!t.store->bytes());
        QCOMPARE(events(drain(stream)), (QList{AuthChangeEvent::initialSession, AuthChangeEvent::signedOut}));
    }

    // A dropped connection says nothing about whether the refresh token is still good, so the user
    // stays signed in, in contrast to a refusal by the service.
    void unreachableRefreshKeepsTheSession()
    {
        TestSupabase t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        t.server.route("POST", "/auth/v1/token", FakeReply::dropped());
        QVERIFY_THROWS_EXCEPTION(TransportError, awaitTask(t.auth()->refreshSession()));
        QVERIFY(t.auth()->currentSession().has_value());
    }

    // Local scope ends this session alone and leaves the account's sessions on other devices
    // running.
    void signOutTellsTheServiceWithLocalScope()
    {
        TestSupabase t;
        QVERIFY(t.start(sessionJson("access-0", "r0", inAnHour())));
        t.server.route("POST", "/auth/v1/logout", FakeReply::text(204, ""));
        auto stream = t.auth()->authStateChanges();
        awaitTask(t.auth()->signOut());
        // Waited for separately, since signOut() finishing does not mean that the request has
        // reached the server.
        QTRY_COMPARE(t.server.requestCount(), 1);
        QCOMPARE(t.server.lastRequest().query, QByteArray("scope=local"));
        // The logout call has to carry the token of the session being ended, even though the
        // client itself no longer holds that session.
        QCOMPARE(t.server.lastRequest().header("Authorization"), QByteArray("Bearer access-0"));
        QCOMPARE(events(drain(stream)), (QList{AuthChangeEvent::initialSession, AuthChangeEvent::signedOut}));
    }

    // One row gets no answer at all and the other gets an error status. The user asked to sign
    // out, so both must end the same way on this computer.
    void signOutWhenTheServerIsUnreachable_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("connection dropped") << false;
        QTest::newRow("server error") << true;
    }
    void signOutWhenTheServerIsUnreachable()
    {
        QFETCH(bool, refused);
        TestSupabase t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        t.server.route("POST", "/auth/v1/logout", refused ? FakeReply::json(500, "{}") : FakeReply::dropped());
        auto stream = t.auth()->authStateChanges();
        awaitTask(t.auth()->signOut());
        QVERIFY(!t.auth()->currentSession());
        QTRY_VERIFY(!t.store->bytes());
        const auto states = drain(stream);
        QCOMPARE(events(states), (QList{AuthChangeEvent::initialSession, AuthChangeEvent::signedOut}));
        QVERIFY(!states[1].session);
        // Without a session, session() throws instead of returning an empty one.
        QVERIFY_THROWS_EXCEPTION(SupabaseAuthError, awaitTask(t.auth()->session()));
    }

    // Plays three runs of the program over one store and one settings file. A pending mark in the
    // settings carries an unfinished sign-out from one run to the next.
    void aRefusedDeleteIsRetriedAndFinishedAtTheNextStart()
    {
        QTemporaryDir folder;
        // The clients receive a plain pointer to this object, so it is declared before them and is
        // destroyed after them.
        UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
        auto store = std::make_shared<RefusingStore>(sessionJson("a0", "r0", inAnHour()));
        store->refusedRemovals = 1000;
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.route("POST", "/auth/v1/logout", FakeReply::text(204, ""));
        // Each call stands for a new start of the program: the client is new, while the store,
        // settings and server stay the same.
        const auto makeClient = [&] {
            SupabaseClient::Options options;
            options.sessionStore = store;
            options.allowLoopbackHttpForTesting = true;
            options.auth.defaults = &defaults;
            return std::make_unique<SupabaseClient>(server.baseUrl(), QStringLiteral("sb_publishable_test"), options);
        };

        auto first = makeClient();
        awaitTask(first->auth()->signOut());
        // Waits until the mark and the first delete have been dealt with, so that dropping the
        // client below resembles an orderly quit.
        QTRY_VERIFY(!first->auth()->hasPendingWrites());
        QCOMPARE(store->removeCalls, 1);
        QVERIFY(store->bytes().has_value()); // the secret service kept it
        QVERIFY(defaults.contains(SupabaseAuthClient::signOutPendingKey));
        first.reset(); // quit

        // The next start does not take the session back, and deletes it again.
        store->refusedRemovals = 0;
        auto second = makeClient();
        auto stream = second->auth()->authStateChanges();
        const auto initial = awaitTask(stream->next());
        // The session is still in the store at this point. The mark outweighs it, so the start
        // counts as signed out without reading the store, as the load count below confirms.
        QCOMPARE(initial->event, AuthChangeEvent::initialSession);
        QVERIFY(!initial->session);
        QTRY_VERIFY(!store->bytes().has_value());
        // The mark goes once the delete has succeeded. If it stayed, the next saved session would
        // be thrown away at the following start.
        QTRY_VERIFY(!defaults.contains(SupabaseAuthClient::signOutPendingKey));
        QCOMPARE(store->loadCalls, 1); // only the first start read it

        // Within one run, a refused delete is tried again.
        awaitTask(store->save(sessionJson("a1", "r1", inAnHour())));
        store->refusedRemovals = 1;
        auto third = makeClient();
        auto thirdStream = third->auth()->authStateChanges();
        // With the mark gone, a stored session is taken up again as usual.
        QVERIFY(awaitTask(thirdStream->next())->session.has_value());
        awaitTask(third->auth()->signOut());
        // The retry comes after a pause, so it gets longer than the five seconds that QTRY_VERIFY
        // waits by default.
        QTRY_VERIFY_WITH_TIMEOUT(!store->bytes().has_value(), 10000);
        // One refused attempt in the first run, one success in the second, then one refusal and
        // its successful retry in the third make four.
        QCOMPARE(store->removeCalls, 4);
        QVERIFY(!defaults.contains(SupabaseAuthClient::signOutPendingKey));
    }

    // The mark that a sign-out is under way reaches the disk before the stored session is deleted:
    // a run killed in between still ends the session at the next start.
    void theSignOutMarkIsOnDiskBeforeTheDelete()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("defaults.ini"));
        UserDefaults defaults(path);
        auto store = std::make_shared<RefusingStore>(sessionJson("a0", "r0", inAnHour()));
        // Keeping the delete from succeeding also keeps the mark in place. A completed delete
        // would clear it before the file is examined below.
        store->refusedRemovals = 1000;
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.route("POST", "/auth/v1/logout", FakeReply::text(204, ""));
        SupabaseClient::Options options;
        options.sessionStore = store;
        options.allowLoopbackHttpForTesting = true;
        options.auth.defaults = &defaults;
        SupabaseClient client(server.baseUrl(), QStringLiteral("sb_publishable_test"), options);
        // Stops background write jobs from running, which freezes the client between asking for
        // the mark to be written and its arrival on disk.
        BackgroundWriter::Hold hold;
        awaitTask(client.auth()->signOut());
        // The one held job is the write of the mark.
        QTRY_COMPARE(BackgroundWriter::heldJobs(), 1);
        // Gives a delete that does not wait for the mark its chance to run, so that the zero below
        // means something.
        QCoreApplication::processEvents();
        QCOMPARE(store->removeCalls, 0);
        hold.release();
        QTRY_COMPARE(store->removeCalls, 1);
        // A second object on the same path reads what is in the file, whereas `defaults` could
        // answer from memory.
        QVERIFY(UserDefaults(path).contains(SupabaseAuthClient::signOutPendingKey));
        // Lets the remaining writes finish before the client and the objects it points to are
        // destroyed.
        QTRY_VERIFY(!client.auth()->hasPendingWrites());
    }

    // The refresh gets a valid answer, but only after the user has signed out. Accepting it would
    // sign them in again, so the result is dropped and the refresh's caller gets an error.
    void refreshThatEndsAfterSignOutIsDropped()
    {
        TestSupabase t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        FakeReply slow = FakeReply::json(200, sessionJson("a1", "r1", inAnHour()));
        slow.delayMs = 100;
        t.server.route("POST", "/auth/v1/token", slow);
        t.server.route("POST", "/auth/v1/logout", FakeReply::text(204, ""));
        bool failed = false;
        QObject owner;
        async::start(&owner, t.auth()->refreshSession(), [](SupabaseSession) {}, [&](std::exception_ptr) { failed = true; });
        // Signing out before the request had left would test something else: the refresh has to be
        // in progress at the server.
        QVERIFY(t.server.waitForRequests(1));
        awaitTask(t.auth()->signOut());
        QTRY_VERIFY(failed);
        QVERIFY(!t.auth()->currentSession());
        // The removal follows the sign-out's mark reaching the settings file, off this thread.
        QTRY_VERIFY(!t.store->bytes());
    }

    // The user object from the service's reply replaces the one in the session, so the returned
    // user, currentUser() and the announced state must all show the new name.
    void userAndMetadataUpdate()
    {
        TestSupabase t;
        QVERIFY(t.start(sessionJson("access-0", "r0", inAnHour(), accountA, {{"name", "Ada L"}})));
        QCOMPARE(t.auth()->currentUser()->userMetadata.value("name").toString(), QStringLiteral("Ada L"));
        QCOMPARE(t.auth()->currentUser()->email, std::optional<QString>(QStringLiteral("learner@example.com")));
        t.server.route("GET", "/auth/v1/user", FakeReply::json(200, QJsonDocument(userJson(accountA, {{"name", "Ada L"}})).toJson()));
        t.server.route("PUT", "/auth/v1/user",
                       FakeReply::json(200, QJsonDocument(userJson(accountA, {{"name", "Ada L"}, {"full_name", "Ada Lovelace"}})).toJson()));
        QCOMPARE(awaitTask(t.auth()->fetchUser()).id, accountA);
        QCOMPARE(t.server.lastRequest().header("Authorization"), QByteArray("Bearer access-0"));

        // Subscribed after the plain read, so the list compared below holds the initial state and
        // whatever the update caused.
        auto stream = t.auth()->authStateChanges();
        const SupabaseUser updated =
            awaitTask(t.auth()->updateUserMetadata({{QStringLiteral("full_name"), QStringLiteral("Ada Lovelace")}}));
        // Compared byte for byte: the changed key alone is sent, wrapped in "data", and the
        // existing "name" is not repeated.
        QCOMPARE(t.server.lastRequest().body, QByteArray("{\"data\":{\"full_name\":\"Ada Lovelace\"}}"));
        QCOMPARE(updated.userMetadata.value("full_name").toString(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(t.auth()->currentUser()->userMetadata.value("full_name").toString(), QStringLiteral("Ada Lovelace"));
        const auto states = drain(stream);
        QCOMPARE(events(states), (QList{AuthChangeEvent::initialSession, AuthChangeEvent::userUpdated}));
        QCOMPARE(states[1].session->user.userMetadata.value("full_name").toString(), QStringLiteral("Ada Lovelace"));
    }

    // The service answers a token whose session it has ended with 403 session_not_found: that is a
    // sign-out. Any other refusal of the user call leaves the session as it was.
    void userRefusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signsOut");
        const QByteArray ended = jq("{'code':403,'error_code':'session_not_found','msg':'Session from session_id claim in JWT does not exist'}");
        QTest::newRow("read, session ended") << QByteArray("GET") << 403 << ended << true;
        QTest::newRow("update, session ended") << QByteArray("PUT") << 403 << ended << true;
        // A 403 alone is not enough: a different error code leaves the session standing.
        QTest::newRow("other forbidden code")
            << QByteArray("PUT") << 403 << jq("{'code':403,'error_code':'bad_jwt','msg':'invalid JWT'}") << false;
        // The same body under status 400 does not sign out either, so status and code have to
        // match together.
        QTest::newRow("session_not_found with another status") << QByteArray("GET") << 400 << ended << false;
        QTest::newRow("server error") << QByteArray("PUT") << 500 << jq("{'msg':'boom'}") << false;
    }
    void userRefusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, signsOut);
        TestSupabase t;
        QVERIFY(t.start(sessionJson("access-0", "r0", inAnHour())));
        auto stream = t.auth()->authStateChanges();
        t.server.route(method, "/auth/v1/user", FakeReply::json(status, body));
        // The method column also chooses the client call, because reading the user is a GET and
        // updating the metadata is a PUT.
        if (method == "GET")
            QVERIFY_THROWS_EXCEPTION(SupabaseAuthError, awaitTask(t.auth()->fetchUser()));
        else
            QVERIFY_THROWS_EXCEPTION(SupabaseAuthError,
                                     awaitTask(t.auth()->updateUserMetadata({{QStringLiteral("full_name"), QStringLiteral("A")}})));
        QCOMPARE(!t.auth()->currentSession(), signsOut);
        // Without a sign-out the listener sees nothing beyond the initial state: the failure goes
        // to the caller alone.
        QCOMPARE(events(drain(stream)), signsOut ? (QList{AuthChangeEvent::initialSession, AuthChangeEvent::signedOut})
                                                 : QList{AuthChangeEvent::initialSession});
        if (signsOut)
            QTRY_VERIFY(!t.store->bytes());
    }

    // Bytes that cannot be parsed count as no session. They are also deleted, so that later starts
    // do not meet them again.
    void corruptStoredSessionStartsSignedOut()
    {
        TestSupabase t;
        QVERIFY(t.start(QByteArray("{not json")));
        auto stream = t.auth()->authStateChanges();
        const auto first = awaitTask(stream->next());
        QCOMPARE(first->event, AuthChangeEvent::initialSession);
        QVERIFY(!first->session);
        QTRY_VERIFY(!t.store->bytes());
    }

    // Here start() is told not to allow plain HTTP, and the fake server speaks nothing else. Both
    // the auth calls and the table queries must fail before a request leaves, as a token would
    // otherwise travel unencrypted.
    void plainHttpNeedsTheTestSeam()
    {
        TestSupabase t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour()), false));
        QVERIFY_THROWS_EXCEPTION(TransportError, awaitTask(t.auth()->refreshSession()));
        QVERIFY_THROWS_EXCEPTION(TransportError, awaitTask(t.client->from("workspaces").select("id").execute()));
        QCOMPARE(t.server.requestCount(), 0);
    }
};

// Registers the class with the test runner. The moc file included below is needed because the
// Q_OBJECT class is defined in a source file and not in a header.
TOVAN_TEST(SupabaseAuthTest)
#include "tst_SupabaseAuth.moc"
