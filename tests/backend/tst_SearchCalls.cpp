/*
 * Checks the global search call from both ends: what a JSON reply turns into, and what request a
 * query and mode put on the wire. Most cases start from one valid reply, change a single value in
 * it and compare the result as an Ending, so values, client errors and decoding failures fit in
 * one expected column. The request tests run the real call against a fake HTTP server started by
 * CallRig, which must be up before the call runs, and then read back the requests it recorded.
 */
#include "RepoCallSupport.h"
#include "TestRegistry.h"

#include "backend/client/RailwaySearchCalls.h"
#include "foundation/UuidText.h"

#include <QTest>

namespace searchcallstest {
using namespace tovan;
using namespace tovan::test;

const Ending kValue = Ending::withValue();
const Ending kUnsupported = Ending::clientError(RailwayClientError::Case::unsupportedAPIContract);
const Ending kInvalid = Ending::clientError(RailwayClientError::Case::invalidResponse);

// The page number 3 is read back in typesAndRoundTrip. The source and quiz set ids are explicit
// nulls, so the valid reply also covers null optional keys, while the bare hit there covers absent
// ones.
QByteArray hit()
{
    return jq("{'id':'q-1','type':'question','title':'What is a cell?','meta':'Biology','badge':'Question',"
              "'workspaceId':'AAAAAAAA-0000-4000-8000-000000000001','workspaceName':'Biology',"
              "'canvasId':'BBBBBBBB-0000-4000-8000-000000000001','artifactId':'CCCCCCCC-0000-4000-8000-000000000001',"
              "'sourceId':null,'pageNumber':3,'quizSetId':null}");
}

// The item is pasted in as raw text, so it must already be a complete JSON object.
QByteArray reply(const QByteArray& item = hit())
{
    return "{\"schemaVersion\":1,\"contractVersion\":\"global-search-v1\",\"items\":[" + item
         + "],\"reusedQueryEmbedding\":false}";
}

Ending decodeAndAccept(const QByteArray& json)
{
    // Decoding runs before acceptance, and that order decides which error a row sees: a
    // schemaVersion of the wrong JSON type fails in decode, while a well-typed but unsupported one
    // gets through and is refused by the acceptance step. Other exception types are not caught
    // here.
    try {
        acceptGlobalSearchResponse(GlobalSearchResponse::decode(JsonValueRef::parse(json)));
        return kValue;
    } catch (const RailwayClientError& e) {
        return Ending::clientError(e.errorCase());
    } catch (const DecodingError&) {
        return Ending::decodingError();
    }
}

} // namespace searchcallstest

class SearchCallsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Decoding and the acceptance rule, one edit of a valid reply per row: an unknown hit type
    // fails the whole reply.
    void decodeAndAccept_data()
    {
        using namespace searchcallstest;
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Ending>("expected");
        const QByteArray r = reply();
        QTest::newRow("valid") << r << kValue;
        // The contract version may be absent or null, but when present it must match exactly,
        // including letter case, as the next rows show.
        QTest::newRow("contract absent") << edited(r, "contractVersion", QJsonValue::Undefined) << kValue;
        QTest::newRow("contract null") << edited(r, "contractVersion", QJsonValue::Null) << kValue;
        QTest::newRow("other contract") << edited(r, "contractVersion", "global-search-v2") << kUnsupported;
        QTest::newRow("contract in capitals") << edited(r, "contractVersion", "GLOBAL-SEARCH-V1") << kUnsupported;
        QTest::newRow("schema 2") << edited(r, "schemaVersion", 2) << kUnsupported;
        // The text \"1\" is not converted to the number 1, so this is a decoding error and not an
        // unsupported contract like schema 2.
        QTest::newRow("schema as text") << edited(r, "schemaVersion", "1") << Ending::decodingError();
        QTest::newRow("no items") << edited(r, "items", QJsonArray()) << kValue;
        QTest::newRow("embedding flag missing") << edited(r, "reusedQueryEmbedding", QJsonValue::Undefined)
                                                << Ending::decodingError();
        QTest::newRow("badge missing") << edited(r, "items.0.badge", QJsonValue::Undefined) << Ending::decodingError();
        QTest::newRow("plural type") << edited(r, "items.0.type", "questions") << Ending::decodingError();
        QTest::newRow("capitalised type") << edited(r, "items.0.type", "Question") << Ending::decodingError();
        QTest::newRow("unknown type") << edited(r, "items.0.type", "flashcard") << Ending::decodingError();
        QTest::newRow("canvas id not a uuid") << edited(r, "items.0.canvasId", "canvas-1") << Ending::decodingError();
        // A page number is a whole number: 1.5 is refused, not rounded, although the key itself
        // may be null or missing.
        QTest::newRow("page with a fraction") << edited(r, "items.0.pageNumber", 1.5) << Ending::decodingError();
        QTest::newRow("workspace id missing") << edited(r, "items.0.workspaceId", QJsonValue::Undefined)
                                              << Ending::decodingError();
        QTest::newRow("unknown key ignored") << edited(r, "items.0.score", 0.9) << kValue;
    }
    void decodeAndAccept()
    {
        QFETCH(QByteArray, json);
        QFETCH(tovan::test::Ending, expected);
        // The qualified name is needed because this slot has the same name as the helper and would
        // hide it.
        QCOMPARE(searchcallstest::decodeAndAccept(json), expected);
    }

    // Every type text maps to its case; a bare workspace hit encodes back without its optional keys.
    void typesAndRoundTrip()
    {
        using namespace searchcallstest;
        for (GlobalSearchItemType type : globalSearchItemType::allCases())
            QVERIFY(globalSearchItemType::fromRawValue(globalSearchItemType::rawValue(type)) == type);
        // The loop above covers just what allCases() lists, so a case left out of that list would
        // go unseen there. The fixed count catches it, and has to be raised when a type is added.
        QCOMPARE(globalSearchItemType::allCases().size(), 9);
        const QByteArray bare = jq("{'id':'w-1','type':'workspace','title':'Biology','meta':'3 notebooks','badge':'',"
                                   "'workspaceId':'AAAAAAAA-0000-4000-8000-000000000001','workspaceName':'Biology'}");
        const GlobalSearchItem item = GlobalSearchItem::decode(JsonValueRef::parse(bare));
        QVERIFY(!item.canvasId && !item.artifactId && !item.sourceId && !item.pageNumber && !item.quizSetId);
        QCOMPARE(tovan::test::object(item.encode().toJson()), tovan::test::object(bare));
        const GlobalSearchResponse decoded = GlobalSearchResponse::decode(JsonValueRef::parse(reply()));
        // The full hit is encoded and decoded again, and the two decoded values are compared
        // rather than their texts, so key order and spacing play no part.
        QCOMPARE(GlobalSearchResponse::decode(JsonValueRef::parse(decoded.encode().toJson())), decoded);
        QCOMPARE(decoded.items.at(0).pageNumber, std::optional<qint64>(3));
    }

    // The query travels as typed inside one "q" item, then "mode"; 5 s quick, 10 s semantic.
    void request_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain quick") << "cell" << true << QByteArray("q=cell&mode=quick");
        QTest::newRow("plain semantic") << "cell" << false << QByteArray("q=cell&mode=semantic");
        // An unescaped ampersand would end q after the a and add a second mode item. Written as
        // %26, with the equals sign as %3D, the whole text stays the value of q.
        QTest::newRow("ampersand stays in q") << "a&mode=x" << true << QByteArray("q=a%26mode%3Dx&mode=quick");
        QTest::newRow("hash") << "C#" << true << QByteArray("q=C%23&mode=quick");
        // Many servers read a bare plus in a query as a space, so 1+1 has to go out as 1%2B1.
        QTest::newRow("plus is not a space") << "1+1" << true << QByteArray("q=1%2B1&mode=quick");
        QTest::newRow("spaces kept, not trimmed") << " two words " << true << QByteArray("q=%20two%20words%20&mode=quick");
        // Characters outside ASCII go out as their percent-encoded UTF-8 bytes: ü becomes %C3%BC,
        // and each of the two Japanese characters takes three bytes.
        QTest::newRow("non-ASCII") << QString::fromUtf8("Zürich 東京") << false
                                   << QByteArray("q=Z%C3%BCrich%20%E6%9D%B1%E4%BA%AC&mode=semantic");
        QTest::newRow("case kept") << "DNA" << true << QByteArray("q=DNA&mode=quick");
    }
    void request()
    {
        using namespace searchcallstest;
        QFETCH(QString, query);
        QFETCH(bool, quick);
        QFETCH(QByteArray, bytes);
        const GlobalSearchMode mode = quick ? GlobalSearchMode::quick : GlobalSearchMode::semantic;
        // The request is first built alone to check the timeout, which the server cannot observe.
        // The same query and mode then go through the real call below.
        const RailwayRequest built = railwayRequests::globalSearch(query, mode);
        QCOMPARE(built.method, QStringLiteral("GET"));
        QCOMPARE(built.timeout, std::chrono::milliseconds(quick ? 5000 : 10000));
        QVERIFY(!built.body);

        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/v1/search", FakeReply::json(200, reply()));
        const auto outcome = runTask(globalSearch(rig.client(), query, mode));
        QCOMPARE(ending(outcome), kValue);
        QCOMPARE(outcome.value->items.size(), 1);
        const RecordedRequest sent = rig.server.lastRequest();
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.path, QByteArray("/v1/search"));
        // The recorded query is compared in its encoded form, so a change in escaping or in item
        // order fails here even if it would decode to the same values.
        QCOMPARE(sent.query, bytes);
        QVERIFY(sent.body.isEmpty());
        QVERIFY(!sent.hasHeader("Content-Type"));
        QVERIFY(!sent.hasHeader("X-Tovan-Request-Contract-Version"));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer access-token-1"));
        QCOMPARE(sent.header("X-Tovan-Client-Platform"), QByteArray("macos"));
    }

    void unencodableQuerySendsNothing()
    {
        using namespace searchcallstest;
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/v1/search", FakeReply::json(200, reply()));
        // 0xDC00 is a low surrogate with no high surrogate before it, so the text has no valid
        // UTF-8 form. The call must end with invalidResponse before it sends anything; the route
        // above would answer 200 if a request did go out.
        const auto outcome = runTask(globalSearch(rig.client(), QStringLiteral("ab") + QChar(0xDC00), GlobalSearchMode::quick));
        QCOMPARE(ending(outcome), kInvalid);
        QVERIFY(rig.server.requests().isEmpty());
    }

    // A 401 refreshes once and sends once more; a second 401 is the caller's.
    void oneRefreshOn401_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("sent");
        QTest::addColumn<tovan::test::Ending>("expected");
        QTest::newRow("401 then 200") << QList<int>{401, 200} << 2 << searchcallstest::kValue;
        QTest::newRow("401 twice") << QList<int>{401, 401} << 2
                                   << tovan::test::Ending::clientError(tovan::RailwayClientError::Case::unauthorized);
    }
    void oneRefreshOn401()
    {
        using namespace searchcallstest;
        QFETCH(QList<int>, statuses);
        QFETCH(int, sent);
        QFETCH(Ending, expected);
        CallRig rig;
        QVERIFY(rig.start());
        // Replies are queued in order, one for each expected request, so the second status answers
        // the retry.
        for (int status : statuses)
            rig.server.enqueue(FakeReply::json(status, status == 200 ? reply() : QByteArray("{}")));
        const auto outcome = runTask(globalSearch(rig.client(), QStringLiteral("cell"), GlobalSearchMode::semantic));
        QCOMPARE(ending(outcome), expected);
        QCOMPARE(rig.server.requestCount(), sent);
        // One refresh is expected in both rows: the second 401 must not start another, or a
        // rejected account could loop.
        QCOMPARE(rig.tokens->refreshCalls, 1);
        // Index 1 exists because the request count was checked to be 2 above. The retry must carry
        // the refreshed token and repeat the same query.
        QCOMPARE(rig.server.requests().at(1).header("Authorization"), QByteArray("Bearer access-token-2"));
        QCOMPARE(rig.server.requests().at(1).query, QByteArray("q=cell&mode=semantic"));
    }
};

TOVAN_TEST(SearchCallsTest)
#include "tst_SearchCalls.moc"
