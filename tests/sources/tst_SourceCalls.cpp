/*
 * Checks the client calls for sources at three levels: the requests as they are built, the calls
 * as run against a fake HTTP server, and the repository that wraps some of them. The builder and
 * multipart form tests need no server and compare the built values directly. The other tests start
 * a CallRig, give its server the replies, run the call with runTask, and compare how it ended and
 * what the server recorded. Where a test has a _data partner, that partner supplies the rows and
 * the test reads them with QFETCH by column name. Replies come from shared fixtures, with single
 * fields changed or removed to reach one particular check.
 */
#include "RepoCallSupport.h"
#include "SourceFixtures.h"
#include "TestRegistry.h"

#include "backend/client/RailwaySourceCalls.h"
#include "backend/repositories/RailwaySourceRepository.h"
#include "foundation/UuidText.h"

#include <QTest>

// Qt Test stores row values by metatype, so a custom type must be declared here before it can
// serve as a column, as RailwayRequest does in requestTable. The macro has to stand at global
// scope, outside the namespaces.
Q_DECLARE_METATYPE(tovan::RailwayClientError::Case)
Q_DECLARE_METATYPE(tovan::RailwayRequest)

namespace sourcecallstest {
using namespace tovan;
using namespace tovan::test;
namespace fx = tovan::test::sourcefixtures;

// The ids are parsed once, before the tests run, and the parse results are dereferenced unchecked,
// so each text has to be a well-formed UUID.
const QUuid kWorkspace = *uuid::parse(fx::workspaceID);
const QUuid kSource = *uuid::parse(fx::sourceID);
const QUuid kNotebook = *uuid::parse(fx::notebookID);
const QUuid kAnnotation = *uuid::parse(fx::annotationID);
const QUuid kTopic = *uuid::parse(QStringLiteral("22222222-0000-4000-8000-000000000002"));
// Differs from kSource only in its last digits (FF against 02), which makes it a second valid
// source id that a comparison of the leading part alone would not tell apart.
const QUuid kOther = *uuid::parse(QStringLiteral("BBBBBBBB-0000-4000-8000-0000000000FF"));
// Ids in paths are expected in lower case, while the JSON bodies carry them in upper case, so this
// text must not be reused to check a body.
const QByteArray kSourcePath = "/v1/sources/bbbbbbbb-0000-4000-8000-000000000002";

// Serves both outcomes of the calls in mutations, whose reply has no content beyond a success
// flag.
QByteArray mutationReply(bool success)
{
    return success ? jq("{'schemaVersion':1,'success':true}") : jq("{'schemaVersion':1,'success':false}");
}

// These two carry no payload: comparing with kSuccess shows only that a call produced a value, so
// tests that care about the content check it separately.
const Ending kDecoding = Ending::decodingError();
const Ending kSuccess = Ending::withValue();

} // namespace sourcecallstest

// Qt Test runs the private slots, once per row where a _data slot of the same name exists. Each
// networked run creates its own CallRig, so request counts, queued replies and token counters
// start fresh. Because the Q_OBJECT class is defined in a .cpp file, the .moc file must be
// included after it.
class SourceCallsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Method, path, body keys, contract header and time-out of every call, as built.
    void requestTable_data()
    {
        using namespace sourcecallstest;
        using namespace tovan;
        // The values of each row below must be streamed in the order in which these columns are
        // added.
        QTest::addColumn<RailwayRequest>("request");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("bodyKeys"); // empty: no body
        QTest::addColumn<int>("timeoutSeconds");
        // The expected keys are written in alphabetical order. requestTable compares lists, so the
        // order counts as well as the content.
        const QStringList versions{"contractVersion", "schemaVersion"};
        const QString src = QString::fromLatin1(kSourcePath);
        QTest::newRow("workspace sources") << railwayRequests::workspaceSources(kWorkspace) << "GET"
                                           << "/v1/workspaces/aaaaaaaa-0000-4000-8000-000000000001/sources"
                                           << QStringList{} << 70;
        // The source id does not appear in the path here; it travels in the body as operationId,
        // while the workspace id is in the path.
        QTest::newRow("import url") << railwayRequests::importSourceURL("https://x.org", kWorkspace, kSource) << "POST"
                                    << "/v1/workspaces/aaaaaaaa-0000-4000-8000-000000000001/sources/url"
                                    << QStringList{"contractVersion", "operationId", "schemaVersion", "url"} << 180;
        // Without force the path has no query at all, rather than something like force=0. The next
        // row shows the only query that is added.
        QTest::newRow("process") << railwayRequests::processSource(kSource, false) << "POST" << src + "/process"
                                 << versions << 300;
        QTest::newRow("process forced") << railwayRequests::processSource(kSource, true) << "POST"
                                        << src + "/process?force=1" << versions << 300;
        // The ids go in the body of the DELETE and the path stays that of the collection, so one
        // request can remove several sources.
        QTest::newRow("delete sources") << railwayRequests::deleteSources({kSource}) << "DELETE" << "/v1/sources"
                                        << QStringList{"contractVersion", "ids", "schemaVersion"} << 70;
        QTest::newRow("detail") << railwayRequests::sourceDetail(kSource) << "GET" << src + "/detail" << QStringList{} << 70;
        // Content is given 180 seconds, unlike the other reads in this table, which have 70.
        QTest::newRow("content") << railwayRequests::sourceContent(kSource) << "GET" << src + "/content" << QStringList{}
                                 << 180;
        QTest::newRow("signed url") << railwayRequests::signedSourceURL(kSource) << "GET" << src + "/signed-url"
                                    << QStringList{} << 70;
        QTest::newRow("annotations") << railwayRequests::sourceAnnotations(kSource) << "GET" << src + "/annotations"
                                     << QStringList{} << 70;
        QTest::newRow("questions") << railwayRequests::sourceQuestions(kSource) << "GET" << src + "/questions"
                                   << QStringList{} << 70;
        QTest::newRow("citations") << railwayRequests::sourceCitations(kSource) << "GET" << src + "/citations"
                                   << QStringList{} << 70;
        // This DELETE names its target wholly in the path, yet it still needs a body for the two
        // version fields.
        QTest::newRow("delete annotation") << railwayRequests::deleteSourceAnnotation(kSource, kAnnotation) << "DELETE"
                                           << src + "/annotations/dddddddd-0000-4000-8000-000000000004" << versions << 70;
        // The notebook is in the path and the source in the body. Link and unlink share path and
        // body keys, so the HTTP method alone separates them.
        QTest::newRow("link") << railwayRequests::linkSourceToNotebook(kSource, kNotebook) << "PATCH"
                              << "/v1/notebooks/cccccccc-0000-4000-8000-000000000003/sources/link"
                              << QStringList{"contractVersion", "schemaVersion", "sourceId"} << 70;
        QTest::newRow("unlink") << railwayRequests::unlinkSourceFromNotebook(kSource, kNotebook) << "DELETE"
                                << "/v1/notebooks/cccccccc-0000-4000-8000-000000000003/sources/link"
                                << QStringList{"contractVersion", "schemaVersion", "sourceId"} << 70;
        // The two topic calls differ in their last path segment and in their time-out: 180 seconds
        // for principles, 70 for the notebook.
        QTest::newRow("topic principles") << railwayRequests::topicPrinciples(kSource, kTopic) << "POST"
                                          << src + "/topics/22222222-0000-4000-8000-000000000002/principles" << versions
                                          << 180;
        QTest::newRow("topic notebook") << railwayRequests::topicNotebook(kSource, kTopic) << "POST"
                                        << src + "/topics/22222222-0000-4000-8000-000000000002/notebook" << versions << 70;
    }
    // Works on the built request alone, with no client or server, so a mismatch here points at the
    // request builder.
    void requestTable()
    {
        QFETCH(tovan::RailwayRequest, request);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QStringList, bodyKeys);
        QFETCH(int, timeoutSeconds);
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, path);
        // The table holds seconds and the request holds a duration, so 70 in a row is compared as
        // 70000 milliseconds.
        QCOMPARE(request.timeout, std::chrono::milliseconds(timeoutSeconds * 1000));
        // An empty key list stands for a request with no body, so a body that is present but has
        // no keys would fail here.
        QCOMPARE(request.body.has_value(), !bodyKeys.isEmpty());
        if (request.body) {
            // The qualification is needed: the fetched column is a local variable also called
            // bodyKeys and would hide the helper function.
            QCOMPARE(tovan::test::bodyKeys(*request.body), bodyKeys);
            const QJsonObject body = tovan::test::object(*request.body);
            // A missing field reads as 0 here and as an empty string below, so absence fails these
            // checks just as a wrong value does.
            QCOMPARE(body.value("schemaVersion").toInt(), 1);
            QCOMPARE(body.value("contractVersion").toString(), QStringLiteral("source-ingestion-v1"));
        }
    }

    // The comparisons are on text and therefore case-sensitive, unlike comparisons of QUuid
    // values. A builder that wrote the ids in lower case would fail on kOther, whose expected text
    // is spelled out in capitals.
    void bodiesCarryUpperCaseIds()
    {
        using namespace sourcecallstest;
        const auto link = tovan::test::object(*tovan::railwayRequests::linkSourceToNotebook(kSource, kNotebook).body);
        QCOMPARE(link.value("sourceId").toString(), QString::fromLatin1(fx::sourceID));
        const auto import = tovan::test::object(*tovan::railwayRequests::importSourceURL("u", kWorkspace, kSource).body);
        QCOMPARE(import.value("operationId").toString(), QString::fromLatin1(fx::sourceID));
        // The ids are passed with the larger one first and expected in that same order, so a
        // builder that sorted them (…0002 before …00FF) would fail.
        const auto del = tovan::test::object(*tovan::railwayRequests::deleteSources({kOther, kSource}).body);
        QCOMPARE(del.value("ids").toArray(), (QJsonArray{"BBBBBBBB-0000-4000-8000-0000000000FF", fx::sourceID}));
    }

    // Each call against the server: what goes out, and which replies it accepts.
    void workspaceSources_data()
    {
        using namespace sourcecallstest;
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Ending>("expected");
        // Two kinds of refusal are kept apart: a reply in a version the client does not support,
        // and a reply in the right version that answers for something else than was asked.
        const Ending unsupported = Ending::clientError(tovan::RailwayClientError::Case::unsupportedSourceIngestionContract);
        const Ending invalid = Ending::clientError(tovan::RailwayClientError::Case::invalidResponse);
        QTest::newRow("accepted") << fx::snapshotWithItem() << kSuccess;
        QTest::newRow("schema 2") << edited(fx::snapshot(), "schemaVersion", 2) << unsupported;
        QTest::newRow("other contract") << edited(fx::snapshot(), "contractVersion", "source-ingestion-v2") << unsupported;
        // The contract name has to match exactly. Unlike ids, it is not compared without regard to
        // case.
        QTest::newRow("contract in capitals") << edited(fx::snapshot(), "contractVersion", "SOURCE-INGESTION-V1")
                                              << unsupported;
        QTest::newRow("another workspace") << edited(fx::snapshot(), "workspaceId", "AAAAAAAA-0000-4000-8000-0000000000FF")
                                           << invalid;
        // Both the workspace and the schema version are wrong here. The expected error is the one
        // for the version, which fixes the order of the checks: a reply in an unknown version is
        // not judged by its ids.
        QTest::newRow("versions before workspace")
            << edited(edited(fx::snapshot(), "workspaceId", "AAAAAAAA-0000-4000-8000-0000000000FF"), "schemaVersion", 2)
            << unsupported;
        // Removing the required sources field makes decoding fail, which is reported differently
        // from the two client errors above.
        QTest::newRow("undecodable") << edited(fx::snapshot(), "sources", removed()) << kDecoding;
    }
    void workspaceSources()
    {
        using namespace sourcecallstest;
        QFETCH(QByteArray, reply);
        QFETCH(Ending, expected);
        CallRig rig;
        // QVERIFY leaves the test function on failure, so nothing below runs against a server that
        // did not start.
        QVERIFY(rig.start());
        rig.server.route("GET", "/v1/workspaces/aaaaaaaa-0000-4000-8000-000000000001/sources", FakeReply::json(200, reply));
        const auto outcome = runTask(tovan::fetchWorkspaceSources(rig.client(), kWorkspace));
        QCOMPARE(ending(outcome), expected);
        // These checks hold for the refused rows too, since the request is the same whatever the
        // reply turns out to be.
        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.method, QByteArray("GET"));
        // A read has no body, so it must announce neither a content type nor a request contract.
        // The contract header is expected on calls that do send a body, as in processSource.
        QVERIFY(!r.hasHeader("Content-Type"));
        QVERIFY(!r.hasHeader("X-Tovan-Request-Contract-Version"));
        QVERIFY(r.body.isEmpty());
    }

    void processSource_data()
    {
        using namespace sourcecallstest;
        QTest::addColumn<bool>("force");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Ending>("expected");
        const Ending unsupported = Ending::clientError(tovan::RailwayClientError::Case::unsupportedSourceIngestionContract);
        QTest::newRow("plain") << false << fx::processing() << kSuccess;
        QTest::newRow("forced") << true << fx::processing() << kSuccess;
        QTest::newRow("schema 2") << false << edited(fx::processing(), "schemaVersion", 2) << unsupported;
        QTest::newRow("later contract") << false << edited(fx::processing(), "contractVersion", "source-ingestion-v2")
                                        << unsupported;
        QTest::newRow("contract letter case") << false << edited(fx::processing(), "contractVersion", "Source-Ingestion-V1")
                                              << unsupported;
        // Together with the next row this separates optional from required fields: a reply without
        // citationState is accepted, while one without extractionReady does not decode.
        QTest::newRow("no citationState") << false << edited(fx::processing(), "citationState", removed()) << kSuccess;
        QTest::newRow("no extractionReady") << false << edited(fx::processing(), "extractionReady", removed())
                                            << kDecoding;
    }
    void processSource()
    {
        using namespace sourcecallstest;
        QFETCH(bool, force);
        QFETCH(QByteArray, reply);
        QFETCH(Ending, expected);
        CallRig rig;
        QVERIFY(rig.start());
        // The route is registered without a query, and the forced row has to reach it as well, so
        // the query is checked on the recorded request instead.
        rig.server.route("POST", kSourcePath + "/process", FakeReply::json(200, reply));
        // The tovan:: prefix is required: inside this class the plain name processSource means the
        // test slot, which hides the client function.
        const auto outcome = runTask(tovan::processSource(rig.client(), kSource, force));
        QCOMPARE(ending(outcome), expected);
        const RecordedRequest r = rig.server.lastRequest();
        // The presence of a query is checked apart from its text, because a bare question mark at
        // the end of the path would also give an empty query.
        QCOMPARE(r.hasQuery, force);
        QCOMPARE(r.query, force ? QByteArray("force=1") : QByteArray());
        QCOMPARE(r.header("X-Tovan-Request-Contract-Version"), QByteArray("source-ingestion-v1"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    }

    void sourceDetail_data()
    {
        using namespace sourcecallstest;
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Ending>("expected");
        const Ending unsupported = Ending::clientError(tovan::RailwayClientError::Case::unsupportedSourceIngestionContract);
        QTest::newRow("accepted") << fx::detail() << kSuccess;
        QTest::newRow("schema 2") << edited(fx::detail(), "schemaVersion", 2) << unsupported;
        // The contract given here is well formed but belongs to something other than source
        // ingestion, so a check for just some contract name would not be enough.
        QTest::newRow("other contract") << edited(fx::detail(), "contractVersion", "claim-citations-v1") << unsupported;
    }
    void sourceDetail()
    {
        using namespace sourcecallstest;
        QFETCH(QByteArray, reply);
        QFETCH(Ending, expected);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", kSourcePath + "/detail", FakeReply::json(200, reply));
        QCOMPARE(ending(runTask(tovan::fetchSourceDetail(rig.client(), kSource))), expected);
    }

    // Runs the four reads on one rig, each with its own route. The annotation, question and
    // citation replies carry a schemaVersion but no contractVersion, and they must be accepted
    // like that.
    void readerReads()
    {
        using namespace sourcecallstest;
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", kSourcePath + "/content", FakeReply::json(200, fx::content()));
        rig.server.route("GET", kSourcePath + "/annotations",
                         FakeReply::json(200, compactJson(QJsonObject{{"schemaVersion", 1},
                                                                      {"annotations", QJsonArray{object(fx::annotation())}}})));
        rig.server.route("GET", kSourcePath + "/questions",
                         FakeReply::json(200, compactJson(QJsonObject{{"schemaVersion", 1},
                                                                      {"questions", QJsonArray{object(fx::questionAnchor())}}})));
        rig.server.route("GET", kSourcePath + "/citations",
                         FakeReply::json(200, compactJson(QJsonObject{{"schemaVersion", 1}, {"citations", QJsonArray{}}})));
        const auto content = runTask(tovan::fetchSourceContent(rig.client(), kSource));
        // On failure this prints how the call ended and leaves the test, so the dereferences that
        // follow are reached only when there is a value. The same pattern recurs throughout the
        // class.
        QVERIFY2(content.value, qPrintable(content.describe()));
        QCOMPARE(content.value->sections.size(), 1);
        const auto annotations = runTask(tovan::fetchSourceAnnotations(rig.client(), kSource));
        QVERIFY2(annotations.value, qPrintable(annotations.describe()));
        QCOMPARE(annotations.value->size(), 1);
        QCOMPARE(annotations.value->at(0).id, kAnnotation);
        const auto questions = runTask(tovan::fetchSourceQuestions(rig.client(), kSource));
        QVERIFY2(questions.value, qPrintable(questions.describe()));
        QCOMPARE(questions.value->size(), 1);
        const auto citations = runTask(tovan::fetchSourceCitations(rig.client(), kSource));
        QVERIFY2(citations.value, qPrintable(citations.describe()));
        // An empty list is a proper result here, distinct from having no value.
        QVERIFY(citations.value->isEmpty());
        // Four calls and four requests: none of the reads was repeated or fetched something extra.
        QCOMPARE(rig.server.requestCount(), 4);
    }

    // A source's whole text of many megabytes is decoded away from the interface thread: the same
    // content comes back, and an answer that does not decode still fails as one that does not decode.
    void aLongContentDecodesOnAWorker_data()
    {
        QTest::addColumn<bool>("valid");
        QTest::addColumn<Ending>("expected");
        QTest::newRow("decodes") << true << sourcecallstest::kSuccess;
        QTest::newRow("does not decode") << false << sourcecallstest::kDecoding;
    }
    void aLongContentDecodesOnAWorker()
    {
        using namespace sourcecallstest;
        QFETCH(bool, valid);
        QFETCH(Ending, expected);
        CallRig rig;
        QVERIFY(rig.start());
        // Each line takes 42 bytes in UTF-8, with two for the accented letter and four for the
        // book sign, so 120000 lines give 5040000 bytes before JSON escaping. The book sign is
        // also a surrogate pair in UTF-16, so the later comparison would show characters damaged
        // on the way.
        const QString text = QStringLiteral("A line of a long book, \u00e9 and \U0001F4D6 in it.\n").repeated(120000);
        QJsonObject o = object(fx::content());
        o["sections"] = QJsonArray{QJsonObject{{"label", "Book"}, {"text", text}}};
        // A number where the title should be text spoils the decoding while the body stays just as
        // long, so both rows send a reply of similar size.
        if (!valid)
            o["title"] = 42;
        const QByteArray body = compactJson(o);
        // Guards the test itself: if the text were shortened below 4194304 bytes, the reply might
        // no longer count as long and the test would pass without showing anything.
        QVERIFY(body.size() > 4 * 1024 * 1024);
        rig.server.route("GET", kSourcePath + "/content", FakeReply::json(200, body));
        const auto content = runTask(tovan::fetchSourceContent(rig.client(), kSource));
        QCOMPARE(ending(content), expected);
        if (valid) {
            QCOMPARE(content.value->sections.size(), 1);
            // Compares the entire text and not only its length, since a wrong join or a lost
            // character could leave the rest intact.
            QCOMPARE(content.value->sections.at(0).text, text);
            QCOMPARE(content.value->title, QStringLiteral("Lecture"));
        }
    }

    // Each row is a link as the backend might return it, with the setting for loopback addresses
    // and whether the client may hand the link on.
    void signedURL_data()
    {
        using namespace sourcecallstest;
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowLoopback");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://files.example.com/a.pdf?token=1" << false << true;
        // URL schemes are case-insensitive, so capitals must not lead to a refusal.
        QTest::newRow("https capitals") << "HTTPS://files.example.com/a.pdf" << false << true;
        QTest::newRow("http") << "http://files.example.com/a.pdf" << false << false;
        QTest::newRow("file") << "file:///etc/passwd" << false << false;
        QTest::newRow("relative") << "/a.pdf" << false << false;
        // The scheme alone is not enough: this link has an empty host between the second and third
        // slash and must be refused.
        QTest::newRow("https without host") << "https:///a.pdf" << false << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
        QTest::newRow("loopback http refused by default") << "http://127.0.0.1:8080/a.pdf" << false << false;
        // Plain http needs both conditions at once, the setting and a loopback host. The row
        // before lacks the setting and the row after lacks the host.
        QTest::newRow("loopback http behind the seam") << "http://127.0.0.1:8080/a.pdf" << true << true;
        QTest::newRow("other http behind the seam") << "http://files.example.com/a.pdf" << true << false;
    }
    void signedURL()
    {
        using namespace sourcecallstest;
        QFETCH(QString, url);
        QFETCH(bool, allowLoopback);
        QFETCH(bool, accepted);
        CallRig rig;
        QVERIFY(rig.start());
        // No "expiresAt": the link is still returned.
        rig.server.route("GET", kSourcePath + "/signed-url",
                         FakeReply::json(200, compactJson(QJsonObject{{"schemaVersion", 1}, {"signedUrl", url}})));
        const auto outcome = runTask(tovan::fetchSignedSourceURL(rig.client(), kSource, allowLoopback));
        if (accepted) {
            QVERIFY2(outcome.value, qPrintable(outcome.describe()));
            // Compared as QUrl values, so a link written with a capitalised scheme is not required
            // to come back letter for letter.
            QCOMPARE(*outcome.value, QUrl(url));
        } else {
            // Confirms that there is a client error before the next line dereferences it. Without
            // this check, an outcome that ended in another way would be read through an empty
            // result.
            QVERIFY2(outcome.railwayError(), qPrintable(outcome.describe()));
            QCOMPARE(outcome.railwayError()->errorCase(), tovan::RailwayClientError::Case::invalidResponse);
        }
    }

    // The text in the first column selects the call in mutations, and any value other than delete
    // or link falls through to unlink, so a new row needs its own branch there.
    void mutations_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("delete annotation") << "delete" << QByteArray("DELETE")
                                           << sourcecallstest::kSourcePath + "/annotations/dddddddd-0000-4000-8000-000000000004";
        QTest::newRow("link") << "link" << QByteArray("PATCH")
                              << QByteArray("/v1/notebooks/cccccccc-0000-4000-8000-000000000003/sources/link");
        QTest::newRow("unlink") << "unlink" << QByteArray("DELETE")
                                << QByteArray("/v1/notebooks/cccccccc-0000-4000-8000-000000000003/sources/link");
    }
    void mutations()
    {
        using namespace sourcecallstest;
        QFETCH(QString, which);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        // The lambda has several return statements and no declared return type, so all three calls
        // must give exactly the same outcome type. It takes the client as a parameter because each
        // pass uses a different rig.
        const auto run = [&](const tovan::RailwayAPIClient& client) {
            if (which == "delete")
                return runTask(tovan::deleteSourceAnnotation(client, kSource, kAnnotation));
            if (which == "link")
                return runTask(tovan::linkSourceToNotebook(client, kSource, kNotebook));
            return runTask(tovan::unlinkSourceFromNotebook(client, kSource, kNotebook));
        };
        // A rig per pass keeps the request count at one for each, and lets the same route answer
        // differently.
        for (const bool success : {true, false}) {
            CallRig rig;
            QVERIFY(rig.start());
            rig.server.route(method, path, FakeReply::json(200, mutationReply(success)));
            const auto outcome = run(rig.client());
            // A change the backend reports as not done is not handed back as done.
            QCOMPARE(ending(outcome), success ? kSuccess : Ending::clientError(tovan::RailwayClientError::Case::invalidResponse));
            // Holds for the refused pass as well: a reply of success false ends the call and is
            // not followed by another attempt.
            QCOMPARE(rig.server.requestCount(), 1);
            QCOMPARE(rig.server.lastRequest().header("X-Tovan-Request-Contract-Version"), QByteArray("source-ingestion-v1"));
        }
        // Third case: the flag is absent altogether. That is a reply which does not decode, and
        // must not be read as false, which would give invalidResponse instead.
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route(method, path, FakeReply::json(200, jq("{'schemaVersion':1}")));
        QCOMPARE(ending(run(rig.client())), kDecoding);
    }

    // The request is the same for each row, kSource and kOther. The removed column is what the
    // server claims to have deleted and expected is what the caller should receive.
    void deleteSources_data()
    {
        using namespace sourcecallstest;
        QTest::addColumn<QList<QUuid>>("removed");
        QTest::addColumn<QList<QUuid>>("expected");
        QTest::addColumn<bool>("invalid");
        QTest::newRow("all") << QList<QUuid>{kSource, kOther} << QList<QUuid>{kSource, kOther} << false;
        QTest::newRow("reply order kept") << QList<QUuid>{kOther, kSource} << QList<QUuid>{kOther, kSource} << false;
        // The backend may report fewer removals than were asked for. This row and the next show
        // that a partial or an empty list is a result and not an error.
        QTest::newRow("subset") << QList<QUuid>{kOther} << QList<QUuid>{kOther} << false;
        QTest::newRow("none") << QList<QUuid>{} << QList<QUuid>{} << false;
        // The first occurrence decides the place: source, source, other comes back as source,
        // other.
        QTest::newRow("duplicates collapse") << QList<QUuid>{kSource, kSource, kOther} << QList<QUuid>{kSource, kOther}
                                             << false;
        // A single id that was not requested spoils the whole reply, although kSource beside it is
        // legitimate. The expected list is not looked at in this row.
        QTest::newRow("id not sent") << QList<QUuid>{kSource, kNotebook} << QList<QUuid>{} << true;
    }
    void deleteSources()
    {
        using namespace sourcecallstest;
        QFETCH(QList<QUuid>, removed);
        QFETCH(QList<QUuid>, expected);
        QFETCH(bool, invalid);
        CallRig rig;
        QVERIFY(rig.start());
        QJsonArray ids;
        for (const QUuid& id : removed)
            ids.append(uuid::lower(id)); // read back in either case
        rig.server.route("DELETE", "/v1/sources",
                         FakeReply::json(200, compactJson(QJsonObject{{"schemaVersion", 1}, {"removedIds", ids}})));
        // Qualified because this test slot has the same name as the client function.
        const auto outcome = runTask(tovan::deleteSources(rig.client(), {kSource, kOther}));
        if (invalid) {
            QCOMPARE(ending(outcome), Ending::clientError(tovan::RailwayClientError::Case::invalidResponse));
        } else {
            QVERIFY2(outcome.value, qPrintable(outcome.describe()));
            QCOMPARE(*outcome.value, expected);
        }
        // Shows that both ids were sent, so the shorter results in some rows come from the reply
        // and not from the request.
        QCOMPARE(object(rig.server.lastRequest().body).value("ids").toArray().size(), 2);
    }

    // An empty list is answered without the network. The access token count of zero shows that the
    // call ends even before asking for a token, so it yields an empty value with no session
    // involved.
    void emptyDeletionSendsNothing()
    {
        using namespace sourcecallstest;
        CallRig rig;
        QVERIFY(rig.start());
        const auto outcome = runTask(tovan::deleteSources(rig.client(), {}));
        QVERIFY(outcome.value);
        QVERIFY(outcome.value->isEmpty());
        QCOMPARE(rig.server.requestCount(), 0);
        QCOMPARE(rig.tokens->accessCalls, 0);
    }

    void topicCalls()
    {
        using namespace sourcecallstest;
        CallRig rig;
        QVERIFY(rig.start());
        // The contract version in this reply is an arbitrary text and the call is still expected
        // to succeed, so for topic principles a foreign contract name is no reason to refuse.
        rig.server.route("POST", kSourcePath + "/topics/22222222-0000-4000-8000-000000000002/principles",
                         FakeReply::json(200, jq("{'schemaVersion':1,'contractVersion':'x','topicId':'22222222-0000-4000-8000-000000000002',"
                                                 "'principles':[],'cached':true}")));
        // The reply starts with an empty notebook object that is then replaced by the fixture,
        // which keeps the fixture the one place where a valid notebook is spelled out.
        rig.server.route("POST", kSourcePath + "/topics/22222222-0000-4000-8000-000000000002/notebook",
                         FakeReply::json(200, edited(jq("{'schemaVersion':1,'notebook':{},'includedTopicIds':[]}"), "notebook",
                                                     object(fx::notebook("Membranes")))));
        const auto principles = runTask(tovan::generateTopicPrinciples(rig.client(), kSource, kTopic));
        QVERIFY2(principles.value, qPrintable(principles.describe()));
        // No principles is a valid answer, so a value must be present and empty.
        QVERIFY(principles.value->isEmpty());
        const auto notebook = runTask(tovan::createTopicNotebook(rig.client(), kSource, kTopic));
        QVERIFY2(notebook.value, qPrintable(notebook.describe()));
        QCOMPARE(notebook.value->title, QStringLiteral("Membranes"));
    }

    void importURL_data()
    {
        using namespace sourcecallstest;
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Ending>("expected");
        const Ending unsupported = Ending::clientError(tovan::RailwayClientError::Case::unsupportedSourceIngestionContract);
        const Ending invalid = Ending::clientError(tovan::RailwayClientError::Case::invalidResponse);
        QTest::newRow("accepted") << fx::envelope() << kSuccess;
        // The dotted name reaches into the nested source object. Here the id is the right one in
        // small letters, which has to match, so the comparison is on the UUID and not on its text.
        QTest::newRow("lower-case id matches") << edited(fx::envelope(), "source.id", "bbbbbbbb-0000-4000-8000-000000000002")
                                               << kSuccess;
        QTest::newRow("another source") << edited(fx::envelope(), "source.id", "BBBBBBBB-0000-4000-8000-0000000000FF")
                                        << invalid;
        QTest::newRow("other contract") << edited(fx::envelope(), "contractVersion", "source-ingestion-v2") << unsupported;
        // Both the id and the schema version are wrong, and the version error has to win, in the
        // same order as for workspaceSources.
        QTest::newRow("versions before id")
            << edited(edited(fx::envelope(), "source.id", "BBBBBBBB-0000-4000-8000-0000000000FF"), "schemaVersion", 2)
            << unsupported;
    }
    void importURL()
    {
        using namespace sourcecallstest;
        QFETCH(QByteArray, reply);
        QFETCH(Ending, expected);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("POST", "/v1/workspaces/aaaaaaaa-0000-4000-8000-000000000001/sources/url", FakeReply::json(200, reply));
        const auto outcome = runTask(tovan::importSourceURL(rig.client(), "https://example.com/a b", kWorkspace, kSource));
        QCOMPARE(ending(outcome), expected);
        const QJsonObject body = object(rig.server.lastRequest().body);
        // The address holds a space, and the body must carry it exactly as given, without
        // percent-encoding.
        QCOMPARE(body.value("url").toString(), QStringLiteral("https://example.com/a b"));
        QCOMPARE(body.value("operationId").toString(), QString::fromLatin1(fx::sourceID));
    }

    // ---- Multipart upload ------------------------------------------------------------------------

    void multipartBodyByteForByte()
    {
        using namespace sourcecallstest;
        // Passing the boundary id in fixes the one part of the form that would otherwise vary,
        // which allows an exact comparison of the bytes.
        const QUuid boundaryID = *uuid::parse(QStringLiteral("12345678-aaaa-4bbb-8ccc-0123456789ab"));
        // The length of 7 is given explicitly because the data holds a zero byte, at which a plain
        // C string would end after four characters. The file name contains quotes and a line
        // break, which would break out of the quoted header value if copied as they are.
        const auto form = tovan::SourceUploadForm::make(QByteArray("%PDF\x00\r\n", 7), QString::fromUtf8("My \"big\"\r\nfile é.pdf"),
                                                        "application/pdf", kSource, boundaryID);
        // The boundary is a fixed prefix and the id in capitals, even though the id was parsed
        // from small letters.
        const QByteArray b = "Tovan-12345678-AAAA-4BBB-8CCC-0123456789AB";
        QCOMPARE(form.boundary, b);
        QCOMPARE(form.contentType(), "multipart/form-data; boundary=" + b);
        // Text fields come first and the file last. The operationId is in lower case here, unlike
        // in the JSON bodies. In the file name each quote, carriage return and line feed becomes
        // one hyphen, so the closing quote and the line break together give three, while the space
        // and the accented letter stay.
        const QByteArray expected = "--" + b + "\r\n"
                                    "Content-Disposition: form-data; name=\"operationId\"\r\n\r\n"
                                    "bbbbbbbb-0000-4000-8000-000000000002\r\n"
                                    "--" + b + "\r\n"
                                    "Content-Disposition: form-data; name=\"contractVersion\"\r\n\r\n"
                                    "source-ingestion-v1\r\n"
                                    "--" + b + "\r\n"
                                    "Content-Disposition: form-data; name=\"schemaVersion\"\r\n\r\n"
                                    "1\r\n"
                                    "--" + b + "\r\n"
                                    "Content-Disposition: form-data; name=\"file\"; filename=\"My -big---file "
                                    + QString::fromUtf8("é").toUtf8() + ".pdf\"\r\n"
                                    "Content-Type: application/pdf\r\n\r\n"
                                    + QByteArray("%PDF\x00\r\n", 7) + "\r\n"
                                    "--" + b + "--\r\n";
        QCOMPARE(form.body(), expected);
    }

    void emptyFileStillHasAPart()
    {
        const auto form = tovan::SourceUploadForm::make({}, "e.txt", "text/plain", sourcecallstest::kSource, QUuid::createUuid());
        // With no data, the blank line that ends the part headers is followed directly by the line
        // break that belongs to the closing boundary, hence three line breaks in a row.
        QVERIFY(form.body().endsWith("Content-Type: text/plain\r\n\r\n\r\n--" + form.boundary + "--\r\n"));
    }

    void uploadSendsTheForm()
    {
        using namespace sourcecallstest;
        CallRig rig;
        QVERIFY(rig.start());
        // The same path as the workspace listing; only the method POST makes it an upload.
        const QByteArray path = "/v1/workspaces/aaaaaaaa-0000-4000-8000-000000000001/sources";
        rig.server.route("POST", path, FakeReply::json(200, fx::envelope()));
        const auto first = runTask(tovan::uploadSourceFile(rig.client(), "abc", "a.pdf", "application/pdf", kWorkspace, kSource));
        QVERIFY2(first.value, qPrintable(first.describe()));
        QCOMPARE(first.value->id, kSource);
        const auto second = runTask(tovan::uploadSourceFile(rig.client(), "abc", "a.pdf", "application/pdf", kWorkspace, kSource));
        QVERIFY(second.value);
        // Keeps the list in a local variable, because the reference taken below points into it.
        const auto requests = rig.server.requests();
        QCOMPARE(requests.size(), 2);
        const RecordedRequest& r = requests.at(0);
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer access-token-1"));
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
        QCOMPARE(r.header("X-Tovan-Request-Contract-Version"), QByteArray("source-ingestion-v1"));
        QCOMPARE(r.header("X-Tovan-Client-Version"), QByteArray("2.3.4"));
        QVERIFY(r.header("Content-Type").startsWith("multipart/form-data; boundary=Tovan-"));
        const QByteArray boundary = r.header("Content-Type").mid(QByteArray("multipart/form-data; boundary=").size());
        // Six characters for the prefix with its hyphen and 36 for a UUID with hyphens and no
        // braces, 42 in all. Braces around the id would make it 44.
        QCOMPARE(boundary.size(), 6 + 36);
        // Text that equals its own upper-case form contains no small letters, which checks the
        // case of an id that is not known beforehand.
        QCOMPARE(boundary.mid(6), boundary.mid(6).toUpper());
        QVERIFY(r.body.startsWith("--" + boundary + "\r\n"));
        // Every call makes its own boundary.
        QVERIFY(requests.at(1).header("Content-Type") != r.header("Content-Type"));
    }

    // The file goes out in pieces beside the form's text; what arrives must be the form exactly,
    // with its length, whatever size the pieces are read in.
    void uploadSendsALargeFileWhole()
    {
        using namespace sourcecallstest;
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("POST", "/v1/workspaces/aaaaaaaa-0000-4000-8000-000000000001/sources",
                         FakeReply::json(200, fx::envelope()));
        // 307207 bytes, an odd size on purpose of the check: it is no multiple of a power of two,
        // so the last piece read is a partial one for any such piece size above one byte.
        QByteArray file(300 * 1024 + 7, Qt::Uninitialized);
        // i * 31 alone would repeat every 256 bytes, and swapped pieces could go unnoticed. Adding
        // i / 251 shifts the pattern: at 251 the sum is 7781 + 1, whose low byte is 102 instead of
        // 101.
        for (qsizetype i = 0; i < file.size(); ++i)
            file[i] = char((i * 31 + i / 251) & 0xff);
        const auto outcome = runTask(tovan::uploadSourceFile(rig.client(), file, "big.pdf", "application/pdf", kWorkspace, kSource));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        const RecordedRequest& r = rig.server.requests().at(0);
        const QByteArray boundary = r.header("Content-Type").mid(QByteArray("multipart/form-data; boundary=").size());
        const QByteArray tail = "\r\n--" + boundary + "--\r\n";
        // The announced length must cover the whole form, meaning the text parts and the closing
        // boundary as well as the file.
        QCOMPARE(r.header("Content-Length"), QByteArray::number(r.body.size()));
        QVERIFY(r.body.endsWith(tail));
        const QByteArray headers = "Content-Type: application/pdf\r\n\r\n";
        const qsizetype fileStart = r.body.indexOf(headers) + headers.size();
        // If the headers were missing, indexOf would give -1 and fileStart would be 32, one less
        // than their length of 33, so this check catches it before the slice is taken.
        QVERIFY(fileStart > headers.size());
        // Cuts out just what lies between the part headers and the closing boundary, so an extra
        // or missing byte at either end of the file shows up.
        QCOMPARE(r.body.mid(fileStart, r.body.size() - fileStart - tail.size()), file);
    }

    void uploadRefreshesOnceOn401()
    {
        using namespace sourcecallstest;
        CallRig rig;
        QVERIFY(rig.start());
        // Queued replies are used instead of a route because the same request has to be answered
        // differently the second time.
        rig.server.enqueue(FakeReply::json(401, "{}"));
        rig.server.enqueue(FakeReply::json(200, fx::envelope()));
        const auto outcome = runTask(tovan::uploadSourceFile(rig.client(), "abc", "a.pdf", "application/pdf", kWorkspace, kSource));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        QCOMPARE(rig.tokens->refreshCalls, 1);
        const auto requests = rig.server.requests();
        QCOMPARE(requests.size(), 2);
        // The repeated request must carry the refreshed token; sending the old one again would
        // only earn another 401.
        QCOMPARE(requests.at(1).header("Authorization"), QByteArray("Bearer access-token-2"));
        // The retry sends the same form, boundary included. The header and the body have to stay
        // together, since a new boundary in one of them alone would make the form unreadable.
        QCOMPARE(requests.at(1).header("Content-Type"), requests.at(0).header("Content-Type"));
        QCOMPARE(requests.at(1).body, requests.at(0).body);
    }

    void uploadSecond401IsNotRefreshed()
    {
        using namespace sourcecallstest;
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.enqueue(FakeReply::json(401, "{}"));
        rig.server.enqueue(FakeReply::json(401, "{}"));
        // This reply is there to remain unused: a third attempt would succeed with it, and both
        // the expected error and the count of two requests would then fail.
        rig.server.enqueue(FakeReply::json(200, fx::envelope()));
        const auto outcome = runTask(tovan::uploadSourceFile(rig.client(), "abc", "a.pdf", "application/pdf", kWorkspace, kSource));
        QCOMPARE(ending(outcome), Ending::clientError(tovan::RailwayClientError::Case::unauthorized));
        QCOMPARE(rig.tokens->refreshCalls, 1);
        QCOMPARE(rig.server.requestCount(), 2);
    }

    void uploadWithoutTokenSendsNothing_data()
    {
        QTest::addColumn<bool>("emptyRefresh");
        QTest::newRow("empty access token") << false;
        QTest::newRow("empty refreshed token") << true;
    }
    void uploadWithoutTokenSendsNothing()
    {
        using namespace sourcecallstest;
        QFETCH(bool, emptyRefresh);
        CallRig rig;
        QVERIFY(rig.start());
        // The two rows empty the token at different moments. With an empty refreshed token the
        // first request does go out and gets a 401; with an empty access token the call has to
        // stop before sending.
        if (emptyRefresh) {
            rig.tokens->refreshed.clear();
            rig.server.enqueue(FakeReply::json(401, "{}"));
        } else {
            rig.tokens->access.clear();
        }
        const auto outcome = runTask(tovan::uploadSourceFile(rig.client(), "abc", "a.pdf", "application/pdf", kWorkspace, kSource));
        QCOMPARE(ending(outcome), Ending::clientError(tovan::RailwayClientError::Case::unauthorized));
        // One request when the refresh yields nothing, for the attempt that led to the refresh,
        // and none when there was no token to begin with. Neither case may send a request with an
        // empty token.
        QCOMPARE(rig.server.requestCount(), emptyRefresh ? 1 : 0);
    }

    // The upload answers with the same envelope as the URL import and is held to the same rules,
    // but it goes through its own sending path, so the checks are repeated for it.
    void uploadReplyChecks_data()
    {
        using namespace sourcecallstest;
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Ending>("expected");
        QTest::newRow("another source") << edited(fx::envelope(), "source.id", "BBBBBBBB-0000-4000-8000-0000000000FF")
                                        << Ending::clientError(tovan::RailwayClientError::Case::invalidResponse);
        QTest::newRow("other contract") << edited(fx::envelope(), "contractVersion", "source-ingestion-v0")
                                        << Ending::clientError(tovan::RailwayClientError::Case::unsupportedSourceIngestionContract);
        QTest::newRow("undecodable") << edited(fx::envelope(), "source", removed()) << kDecoding;
    }
    void uploadReplyChecks()
    {
        using namespace sourcecallstest;
        QFETCH(QByteArray, reply);
        QFETCH(Ending, expected);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.enqueue(FakeReply::json(200, reply));
        const auto outcome = runTask(tovan::uploadSourceFile(rig.client(), "abc", "a.pdf", "application/pdf", kWorkspace, kSource));
        QCOMPARE(ending(outcome), expected);
    }

    // ---- Repository ------------------------------------------------------------------------------

    void repositoryAnnotationWrites()
    {
        using namespace sourcecallstest;
        CallRig rig;
        QVERIFY(rig.start());
        // One reply serves both writes, because the calls return the annotation from the reply.
        // What was sent is therefore checked on the recorded request.
        const QByteArray reply = compactJson(QJsonObject{{"schemaVersion", 1}, {"annotation", object(fx::annotation())}});
        rig.server.route("POST", kSourcePath + "/annotations", FakeReply::json(200, reply));
        rig.server.route("PATCH", kSourcePath + "/annotations/dddddddd-0000-4000-8000-000000000004",
                         FakeReply::json(200, reply));
        const tovan::RailwaySourceRepository repository(rig.client());
        const auto created = runTask(repository.createSourceAnnotation(kSource, 2, "mitochondria",
                                                                       tovan::SourceAnnotationColor::yellow, std::nullopt));
        QVERIFY2(created.value, qPrintable(created.describe()));
        QCOMPARE(created.value->id, kAnnotation);
        RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.header("X-Tovan-Request-Contract-Version"), QByteArray("source-ingestion-v1"));
        // Compared byte by byte, so key order counts, and the absent comment must be left out
        // entirely and not written as null.
        QCOMPARE(r.body, jq("{'schemaVersion':1,'contractVersion':'source-ingestion-v1','page':2,'text':'mitochondria','color':'yellow'}"));

        const auto updated = runTask(repository.updateSourceAnnotation(kSource, kAnnotation, std::nullopt, QString("c")));
        QVERIFY2(updated.value, qPrintable(updated.describe()));
        r = rig.server.lastRequest();
        QCOMPARE(r.method, QByteArray("PATCH"));
        // The update names only what changes: the colour was not given, so no colour key may
        // appear that could be taken for a change.
        QCOMPARE(r.body, jq("{'schemaVersion':1,'contractVersion':'source-ingestion-v1','comment':'c'}"));
    }

    void repositoryAnnotationWriteErrors()
    {
        using namespace sourcecallstest;
        CallRig rig;
        QVERIFY(rig.start());
        // Replies are handed out in the order they are queued, so the update below gets the one
        // without an annotation and the creation gets the 500. Swapping the calls would swap the
        // expected errors.
        rig.server.enqueue(FakeReply::json(200, jq("{'schemaVersion':1}")));
        rig.server.enqueue(FakeReply::json(500, jq("{'schemaVersion':1,'contractVersion':'api-error-v1','error':{'code':'boom','message':'Server trouble','retryable':true}}"))
                               .header("X-Tovan-API-Contract-Version", "tovan-api-v1"));
        const tovan::RailwaySourceRepository repository(rig.client());
        const auto missing = runTask(repository.updateSourceAnnotation(kSource, kAnnotation, tovan::SourceAnnotationColor::blue,
                                                                       std::nullopt));
        // A status of 200 is not enough: without the annotation there is nothing to return, and
        // the call ends as a decoding failure.
        QCOMPARE(ending(missing), kDecoding);
        const auto server = runTask(repository.createSourceAnnotation(kSource, 1, "t", tovan::SourceAnnotationColor::blue,
                                                                      std::nullopt));
        QCOMPARE(ending(server), Ending::clientError(tovan::RailwayClientError::Case::server));
    }

    void repositorySignedURLSeam()
    {
        using namespace sourcecallstest;
        CallRig rig;
        QVERIFY(rig.start());
        // The link points at the rig's own server, which speaks plain http locally. Its path has
        // no route, and none is needed, as the repository only passes the link on and does not
        // open it.
        const QString local = rig.server.url("/file.pdf").toString();
        rig.server.route("GET", kSourcePath + "/signed-url",
                         FakeReply::json(200, compactJson(QJsonObject{{"schemaVersion", 1}, {"signedUrl", local}})));
        // The default repository refuses the link and the one built with true accepts it, with the
        // same client and reply, so the constructor argument alone decides and leaving it out
        // means the strict rule.
        QCOMPARE(ending(runTask(tovan::RailwaySourceRepository(rig.client()).fetchSignedSourceURL(kSource))),
                 Ending::clientError(tovan::RailwayClientError::Case::invalidResponse));
        QCOMPARE(ending(runTask(tovan::RailwaySourceRepository(rig.client(), true).fetchSignedSourceURL(kSource))),
                 kSuccess);
    }
};

TOVAN_TEST(SourceCallsTest)
#include "tst_SourceCalls.moc"
