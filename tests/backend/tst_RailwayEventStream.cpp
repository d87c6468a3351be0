/*
 * Drives RailwayAPIClient's event streams against a local FakeHttpServer and checks what a
 * consumer sees: the events in order, then either a clean end or one error. A typical test scripts
 * a FakeReply, opens a stream with startEventStream, drains it through collect() inside runTask,
 * and compares the outcome as one string joined with "|". Replies are handed to the server before
 * the stream is opened, so the request finds its answer waiting. Where a reply is held open, the
 * server does not finish by itself, so a close it observes has to come from the client.
 */
#include "BackendTestSupport.h"
#include "FakeHttpServer.h"
#include "StreamTestSupport.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "backend/RailwayAPIClient.h"
#include "backend/RailwayEventStream.h"

#include <QTest>
#include <QTimer>

#include <functional>

using namespace tovan;
using namespace tovan::test;

namespace {

// Rethrows the stored exception so that the catch clauses can pick the text by type. The specific
// types stand before std::exception because clauses are tried in order, and a base class placed
// first would also take whatever derives from it.
QString describeError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RailwayClientError& e) {
        // Only the server case carries details worth comparing, so its code, message and retry
        // flag go into the text, as in "server(session_expired|m|false)". Other cases are told
        // apart by their name alone.
        if (e.errorCase() == RailwayClientError::Case::server)
            return QStringLiteral("server(%1|%2|%3)").arg(e.code(), e.serverMessage(), e.retryable() ? "true" : "false");
        return RailwayClientError::caseName(e.errorCase());
    } catch (const DecodingError&) {
        return QStringLiteral("decodingError");
    } catch (const TransportError& e) {
        return QStringLiteral("transport:") + TransportError::kindName(e.kind());
    } catch (const TaskCancelledError&) {
        return QStringLiteral("cancelled");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// Every event until the end, then "end" or the error; what follows the end must be nothing.
// The stream's events, its end or error; `afterEvent` runs after each event is taken, before the
// next is waited for.
QCoro::Task<QStringList> collect(RailwayEventStream stream, std::stop_token stop = {},
                                 std::function<void()> afterEvent = {})
{
    // The stream is a by-value parameter, so it lives in the coroutine's frame and stays valid
    // across each co_await below.
    QStringList out;
    try {
        // A value without an event means the stream ended well, and a failure arrives as an
        // exception. This is how "end" and an error text stay distinct in the result.
        while (auto event = co_await stream.next(stop)) {
            out.append(describeEvent(*event));
            if (afterEvent)
                afterEvent();
        }
        out.append(QStringLiteral("end"));
    } catch (...) {
        out.append(describeError(std::current_exception()));
    }
    // Asked without the stop token, so a stop requested earlier is not what makes this call come
    // back empty. It stands outside the try: an exception here would leave the task instead of
    // being written into the list.
    if (co_await stream.next())
        out.append(QStringLiteral("event after end"));
    co_return out;
}

// Cuts the bytes into consecutive chunks, the last one shorter when the size does not divide the
// length: 10 bytes by 4 give 4, 4 and 2. For non-empty input the size must be above zero, or the
// loop would not advance.
QList<FakeReply::Chunk> chunked(const QByteArray& bytes, int size)
{
    QList<FakeReply::Chunk> out;
    for (qsizetype i = 0; i < bytes.size(); i += size)
        out.append({bytes.mid(i, size), 0});
    return out;
}

// requestHeaders() compares the body the server received with a fresh call of this function, so it
// has to give the same bytes each time.
QByteArray questionBody() { return jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1','questionText':'Why?'}"); }

} // namespace

// Each test slot builds its own server and client, so no state passes from one test or row to the
// next. Qt Test calls the slot with the _data suffix first, then runs the matching slot once for
// each row.
class RailwayEventStreamTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first rows send one and the same answer with different line endings and chunk sizes and
    // expect identical text. The later rows vary how an answer ends. The chunk size is that of the
    // server's writes; TCP may still join several of them into one read.
    void events_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("chunkSize"); // 0: one piece
        QTest::addColumn<QString>("expected");
        // The two deltas stay two entries in the expected text: the stream hands each one over as
        // it came and does not merge them into "Hello".
        const QByteArray full = sseEvent("canvas.question.created", createdJson()) + sseEvent("canvas.answer.delta", deltaJson("Hel"))
                                + sseEvent("canvas.answer.delta", deltaJson("lo")) + sseEvent("canvas.answer.followups", followupsJson())
                                + sseEvent("canvas.answer.completed", completedJson());
        const QString all = "created:fresh|delta:Hel|delta:lo|followups:Why?,How?|completed:1 citations|end";
        QTest::newRow("LF, one piece") << full << 0 << all;
        QTest::newRow("LF, byte by byte") << full << 1 << all;
        QByteArray crlf = full;
        // Replaces the blank lines between events too, so the whole stream uses one kind of
        // ending. Sent byte by byte, CR and LF can then arrive in separate reads, and the pair
        // must still count as one line end.
        crlf.replace("\n", "\r\n");
        QTest::newRow("CRLF, byte by byte") << crlf << 1 << all;
        QTest::newRow("CRLF, seven bytes") << crlf << 7 << all;
        QByteArray cr = full;
        cr.replace("\n", "\r");
        QTest::newRow("CR only, byte by byte") << cr << 1 << all;
        // Comment, id and retry lines stand between the event name and its data. The name has to
        // survive them until the data line, or the delta would be lost.
        QTest::newRow("comment and id lines")
            << QByteArray(": hello\nid: 1\nevent: canvas.answer.delta\n: ping\nid: 2\nretry: 5\ndata: " + deltaJson("x") + "\n\n")
                   + sseEvent("canvas.answer.completed", completedJson())
            << 0 << "delta:x|completed:1 citations|end";
        // The second delta names another contract, which ends the stream with an error. The third
        // is well formed, yet must not show up after it.
        QTest::newRow("wrong contract after a delta")
            << sseEvent("canvas.answer.delta", deltaJson("a")) + sseEvent("canvas.answer.delta", deltaJson("b", "claim-citations-v9"))
                   + sseEvent("canvas.answer.delta", deltaJson("c"))
            << 0 << "delta:a|unsupportedQuestionAnswerContract";
        // A failed event is not handed over as an event. It is thrown as a server error with the
        // code, message and retry flag from its payload, so the text has no "end".
        QTest::newRow("failed after deltas")
            << sseEvent("canvas.answer.delta", deltaJson("a")) + sseEvent("canvas.answer.delta", deltaJson("b"))
                   + sseEvent("canvas.answer.failed", failedJson())
            << 1 << "delta:a|delta:b|server(openai_stream_failed|The model stopped.|true)";
        QTest::newRow("close right after completed") << sseEvent("canvas.answer.completed", completedJson()) << 0
                                                     << "completed:1 citations|end";
        // The last line has no newline, so it can only be taken once the transfer ends. It must
        // still be decoded then, because without the completed event the result would be
        // networkConnectionLost.
        QTest::newRow("last data line without terminator")
            << QByteArray("event: canvas.answer.completed\ndata: " + completedJson()) << 0 << "completed:1 citations|end";
        // An answer ends with its completed event; a body that ends without it was cut, also when
        // the transport reports a whole body (as Qt does now and then for a cut chunked one).
        QTest::newRow("whole body without its completed event")
            << sseEvent("canvas.question.created", createdJson()) + sseEvent("canvas.answer.delta", deltaJson("Hel"))
            << 0 << "created:fresh|delta:Hel|transport:networkConnectionLost";
        // This data line is terminated, so it is a whole line with a bad payload and gives
        // decodingError, although the completed event is missing as well.
        QTest::newRow("not JSON") << QByteArray("event: canvas.answer.delta\ndata: hello\n") << 0 << "decodingError";
        // A transfer that ends before any whole event was cut, wherever the cut fell.
        QTest::newRow("only comments") << QByteArray(": nothing here\n\n") << 0 << "transport:networkConnectionLost";
        // Here the unfinished JSON sits in a line without a terminator. That counts as a cut
        // transfer and not as a bad payload, unlike the "not JSON" row, whose line is complete.
        QTest::newRow("cut inside the first event")
            << QByteArray("event: canvas.answer.delta\ndata: {\"questionId\":\"0f8f") << 0 << "transport:networkConnectionLost";
        QTest::newRow("cut inside the first event, byte by byte")
            << QByteArray("event: canvas.answer.delta\ndata: {\"questionId\":\"0f8f") << 1 << "transport:networkConnectionLost";
    }
    void events()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, chunkSize);
        QFETCH(QString, expected);
        FakeHttpServer server;
        QVERIFY(server.listen());
        // A row's chunk size of 0 is replaced by the whole length, which makes chunked() return a
        // single piece.
        server.route("POST", "/v1/questions", FakeReply::eventStream(chunked(stream, chunkSize > 0 ? chunkSize : int(stream.size()))));
        auto tokens = std::make_shared<FakeTokens>();
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), tokens);
        const auto result = runTask(collect(client.startEventStream("/v1/questions", questionBody())), 30000);
        // QVERIFY leaves the slot when it fails, so the value is read only after the task is known
        // to have finished.
        QVERIFY(result.done);
        QCOMPARE(result.value->join(u'|'), expected);
    }

    // Answers that are not one plain body: the events and the end are read the same.
    void replies_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("expected");
        const QByteArray deltas = sseEvent("canvas.answer.delta", deltaJson("a")) + sseEvent("canvas.answer.delta", deltaJson("b"));
        // Pieces of five bytes cut through names, payloads and line ends, so the transfer's chunk
        // borders have nothing to do with the borders of events.
        FakeReply chunkedEncoding =
            FakeReply::eventStream(chunked(deltas + sseEvent("canvas.answer.completed", completedJson()), 5));
        chunkedEncoding.chunkedEncoding = true;
        QTest::newRow("chunked transfer encoding") << chunkedEncoding << QStringLiteral("delta:a|delta:b|completed:1 citations|end");
        // What Qt reports now and then for a chunked answer whose connection dropped after a whole
        // chunk: a body that ended well. Without its completed event it is still a cut.
        FakeReply endedEarly = FakeReply::eventStream(chunked(deltas, 5));
        endedEarly.chunkedEncoding = true;
        QTest::newRow("chunked, ended before its completed event")
            << endedEarly << QStringLiteral("delta:a|delta:b|transport:networkConnectionLost");
        // The status and content type are those of a good stream but the body is empty, which is a
        // cut and not an answer without events.
        QTest::newRow("cut right after the headers") << FakeReply::text(200, {}, "text/event-stream")
                                                     << QStringLiteral("transport:networkConnectionLost");
        // The announced length is never reached: the body is cut short, and the transfer's error ends the stream.
        FakeReply cutShort = FakeReply::eventStream({{sseEvent("canvas.answer.delta", deltaJson("a")), 0}});
        cutShort.header("Content-Length", "100000");
        QTest::newRow("dropped connection") << cutShort << QStringLiteral("delta:a|transport:networkConnectionLost");
    }
    void replies()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, expected);
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(reply);
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        const auto result = runTask(collect(client.startEventStream("/v1/questions", questionBody())));
        QVERIFY(result.done);
        QCOMPARE(result.value->join(u'|'), expected);
    }

    // Checks the request and not the answer: the method, path, body and the exact list of headers
    // that opening a stream sends.
    void requestHeaders()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        // The reply has no completed event, so the stream ends with an error. That does not matter
        // here, as only the finish of the task is checked before the request is examined.
        server.enqueue(FakeReply::eventStream({{sseEvent("canvas.answer.delta", deltaJson("a")), 0}}));
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        const auto result = runTask(collect(client.startEventStream("/v1/questions/abc/answer", questionBody())));
        QVERIFY(result.done);
        const auto request = server.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/v1/questions/abc/answer"));
        QCOMPARE(request.body, questionBody());
        // Names are kept in the order they were sent and put in lower case, since HTTP header
        // names do not depend on case.
        QByteArrayList names;
        for (const auto& [name, value] : request.headers)
            names.append(name.toLower());
        // Drops the headers that the HTTP layer commonly adds on its own. What is left is compared
        // as a whole, so a header the client adds, drops or moves makes the test fail.
        names.removeIf([](const QByteArray& n) {
            return n == "host" || n == "content-length" || n == "connection" || n == "accept-encoding"
                   || n == "accept-language" || n == "user-agent";
        });
        QCOMPARE(names.join(','), QByteArray("authorization,accept,x-tovan-client-platform,x-tovan-client-version,"
                                             "x-tovan-client-build,content-type,x-tovan-request-contract-version"));
        // The request asks for plain JSON even though a successful answer is an event stream.
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("X-Tovan-Request-Contract-Version"), QByteArray("claim-citations-v1"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer access-token-1"));
    }

    // Each row lists the statuses the server answers with, one for each request expected, and then
    // what the consumer sees and how many requests and token refreshes it took.
    void opening_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QByteArray>("headers"); // on every answer: "Name: value"
        QTest::addColumn<QByteArray>("errorBody");
        QTest::addColumn<QString>("access");
        QTest::addColumn<bool>("hasBody");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("refreshes");
        // The outcome of the 200 reply that opening() builds, shared by the rows in which the
        // stream opens.
        const QString ok = "delta:a|completed:1 citations|end";
        QTest::newRow("200 without contract headers") << QList<int>{200} << QByteArray() << QByteArray() << "t" << true << ok << 1 << 0;
        QTest::newRow("200 with matching headers")
            << QList<int>{200}
            << QByteArray("X-Tovan-API-Contract-Version: tovan-api-v1\nX-Tovan-Endpoint-Contract-Version: claim-citations-v1")
            << QByteArray() << "t" << true << ok << 1 << 0;
        // The header name is in lower case here and must be recognised all the same. The body
        // holds good events, but none is expected: a contract mismatch in the headers refuses the
        // answer before its body is read as events.
        QTest::newRow("200 other endpoint contract")
            << QList<int>{200} << QByteArray("x-tovan-endpoint-contract-version: claim-citations-v2") << QByteArray() << "t"
            << true << "unsupportedAPIContract" << 1 << 0;
        QTest::newRow("200 other API contract") << QList<int>{200} << QByteArray("X-Tovan-API-Contract-Version: tovan-api-v0")
                                                << QByteArray() << "t" << true << "unsupportedAPIContract" << 1 << 0;
        // A 401 leads to one token refresh and one repeated request, whose events the consumer
        // then gets as if nothing had happened.
        QTest::newRow("401 then 200") << QList<int>{401, 200} << QByteArray() << QByteArray() << "t" << true << ok << 2 << 1;
        // The second 401 is final: two requests and one refresh, with no further round. As the
        // body is empty, the status alone decides the error.
        QTest::newRow("401 twice, empty body") << QList<int>{401, 401} << QByteArray() << QByteArray() << "t" << true
                                               << "unauthorized" << 2 << 1;
        // With an error envelope in the body, its code, message and retry flag replace the plain
        // "unauthorized" of the row before.
        QTest::newRow("401 twice, envelope")
            << QList<int>{401, 401} << QByteArray()
            << jq("{'schemaVersion':1,'contractVersion':'api-error-v1','error':{'code':'session_expired','message':'m','retryable':false}}")
            << "t" << true << "server(session_expired|m|false)" << 2 << 1;
        QTest::newRow("403") << QList<int>{403} << QByteArray() << QByteArray() << "t" << true << "forbidden" << 1 << 0;
        // This code in an envelope becomes the same typed error as a wrong contract inside a
        // stream, and not a server error. The envelope has no contractVersion and is accepted even
        // so.
        QTest::newRow("500 envelope")
            << QList<int>{500} << QByteArray()
            << jq("{'schemaVersion':1,'error':{'code':'unsupported_answer_contract','message':'m','retryable':false}}") << "t"
            << true << "unsupportedQuestionAnswerContract" << 1 << 0;
        // A gateway's page: the failure is the service's, and no line of it is an event.
        QTest::newRow("502 HTML") << QList<int>{502} << QByteArray() << QByteArray("<html>event: x</html>") << "t" << true
                                  << "server(http_502|Tovan’s service couldn’t complete the request.|true)" << 1 << 0;
        // The same page as in the 502 row, but under a 400 it gives invalidResponse instead of a
        // retryable server error.
        QTest::newRow("400 HTML") << QList<int>{400} << QByteArray() << QByteArray("<html>event: x</html>") << "t" << true
                                  << "invalidResponse" << 1 << 0;
        // Too long to be an envelope: left unread, and the failure is the service's.
        QTest::newRow("502 HTML past the error cap")
            << QList<int>{502} << QByteArray()
            << "<html>" + QByteArray(2 * RailwayAPIClient::maximumErrorBodyBytes, 'x') + "</html>" << "t" << true
            << "server(http_502|Tovan’s service couldn’t complete the request.|true)" << 1 << 0;
        // Without a body the stream fails before anything is sent, which is why no status is
        // listed and no request is expected.
        QTest::newRow("no body") << QList<int>{} << QByteArray() << QByteArray() << "t" << false << "invalidResponse" << 0 << 0;
        // An empty access token is refused just as early, and it does not trigger a refresh
        // either.
        QTest::newRow("empty token") << QList<int>{} << QByteArray() << QByteArray() << "" << true << "unauthorized" << 0 << 0;
    }
    void opening()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, errorBody);
        QFETCH(QString, access);
        QFETCH(bool, hasBody);
        QFETCH(QString, expected);
        QFETCH(int, requests);
        QFETCH(int, refreshes);
        FakeHttpServer server;
        QVERIFY(server.listen());
        for (int status : statuses) {
            // The error body is used for each status other than 200, so in the rows with two 401s
            // both replies carry it.
            FakeReply reply = status == 200 ? FakeReply::eventStream({{sseEvent("canvas.answer.delta", deltaJson("a")), 0},
                                                                      {sseEvent("canvas.answer.completed", completedJson()), 0}})
                                            : FakeReply::json(status, errorBody);
            // Each line becomes one header, split at its first colon. An empty column still gives
            // one empty line, which has no colon and is skipped, so no header is added.
            for (const QByteArray& line : headers.split('\n'))
                if (const qsizetype colon = line.indexOf(':'); colon > 0)
                    reply.header(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
            server.enqueue(reply);
        }
        auto tokens = std::make_shared<FakeTokens>();
        // Replaces the fake's starting token, which is how the "empty token" row reaches the
        // client.
        tokens->access = access;
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), tokens);
        const auto result =
            runTask(collect(client.startEventStream("/v1/questions", hasBody ? std::optional(questionBody()) : std::nullopt)));
        QVERIFY(result.done);
        QCOMPARE(result.value->join(u'|'), expected);
        // Runs the event loop a little longer, so that a request sent too many would still reach
        // the server and be counted below.
        QTest::qWait(50);
        QCOMPARE(server.requestCount(), requests);
        QCOMPARE(tokens->refreshCalls, refreshes);
        // The repeated request has to carry the refreshed token; sending the row's "t" again would
        // only earn another 401 from a real service.
        if (requests == 2)
            QCOMPARE(server.requests().at(1).header("Authorization"), QByteArray("Bearer access-token-2"));
    }

    void consumerStoppingClosesTheConnection()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeReply reply = FakeReply::eventStream({{sseEvent("canvas.answer.delta", deltaJson("first")), 0},
                                                  {sseEvent("canvas.answer.delta", deltaJson("second")), 0}});
        reply.holdOpen = true; // the answer would go on
        server.enqueue(reply);
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        // The parameter owns the stream, and leaving the coroutine destroys it after one event,
        // while the server still holds the connection open.
        auto firstOnly = [](RailwayEventStream stream) -> QCoro::Task<QString> {
            const auto event = co_await stream.next();
            co_return event ? describeEvent(*event) : QStringLiteral("nothing");
            // the stream goes out of scope here: the consumer stops
        };
        const auto result = runTask(firstOnly(client.startEventStream("/v1/questions", questionBody())));
        // Only the first event is reported, whether or not the second had already reached the
        // client when the consumer stopped.
        QCOMPARE(*result.value, QStringLiteral("delta:first"));
        QVERIFY(server.waitForClientClose());
    }

    void stopWhileWaitingCancels()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeReply reply = FakeReply::eventStream({{sseEvent("canvas.answer.delta", deltaJson("first")), 0}});
        reply.holdOpen = true;
        server.enqueue(reply);
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        // Declared before the task is run because the callback and its timer refer to it by
        // reference.
        std::stop_source stop;
        // Asked once the first event is in and the next one is being waited for, which never comes.
        const auto result = runTask(collect(client.startEventStream("/v1/questions", questionBody()), stop.get_token(), [&stop] {
            // A zero timer fires from the event loop, by which time collect() has gone back into
            // next(). A direct call would ask for the stop before that wait had begun, which is a
            // different case.
            QTimer::singleShot(0, [&stop] { stop.request_stop(); });
        }));
        // A stop shows up as TaskCancelledError and not as a plain end, so a consumer can tell it
        // from a finished answer.
        QCOMPARE(result.value->join(u'|'), QStringLiteral("delta:first|cancelled"));
        QVERIFY(server.waitForClientClose());
    }

    void aLineWithoutEndEndsTheStream()
    {
        // A peer that never ends its line: the stream ends with an error instead of growing.
        FakeHttpServer server;
        QVERIFY(server.listen());
        // Five such pieces after "data: " make a single line of 1,310,720 bytes plus the prefix.
        // The sum has to stay above the longest line the stream accepts, or the test would wait
        // without a result.
        const QByteArray piece(256 * 1024, 'x');
        QList<FakeReply::Chunk> chunks{{sseEvent("canvas.answer.delta", deltaJson("a")), 0}, {"data: ", 0}};
        for (int i = 0; i < 5; ++i)
            chunks.append({piece, 0});
        FakeReply reply = FakeReply::eventStream(chunks);
        // Kept open so that the end of the body cannot be what finishes the stream; only the line
        // limit can.
        reply.holdOpen = true;
        server.enqueue(reply);
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        const auto result = runTask(collect(client.startEventStream("/v1/questions", questionBody())));
        QVERIFY2(result.done, "the stream kept waiting for the end of the line");
        QCOMPARE(result.value->join(u'|'), QStringLiteral("delta:a|transport:dataLengthExceedsMaximum"));
        QVERIFY(server.waitForClientClose());
    }

    void anAnswerStreamIsBoundedByItsOwnLimit_data()
    {
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("holdOpen");
        QTest::addColumn<QString>("expected");
        // Each piece well inside a line's limit. The limit is passed small where the stream never
        // ends; the last row streams past the whole-body limit of a buffered answer under the
        // stream's own (0: the one every stream has).
        const QByteArray delta = sseEvent("canvas.answer.delta", deltaJson(QByteArray(512 * 1024, 'a')));
        // Deltas are counted and left out of this text, so it holds the created event and then the
        // error.
        const QString cut = QStringLiteral("created:fresh|transport:dataLengthExceedsMaximum");
        QTest::newRow("deltas without end") << delta << qint64(4 * 1024 * 1024) << true << cut;
        // Each piece is 7 × 131,072 = 917,504 bytes of comments. They produce no event, yet they
        // must count towards the limit, or a peer could keep the stream busy without end.
        QTest::newRow("keep-alive comments without end")
            << QByteArray(": ping\n").repeated(128 * 1024) << qint64(4 * 1024 * 1024) << true << cut;
        QTest::newRow("past the body limit, under the stream's")
            << delta << qint64(0) << false << QStringLiteral("created:fresh|completed:1 citations|end");
    }
    void anAnswerStreamIsBoundedByItsOwnLimit()
    {
        QFETCH(QByteArray, piece);
        QFETCH(qint64, limit);
        QFETCH(bool, holdOpen);
        QFETCH(QString, expected);
        FakeHttpServer server;
        QVERIFY(server.listen());
        QList<FakeReply::Chunk> chunks{{sseEvent("canvas.question.created", createdJson()), 0}};
        // A limit of 0 in a row means that the stream is opened without one. The amount to send is
        // then taken from the buffered answer's maximum, which this stream is expected to exceed
        // without harm.
        const qint64 total = limit > 0 ? limit : RailwayAPIClient::maximumResponseBodyBytes;
        // Because the test is "<=", the pieces together always exceed the total. With 917,504-byte
        // pieces and a limit of 4,194,304, five are added, 4,587,520 bytes in all.
        for (qint64 sent = 0; sent <= total; sent += piece.size())
            chunks.append({piece, 0});
        // In the rows with a limit this event lies beyond it and must not be reached. In the last
        // row it is what lets the stream end well.
        chunks.append({sseEvent("canvas.answer.completed", completedJson()), 0});
        FakeReply reply = FakeReply::eventStream(chunks);
        reply.holdOpen = holdOpen;
        server.enqueue(reply);
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        // Counted, not kept: the deltas alone are megabytes.
        const auto read = [](RailwayEventStream stream) -> QCoro::Task<QStringList> {
            QStringList out;
            int deltaCount = 0;
            try {
                while (auto event = co_await stream.next()) {
                    if (event->as<CanvasStreamEvent::Delta>())
                        ++deltaCount;
                    else
                        out.append(describeEvent(*event));
                }
                out.append(QStringLiteral("end"));
            } catch (...) {
                out.append(describeError(std::current_exception()));
            }
            // The count goes first, so the checks below read it with first() and compare the
            // remaining entries from index 1 on.
            out.prepend(QString::number(deltaCount));
            co_return out;
        };
        RailwayEventStream stream = limit > 0 ? client.startEventStream("/v1/questions", questionBody(), limit)
                                              : client.startEventStream("/v1/questions", questionBody());
        const auto result = runTask(read(std::move(stream)), 30000);
        QVERIFY2(result.done, "the stream went on reading an answer without end");
        QCOMPARE(result.value->mid(1).join(u'|'), expected);
        // Only pieces that start with an event line carry deltas. For those, at least one must
        // have arrived before the end or the cut; the keep-alive pieces start with ":" and give
        // none.
        if (piece.startsWith("event:"))
            QVERIFY(result.value->first().toInt() > 0);
        if (holdOpen)
            QVERIFY(server.waitForClientClose());
    }

    // The events before the limit reach the consumer also when the bytes past it came in the same
    // read: the answer is cut after them, never before.
    void theEventsBeforeTheLimitArriveWhateverTheReads_data()
    {
        QTest::addColumn<int>("chunkSize"); // 0: one piece
        QTest::newRow("one piece") << 0;
        QTest::newRow("pieces of 7") << 7;
    }
    void theEventsBeforeTheLimitArriveWhateverTheReads()
    {
        QFETCH(int, chunkSize);
        const QByteArray events = sseEvent("canvas.question.created", createdJson())
                                  + sseEvent("canvas.answer.delta", deltaJson("Hel")) + sseEvent("canvas.answer.delta", deltaJson("lo"));
        // The comments add 4096 × 7 = 28,672 bytes. The limit used below is 100 bytes past the
        // events, so it falls inside the fifteenth comment line: 14 lines take 98 bytes.
        const QByteArray all = events + QByteArray(": ping\n").repeated(4096);
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeReply reply = FakeReply::eventStream(chunkSize ? chunked(all, chunkSize) : QList<FakeReply::Chunk>{{all, 0}});
        reply.holdOpen = true;
        server.enqueue(reply);
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        // The limit depends on the events' own size, so the three events always fit under it,
        // whatever the JSON helpers produce.
        const auto result = runTask(collect(client.startEventStream("/v1/questions", questionBody(), events.size() + 100)));
        QVERIFY(result.done);
        QCOMPARE(result.value->join(u'|'), QStringLiteral("created:fresh|delta:Hel|delta:lo|transport:dataLengthExceedsMaximum"));
    }

    void droppingTheStreamBeforeTheAnswerAbortsIt()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        // A comment line is no event, so the answer has begun but a consumer would still have
        // nothing to take.
        FakeReply reply = FakeReply::eventStream({{": waiting\n", 0}});
        reply.holdOpen = true;
        server.enqueue(reply);
        const RailwayAPIClient client = makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>());
        {
            RailwayEventStream stream = client.startEventStream("/v1/questions", questionBody());
            // Waits until the request has reached the server, then lets the event loop run so that
            // the reply can arrive. Cancelling earlier would test a request that was perhaps not
            // yet sent.
            QVERIFY(server.waitForRequests(1));
            QTest::qWait(50);
            // The stream is cancelled without next() having been called, and it has to report its
            // end at once, before the event loop runs again.
            stream.cancel();
            QVERIFY(stream.isEnded());
        }
        QVERIFY(server.waitForClientClose());
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing when linking.
TOVAN_TEST(RailwayEventStreamTest)
#include "tst_RailwayEventStream.moc"
