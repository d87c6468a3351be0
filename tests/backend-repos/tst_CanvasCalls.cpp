/*
 * Runs the canvas calls of the Railway client against a fake HTTP server held by a CallRig and
 * checks both directions: what goes out on the wire and which replies are taken or refused. The
 * table tests feed one body from many rows, mostly a valid fixture reply with a key changed or
 * removed. Some tests go through RailwayNotebookCanvasRepository and others call the free
 * functions with the client, so both entry points are covered. A rig must be started and given a
 * route or fallback before a call runs, because the reply and the recorded request both come from
 * that rig's server.
 */
#include "../canvas/CanvasFixtures.h"
#include "RepoCallSupport.h"
#include "TestRegistry.h"

#include "backend/client/RailwayCanvasCalls.h"
#include "backend/repositories/RailwayNotebookCanvasRepository.h"
#include "foundation/UuidText.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace std::chrono_literals;

namespace {
// The ids are parsed from upper-case text while the path constants below are lower-case literals.
// A request that put the id into its path without lowering it would therefore fail the target
// comparison or miss its route.
const QUuid kCanvas = *uuid::parse(QStringLiteral("ABCDEF00-1111-4222-8333-0000000000C1"));
const QUuid kQuestion = *uuid::parse(QStringLiteral("ABCDEF00-1111-4222-8333-0000000000D1"));
const QByteArray kCanvasPath = "abcdef00-1111-4222-8333-0000000000c1";
const QByteArray kQuestionPath = "abcdef00-1111-4222-8333-0000000000d1";

// The smallest principles reply that is expected to pass: every list is present but empty, and the
// fading policy is 30 days. The rows of principlesAcceptance_data start from it, so evidencePolicy
// and evidenceProjections must stay here; a reply without either one is expected to be refused.
QJsonObject principlesJson()
{
    return QJsonObject{{"schemaVersion", 1},
                       {"contractVersion", "learning-records-v1"},
                       {"principles", QJsonArray{}},
                       {"evidence", QJsonArray{}},
                       {"principleEvents", QJsonArray{}},
                       {"gaps", QJsonArray{}},
                       {"evidenceProjections", QJsonArray{}},
                       {"evidencePolicy", QJsonObject{{"fadingAfterDays", 30}}}};
}

// Reply to a PATCH or DELETE on a question. With withQuestion false the key is left out
// altogether, which is not the same as sending null; textEditNeedsTheReplyQuestion tries both
// forms.
QJsonObject mutationJson(bool withQuestion = true)
{
    QJsonObject o{{"schemaVersion", 1}, {"contractVersion", "claim-citations-v1"}, {"removed", false}};
    if (withQuestion)
        o.insert("question", questionJson(1));
    return o;
}

// Answers every canvas call with a valid reply of its kind.
FakeReply validReply(const RecordedRequest& r)
{
    // The choice rests on the path suffix alone, so the method and the id play no part: GET and
    // POST on /principles get the same body. A bare question path matches no suffix and falls
    // through to the mutation reply at the end.
    if (r.path.endsWith("/snapshot"))
        return FakeReply::json(200, compactJson(snapshotJson()));
    if (r.path.endsWith("/principles"))
        return FakeReply::json(200, compactJson(principlesJson()));
    if (r.path.endsWith("/simpler"))
        return FakeReply::json(200, jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1','text':'Simply put','cached':false}"));
    if (r.path.endsWith("/followups"))
        return FakeReply::json(200, jq("{'schemaVersion':1,'followups':[],'remaining':0}"));
    return FakeReply::json(200, compactJson(mutationJson()));
}

// The values travel through the test table as plain ints. A new value needs its own case in
// runCall, or its row fails with "no such call". It also needs one in requestFor, unless it is a
// question PATCH, which the default there handles.
enum Call { snapshot, principlesRead, principlesGenerate, simpler, followups, updateText, position, positionNull,
            flashcard, note, autoSpace, deletePromote, deleteSubtree };

// Runs one repository call to its end and reduces the outcome to nullopt for success or a
// description for failure. That lets calls with different result types share one test body.
std::optional<QString> runCall(const RailwayAPIClient& client, int call)
{
    const RailwayNotebookCanvasRepository repository(client);
    // Generic because each call yields its own outcome type. A call that never finished counts as
    // a failure just like one that ended with an error; the value it returned is not looked at
    // here.
    auto failure = [](const auto& outcome) -> std::optional<QString> {
        if (!outcome.done || outcome.error)
            return outcome.describe();
        return std::nullopt;
    };
    switch (call) {
    case snapshot: return failure(runTask(repository.fetchSnapshot(kCanvas)));
    case principlesRead: return failure(runTask(repository.fetchPrinciples(kCanvas, false)));
    case principlesGenerate: return failure(runTask(repository.fetchPrinciples(kCanvas, true)));
    case simpler: return failure(runTask(repository.requestSimplerAnswer(kQuestion)));
    case followups: return failure(runTask(repository.generateFollowups(kCanvas)));
    case updateText: return failure(runTask(repository.updateQuestionText(kQuestion, QStringLiteral("Why blue?"))));
    case position: return failure(runTask(repository.saveQuestionPosition(kQuestion, 12.5, -40.0)));
    case positionNull: return failure(runTask(repository.saveQuestionPosition(kQuestion, std::nullopt, std::nullopt)));
    // The flashcard case sends false and the note case sends true, so both boolean values go over
    // the wire.
    case flashcard: return failure(runTask(repository.setSavedAsFlashcard(kQuestion, false)));
    case note: return failure(runTask(repository.setSavedAsNote(kQuestion, true)));
    case autoSpace: return failure(runTask(repository.autoSpace(kQuestion)));
    case deletePromote: return failure(runTask(repository.deleteQuestion(kQuestion, CanvasDeleteMode::promote)));
    case deleteSubtree: return failure(runTask(repository.deleteQuestion(kQuestion, CanvasDeleteMode::subtree)));
    }
    // Reached only when the int matches no case above. Returning text instead of nullopt makes
    // such a row fail rather than pass without a request.
    return QStringLiteral("no such call");
}

// Builds a request without sending it, so that its timeout can be read; the recorded request does
// not show it. The PATCH calls all land in the default with empty fields, so their check covers
// the timeout of updateQuestion itself and not one that depends on the fields.
RailwayRequest requestFor(int call)
{
    switch (call) {
    case snapshot: return railwayRequests::canvasSnapshot(kCanvas);
    case principlesRead: return railwayRequests::canvasPrinciples(kCanvas, false);
    case principlesGenerate: return railwayRequests::canvasPrinciples(kCanvas, true);
    case simpler: return railwayRequests::simplerAnswer(kQuestion);
    case followups: return railwayRequests::followups(kCanvas);
    case deletePromote: return railwayRequests::deleteQuestion(kQuestion, CanvasDeleteMode::promote);
    case deleteSubtree: return railwayRequests::deleteQuestion(kQuestion, CanvasDeleteMode::subtree);
    default: return railwayRequests::updateQuestion(kQuestion, {});
    }
}

// Gives nullopt when the outcome holds no Railway error, which includes a successful call. Callers
// test for that first and print the outcome's description instead of dereferencing nothing.
std::optional<RailwayClientError::Case> errorCaseOf(const Outcome<NotebookCanvasSnapshot>& o)
{
    if (auto e = o.railwayError())
        return e->errorCase();
    return std::nullopt;
}

// The tables store the expected result as an int, with error cases cast to their enum value. This
// marker has to stay outside those values, otherwise a row expecting that error would be taken as
// expecting success.
const int kAccepted = -1;
const int kUnsupportedQA = int(RailwayClientError::Case::unsupportedQuestionAnswerContract);
const int kUnsupportedLR = int(RailwayClientError::Case::unsupportedLearningRecordContract);
const int kInvalid = int(RailwayClientError::Case::invalidResponse);
} // namespace

// QTest finds the private slots through the meta-object and runs each as a test; a slot ending in
// _data fills the rows for the slot of the same name. The class has no fields, so no test depends
// on another having run before it.
class CanvasCallsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One row for each Call value, giving the exact method, path, JSON body and timeout that the
    // call must produce. An empty body column means that the request has to go out with no body at
    // all.
    void requests_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body"); // expected JSON object, empty for none
        QTest::addColumn<int>("timeoutSeconds");
        const QByteArray canvas = "/v1/canvases/" + kCanvasPath;
        const QByteArray question = "/v1/questions/" + kQuestionPath;
        QTest::newRow("snapshot") << int(snapshot) << QByteArray("GET") << canvas + "/snapshot" << QByteArray() << 120;
        // Reading and generating principles share one path and differ in the rest: the read is a
        // GET without a body and with 70 seconds, while generating is a POST that names the
        // learning-record contract and gets 180 seconds.
        QTest::newRow("principles read") << int(principlesRead) << QByteArray("GET") << canvas + "/principles" << QByteArray() << 70;
        QTest::newRow("principles generate")
            << int(principlesGenerate) << QByteArray("POST") << canvas + "/principles"
            << jq("{'schemaVersion':1,'contractVersion':'learning-records-v1'}") << 180;
        QTest::newRow("simpler") << int(simpler) << QByteArray("POST") << question + "/simpler"
                                 << jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1'}") << 120;
        QTest::newRow("followups") << int(followups) << QByteArray("POST") << canvas + "/followups"
                                   << jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1'}") << 120;
        QTest::newRow("text edit") << int(updateText) << QByteArray("PATCH") << question
                                   << jq("{'questionText':'Why blue?','schemaVersion':1,'contractVersion':'claim-citations-v1'}") << 70;
        QTest::newRow("position") << int(position) << QByteArray("PATCH") << question
                                  << jq("{'layoutX':12.5,'layoutY':-40,'schemaVersion':1,'contractVersion':'claim-citations-v1'}") << 70;
        // Missing coordinates must be sent as two explicit nulls. A body that dropped the keys
        // would fail here, because an absent key and a null value are different in a QJsonObject.
        QTest::newRow("position without coordinates")
            << int(positionNull) << QByteArray("PATCH") << question
            << jq("{'layoutX':null,'layoutY':null,'schemaVersion':1,'contractVersion':'claim-citations-v1'}") << 70;
        QTest::newRow("flashcard off") << int(flashcard) << QByteArray("PATCH") << question
                                       << jq("{'savedAsFlashcard':false,'schemaVersion':1,'contractVersion':'claim-citations-v1'}") << 70;
        QTest::newRow("note on") << int(note) << QByteArray("PATCH") << question
                                 << jq("{'savedAsNote':true,'schemaVersion':1,'contractVersion':'claim-citations-v1'}") << 70;
        QTest::newRow("auto-space") << int(autoSpace) << QByteArray("PATCH") << question
                                    << jq("{'autoSpace':true,'schemaVersion':1,'contractVersion':'claim-citations-v1'}") << 70;
        // DELETE carries a JSON body too: the two contract keys plus the mode as a lower-case
        // word.
        QTest::newRow("delete promote") << int(deletePromote) << QByteArray("DELETE") << question
                                        << jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1','mode':'promote'}") << 70;
        QTest::newRow("delete subtree") << int(deleteSubtree) << QByteArray("DELETE") << question
                                        << jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1','mode':'subtree'}") << 70;
    }
    void requests()
    {
        QFETCH(int, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(int, timeoutSeconds);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.setFallback(validReply);
        const auto failure = runCall(rig.client(), call);
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        // Exactly one request may reach the server. A call that repeated itself or read something
        // back afterwards would fail here, and the count also makes sure that the last request is
        // the one this row is about.
        QCOMPARE(rig.server.requestCount(), 1);
        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.method, method);
        QCOMPARE(r.target, target);
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer access-token-1"));
        // Without a body, the headers that describe one must be missing as well, both the content
        // type and the contract version.
        if (body.isEmpty()) {
            QVERIFY(r.body.isEmpty());
            QVERIFY(!r.hasHeader("Content-Type"));
            QVERIFY(!r.hasHeader("X-Tovan-Request-Contract-Version"));
        } else {
            // Both sides are parsed before they are compared, so key order and spacing in the sent
            // body do not matter, while a missing or additional key does.
            QCOMPARE(object(r.body), object(body));
            QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
            // The expected header is taken from the row's own body because the contract differs
            // between calls: generating principles names learning-records-v1 and the other calls
            // with a body name claim-citations-v1. Header and body must agree.
            QCOMPARE(r.header("X-Tovan-Request-Contract-Version"),
                     object(body).value("contractVersion").toString().toUtf8());
        }
        // The column holds seconds and the request holds a duration, so 70 is compared as 70000
        // milliseconds.
        QCOMPARE(requestFor(call).timeout, std::chrono::milliseconds(timeoutSeconds * 1000));
    }

    // A caller may pass schemaVersion and contractVersion among the fields, but the client's own
    // values must win: 7 becomes 1 and "mine" becomes claim-citations-v1, while savedAsNote passes
    // through unchanged. The header is checked as well, since it must follow the replaced value
    // and not the caller's.
    void callerContractKeysAreReplaced()
    {
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.setFallback(validReply);
        JSONObject fields{{QStringLiteral("schemaVersion"), JSONValue::number(7)},
                          {QStringLiteral("contractVersion"), JSONValue::string(QStringLiteral("mine"))},
                          {QStringLiteral("savedAsNote"), JSONValue::boolean(false)}};
        const auto outcome = runTask(updateQuestion(rig.client(), kQuestion, fields));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        QCOMPARE(object(rig.server.lastRequest().body),
                 object(jq("{'savedAsNote':false,'schemaVersion':1,'contractVersion':'claim-citations-v1'}")));
        QCOMPARE(rig.server.lastRequest().header("X-Tovan-Request-Contract-Version"), QByteArray("claim-citations-v1"));
    }

    // The rows show how refusals are divided. A wrong version, contract or policy gives one of the
    // two unsupported-contract errors, while a reply whose versions fit but whose principles,
    // events and records do not match each other gives invalidResponse.
    void snapshotAcceptance_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("expected");
        const QJsonObject base = snapshotJson();
        QTest::newRow("empty notebook") << base << kAccepted;
        // A missing answer contract is tolerated and only a different one is refused. The
        // learning-record contract further down is stricter: missing and different are both
        // refused.
        QTest::newRow("contract absent") << without(base, "contractVersion") << kAccepted;
        QTest::newRow("schema 2") << with(base, "schemaVersion", 2) << kUnsupportedQA;
        QTest::newRow("other answer contract") << with(base, "contractVersion", "claim-citations-v2") << kUnsupportedQA;
        QTest::newRow("no learning-record contract") << without(base, "learningRecordContractVersion") << kUnsupportedLR;
        QTest::newRow("other learning-record contract")
            << with(base, "learningRecordContractVersion", "learning-records-v2") << kUnsupportedLR;
        QTest::newRow("projections absent") << without(base, "evidenceProjections") << kUnsupportedLR;
        QTest::newRow("no policy") << without(base, "evidencePolicy") << kUnsupportedLR;
        // A policy of 31 days is refused rather than adopted, so the number of days is a fixed
        // part of the contract and not a setting that the reply can change.
        QTest::newRow("policy 31 days") << with(base, "evidencePolicy", QJsonObject{{"fadingAfterDays", 31}}) << kUnsupportedLR;
        QJsonObject two = with(base, "principles", QJsonArray{principleJson(1), principleJson(2)});
        // Each principle needs its own evidence record; here principle 2 has none.
        QTest::newRow("two principles, one record")
            << with(two, "evidenceProjections", QJsonArray{projectionJson(1)}) << kInvalid;
        // The counts match, two and two, yet principle 2 is still without a record. Comparing the
        // list sizes alone would let this reply through.
        QTest::newRow("two principles, both records name the first")
            << with(two, "evidenceProjections", QJsonArray{projectionJson(1), projectionJson(1)}) << kInvalid;
        // The records come in the order 2, 1 against principles 1, 2, so they must be matched by
        // id and not by position.
        QTest::newRow("two principles, two records")
            << with(two, "evidenceProjections", QJsonArray{projectionJson(2), projectionJson(1)}) << kAccepted;
        // Matching works on distinct principle ids: two entries with id 1 count as one, so a
        // single record covers them and the repeat itself is not an error.
        QTest::newRow("two principles sharing an id, one record")
            << with(with(base, "principles", QJsonArray{principleJson(1), principleJson(1)}), "evidenceProjections",
                    QJsonArray{projectionJson(1)})
            << kAccepted;
        // Base for the event rows. In them eventJson(1) is the event with id 601, and 699 names no
        // event. The second argument of projectionJson lists the active events and the third names
        // the strongest one.
        QJsonObject one = with(base, "principles", QJsonArray{principleJson(1)});
        QTest::newRow("record with its active event")
            << with(with(one, "principleEvents", QJsonArray{eventJson(1)}), "evidenceProjections",
                    QJsonArray{projectionJson(1, QJsonArray{uuidTextN(601)}, uuidTextN(601))})
            << kAccepted;
        // Unlike repeated principles, a repeated event id is refused even when both entries are
        // equal. The record names no event, so the repeat is the only thing that can cause the
        // refusal.
        QTest::newRow("identical events under one id")
            << with(with(one, "principleEvents", QJsonArray{eventJson(1), eventJson(1)}), "evidenceProjections",
                    QJsonArray{projectionJson(1)})
            << kInvalid;
        QTest::newRow("active event unknown")
            << with(with(one, "principleEvents", QJsonArray{eventJson(1)}), "evidenceProjections",
                    QJsonArray{projectionJson(1, QJsonArray{uuidTextN(699)})})
            << kInvalid;
        // Event 601 is in the reply but belongs to principle 2, while the record is for principle
        // 1. It is therefore not enough that an active event exists; its principle must match too.
        QTest::newRow("active event of another principle")
            << with(with(one, "principleEvents", QJsonArray{eventJson(1, 2)}), "evidenceProjections",
                    QJsonArray{projectionJson(1, QJsonArray{uuidTextN(601)})})
            << kInvalid;
        // The active list is empty, so only the check of the strongest event can refuse this row.
        QTest::newRow("strongest event unknown")
            << with(with(one, "principleEvents", QJsonArray{eventJson(1)}), "evidenceProjections",
                    QJsonArray{projectionJson(1, QJsonArray{}, uuidTextN(699))})
            << kInvalid;
    }
    void snapshotAcceptance()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, expected);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/v1/canvases/" + kCanvasPath + "/snapshot", FakeReply::json(200, compactJson(reply)));
        const auto outcome = runTask(fetchCanvasSnapshot(rig.client(), kCanvas));
        QVERIFY(outcome.done);
        if (expected == kAccepted) {
            QVERIFY2(outcome.value, qPrintable(outcome.describe()));
            // An accepted snapshot must equal the plain decoding of the same reply, so the
            // acceptance checks may not change, reorder or drop anything.
            QCOMPARE(*outcome.value, NotebookCanvasSnapshot::decode(JsonValueRef::parse(compactJson(reply))));
        } else {
            QVERIFY2(errorCaseOf(outcome), qPrintable(outcome.describe()));
            QCOMPARE(int(*errorCaseOf(outcome)), expected);
        }
    }

    // In this reply contractVersion is the learning-record contract itself. That is why its
    // absence is refused, unlike in a snapshot, and why a wrong schemaVersion is reported as an
    // unsupported learning-record contract and not as a question-answer one.
    void principlesAcceptance_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("expected");
        const QJsonObject base = principlesJson();
        QTest::newRow("accepted") << base << kAccepted;
        QTest::newRow("contract absent") << without(base, "contractVersion") << kUnsupportedLR;
        QTest::newRow("answer contract") << with(base, "contractVersion", "claim-citations-v1") << kUnsupportedLR;
        QTest::newRow("schema 2") << with(base, "schemaVersion", 2) << kUnsupportedLR;
        QTest::newRow("policy absent") << without(base, "evidencePolicy") << kUnsupportedLR;
        QTest::newRow("projections absent") << without(base, "evidenceProjections") << kUnsupportedLR;
        // The reverse of a principle without a record: the principles list is empty, so the record
        // points to a principle that the reply does not contain.
        QTest::newRow("record without principle") << with(base, "evidenceProjections", QJsonArray{projectionJson(1)}) << kInvalid;
        // Principle 1 is present and has its record, which leaves the repeated event id as the
        // sole reason for refusal.
        QTest::newRow("event id twice")
            << with(with(with(base, "principles", QJsonArray{principleJson(1)}), "principleEvents",
                         QJsonArray{eventJson(1), eventJson(1)}),
                    "evidenceProjections", QJsonArray{projectionJson(1)})
            << kInvalid;
    }
    void principlesAcceptance()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, expected);
        CallRig rig;
        QVERIFY(rig.start());
        // The route is for POST because the call below passes true, which selects generating. With
        // false the client would send a GET and miss this route.
        rig.server.route("POST", "/v1/canvases/" + kCanvasPath + "/principles", FakeReply::json(200, compactJson(reply)));
        const auto outcome = runTask(generateCanvasPrinciples(rig.client(), kCanvas, true));
        QVERIFY(outcome.done);
        if (expected == kAccepted) {
            QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        } else {
            QVERIFY2(outcome.railwayError(), qPrintable(outcome.describe()));
            QCOMPARE(int(outcome.railwayError()->errorCase()), expected);
        }
    }

    // Mutation replies follow the answer contract with the same tolerance as snapshots: absent is
    // fine, different is not. Even learning-records-v1, which is valid for principles, is refused
    // here.
    void mutationAcceptance_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("expected");
        QTest::newRow("contract absent") << without(mutationJson(), "contractVersion") << kAccepted;
        QTest::newRow("schema 0") << with(mutationJson(), "schemaVersion", 0) << kUnsupportedQA;
        QTest::newRow("other contract") << with(mutationJson(), "contractVersion", "learning-records-v1") << kUnsupportedQA;
    }
    void mutationAcceptance()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, expected);
        // Edits and deletes are held to the same reply rules, so each row runs for both methods.
        // Each pass has a new rig, so a route or recorded request from the PATCH cannot affect the
        // DELETE.
        for (const char* method : {"PATCH", "DELETE"}) {
            CallRig rig;
            QVERIFY(rig.start());
            rig.server.route(method, "/v1/questions/" + kQuestionPath, FakeReply::json(200, compactJson(reply)));
            // Only the reply matters here, so an empty field set is enough for the edit. The
            // detach mode is used in this test alone; the request table covers promote and
            // subtree.
            const auto outcome = QByteArray(method) == "PATCH"
                                     ? runTask(updateQuestion(rig.client(), kQuestion, JSONObject{}))
                                     : runTask(deleteQuestion(rig.client(), kQuestion, CanvasDeleteMode::detach));
            QVERIFY(outcome.done);
            if (expected == kAccepted) {
                QVERIFY2(outcome.value, qPrintable(outcome.describe()));
            } else {
                QVERIFY2(outcome.railwayError(), qPrintable(outcome.describe()));
                QCOMPARE(int(outcome.railwayError()->errorCase()), expected);
            }
        }
    }

    void textEditNeedsTheReplyQuestion_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("question absent") << mutationJson(false);
        QTest::newRow("question null") << with(mutationJson(false), "question", QJsonValue(QJsonValue::Null));
    }
    // Gives the same reply to two repository calls. The text edit returns the question itself, so
    // a reply without one must become invalidResponse. Saving as a note returns the whole
    // mutation, so there the missing question is passed on as empty and the call succeeds.
    void textEditNeedsTheReplyQuestion()
    {
        QFETCH(QJsonObject, reply);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("PATCH", "/v1/questions/" + kQuestionPath, FakeReply::json(200, compactJson(reply)));
        const RailwayNotebookCanvasRepository repository(rig.client());
        const auto edit = runTask(repository.updateQuestionText(kQuestion, QStringLiteral("x")));
        QVERIFY2(edit.railwayError(), qPrintable(edit.describe()));
        QCOMPARE(edit.railwayError()->errorCase(), RailwayClientError::Case::invalidResponse);
        const auto note = runTask(repository.setSavedAsNote(kQuestion, true));
        QVERIFY2(note.value, qPrintable(note.describe()));
        QVERIFY(!note.value->question);
        // Compared as an optional, so a removed flag that was sent as false is told apart from one
        // that was not sent.
        QCOMPARE(note.value->removed, std::optional<bool>(false));
    }

    void textEditReturnsTheReplyQuestion()
    {
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.setFallback(validReply);
        const auto edit = runTask(RailwayNotebookCanvasRepository(rig.client()).updateQuestionText(kQuestion, QStringLiteral("x")));
        QVERIFY2(edit.value, qPrintable(edit.describe()));
        // The fixture question has id 1 while the edit was made for kQuestion, so this id can only
        // have come from the reply.
        QCOMPARE(edit.value->id, uuidN(1));
    }

    // These two replies are taken whatever version they state: schemaVersion 9 is passed on to the
    // caller, a foreign contract in the simpler answer is ignored, and so is the lack of any
    // contract in the follow-ups. The simpler reply also has no text key and must still decode.
    void simplerAndFollowupsAreNotChecked()
    {
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("POST", "/v1/questions/" + kQuestionPath + "/simpler",
                         FakeReply::json(200, jq("{'schemaVersion':9,'contractVersion':'other','cached':true}")));
        rig.server.route("POST", "/v1/canvases/" + kCanvasPath + "/followups",
                         FakeReply::json(200, jq("{'schemaVersion':9,'followups':[],'remaining':3}")));
        const auto s = runTask(requestSimplerAnswer(rig.client(), kQuestion));
        QVERIFY2(s.value, qPrintable(s.describe()));
        QCOMPARE(s.value->schemaVersion, qint64(9));
        const auto f = runTask(generateFollowups(rig.client(), kCanvas));
        QVERIFY2(f.value, qPrintable(f.describe()));
        QCOMPARE(f.value->remaining, qint64(3));
    }

    void reanswerStreamsFromTheAnswerPath()
    {
        CallRig rig;
        QVERIFY(rig.start());
        const QByteArray delta = "event: canvas.answer.delta\ndata: {\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\","
                                 "\"questionId\":\"ABCDEF00-1111-4222-8333-0000000000D1\",\"text\":\"Light\"}\n\n";
        rig.server.route("POST", "/v1/questions/" + kQuestionPath + "/answer", FakeReply::eventStream({{delta, 0}}));
        // The repository is a temporary that is gone after this statement, so the stream has to
        // keep working without it. The client belongs to the rig and lives on.
        RailwayEventStream stream = RailwayNotebookCanvasRepository(rig.client()).streamAnswer(kQuestion, false);
        const auto first = runTask(stream.next());
        QVERIFY2(first.value && first.value->has_value(), qPrintable(first.describe()));
        // The end of a stream is a successful result holding an empty optional. An error would
        // leave outcome.value itself empty, which is why the two levels are checked separately.
        const auto end = runTask(stream.next());
        QVERIFY2(end.value && !end.value->has_value(), qPrintable(end.describe()));
        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(object(r.body), object(jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1','useGeneralKnowledge':false}")));
        QCOMPARE(r.header("X-Tovan-Request-Contract-Version"), QByteArray("claim-citations-v1"));
        // The flag is sent explicitly in both settings: the request above carried it as false, and
        // with true the body still has exactly these three keys.
        QCOMPARE(bodyKeys(railwayRequests::streamAnswer(kQuestion, true).body.value()),
                 (QStringList{"contractVersion", "schemaVersion", "useGeneralKnowledge"}));
    }

    void questionStreamPostsTheEncodedRequest()
    {
        CallRig rig;
        QVERIFY(rig.start());
        // The server sends no events, so the first next() already reports the end. Waiting for it
        // makes sure that the request has arrived before it is inspected.
        rig.server.route("POST", "/v1/questions", FakeReply::eventStream({}));
        CanvasQuestionCreateRequest request;
        request.canvasId = kCanvas;
        request.questionText = QStringLiteral("Why is the sky blue?");
        request.idempotencyKey = *uuid::parse(QStringLiteral("ABCDEF00-1111-4222-8333-0000000000E1"));
        RailwayEventStream stream = RailwayNotebookCanvasRepository(rig.client()).streamQuestion(request);
        const auto end = runTask(stream.next());
        QVERIFY2(end.value && !end.value->has_value(), qPrintable(end.describe()));
        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.target, QByteArray("/v1/questions"));
        QCOMPARE(r.header("X-Tovan-Request-Contract-Version"), QByteArray("claim-citations-v1"));
        const QJsonObject body = object(r.body);
        // Ids inside the body keep their upper-case form, unlike ids in paths, which are lower
        // case.
        QCOMPARE(body.value("canvasId").toString(), QStringLiteral("ABCDEF00-1111-4222-8333-0000000000C1"));
        // The sent body must equal the request's own encoding, so streaming may neither add nor
        // drop a key.
        QCOMPARE(body, object(request.encode().toJson()));
    }
};

// Because the Q_OBJECT class is defined in a .cpp file, its moc output has to be included after
// it, as on the next line; without that the meta-object would be undefined at link time.
TOVAN_TEST(CanvasCallsTest)
#include "tst_CanvasCalls.moc"
