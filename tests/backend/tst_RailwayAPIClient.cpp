/*
 * Exercises the Railway HTTP client against a fake server that records what arrives, so
 * expectations cover both the request sent and the error or value handed back. Table-driven slots
 * take their rows from the matching `_data` slot, and each run builds its own client, token source
 * and, where traffic is expected, server. Replies are queued, routed or set as a fallback before a
 * call is driven to its end with `runTask`; only then are the result and the server's and tokens'
 * counters read. `send` returns whatever status came, while the calls above it turn statuses and
 * bodies into typed errors.
 */
#include "BackendTestSupport.h"
#include "FakeHttpServer.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "backend/RailwayAPIClient.h"
#include "backend/RailwayClientIdentity.h"
#include "backend/client/RailwayCapabilitiesCall.h"
#include "backend/client/RailwayProjectionCalls.h"
#include "backend/client/RailwaySourceCalls.h"
#include "foundation/BuildInfo.h"

#include <QTest>
#include <QTimer>

// The enum is a column type in one of the tables below, and QTest carries column values through
// Qt's metatype system in both `addColumn` and `QFETCH`.
Q_DECLARE_METATYPE(tovan::RailwayClientError::Case)

using namespace tovan;
using namespace std::chrono_literals;
using tovan::test::FakeHttpServer;
using tovan::test::FakeReply;
using tovan::test::FakeTokens;
using tovan::test::jq;
using tovan::test::makeTestClient;
using tovan::test::runTask;

namespace {

// Headers the transport adds on its own; what the client sets is everything else.
bool isTransportHeader(const QByteArray& lowerName)
{
    // The comparison is case-sensitive and the list is lower case, so a caller has to lower the
    // name first, as `clientHeaders` does.
    static const QList<QByteArray> names{"host", "content-length", "connection", "accept-encoding",
                                         "accept-language", "user-agent"};
    return names.contains(lowerName);
}

// Turns a recorded request into one comparable text, a `name: value` line per header in recorded
// order. Because only the listed transport names are left out, a header newly set by the client
// shows up here and breaks the exact comparison in `headers`, instead of passing unnoticed. The
// order of the lines counts as well.
QByteArray clientHeaders(const tovan::test::RecordedRequest& r)
{
    QByteArrayList out;
    for (const auto& [name, value] : r.headers)
        if (!isTransportHeader(name.toLower()))
            out.append(name.toLower() + ": " + value);
    return out.join('\n');
}

// Smallest type that pulls a date through the client's decoder; `sharedDecoderDates` uses it to
// probe which date spellings are accepted.
struct Stamp {
    QDateTime at;
    static Stamp decode(const JsonValueRef& ref) { return Stamp{ref["at"].date()}; }
};

// One required string is enough to tell the outcomes of a typed call apart: a value, a wrong type
// at a known key, or a body refused before decoding.
struct Greeting {
    QString hello;
    static Greeting decode(const JsonValueRef& ref) { return Greeting{ref["hello"].string()}; }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot named `x_data` fills the table for `x`,
// once per row. `Q_OBJECT` in a source file needs the generated moc file included at the end,
// otherwise the slots have no meta-object to be found through.
class RailwayAPIClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void makeURL_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("base path prefix kept") << "https://api.example.com/api/" << "/v1/projections/home"
                                               << "https://api.example.com/api/v1/projections/home";
        QTest::newRow("no base path, trailing slash") << "https://api.example.com" << "v1/sources/"
                                                      << "https://api.example.com/v1/sources";
        QTest::newRow("query kept as encoded") << "https://api.example.com" << "/v1/search?q=a%20b&mode=quick"
                                               << "https://api.example.com/v1/search?q=a%20b&mode=quick";
        // Decoding `%2B` to a bare plus would change the search, since servers that read queries
        // as form data take a plus for a space: `c++` would arrive as a `c` and two spaces.
        QTest::newRow("encoded plus kept") << "https://api.example.com" << "/v1/search?q=c%2B%2B"
                                           << "https://api.example.com/v1/search?q=c%2B%2B";
        // A question mark is legal inside a query, so only the first one separates: the path is
        // `/x` and the query is `a=1?b=2`. Splitting at the last would move `?a=1` into the path.
        QTest::newRow("split at first question mark only") << "https://api.example.com" << "/x?a=1?b=2"
                                                           << "https://api.example.com/x?a=1?b=2";
        // With nothing on either side the result is still the root path `/`. The next row differs:
        // a base path of `/api` stands alone and gains no trailing slash.
        QTest::newRow("empty path") << "https://api.example.com" << "" << "https://api.example.com/";
        QTest::newRow("empty path with base path") << "https://api.example.com/api" << "/"
                                                   << "https://api.example.com/api";
        QTest::newRow("all slashes") << "https://api.example.com//" << "///" << "https://api.example.com/";
        // Trimming touches only the ends: `/a//b/` gives `a//b`, `//v1//x//` gives `v1//x`, and
        // the double slashes within them reach the server unchanged.
        QTest::newRow("inner slashes stay") << "https://api.example.com/a//b/" << "//v1//x//"
                                            << "https://api.example.com/a//b/v1//x";
        // An empty query is not the same as no query, so the bare question mark has to survive.
        QTest::newRow("empty query") << "https://api.example.com" << "/v1/x?" << "https://api.example.com/v1/x?";
        // Together with the `a%20b` row above this pins both directions: a raw space is encoded,
        // and an existing escape is not encoded again into `%2520`.
        QTest::newRow("raw space in query encoded once") << "https://api.example.com" << "/v1/x?q=a b"
                                                         << "https://api.example.com/v1/x?q=a%20b";
        QTest::newRow("space in path encoded") << "https://api.example.com" << "/v1/a b"
                                               << "https://api.example.com/v1/a%20b";
        QTest::newRow("base query dropped") << "https://api.example.com/api?k=1" << "/v1/x"
                                            << "https://api.example.com/api/v1/x";
        QTest::newRow("port kept") << "http://127.0.0.1:8080/p" << "v1" << "http://127.0.0.1:8080/p/v1";
    }
    void makeURL()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const RailwayAPIClient client = makeTestClient(QUrl(base), std::make_shared<FakeTokens>());
        // Fully encoded output is compared because the default string form of a `QUrl` decodes
        // some escapes for reading, which would hide the very differences these rows are about.
        QCOMPARE(client.makeURL(path).toString(QUrl::FullyEncoded), expected);
    }

    // An empty base has no host to join to, so `makeURL` throws before any request exists. The
    // error is the client's own `invalidResponse`, the same case callers already handle for
    // unreadable answers.
    void makeURLWithoutBaseFails()
    {
        const RailwayAPIClient client = makeTestClient(QUrl(), std::make_shared<FakeTokens>());
        try {
            client.makeURL("/v1/x");
            QFAIL("expected an error");
        } catch (const RailwayClientError& e) {
            QCOMPARE(e, RailwayClientError::invalidResponse());
        }
    }

    void headers_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("hasBody");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");
        // These five lines are expected on every row, in this order, with or without a body. The
        // content type and the contract version come after them, and only when the row has a body.
        const QByteArray common = "authorization: Bearer access-token-1\naccept: application/json\n"
                                  "x-tovan-client-platform: macos\nx-tovan-client-version: 2.3.4\n"
                                  "x-tovan-client-build: 567";
        QTest::newRow("GET without body") << "GET" << false << QByteArray() << common;
        QTest::newRow("DELETE without body") << "DELETE" << false << QByteArray() << common;
        QTest::newRow("POST with contract")
            << "POST" << true << jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1'}")
            << common + "\ncontent-type: application/json\nx-tovan-request-contract-version: claim-citations-v1";
        QTest::newRow("PATCH with contract")
            << "PATCH" << true << jq("{'contractVersion':'learning-records-v1','x':1}")
            << common + "\ncontent-type: application/json\nx-tovan-request-contract-version: learning-records-v1";
        QTest::newRow("DELETE with contract")
            << "DELETE" << true << jq("{'schemaVersion':1,'contractVersion':'resource-deletion-v1'}")
            << common + "\ncontent-type: application/json\nx-tovan-request-contract-version: resource-deletion-v1";
        // From here on the body has no usable contract: the version must be a string, directly in
        // a top-level object. A number, an object inside an array, a nested key or plain text
        // leaves the contract header out, yet the content type is still sent and the call goes
        // through.
        QTest::newRow("numeric contract") << "POST" << true << jq("{'contractVersion':1}")
                                          << common + "\ncontent-type: application/json";
        QTest::newRow("array body") << "POST" << true << jq("[{'contractVersion':'claim-citations-v1'}]")
                                    << common + "\ncontent-type: application/json";
        QTest::newRow("nested contract only") << "POST" << true << jq("{'inner':{'contractVersion':'x'}}")
                                              << common + "\ncontent-type: application/json";
        QTest::newRow("not JSON") << "POST" << true << QByteArray("plain words")
                                  << common + "\ncontent-type: application/json";
    }
    void headers()
    {
        QFETCH(QString, method);
        QFETCH(bool, hasBody);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FakeReply::json(200, "{}"));
        auto tokens = std::make_shared<FakeTokens>();
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), tokens);
        // No body and an empty body are different inputs, so the row's flag decides whether an
        // optional is filled. The rows without one must send neither a content type nor a contract
        // header.
        const auto result = runTask(client.send("/v1/things", method, hasBody ? std::optional(body) : std::nullopt, 70s));
        QVERIFY(result.done);
        QVERIFY(!result.error);
        QCOMPARE(server.requestCount(), 1);
        const auto request = server.lastRequest();
        QCOMPARE(request.method, method.toLatin1());
        QCOMPARE(request.path, QByteArray("/v1/things"));
        QCOMPARE(clientHeaders(request), expected);
        // The bytes must arrive exactly as given; reading the contract version out of the body
        // must not reformat or replace it.
        QCOMPARE(request.body, hasBody ? body : QByteArray());
        QVERIFY(!request.hasHeader("Cookie"));
    }

    // A 401 on the first attempt buys one token refresh and one repeat, and whatever the repeat
    // answers is final. For `401, 401` that makes two requests, one refresh and a final 401, with
    // no loop. Other failures, 403 included, are not worth a new token and end after one request.
    void refresh_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("refreshes");
        QTest::addColumn<int>("finalStatus");
        QTest::newRow("200") << QList<int>{200} << 1 << 0 << 200;
        QTest::newRow("401 then 200") << QList<int>{401, 200} << 2 << 1 << 200;
        QTest::newRow("401 twice") << QList<int>{401, 401} << 2 << 1 << 401;
        QTest::newRow("401 then 500") << QList<int>{401, 500} << 2 << 1 << 500;
        QTest::newRow("403 not refreshed") << QList<int>{403} << 1 << 0 << 403;
        QTest::newRow("500 not refreshed") << QList<int>{500} << 1 << 0 << 500;
    }
    void refresh()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(int, requests);
        QFETCH(int, refreshes);
        QFETCH(int, finalStatus);
        FakeHttpServer server;
        QVERIFY(server.listen());
        for (int s : statuses)
            server.enqueue(FakeReply::json(s, "{}"));
        // The test keeps its own pointer to the token source it gives the client, so the call
        // counters can be read once the request is over.
        auto tokens = std::make_shared<FakeTokens>();
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), tokens);
        const QByteArray body = jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1'}");
        const auto result = runTask(client.send("/v1/x", "POST", body, 70s));
        QVERIFY(result.done);
        // Even a final 401 or 500 is a successful `send`: the status is reported in the response,
        // and judging it is left to the validating calls.
        QVERIFY(!result.error);
        QCOMPARE(result.value->response.statusCode, finalStatus);
        QCOMPARE(server.requestCount(), requests);
        QCOMPARE(tokens->refreshCalls, refreshes);
        // The stored token is asked for once per call. The repeat uses the token that the refresh
        // returned, not a second lookup.
        QCOMPARE(tokens->accessCalls, 1);
        QCOMPARE(server.requests().at(0).header("Authorization"), QByteArray("Bearer access-token-1"));
        if (requests == 2) {
            const auto second = server.requests().at(1);
            QCOMPARE(second.header("Authorization"), QByteArray("Bearer access-token-2"));
            // Same request again: path, method, body and identity.
            QCOMPARE(second.method, QByteArray("POST"));
            QCOMPARE(second.body, body);
            // Only the bearer token may differ between the attempts. Swapping the second token's
            // text back to the first makes the two header blocks comparable as a whole, so a
            // contract or identity header lost on the repeat would show.
            QCOMPARE(clientHeaders(second).replace("access-token-2", "access-token-1"),
                     clientHeaders(server.requests().at(0)));
        }
    }

    // The same double 401 as in `refresh`, but through a call that validates: the first reply
    // triggers the refresh, the second is consumed by the repeat and surfaces as the
    // `unauthorized` error instead of a plain response.
    void secondUnauthorizedIsMappedByValidation()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FakeReply::json(401, {}));
        server.enqueue(FakeReply::json(401, {}));
        auto tokens = std::make_shared<FakeTokens>();
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), tokens);
        const auto result = runTask(client.callWithoutResult("/v1/x", "GET", std::nullopt, 70s));
        QVERIFY(result.done);
        QCOMPARE(result.railwayError(), std::optional(RailwayClientError::unauthorized()));
        QCOMPARE(tokens->refreshCalls, 1);
    }

    // Covers both moments at which a token is needed. Without a first token nothing may reach the
    // server, hence zero requests and zero refreshes. When the refresh yields nothing usable, the
    // original request has already gone out, so the count is one, and no repeat follows.
    void tokenFailures_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("refreshed");
        QTest::addColumn<bool>("accessThrows");
        QTest::addColumn<bool>("refreshThrows");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QString>("expected"); // case name or the thrown message
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("refreshes");
        // An empty token counts as signed out and becomes `unauthorized`. An exception from the
        // token source, as in the next row, keeps its own message and is not translated into that
        // case.
        QTest::newRow("empty access token") << "" << "t2" << false << false << QList<int>{} << "unauthorized" << 0 << 0;
        QTest::newRow("access token throws") << "t" << "t2" << true << false << QList<int>{} << "auth client failed" << 0
                                             << 0;
        QTest::newRow("refreshed token empty") << "t" << "" << false << false << QList<int>{401} << "unauthorized" << 1
                                               << 1;
        QTest::newRow("refresh throws") << "t" << "t2" << false << true << QList<int>{401} << "refresh failed" << 1 << 1;
    }
    void tokenFailures()
    {
        QFETCH(QString, access);
        QFETCH(QString, refreshed);
        QFETCH(bool, accessThrows);
        QFETCH(bool, refreshThrows);
        QFETCH(QList<int>, statuses);
        QFETCH(QString, expected);
        QFETCH(int, requests);
        QFETCH(int, refreshes);
        FakeHttpServer server;
        QVERIFY(server.listen());
        for (int s : statuses)
            server.enqueue(FakeReply::json(s, {}));
        auto tokens = std::make_shared<FakeTokens>();
        tokens->access = access;
        tokens->refreshed = refreshed;
        tokens->accessThrows = accessThrows;
        tokens->refreshThrows = refreshThrows;
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), tokens);
        const auto result = runTask(client.send("/v1/x", "GET", std::nullopt, 70s));
        QVERIFY(result.done);
        QVERIFY(result.error);
        // The expected column holds two kinds of text. A Railway error is compared by its case
        // name; anything else has to be the token source's own exception and is compared by
        // message. The Railway check therefore comes first.
        if (const auto e = result.railwayError())
            QCOMPARE(RailwayClientError::caseName(e->errorCase()), expected);
        else
            QCOMPARE(result.errorAs<TovanError>()->message(), expected);
        QTest::qWait(50); // nothing late may reach the server
        QCOMPARE(server.requestCount(), requests);
        QCOMPARE(tokens->refreshCalls, refreshes);
    }

    // A followed redirect could carry the bearer token to another host. The client has to hand
    // back the 302 itself and leave the target alone.
    void redirectIsNotFollowed()
    {
        FakeHttpServer server;
        FakeHttpServer elsewhere;
        QVERIFY(server.listen());
        QVERIFY(elsewhere.listen());
        // The second server answers anything with success, so a followed redirect would end as a
        // 200 and raise its request count; it could not be mistaken for a mere connection failure.
        elsewhere.setFallback([](const tovan::test::RecordedRequest&) { return FakeReply::json(200, "{}"); });
        server.enqueue(FakeReply::text(302, {}).header("Location", elsewhere.url("/steal").toEncoded()));
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        const auto result = runTask(client.send("/v1/x", "GET", std::nullopt, 70s));
        QVERIFY(result.done);
        QVERIFY(!result.error);
        QCOMPARE(result.value->response.statusCode, 302);
        QTest::qWait(50);
        QCOMPARE(elsewhere.requestCount(), 0);
        QCOMPARE(result.railwayError(), std::nullopt);
        // Not following is half of the rule. The other half is that a caller which validates gets
        // `invalidResponse`, since a 302 is neither a usable answer nor one of the statuses with a
        // meaning of its own.
        try {
            RailwayAPIClient::validateResponse(result.value->response, result.value->data);
            QFAIL("a redirect must not validate");
        } catch (const RailwayClientError& e) {
            QCOMPARE(e, RailwayClientError::invalidResponse());
        }
    }

    void cookiesAreNeitherKeptNorSent()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        // The cookie's path covers the whole site, so any cookie store kept between calls would
        // attach it to the second request. Both requests have to use the same client for that to
        // be a real check.
        server.enqueue(FakeReply::json(200, "{}").header("Set-Cookie", "session=abc; Path=/"));
        server.enqueue(FakeReply::json(200, "{}"));
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        const auto first = runTask(client.send("/v1/a", "GET", std::nullopt, 70s));
        QVERIFY2(!first.error, qPrintable(first.describe()));
        const auto second = runTask(client.send("/v1/b", "GET", std::nullopt, 70s));
        QVERIFY2(!second.error, qPrintable(second.describe()));
        QCOMPARE(server.requestCount(), 2);
        QVERIFY(!server.requests().at(1).hasHeader("Cookie"));
    }

    // A caller must be able to tell a slow server from its own decision to stop, so the same
    // stalled endpoint is ended in two ways and has to give two unrelated error types.
    void timeoutAndCancellationDiffer()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeReply slow = FakeReply::json(200, "{}");
        // Three seconds leave room on both sides: the 200 ms timeout and the stop after 100 ms
        // each come long before the answer could.
        slow.delayMs = 3000;
        server.setFallback([slow](const tovan::test::RecordedRequest&) { return slow; });
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());

        const auto timedOut = runTask(client.send("/v1/slow", "GET", std::nullopt, 200ms));
        QVERIFY(timedOut.done);
        const auto transport = timedOut.errorAs<TransportError>();
        QVERIFY(transport.has_value());
        QCOMPARE(transport->kind(), TransportError::Kind::timedOut);

        std::stop_source stop;
        // The timer fires while the call is being waited for, so the stop hits a request already
        // under way. With a 70 s timeout and an answer due after 3 s, nothing else can end the
        // call at that point. `stop` outlives the callback because the wait happens in this same
        // scope.
        QTimer::singleShot(100, [&stop] { stop.request_stop(); });
        const auto cancelled = runTask(client.send("/v1/slow", "GET", std::nullopt, 70s, stop.get_token()));
        QVERIFY(cancelled.done);
        QVERIFY2(cancelled.errorAs<TaskCancelledError>().has_value(), qPrintable(cancelled.describe()));
        QVERIFY(!cancelled.errorAs<TransportError>().has_value());
    }

    void aBodyCutShortIsANetworkLoss_data()
    {
        // The status must make no difference: an incomplete 500 is as much a lost connection as an
        // incomplete 200, and neither may be returned as a response.
        QTest::addColumn<int>("status");
        QTest::newRow("success") << 200;
        QTest::newRow("error") << 500;
    }
    void aBodyCutShortIsANetworkLoss()
    {
        // The announced length never arrives: what came is not the answer, whatever its status.
        QFETCH(int, status);
        FakeHttpServer server;
        QVERIFY(server.listen());
        // The body is 27 bytes while 40 are announced, so 13 are missing when the connection
        // closes. Only the announced length gives the cut away to the transport.
        FakeReply reply = FakeReply::eventStream({{"{\"hello\":\"world\",\"count\":12", 0}}, status);
        reply.header("Content-Type", "application/json").header("Content-Length", "40");
        server.enqueue(reply);
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        const auto result = runTask(client.send("/v1/hello", "GET", std::nullopt, 70s));
        QVERIFY(result.done);
        const auto transport = result.errorAs<TransportError>();
        QVERIFY2(transport.has_value(), qPrintable(result.describe()));
        QCOMPARE(transport->kind(), TransportError::Kind::networkConnectionLost);
    }

    // A Home answer the server closed inside its document, with no length announced to show the
    // cut: a lost connection, never "Update required"; a page that is no JSON is no newer contract
    // either, only an answer that could not be read.
    void anAnswerClosedInsideItsDocument_data()
    {
        // The contract header varies because it must not sway the verdict: a truncated document is
        // a lost connection with or without it. The expected text is a flattened outcome, built at
        // the end of the test below.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("contractHeader");
        QTest::addColumn<QString>("expected");
        // Valid JSON up to the middle of a string, so a parser runs out of input instead of
        // meeting a wrong character. That is what separates it from the HTML page, which is not
        // JSON from its first byte.
        const QByteArray half = "{\"schemaVersion\":1,\"contractVersion\":\"home-projection-v1\",\"timeZone\":"
                                "\"America/Los_Angeles\",\"dashboard\":{\"greeting\":\"Good mor";
        QTest::newRow("cut, with its contract header") << half << true << "transport:networkConnectionLost";
        QTest::newRow("cut, without a contract header") << half << false << "transport:networkConnectionLost";
        QTest::newRow("a page that is no JSON") << QByteArray("<html><body>Gateway</body></html>") << true << "decoding";
    }
    void anAnswerClosedInsideItsDocument()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, contractHeader);
        QFETCH(QString, expected);
        FakeHttpServer server;
        QVERIFY(server.listen());
        // Written and then closed: the end of the connection is the end of the body.
        FakeReply reply = FakeReply::eventStream({{body, 0}});
        // Without a length, closing the connection is a regular end of body in HTTP, so the
        // transport reports no error here. The loss has to be recognised from the document itself.
        reply.headers.clear();
        reply.header("Content-Type", "application/json");
        if (contractHeader)
            reply.header("X-Tovan-Endpoint-Contract-Version", "home-projection-v1");
        server.route("GET", "/v1/projections/home", reply);
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        const auto result = runTask(fetchHomeProjection(client, {}));
        QVERIFY(result.done);
        // Each error type is reduced to one string so that a single column can express all of
        // them. `value` stays when none of the checked types matches, so an unexpected success
        // reads clearly in the failure output.
        QString ended = QStringLiteral("value");
        if (const auto transport = result.errorAs<TransportError>())
            ended = QStringLiteral("transport:") + TransportError::kindName(transport->kind());
        else if (result.errorAs<DecodingError>())
            ended = QStringLiteral("decoding");
        else if (const auto railway = result.errorAs<RailwayClientError>())
            ended = RailwayClientError::caseName(railway->errorCase());
        QCOMPARE(ended, expected);
    }

    // The ceiling applies to every call, even one that passes no limit of its own, and it acts on
    // the announced length.
    void aBodyAboveTheMaximumEndsTheCall()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeReply reply = FakeReply::eventStream({{"{\"hello\":\"", 0}});
        // Ten bytes are sent and the connection then stays open. Neither the end of the body nor
        // its actual size can end the call, which leaves the announced length, one byte over the
        // ceiling, as the cause.
        reply.holdOpen = true;
        reply.header("Content-Type", "application/json")
            .header("Content-Length", QByteArray::number(RailwayAPIClient::maximumResponseBodyBytes + 1));
        server.enqueue(reply);
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        const auto result = runTask(client.send("/v1/hello", "GET", std::nullopt, 70s));
        QVERIFY(result.done);
        const auto transport = result.errorAs<TransportError>();
        QVERIFY2(transport.has_value(), qPrintable(result.describe()));
        QCOMPARE(transport->kind(), TransportError::Kind::dataLengthExceedsMaximum);
        // Reporting the error is not enough: the client also has to drop the connection, or the
        // server could keep sending a body nobody wants.
        QVERIFY(server.waitForClientClose());
    }

    // The limit is inclusive: 4096 bytes pass and 4097 do not. It has to hold in both ways a body
    // can arrive, with a length that can be checked up front and without one, where the bytes must
    // be counted as they come.
    void anAnswerPastItsLimitIsRefusedBeforeDecoding_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("declared");
        QTest::addColumn<bool>("refused");
        QTest::newRow("at the limit, declared") << 4096 << true << false;
        QTest::newRow("one byte past, declared") << 4097 << true << true;
        QTest::newRow("at the limit, length unknown") << 4096 << false << false;
        QTest::newRow("far past, length unknown") << 200 * 1024 << false << true;
    }
    void anAnswerPastItsLimitIsRefusedBeforeDecoding()
    {
        QFETCH(int, length);
        QFETCH(bool, declared);
        QFETCH(bool, refused);
        const QByteArray head = "{\"hello\":\"";
        // Filler is sized so the whole document has exactly `length` bytes: the head takes 10 and
        // the closing quote and brace 2, so 4096 leaves 4084. The JSON is valid in every row,
        // which means a refusal can only come from the size.
        const QByteArray body = head + QByteArray(length - head.size() - 2, 'x') + "\"}";
        FakeHttpServer server;
        QVERIFY(server.listen());
        // The undeclared form arrives in two halves, 2048 bytes each for the 4096 row. Each half
        // alone is within the limit there, so the count has to run across pieces.
        server.enqueue(declared ? FakeReply::json(200, body)
                                : FakeReply::eventStream({{body.left(length / 2), 0}, {body.mid(length / 2), 5}}));
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        const auto result = runTask(client.call<Greeting>("/v1/hello", "GET", std::nullopt, 70s, {}, 4096));
        QVERIFY(result.done);
        if (!refused) {
            QVERIFY2(result.value.has_value(), qPrintable(result.describe()));
            // An accepted body must be decoded in full; a value shorter than the filler would mean
            // that the limit had truncated it.
            QCOMPARE(result.value->hello.size(), length - head.size() - 2);
            return;
        }
        const auto transport = result.errorAs<TransportError>();
        QVERIFY2(transport.has_value(), qPrintable(result.describe()));
        QCOMPARE(transport->kind(), TransportError::Kind::dataLengthExceedsMaximum);
    }

    void eachContractCarriesItsOwnLimit_data()
    {
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("refused");
        // The standard limit lies below the client's ceiling. One byte past it is refused for Home
        // but accepted for a source's text, which is stopped only beyond the ceiling.
        const qint64 standard = RailwayAPIClient::standardAnswerBytes;
        QTest::newRow("home past the standard limit") << standard + 1 << "home" << true;
        QTest::newRow("home at the standard limit") << standard << "home" << false;
        QTest::newRow("a source's text may hold more") << standard + 1 << "source" << false;
        QTest::newRow("a source's text past the ceiling")
            << RailwayAPIClient::maximumResponseBodyBytes + 1 << "source" << true;
        // The calls that build their own request: small answers, held to the standard limit.
        QTest::newRow("capabilities past the standard limit") << standard + 1 << "capabilities" << true;
        QTest::newRow("an upload's answer past the standard limit") << standard + 1 << "upload" << true;
    }
    void eachContractCarriesItsOwnLimit()
    {
        // The answer announces its length and sends a little of it before the connection drops:
        // a refused one ends at the announcement, an accepted one waits and finds the rest missing.
        QFETCH(qint64, announced);
        QFETCH(QString, call);
        QFETCH(bool, refused);
        FakeHttpServer server;
        QVERIFY(server.listen());
        // Only 18 bytes are ever sent, which allows limits to be tested with very large announced
        // lengths without producing such bodies.
        FakeReply reply = FakeReply::eventStream({{"{\"schemaVersion\":1", 0}});
        reply.header("Content-Type", "application/json").header("Content-Length", QByteArray::number(announced));
        server.enqueue(reply);
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        std::optional<TransportError> transport;
        // The calls return different result types, so each branch keeps just the transport error.
        // Whatever is not named here falls through to the Home call.
        if (call == QLatin1String("source"))
            transport = runTask(fetchSourceContent(client, QUuid::createUuid())).errorAs<TransportError>();
        else if (call == QLatin1String("capabilities"))
            transport = runTask(fetchCapabilities(client)).errorAs<TransportError>();
        else if (call == QLatin1String("upload"))
            transport = runTask(uploadSourceFile(client, "%PDF-1.4", "a.pdf", "application/pdf", QUuid::createUuid(),
                                                 QUuid::createUuid()))
                            .errorAs<TransportError>();
        else
            transport = runTask(fetchHomeProjection(client)).errorAs<TransportError>();
        QVERIFY(transport.has_value());
        // Both outcomes are transport errors and the kind alone separates them. A
        // `networkConnectionLost` is therefore the proof that the announced length was accepted.
        QCOMPARE(transport->kind(), refused ? TransportError::Kind::dataLengthExceedsMaximum
                                            : TransportError::Kind::networkConnectionLost);
    }

    void anErrorBodyPastItsCapIsJudgedByItsStatus_data()
    {
        using C = RailwayClientError::Case;
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("declared");
        QTest::addColumn<C>("expected");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("retryable");
        // Four times the cap, so the body cannot be read whole. The cast matches the `int` column,
        // because QTest checks the type of each value streamed into a row.
        const int long_ = 4 * int(RailwayAPIClient::maximumErrorBodyBytes);
        // The calls that build their own request hold to the same cap as `send`.
        for (const QString call : {QStringLiteral("send"), QStringLiteral("capabilities"), QStringLiteral("upload")}) {
            // Names the row after the call, as in `upload: 500, declared`, and fills the first
            // column, so the rows below start with the status. The reference return type is
            // needed: a `QTestData` cannot be copied, and plain deduction would return one by
            // value.
            const auto row = [&call](const char* name) -> QTestData& { return QTest::addRow("%s: %s", qPrintable(call), name) << call; };
            // With the body out of reach, the code is made from the status: 500 gives `http_500`.
            // Server faults and 429 are marked retryable, 422 is not, while 401, 403 and 404 keep
            // the meaning they have with a readable body.
            row("500, declared") << 500 << long_ << true << C::server << "http_500" << true;
            row("503, length unknown") << 503 << long_ << false << C::server << "http_503" << true;
            row("422 is not retried") << 422 << long_ << true << C::server << "http_422" << false;
            row("429 may be retried") << 429 << long_ << true << C::server << "http_429" << true;
            row("403 keeps its meaning") << 403 << long_ << true << C::forbidden << "" << false;
            row("404 keeps its meaning") << 404 << long_ << false << C::server << "not_found" << false;
            // Both the first request and the repeat after the refresh get this oversized 401. The
            // first one must still trigger the refresh although its body is over the cap.
            row("401 keeps its meaning after the refresh") << 401 << long_ << true << C::unauthorized << "" << false;
            // Read whole, a gateway's page is judged by its status too; any other is an answer this
            // version cannot read.
            row("502 within the cap, no envelope") << 502 << 2048 << true << C::server << "http_502" << true;
            row("400 within the cap, no envelope") << 400 << 2048 << true << C::invalidResponse << "" << false;
        }
    }
    void anErrorBodyPastItsCapIsJudgedByItsStatus()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(int, length);
        QFETCH(bool, declared);
        QFETCH(RailwayClientError::Case, expected);
        QFETCH(QString, code);
        QFETCH(bool, retryable);
        // The opening tags take 12 bytes and the closing ones 14, together the 26 subtracted here,
        // so the page is exactly `length` long: 2048 leaves 2022 bytes of filler.
        const QByteArray page = "<html><body>" + QByteArray(length - 26, 'x') + "</body></html>";
        FakeReply reply = declared ? FakeReply::text(status, page, "text/html")
                                   : FakeReply::eventStream({{page.left(length / 2), 0}, {page.mid(length / 2), 5}}, status);
        FakeHttpServer server;
        QVERIFY(server.listen());
        // A fallback instead of a queued reply, because the number of requests differs: the 401
        // rows are asked twice, and both times the same page has to come back.
        server.setFallback([reply](const tovan::test::RecordedRequest&) { return reply; });
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        std::optional<RailwayClientError> error;
        QString described;
        if (call == QLatin1String("capabilities")) {
            const auto result = runTask(fetchCapabilities(client));
            error = result.railwayError();
            described = result.describe();
        } else if (call == QLatin1String("upload")) {
            const auto result = runTask(uploadSourceFile(client, "%PDF-1.4", "a.pdf", "application/pdf",
                                                         QUuid::createUuid(), QUuid::createUuid()));
            error = result.railwayError();
            described = result.describe();
        } else {
            // The `send` rows go through `callWithoutResult`, since `send` itself would return the
            // status as a plain response and there would be no error to judge.
            const auto result = runTask(client.callWithoutResult("/v1/x", "GET", std::nullopt, 70s));
            error = result.railwayError();
            described = result.describe();
        }
        QVERIFY2(error.has_value(), qPrintable(described));
        QCOMPARE(error->errorCase(), expected);
        // The code is empty for the cases that say enough by themselves, such as `forbidden` and
        // `unauthorized`; only `server` errors carry one.
        QCOMPARE(error->code(), code);
        QCOMPARE(error->retryable(), retryable);
    }

    // A stop requested before the call starts must be noticed before anything is sent. The short
    // wait afterwards gives a late request the chance to arrive and be counted.
    void alreadyStoppedSendsNothing()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        std::stop_source stop;
        stop.request_stop();
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        const auto result = runTask(client.send("/v1/x", "GET", std::nullopt, 70s, stop.get_token()));
        QVERIFY(result.errorAs<TaskCancelledError>().has_value());
        QTest::qWait(50);
        QCOMPARE(server.requestCount(), 0);
    }

    // Follows a typed call through its three ends: a decoded value, a body of the wrong shape, and
    // a status that is turned into an error before decoding is considered.
    void standardCall()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.route("GET", "/v1/hello", FakeReply::json(200, jq("{'hello':'world'}")));
        server.route("GET", "/v1/broken", FakeReply::json(200, jq("{'hello':7}")));
        server.route("GET", "/v1/gone", FakeReply::json(404, {}));
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());

        const auto ok = runTask(client.call<Greeting>("/v1/hello", "GET", std::nullopt, 70s));
        QVERIFY(ok.value.has_value());
        QCOMPARE(ok.value->hello, QStringLiteral("world"));

        const auto broken = runTask(client.call<Greeting>("/v1/broken", "GET", std::nullopt, 70s));
        QVERIFY2(broken.errorAs<DecodingError>().has_value(), qPrintable(broken.describe()));
        // The number 7 is valid JSON but no string, so the failure belongs to one field. The key
        // path has to name it, which makes a contract mismatch traceable.
        QCOMPARE(broken.errorAs<DecodingError>()->keyPath(), QStringLiteral("hello"));

        const auto gone = runTask(client.call<Greeting>("/v1/gone", "GET", std::nullopt, 70s));
        // The reply brings no error envelope, so the code, the text and the non-retryable flag all
        // come from the client's own mapping of 404.
        QCOMPARE(gone.railwayError(),
                 std::optional(RailwayClientError::server("not_found", "That Tovan record is unavailable.", false)));
    }

    void errorTextsHoldNoToken()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        // A complete error envelope, so the message shown to the user can come from the server. A
        // 500 causes no refresh, which is why one queued reply is enough.
        server.enqueue(FakeReply::json(500, jq("{'schemaVersion':1,'error':{'code':'x','message':'Oops','retryable':false}}")));
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        const auto result = runTask(client.callWithoutResult("/v1/x", "GET", std::nullopt, 70s));
        const auto e = result.railwayError();
        QVERIFY(e.has_value());
        // The text looked for is the common start of the fake access tokens, so it would catch the
        // first token as well as a refreshed one.
        QVERIFY(!e->message().contains("access-token"));
    }

    void identity()
    {
        // Missing build values fall back to version `0.1.0` and build `1`. The extra parentheses
        // keep the commas of the braced initialiser from being read as further macro arguments.
        QCOMPARE(RailwayClientIdentity::make(std::nullopt, std::nullopt),
                 (RailwayClientIdentity{QStringLiteral("macos"), QStringLiteral("0.1.0"), QStringLiteral("1")}));
        // Each fallback works alone: a known version does not stop a missing build from becoming
        // `1`.
        QCOMPARE(RailwayClientIdentity::make(QStringLiteral("3.1"), std::nullopt).build, QStringLiteral("1"));
        const RailwayClientIdentity current = RailwayClientIdentity::current();
        QCOMPARE(current.platform, QStringLiteral("macos"));
        // A build may be configured without a version. The expectation follows the compiled-in
        // value, so the test holds in both setups: an empty one must give the default, not an
        // empty header.
        if (QByteArray(build::version).isEmpty())
            QCOMPARE(current.version, QStringLiteral("0.1.0"));
        else
            QCOMPARE(current.version, QString::fromUtf8(build::version));
    }

    // The decoder takes whole seconds with an explicit zone, either `Z` or an offset. Fractions
    // are refused, and so is a time without a zone, which would otherwise mean a different instant
    // on each machine.
    void sharedDecoderDates_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("whole seconds Z") << jq("{'at':'2026-03-01T10:20:30Z'}") << true;
        QTest::newRow("offset") << jq("{'at':'2026-03-01T10:20:30+02:00'}") << true;
        QTest::newRow("milliseconds") << jq("{'at':'2026-03-01T10:20:30.123Z'}") << false;
        QTest::newRow("no zone") << jq("{'at':'2026-03-01T10:20:30'}") << false;
    }
    void sharedDecoderDates()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        bool ok = true;
        try {
            // The decoder is called directly, with no server involved. Only a `DecodingError`
            // counts as a refusal; any other exception leaves the slot and fails the test.
            RailwayAPIClient::decode<Stamp>(body);
        } catch (const DecodingError&) {
            ok = false;
        }
        QCOMPARE(ok, decodes);
    }
};

TOVAN_TEST(RailwayAPIClientTest)
#include "tst_RailwayAPIClient.moc"
