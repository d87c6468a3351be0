#include "StandinBrowser.h"
#include "StandinTestClient.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "StandinServer.h"

#include "platform/supabase/SessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "platform/supabase/SupabaseError.h"
#include "foundation/TovanError.h"

#include <QElapsedTimer>

#include <QJsonArray>
#include <QSet>
#include <QTest>

using namespace tovan;
using namespace standintest;
using tovan::test::awaitTask;

namespace standinroutes {

const QString kVerifier = QString(50, QLatin1Char('v'));

// A table of a few shapes; each handler answers with its own pattern, so a test sees which one ran.
standin::RouteTable sampleTable()
{
    // The tests look routes up with find() and compare the pattern of the match, so the handlers
    // have nothing to do. The {id} pattern is added before the literal upload on purpose for the
    // test: a table that took the first fit would choose the wrong one.
    standin::RouteTable table;
    for (const auto& [method, pattern] : QList<QPair<QByteArray, QString>>{
             {"GET", QStringLiteral("/v1/sources/{id}")},
             {"GET", QStringLiteral("/v1/sources/upload")},
             {"POST", QStringLiteral("/v1/sources/{id}")},
             {"GET", QStringLiteral("/v1/sources/{id}/annotations/{annotation}")},
             {"POST", QStringLiteral("/v1/review/cards/{id}/rate")},
             {"GET", QStringLiteral("/files/{token}/{name...}")}})
        table.add(method, pattern, [](standin::RouteContext&) {});
    return table;
}

// Every test function and every data row starts with a new seeded server, so queued faults,
// sessions and refresh counts do not carry over.
class StandinRoutesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinServer> m_server;

    QString signedInToken() const
    {
        return Wire(m_server->baseURL()).signIn(kVerifier).json().value(QStringLiteral("access_token")).toString();
    }

    // Returns the reply whatever its status, so the fault tests can call it again and again and
    // read off how each request was answered.
    Reply home(const QString& token) const
    {
        return Wire(m_server->baseURL()).send("GET", QStringLiteral("/v1/projections/home"), {}, Wire::backend(token));
    }

private Q_SLOTS:
    void init()
    {
        m_server = seededStandin();
        QVERIFY(m_server);
    }

    void patterns_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("pattern"); // empty: no route for the method
        QTest::addColumn<bool>("pathKnown");
        QTest::addColumn<QString>("parameters");
        QTest::newRow("a {id} segment") << QByteArray("GET") << QStringLiteral("/v1/sources/abc") << QStringLiteral("/v1/sources/{id}") << true << QStringLiteral("id=abc");
        QTest::newRow("a literal wins over {id}") << QByteArray("GET") << QStringLiteral("/v1/sources/upload") << QStringLiteral("/v1/sources/upload") << true << QString();
        // The literal upload exists for GET only. A POST to it must not fall back to the {id}
        // pattern, although that one does accept POST; the path is known, but there is no route.
        QTest::newRow("a literal path under another method is not taken by {id}") << QByteArray("POST") << QStringLiteral("/v1/sources/upload") << QString() << true << QString();
        // pathKnown tells a wrong method on an existing path apart from a path that fits no
        // pattern, as in the rows below where it is false.
        QTest::newRow("another method on a known path") << QByteArray("DELETE") << QStringLiteral("/v1/sources/abc") << QString() << true << QString();
        QTest::newRow("two parameters") << QByteArray("GET") << QStringLiteral("/v1/sources/a/annotations/b") << QStringLiteral("/v1/sources/{id}/annotations/{annotation}") << true << QStringLiteral("annotation=b&id=a");
        QTest::newRow("one segment too many") << QByteArray("GET") << QStringLiteral("/v1/sources/a/b") << QString() << false << QString();
        QTest::newRow("one segment too few") << QByteArray("POST") << QStringLiteral("/v1/review/cards/rate") << QString() << false << QString();
        // The trailing slash leaves an empty last segment, and a parameter does not match an empty
        // one.
        QTest::newRow("an empty {id}") << QByteArray("GET") << QStringLiteral("/v1/sources/") << QString() << false << QString();
        // The {name...} form takes everything that is left, slashes included: token is t and name
        // is a/b.pdf.
        QTest::newRow("the rest of the path") << QByteArray("GET") << QStringLiteral("/files/t/a/b.pdf") << QStringLiteral("/files/{token}/{name...}") << true << QStringLiteral("name=a/b.pdf&token=t");
        QTest::newRow("the rest must be there") << QByteArray("GET") << QStringLiteral("/files/t") << QString() << false << QString();
        QTest::newRow("unknown") << QByteArray("GET") << QStringLiteral("/v1/nothing") << QString() << false << QString();
    }

    void patterns()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, pattern);
        QFETCH(bool, pathKnown);
        QFETCH(QString, parameters);
        const standin::RouteTable table = sampleTable();
        const auto match = table.find(method, path);
        // No route becomes an empty string, which is how the rows write the absence of a match.
        QCOMPARE(match.route ? match.route->pattern : QString(), pattern);
        QCOMPARE(match.pathKnown, pathKnown);
        QStringList pairs;
        for (auto it = match.parameters.cbegin(); it != match.parameters.cend(); ++it)
            pairs.append(it.key() + QLatin1Char('=') + it.value());
        // Sorting makes the text independent of the order in which the parameters are kept, so
        // rows list them alphabetically, annotation before id.
        pairs.sort();
        QCOMPARE(pairs.join(QLatin1Char('&')), parameters);
    }

    // Every backend route the app calls is in the capabilities, as the real backend lists them.
    void capabilitiesListTheTablesRoutes()
    {
        // Asked with an empty token: the capabilities are expected to answer without a signed-in
        // user.
        const Reply reply = Wire(m_server->baseURL()).send("GET", QStringLiteral("/v1/capabilities"), {}, Wire::backend({}));
        QCOMPARE(reply.status, 200);
        QStringList listed;
        for (const QJsonValue& e : reply.json().value(QStringLiteral("endpoints")).toArray())
            listed.append(e[QStringLiteral("method")].toString() + QLatin1Char(' ') + e[QStringLiteral("path")].toString());
        // A sample of the list, not the whole of it; further endpoints do not fail the test. The
        // paths are patterns with {id} in them, not concrete paths.
        for (const char* route : {"GET /v1/capabilities", "GET /v1/projections/home", "GET /v1/canvases/{id}/snapshot",
                                  "POST /v1/questions", "GET /v1/sources/{id}/content", "DELETE /v1/notebooks"})
            QVERIFY2(listed.contains(QLatin1String(route)), route);
        QVERIFY(!listed.contains(QStringLiteral("POST /auth/v1/token")));
        const QJsonArray contracts = reply.json().value(QStringLiteral("supportedContracts")).toArray();
        QVERIFY(contracts.contains(QStringLiteral("claim-citations-v1")));
    }

    void aRouteFaultIsUsedOnce_data()
    {
        // Each row sets one kind of fault and leaves the others at the value that means none:
        // status 0, cut -1, delay 0. For the cut, 0 is a real setting, a cut before the first byte
        // of the body.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("cutAfterBytes");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("firstStatus");
        QTest::addColumn<bool>("dropped"); // the connection ended before the body did
        QTest::newRow("a status") << 503 << -1 << 0 << 503 << false;
        // A cut acts on the body after the headers have gone out, so the client still sees status
        // 200 and learns of the loss from the network error.
        QTest::newRow("cut after some bytes") << 0 << 20 << 0 << 200 << true;
        QTest::newRow("cut before any byte") << 0 << 0 << 0 << 200 << true;
        QTest::newRow("a delay") << 0 << -1 << 150 << 200 << false;
    }

    // The demo account's home: six workspaces, the core one first with the day's focus, and
    // questions in every status, answered and open among them.
    void theHomeProjectionHasSixWorkspacesAndEveryStatus()
    {
        const Reply reply = home(signedInToken());
        QCOMPARE(reply.status, 200);
        const QJsonObject dashboard = reply.json().value(QStringLiteral("dashboard")).toObject();
        const QJsonArray workspaces = dashboard.value(QStringLiteral("workspaces")).toArray();
        QCOMPARE(workspaces.size(), 6);
        QCOMPARE(workspaces.first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Cell Biology"));
        QVERIFY(workspaces.first().toObject().contains(QStringLiteral("focus")));
        QSet<QString> statuses;
        for (const QJsonValue& q : dashboard.value(QStringLiteral("questions")).toArray())
            statuses.insert(q.toObject().value(QStringLiteral("status")).toString());
        // Exactly these four statuses must occur, in any number and order; an unexpected fifth
        // would fail as well.
        QCOMPARE(statuses, (QSet<QString>{"answered", "open", "error", "stale"}));
    }

    void aRouteFaultIsUsedOnce()
    {
        QFETCH(int, status);
        QFETCH(int, cutAfterBytes);
        QFETCH(int, delayMs);
        QFETCH(int, firstStatus);
        QFETCH(bool, dropped);
        const QString token = signedInToken();
        standin::RouteFault fault;
        fault.status = status;
        fault.cutAfterBytes = cutAfterBytes;
        fault.delayMs = delayMs;
        // A fault is addressed by method and pattern, separated by a space. The result is true
        // when the table has such a route.
        QVERIFY(m_server->failNext(QStringLiteral("GET /v1/projections/home"), fault));
        // Another route is not touched by it.
        QCOMPARE(Wire(m_server->baseURL()).send("GET", QStringLiteral("/v1/capabilities"), {}, Wire::backend(token)).status, 200);
        // Started after the sign-in and the capabilities request, so that the time measured is
        // that of the delayed request alone.
        QElapsedTimer clock;
        clock.start();
        const Reply first = home(token);
        QCOMPARE(first.status, firstStatus);
        // Qt reports a 503 as a network error too, so the error by itself does not prove a dropped
        // connection. The 503 row gives false here; a cut row, with status 200 and an error, gives
        // true.
        QCOMPARE(first.error != QNetworkReply::NoError && first.status != 503, dropped);
        if (dropped)
            QVERIFY(first.body.size() <= cutAfterBytes);
        if (delayMs > 0)
            QVERIFY(clock.elapsed() >= delayMs);
        // The fault is spent, so the same request now gets the complete projection.
        const Reply second = home(token);
        QCOMPARE(second.status, 200);
        QVERIFY(second.json().contains(QStringLiteral("contractVersion")));
    }

    void faultsWaitInTurnAndNameARoute()
    {
        const QString token = signedInToken();
        standin::RouteFault unavailable;
        unavailable.status = 503;
        standin::RouteFault missing;
        missing.status = 404;
        QVERIFY(m_server->failNext(QStringLiteral("GET /v1/projections/home"), unavailable));
        QVERIFY(m_server->failNext(QStringLiteral("GET /v1/projections/home"), missing));
        // Neither an unknown path nor a known path with the wrong method is accepted. The three
        // replies below, 503, 404 and then 200, show that these two calls queued nothing and that
        // the accepted faults came in the order they were added.
        QVERIFY(!m_server->failNext(QStringLiteral("GET /v1/no-such-route"), unavailable));
        QVERIFY(!m_server->failNext(QStringLiteral("POST /v1/projections/home"), unavailable));
        QCOMPARE(home(token).status, 503);
        QCOMPARE(home(token).status, 404);
        QCOMPARE(home(token).status, 200);
    }

    void routeFaultsCanBeAskedForOverHttp()
    {
        Wire wire(m_server->baseURL());
        const QString token = signedInToken();
        // The HTTP form mirrors failNext: 204 when the route exists and the fault is queued, 404
        // when it does not.
        QCOMPARE(wire.send("POST", QStringLiteral("/standin/faults"),
                           R"({"route": "GET /v1/projections/home", "status": 502})").status, 204);
        QCOMPARE(wire.send("POST", QStringLiteral("/standin/faults"), R"({"route": "GET /v1/unknown", "status": 502})").status, 404);
        QCOMPARE(home(token).status, 502);
        QCOMPARE(home(token).status, 200);
    }

    // A stream cut after N events ends after exactly those events, whatever the timing.
    void aStreamIsCutAfterItsEvents_data()
    {
        // The stream can be cut by a count of events or of bytes, and -1 switches that kind off.
        // The first row uses zero bytes to end the body straight after the headers.
        QTest::addColumn<int>("cutAfterEvents");
        QTest::addColumn<int>("cutAfterBytes");
        QTest::addColumn<int>("events");
        QTest::newRow("right after the headers") << -1 << 0 << 0;
        QTest::newRow("after the first event") << 1 << -1 << 1;
        QTest::newRow("after three events") << 3 << -1 << 3;
    }

    void aStreamIsCutAfterItsEvents()
    {
        QFETCH(int, cutAfterEvents);
        QFETCH(int, cutAfterBytes);
        QFETCH(int, events);
        const QString token = signedInToken();
        standin::RouteFault fault;
        fault.cutAfterEvents = cutAfterEvents;
        fault.cutAfterBytes = cutAfterBytes;
        QVERIFY(m_server->failNext(QStringLiteral("POST /v1/questions"), fault));
        const QJsonObject body{{QStringLiteral("schemaVersion"), 1},
                               {QStringLiteral("contractVersion"), QStringLiteral("claim-citations-v1")},
                               {QStringLiteral("canvasId"), standin::wire::id(standin::StandinStore::seedId(QStringLiteral("notebook:Energy in the Cell")))},
                               {QStringLiteral("idempotencyKey"), standin::wire::id(QUuid::createUuid())},
                               {QStringLiteral("questionText"), QStringLiteral("What is ATP?")}};
        // The contract version goes out twice, in the body and in this header, with the same
        // value.
        auto headers = Wire::backend(token);
        headers.append(qMakePair(QByteArray("X-Tovan-Request-Contract-Version"), QByteArray("claim-citations-v1")));
        const Reply reply = Wire(m_server->baseURL()).send("POST", QStringLiteral("/v1/questions"),
                                                           QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
        QCOMPARE(reply.status, 200);
        // In a server-sent event stream each event here has a line starting with this text, so
        // counting it counts the events that arrived.
        QCOMPARE(int(reply.body.count("event: ")), events);
        // Even the longest cut, after three events, comes before the answer is complete, so the
        // closing event must be missing in every row.
        QVERIFY(!reply.body.contains("canvas.answer.completed"));
    }

    void textColumnsCompareExactlyAndIdsInEitherCase_data()
    {
        // The filter is pasted into the URL as it stands and is therefore already percent-encoded:
        // %20 is a space and %22 a double quote.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("rows");
        QTest::newRow("the name as written") << QStringLiteral("name=eq.Cell%20Biology") << 1;
        QTest::newRow("the name in another case") << QStringLiteral("name=eq.cell%20biology") << 0;
        // No name equals the lower-case text exactly, so all six seeded workspaces pass. A
        // comparison that ignored case would leave five.
        QTest::newRow("not the name in another case") << QStringLiteral("name=neq.cell%20biology") << 6; // every workspace
        QTest::newRow("in, another case") << QStringLiteral("name=in.(%22CELL%20BIOLOGY%22)") << 0;
        QTest::newRow("the id in upper case") << QStringLiteral("id=eq.5EED0002-0000-4000-8000-000000000001") << 1;
        QTest::newRow("the id in lower case") << QStringLiteral("id=eq.5eed0002-0000-4000-8000-000000000001") << 1;
    }

    void textColumnsCompareExactlyAndIdsInEitherCase()
    {
        QFETCH(QString, filter);
        QFETCH(int, rows);
        const Reply reply = Wire(m_server->baseURL()).send("GET", QStringLiteral("/rest/v1/workspaces?select=id,name&") + filter,
                                                           {}, Wire::apikey(signedInToken()));
        QCOMPARE(reply.status, 200);
        QCOMPARE(int(QJsonDocument::fromJson(reply.body).array().size()), rows);
    }

    void aRotatedRefreshTokenAnswersWithinTheReuseInterval_data()
    {
        // An interval of -1 puts even an immediate second use past the limit, so the row needs no
        // waiting.
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<int>("status");
        QTest::newRow("within the interval") << qint64(10) << 200;
        QTest::newRow("past the interval") << qint64(-1) << 400;
    }

    void aRotatedRefreshTokenAnswersWithinTheReuseInterval()
    {
        QFETCH(qint64, interval);
        QFETCH(int, status);
        // The interval is set through the options a server is created with, so this test runs its
        // own server beside the one from init().
        standin::StandinServer::Options options;
        options.refreshReuseIntervalSeconds = interval;
        const auto server = seededStandin(options);
        QVERIFY(server);
        Wire wire(server->baseURL());
        const QString first = wire.signIn(kVerifier).json().value(QStringLiteral("refresh_token")).toString();
        const QString rotated = wire.refresh(first).json().value(QStringLiteral("refresh_token")).toString();
        QVERIFY(!rotated.isEmpty() && rotated != first);
        // The first token has been exchanged already, so this is its second use; the interval
        // decides between an answer and a refusal.
        const Reply again = wire.refresh(first);
        QCOMPARE(again.status, status);
        if (status == 200) {
            // The session's current token, not a new branch of it; it goes on rotating as before.
            QCOMPARE(again.json().value(QStringLiteral("refresh_token")).toString(), rotated);
            QCOMPARE(wire.send("GET", QStringLiteral("/auth/v1/user"), {},
                               Wire::apikey(again.json().value(QStringLiteral("access_token")).toString())).status, 200);
            QCOMPARE(wire.refresh(rotated).status, 200);
        } else {
            QCOMPARE(again.json().value(QStringLiteral("error_code")).toString(), QStringLiteral("refresh_token_already_used"));
        }
    }

    // The app's own client: a refresh the service carried out but whose reply never arrived is
    // retried with the token it still holds, and the learner stays signed in.
    void aRefreshWhoseReplyIsLostKeepsTheLearnerSignedIn()
    {
        // Declared before the options because their callback captures it by reference. It is still
        // empty at that point, which is fine as long as the callback first runs during the
        // sign-in, after the client has been created.
        std::unique_ptr<SupabaseClient> client;
        SupabaseClient::Options options;
        options.sessionStore = std::make_shared<InMemorySessionStore>();
        options.allowLoopbackHttpForTesting = true;
        options.auth.openURL = [&client](const QUrl& url, std::function<void()>) {
            return test::continueOnStandinPage(url, [&client](const QUrl& callback) { client->auth()->handle(callback); });
        };
        client = std::make_unique<SupabaseClient>(QUrl(m_server->baseURL()), m_server->options().publishableKey, options);
        const SupabaseSession signedIn = awaitTask(client->auth()->signInWithOAuth(OAuthProvider::google));

        standin::RouteFault lost;
        lost.cutAfterBytes = 0;
        // Queued after the sign-in, so that the next request to the token route is the refresh
        // below and nothing else uses up the fault.
        QVERIFY(m_server->failNext(QStringLiteral("POST /auth/v1/token"), lost));
        QVERIFY_THROWS_EXCEPTION(TransportError, awaitTask(client->auth()->refreshSession()));
        QCOMPARE(m_server->refreshCount(), 1); // the service did rotate the token
        // A lost reply is not a rejected token: the client must keep its session, or there would
        // be nothing to retry with.
        QVERIFY(client->auth()->currentSession());

        // The token sent here has been rotated on the server already. It is accepted because the
        // reuse interval still covers it, the case tested directly above.
        const SupabaseSession renewed = awaitTask(client->auth()->refreshSession());
        QCOMPARE(renewed.user.id, signedIn.user.id);
        QVERIFY(renewed.accessToken != signedIn.accessToken);
        QVERIFY(client->auth()->currentSession());
        // The session must be usable and not merely stored, so the new access token is tried on a
        // backend route.
        QCOMPARE(home(renewed.accessToken).status, 200);
    }
};

TOVAN_TEST(StandinRoutesTest)

} // namespace standinroutes

#include "tst_StandinRoutes.moc"
