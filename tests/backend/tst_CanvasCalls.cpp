/*
 * Checks the canvas calls against a fake server in both directions: what each call sends, and
 * which replies the client accepts. For requests, a call number selects the repository method to
 * run and the request whose timeout is compared. For replies, a table serves one document per row
 * to the real call and reduces the outcome to an acceptance or a client error. The remaining tests
 * cover the replies that skip these checks and the two answer streams. The two fixed ids are
 * shared by the requests, the routes and the expected paths.
 */
#include "CanvasFixtures.h"
#include "RepoCallSupport.h"
#include "TestRegistry.h"

#include "backend/client/RailwayCanvasCalls.h"
#include "backend/repositories/RailwayNotebookCanvasRepository.h"
#include "foundation/UuidText.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace std::chrono_literals;

// No error case: the reply was accepted.
using Verdict = std::optional<tovan::RailwayClientError::Case>;
// Lets a test column hold this optional. The macro has to stand at global scope, which is why the
// alias is declared outside the unnamed namespace below.
Q_DECLARE_METATYPE(Verdict)

namespace {
// The ids are written in capitals and the paths below in lower case, so a path built without
// lowering the id would not match. Inside JSON bodies the capitals stay, as
// questionStreamPostsTheEncodedRequest shows.
const QUuid kCanvas = *uuid::parse(QStringLiteral("ABCDEF00-1111-4222-8333-0000000000C1"));
const QUuid kQuestion = *uuid::parse(QStringLiteral("ABCDEF00-1111-4222-8333-0000000000D1"));
const QByteArray kCanvasPath = "abcdef00-1111-4222-8333-0000000000c1";
const QByteArray kQuestionPath = "abcdef00-1111-4222-8333-0000000000d1";

// The smallest learning record that is accepted: the right schema and contract, a policy of 30
// days and a list of projections, even if empty. The table rows below take away or replace one of
// these at a time.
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

// Passing false leaves the question key out altogether. The question carries the fixture id
// uuidN(1) and not kQuestion, which lets a test tell the reply's question from the one asked for.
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
    if (r.path.endsWith("/snapshot"))
        return FakeReply::json(200, compactJson(snapshotJson()));
    if (r.path.endsWith("/principles"))
        return FakeReply::json(200, compactJson(principlesJson()));
    if (r.path.endsWith("/simpler"))
        return FakeReply::json(200, jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1','text':'Simply put','cached':false}"));
    if (r.path.endsWith("/followups"))
        return FakeReply::json(200, jq("{'schemaVersion':1,'followups':[],'remaining':0}"));
    // The paths of the question itself have no suffix, so PATCH and DELETE both end up here. The
    // choice goes by path alone; the method is left to the test to check.
    return FakeReply::json(200, compactJson(mutationJson()));
}

// Both runCall and requestFor switch on these values, so a new call belongs in both. If requestFor
// lacks it, its default takes the call for a question update and compares the wrong timeout. The
// rows store the values as int, which needs no metatype.
enum Call { snapshot, principlesRead, principlesGenerate, simpler, followups, updateText, position, positionNull,
            flashcard, note, autoSpace, deletePromote, deleteSubtree };

// Runs one call through the repository and returns nothing on success or a description of what
// went wrong. The calls return different types, so the result is dropped here and the caller looks
// at the recorded request instead.
std::optional<QString> runCall(const RailwayAPIClient& client, int call)
{
    const RailwayNotebookCanvasRepository repository(client);
    auto failure = [](const auto& outcome) -> std::optional<QString> {
        // An outcome that never finished counts as a failure too, even though it may carry no
        // error.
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
    // Missing coordinates are a request of their own: the body must hold both keys with null, not
    // leave them out.
    case positionNull: return failure(runTask(repository.saveQuestionPosition(kQuestion, std::nullopt, std::nullopt)));
    case flashcard: return failure(runTask(repository.setSavedAsFlashcard(kQuestion, false)));
    case note: return failure(runTask(repository.setSavedAsNote(kQuestion, true)));
    case autoSpace: return failure(runTask(repository.autoSpace(kQuestion)));
    case deletePromote: return failure(runTask(repository.deleteQuestion(kQuestion, CanvasDeleteMode::promote)));
    case deleteSubtree: return failure(runTask(repository.deleteQuestion(kQuestion, CanvasDeleteMode::subtree)));
    }
    // Reached for a number outside the enum; the text makes the row fail instead of passing
    // without a call.
    return QStringLiteral("no such call");
}

// Builds the request without sending it, because its timeout cannot be seen in what the server
// records.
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
    // The six PATCH calls differ just in their fields. An empty set will do, as nothing but the
    // timeout is read from the result.
    default: return railwayRequests::updateQuestion(kQuestion, {});
    }
}

// Replaces the three lists that the learning-record checks compare with one another. The snapshot
// is a copy, so the shared base keeps its own lists.
QJsonObject withLearningRecord(QJsonObject snapshot, QJsonArray principles, QJsonArray events, QJsonArray projections)
{
    snapshot.insert("principles", principles);
    snapshot.insert("principleEvents", events);
    snapshot.insert("evidenceProjections", projections);
    return snapshot;
}

// The replies that the client checks before returning them.
enum Reply { snapshotReply, principlesReply, mutationReply };

// The path has to match what the call requests, since acceptance registers its route with it.
// PATCH and DELETE share the question's path.
QByteArray pathOf(Reply reply)
{
    switch (reply) {
    case snapshotReply: return "/v1/canvases/" + kCanvasPath + "/snapshot";
    case principlesReply: return "/v1/canvases/" + kCanvasPath + "/principles";
    case mutationReply: break;
    }
    return "/v1/questions/" + kQuestionPath;
}

// How a checked call ended: accepted (no error case) or the client error it raised.
struct Checked {
    bool done = false;
    // Empty also when the call did not finish or failed in some other way. Read it as accepted
    // only after checking done and otherError.
    Verdict verdict;
    bool unchanged = false;  // an accepted reply is the served document, decoded
    bool otherError = false; // a failure that is no client error
    QString description;
};

// Sorts an outcome into three: a value, a client error with its case, or anything else. T is the
// reply type of the call, so the served document can be decoded as that same type.
template <typename T> Checked checkedOf(const Outcome<T>& outcome, const QJsonObject& served)
{
    // The values follow the order of the fields in Checked; moving a field means moving its value
    // here.
    Checked c{outcome.done, std::nullopt, false, false, outcome.describe()};
    // Being accepted is not enough: the returned value must equal the served document decoded on
    // its own, so a reply altered on the way shows up.
    if (outcome.value)
        c.unchanged = *outcome.value == T::decode(JsonValueRef::parse(compactJson(served)));
    else if (const auto e = outcome.railwayError())
        c.verdict = e->errorCase();
    else
        c.otherError = true;
    return c;
}

// Uses the client functions and not the repository, because the whole reply is needed for the
// comparison, while the repository's text edit returns just the question. The method matters for
// mutations alone; the other two replies have one call each.
Checked runChecked(const RailwayAPIClient& client, Reply reply, const QByteArray& method, const QJsonObject& served)
{
    switch (reply) {
    case snapshotReply: return checkedOf(runTask(fetchCanvasSnapshot(client, kCanvas)), served);
    // Asking to generate makes this a POST, which is the method that acceptance routes for the
    // principles reply.
    case principlesReply: return checkedOf(runTask(generateCanvasPrinciples(client, kCanvas, true)), served);
    case mutationReply: break;
    }
    // No fields are needed, as the reply is what is tested. The client adds the schema and the
    // contract itself.
    if (method == "PATCH")
        return checkedOf(runTask(updateQuestion(client, kQuestion, JSONObject{})), served);
    return checkedOf(runTask(deleteQuestion(client, kQuestion, CanvasDeleteMode::detach)), served);
}

// Test data must be streamed with exactly the type of its column, so these constants are declared
// as Verdict. A bare enumerator or std::nullopt would not match.
const Verdict kAccepted = std::nullopt;
const Verdict kUnsupportedQA = RailwayClientError::Case::unsupportedQuestionAnswerContract;
// Learning-record failures have their own error, apart from the answer contract's above. The
// invalid response below stands for a reply whose contracts are right but whose lists disagree.
const Verdict kUnsupportedLR = RailwayClientError::Case::unsupportedLearningRecordContract;
const Verdict kInvalid = RailwayClientError::Case::invalidResponse;
} // namespace

class CanvasCallsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a call and the whole request expected from it. The bodies include the schema
    // and contract that the client adds to the caller's fields.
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
        // Reading and generating principles share one path. The flag picks a GET without a body
        // and 70 seconds, or a POST with the learning-record contract and 180 seconds.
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
        // The call passes -40.0 and the row expects -40; the bodies are compared as parsed JSON,
        // where both are the same number.
        QTest::newRow("position") << int(position) << QByteArray("PATCH") << question
                                  << jq("{'layoutX':12.5,'layoutY':-40,'schemaVersion':1,'contractVersion':'claim-citations-v1'}") << 70;
        QTest::newRow("position without coordinates")
            << int(positionNull) << QByteArray("PATCH") << question
            << jq("{'layoutX':null,'layoutY':null,'schemaVersion':1,'contractVersion':'claim-citations-v1'}") << 70;
        QTest::newRow("flashcard off") << int(flashcard) << QByteArray("PATCH") << question
                                       << jq("{'savedAsFlashcard':false,'schemaVersion':1,'contractVersion':'claim-citations-v1'}") << 70;
        QTest::newRow("note on") << int(note) << QByteArray("PATCH") << question
                                 << jq("{'savedAsNote':true,'schemaVersion':1,'contractVersion':'claim-citations-v1'}") << 70;
        QTest::newRow("auto-space") << int(autoSpace) << QByteArray("PATCH") << question
                                    << jq("{'autoSpace':true,'schemaVersion':1,'contractVersion':'claim-citations-v1'}") << 70;
        // The delete mode travels in the body of the DELETE request, beside the schema and
        // contract, and not in the path.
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
        // Exactly one request may go out, so a repeated or additional one fails the row even if
        // the last request is right.
        QCOMPARE(rig.server.requestCount(), 1);
        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.method, method);
        QCOMPARE(r.target, target);
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer access-token-1"));
        // A request without a body must not announce one: neither the content type nor the
        // contract header may be present.
        if (body.isEmpty()) {
            QVERIFY(r.body.isEmpty());
            QVERIFY(!r.hasHeader("Content-Type"));
            QVERIFY(!r.hasHeader("X-Tovan-Request-Contract-Version"));
        } else {
            // Compared as objects, so the order of the keys is free while a missing or additional
            // key still fails.
            QCOMPARE(object(r.body), object(body));
            QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
            // The header must repeat the contract inside the body. For generated principles that
            // is learning-records-v1, for the question calls claim-citations-v1.
            QCOMPARE(r.header("X-Tovan-Request-Contract-Version"),
                     object(body).value("contractVersion").toString().toUtf8());
        }
        QCOMPARE(requestFor(call).timeout, std::chrono::milliseconds(timeoutSeconds * 1000));
    }

    // The client's schema and contract win over the same keys from the caller: 7 becomes 1 and
    // "mine" becomes claim-citations-v1. The caller's other field goes through untouched, and the
    // header follows the replaced contract.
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

    // The three checked replies in one table: each row is served as the reply of its call (both
    // PATCH and DELETE for a mutation) and must come back unchanged or fail with its error.
    void acceptance_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<Verdict>("expected");
        const QJsonObject base = snapshotJson();
        QTest::newRow("snapshot: empty notebook") << int(snapshotReply) << base << kAccepted;
        // The snapshot may leave out its answer contract or send null, and both are accepted. A
        // contract that is present must be the known one, as the v2 row shows.
        QTest::newRow("snapshot: answer contract absent") << int(snapshotReply) << without(base, "contractVersion")
                                                          << kAccepted;
        QTest::newRow("snapshot: answer contract null")
            << int(snapshotReply) << with(base, "contractVersion", QJsonValue::Null) << kAccepted;
        QTest::newRow("snapshot: schema 2") << int(snapshotReply) << with(base, "schemaVersion", 2) << kUnsupportedQA;
        QTest::newRow("snapshot: other answer contract")
            << int(snapshotReply) << with(base, "contractVersion", "claim-citations-v2") << kUnsupportedQA;
        // Two things are wrong here, and the error shows the order: the schema is judged before
        // the learning-record contract.
        QTest::newRow("snapshot: schema before learning record")
            << int(snapshotReply) << without(with(base, "schemaVersion", 2), "learningRecordContractVersion")
            << kUnsupportedQA;
        // Unlike the answer contract, this one is required.
        QTest::newRow("snapshot: learning-record contract absent")
            << int(snapshotReply) << without(base, "learningRecordContractVersion") << kUnsupportedLR;
        QTest::newRow("snapshot: other learning-record contract")
            << int(snapshotReply) << with(base, "learningRecordContractVersion", "learning-records-v2")
            << kUnsupportedLR;
        QTest::newRow("snapshot: policy absent") << int(snapshotReply) << without(base, "evidencePolicy")
                                                 << kUnsupportedLR;
        // The policy must be exactly 30 days, so the rows try one day on either side. Any mismatch
        // counts as an unsupported contract, not as an invalid response.
        QTest::newRow("snapshot: policy 29 days")
            << int(snapshotReply) << with(base, "evidencePolicy", QJsonObject{{"fadingAfterDays", 29}})
            << kUnsupportedLR;
        QTest::newRow("snapshot: policy 31 days")
            << int(snapshotReply) << with(base, "evidencePolicy", QJsonObject{{"fadingAfterDays", 31}})
            << kUnsupportedLR;
        // A reply without the projections list still decodes and is then refused by the contract
        // check, so the error is a client error and not a decoding one.
        QTest::newRow("snapshot: projections absent") << int(snapshotReply) << without(base, "evidenceProjections")
                                                      << kUnsupportedLR;
        const QJsonObject two = with(base, "principles", QJsonArray{principleJson(1), principleJson(2)});
        QTest::newRow("snapshot: two principles, one record")
            << int(snapshotReply) << with(two, "evidenceProjections", QJsonArray{projectionJson(1)}) << kInvalid;
        // The counts agree, two and two, but the second principle has no record. Comparing the
        // sizes of the lists would miss this.
        QTest::newRow("snapshot: two principles, both records name the first")
            << int(snapshotReply) << with(two, "evidenceProjections", QJsonArray{projectionJson(1), projectionJson(1)})
            << kInvalid;
        // The records come in the reverse order of the principles: they are matched by id, not by
        // position.
        QTest::newRow("snapshot: two principles, two records")
            << int(snapshotReply) << with(two, "evidenceProjections", QJsonArray{projectionJson(2), projectionJson(1)})
            << kAccepted;
        // Principles are counted by distinct id, so one record covers both entries. The reverse
        // does not hold: two records for one principle are refused below.
        QTest::newRow("snapshot: two principles sharing an id, one record")
            << int(snapshotReply) << withLearningRecord(base, {principleJson(1), principleJson(1)}, {}, {projectionJson(1)})
            << kAccepted;
        // One principle and one record, but for different ids, so each lacks its partner.
        QTest::newRow("snapshot: record for an unknown principle")
            << int(snapshotReply) << withLearningRecord(base, {principleJson(1)}, {}, {projectionJson(2)}) << kInvalid;
        QTest::newRow("snapshot: two records for one principle")
            << int(snapshotReply)
            << withLearningRecord(base, {principleJson(1)}, {}, {projectionJson(1), projectionJson(1)}) << kInvalid;
        // The fixture event has id 601. The record names it both as active and as strongest, and
        // both must lead to an event of the same principle.
        QTest::newRow("snapshot: record with its active event")
            << int(snapshotReply)
            << withLearningRecord(base, {principleJson(1)}, {eventJson(1)},
                                  {projectionJson(1, QJsonArray{uuidTextN(601)}, uuidTextN(601))})
            << kAccepted;
        // An event id twice is refused even when both events are the same.
        QTest::newRow("snapshot: identical events under one id")
            << int(snapshotReply)
            << withLearningRecord(base, {principleJson(1)}, {eventJson(1), eventJson(1)}, {projectionJson(1)})
            << kInvalid;
        QTest::newRow("snapshot: identical events under one id, record naming it")
            << int(snapshotReply)
            << withLearningRecord(base, {principleJson(1)}, {eventJson(1), eventJson(1)},
                                  {projectionJson(1, QJsonArray{uuidTextN(601)})})
            << kInvalid;
        QTest::newRow("snapshot: different events under one id")
            << int(snapshotReply)
            << withLearningRecord(base, {principleJson(1)},
                                  {eventJson(1), with(eventJson(1), "event_type", "quiz_attempted")},
                                  {projectionJson(1)})
            << kInvalid;
        // Id 699 belongs to no event in the reply.
        QTest::newRow("snapshot: active event unknown")
            << int(snapshotReply)
            << withLearningRecord(base, {principleJson(1)}, {eventJson(1)},
                                  {projectionJson(1, QJsonArray{uuidTextN(699)})})
            << kInvalid;
        // The event exists under the named id but belongs to principle 2, while the record is for
        // principle 1. Finding the id is therefore not enough.
        QTest::newRow("snapshot: active event of another principle")
            << int(snapshotReply)
            << withLearningRecord(base, {principleJson(1)}, {eventJson(1, 2)},
                                  {projectionJson(1, QJsonArray{uuidTextN(601)})})
            << kInvalid;
        // Here the event's own principle is in the reply with a record of its own, and borrowing
        // the event for principle 1 is still refused.
        QTest::newRow("snapshot: active event of the other listed principle")
            << int(snapshotReply)
            << withLearningRecord(base, {principleJson(1), principleJson(2)}, {eventJson(1, 2)},
                                  {projectionJson(1, QJsonArray{uuidTextN(601)}), projectionJson(2)})
            << kInvalid;
        // The strongest event is looked up by itself, even though the list of active events is
        // empty.
        QTest::newRow("snapshot: strongest event unknown")
            << int(snapshotReply)
            << withLearningRecord(base, {principleJson(1)}, {eventJson(1)},
                                  {projectionJson(1, QJsonArray{}, uuidTextN(699))})
            << kInvalid;

        const QJsonObject empty = principlesJson();
        // A full learning record: one principle, its event and a record that names the event as
        // active. The rows below change one part of it or of the empty one.
        const QJsonObject one = with(with(with(empty, "principles", QJsonArray{principleJson(1)}), "principleEvents",
                                          QJsonArray{eventJson(1)}),
                                     "evidenceProjections", QJsonArray{projectionJson(1, QJsonArray{uuidTextN(601)})});
        QTest::newRow("principles: empty learning record") << int(principlesReply) << empty << kAccepted;
        QTest::newRow("principles: one principle with its event") << int(principlesReply) << one << kAccepted;
        // Here the contract is required, whereas the snapshot accepts a reply without its answer
        // contract. The next row shows that the answer contract is no substitute.
        QTest::newRow("principles: contract absent") << int(principlesReply) << without(one, "contractVersion")
                                                     << kUnsupportedLR;
        QTest::newRow("principles: answer contract")
            << int(principlesReply) << with(empty, "contractVersion", "claim-citations-v1") << kUnsupportedLR;
        QTest::newRow("principles: schema 2") << int(principlesReply) << with(one, "schemaVersion", 2)
                                              << kUnsupportedLR;
        QTest::newRow("principles: policy absent") << int(principlesReply) << without(empty, "evidencePolicy")
                                                   << kUnsupportedLR;
        QTest::newRow("principles: policy 29 days")
            << int(principlesReply) << with(one, "evidencePolicy", QJsonObject{{"fadingAfterDays", 29}})
            << kUnsupportedLR;
        QTest::newRow("principles: projections absent")
            << int(principlesReply) << without(one, "evidenceProjections") << kUnsupportedLR;
        // Past the contract and the policy, the principles reply fails as the snapshot does.
        QTest::newRow("principles: record without principle")
            << int(principlesReply) << with(empty, "evidenceProjections", QJsonArray{projectionJson(1)}) << kInvalid;
        // The first record fits the principle; the second names one that is not listed, and a
        // single stray record refuses the whole reply.
        QTest::newRow("principles: extra record")
            << int(principlesReply)
            << with(one, "evidenceProjections", QJsonArray{projectionJson(1), projectionJson(2)}) << kInvalid;
        QTest::newRow("principles: event id twice")
            << int(principlesReply)
            << with(with(with(empty, "principles", QJsonArray{principleJson(1)}), "principleEvents",
                         QJsonArray{eventJson(1), eventJson(1)}),
                    "evidenceProjections", QJsonArray{projectionJson(1)})
            << kInvalid;
        QTest::newRow("principles: active event unknown")
            << int(principlesReply)
            << with(one, "evidenceProjections", QJsonArray{projectionJson(1, QJsonArray{uuidTextN(698)})})
            << kInvalid;

        QTest::newRow("mutation: contract absent") << int(mutationReply) << without(mutationJson(), "contractVersion")
                                                   << kAccepted;
        // A reply with nothing but the schema and the removed flag is enough; neither a question
        // nor a contract is needed for acceptance.
        QTest::newRow("mutation: removed, no contract")
            << int(mutationReply) << object(jq("{'schemaVersion':1,'removed':true}")) << kAccepted;
        QTest::newRow("mutation: contract null")
            << int(mutationReply) << object(jq("{'schemaVersion':1,'contractVersion':null}")) << kAccepted;
        QTest::newRow("mutation: current contract")
            << int(mutationReply) << object(jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1'}"))
            << kAccepted;
        // Schema 0 is refused like schema 2, so an older number is no more welcome than a newer
        // one.
        QTest::newRow("mutation: schema 0") << int(mutationReply) << with(mutationJson(), "schemaVersion", 0)
                                            << kUnsupportedQA;
        QTest::newRow("mutation: schema 2") << int(mutationReply) << object(jq("{'schemaVersion':2}"))
                                            << kUnsupportedQA;
        QTest::newRow("mutation: other answer contract")
            << int(mutationReply) << object(jq("{'schemaVersion':1,'contractVersion':'claim-citations-v2'}"))
            << kUnsupportedQA;
        // A mutation is held to the answer contract, so a contract that is right for the
        // principles reply is refused here.
        QTest::newRow("mutation: learning-record contract")
            << int(mutationReply) << with(mutationJson(), "contractVersion", "learning-records-v1") << kUnsupportedQA;
    }
    void acceptance()
    {
        QFETCH(int, reply);
        QFETCH(QJsonObject, body);
        QFETCH(Verdict, expected);
        // A mutation row runs twice, because PATCH and DELETE return the same kind of reply and
        // must judge it alike. The principles reply uses POST, to match the generating call in
        // runChecked.
        const QList<QByteArray> methods = reply == mutationReply ? QList<QByteArray>{"PATCH", "DELETE"}
                                          : reply == principlesReply ? QList<QByteArray>{"POST"}
                                                                     : QList<QByteArray>{"GET"};
        for (const QByteArray& method : methods) {
            // Each method gets a new server, so its route and recorded requests do not mix with
            // the other's.
            CallRig rig;
            QVERIFY(rig.start());
            rig.server.route(method, pathOf(Reply(reply)), FakeReply::json(200, compactJson(body)));
            const Checked checked = runChecked(rig.client(), Reply(reply), method, body);
            // Has to come before the verdict: an unfinished call or a foreign error also leaves
            // the verdict empty and would pass for an acceptance.
            QVERIFY2(checked.done && !checked.otherError, qPrintable(method + ": " + checked.description));
            QVERIFY2(checked.verdict == expected, qPrintable(method + ": " + checked.description));
            if (!expected)
                QVERIFY2(checked.unchanged, qPrintable(method));
        }
    }

    // Only a text edit needs the reply's question; the other updates take the envelope as it is.
    void textEditUsesTheReplyQuestion_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("hasQuestion");
        QTest::newRow("question present") << mutationJson() << true;
        QTest::newRow("question absent") << mutationJson(false) << false;
        // An explicit null is treated as an absent question, not as a decoding failure.
        QTest::newRow("question null") << with(mutationJson(false), "question", QJsonValue(QJsonValue::Null)) << false;
    }
    void textEditUsesTheReplyQuestion()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, hasQuestion);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("PATCH", "/v1/questions/" + kQuestionPath, FakeReply::json(200, compactJson(reply)));
        const RailwayNotebookCanvasRepository repository(rig.client());
        const auto edit = runTask(repository.updateQuestionText(kQuestion, QStringLiteral("x")));
        if (hasQuestion) {
            QVERIFY2(edit.value, qPrintable(edit.describe()));
            // The id is the one in the reply, not kQuestion, which shows that the returned
            // question was taken from the reply.
            QCOMPARE(edit.value->id, uuidN(1));
        } else {
            QVERIFY2(edit.railwayError(), qPrintable(edit.describe()));
            // The envelope itself is accepted, but a text edit has nothing to return without a
            // question, so the repository reports an invalid response.
            QCOMPARE(edit.railwayError()->errorCase(), RailwayClientError::Case::invalidResponse);
        }
        // Goes to the same route and gets the same reply. With no question in it this call still
        // succeeds and hands the gap on to its caller.
        const auto note = runTask(repository.setSavedAsNote(kQuestion, true));
        QVERIFY2(note.value, qPrintable(note.describe()));
        QCOMPARE(note.value->question.has_value(), hasQuestion);
        QCOMPARE(note.value->removed, std::optional<bool>(false));
    }

    // Schema 9 and an unknown contract would be refused in a snapshot or a mutation. These two
    // replies are returned as they decode, with the odd schema number still in them.
    void simplerAndFollowupsAreNotChecked()
    {
        CallRig rig;
        QVERIFY(rig.start());
        // The text is left out as well, and the reply still decodes.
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
        // The repository is a temporary that is gone after this line, so the stream must work
        // without it. The rig is declared earlier and therefore outlives the stream.
        RailwayEventStream stream = RailwayNotebookCanvasRepository(rig.client()).streamAnswer(kQuestion, false);
        const auto first = runTask(stream.next());
        QVERIFY2(first.value && first.value->has_value(), qPrintable(first.describe()));
        // The answer is empty, which ends the stream as a cut one would: only the request is looked at.
        const auto end = runTask(stream.next());
        // Finishing is all that is asked for; the stream may end with an error here.
        QVERIFY2(end.done, qPrintable(end.describe()));
        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(object(r.body), object(jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1','useGeneralKnowledge':false}")));
        QCOMPARE(r.header("X-Tovan-Request-Contract-Version"), QByteArray("claim-citations-v1"));
        // The flag is sent whether it is true or false: the streamed request above carried false,
        // and a request built with true has the same three keys.
        QCOMPARE(bodyKeys(railwayRequests::streamAnswer(kQuestion, true).body.value()),
                 (QStringList{"contractVersion", "schemaVersion", "useGeneralKnowledge"}));
    }

    void questionStreamPostsTheEncodedRequest()
    {
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("POST", "/v1/questions", FakeReply::eventStream({}));
        CanvasQuestionCreateRequest request;
        request.canvasId = kCanvas;
        request.questionText = QStringLiteral("Why is the sky blue?");
        // A fixed key makes the request repeatable, so encoding it again at the end gives the same
        // body.
        request.idempotencyKey = *uuid::parse(QStringLiteral("ABCDEF00-1111-4222-8333-0000000000E1"));
        RailwayEventStream stream = RailwayNotebookCanvasRepository(rig.client()).streamQuestion(request);
        // The answer is empty, which ends the stream as a cut one would: only the request is looked at.
        const auto end = runTask(stream.next());
        QVERIFY2(end.done, qPrintable(end.describe()));
        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.target, QByteArray("/v1/questions"));
        QCOMPARE(r.header("X-Tovan-Request-Contract-Version"), QByteArray("claim-citations-v1"));
        const QJsonObject body = object(r.body);
        // In the body the id keeps its capitals, unlike the ids in the paths.
        QCOMPARE(body.value("canvasId").toString(), QStringLiteral("ABCDEF00-1111-4222-8333-0000000000C1"));
        // The body is the request's own encoding and nothing more, so the schema and contract of a
        // new question have to come from that encoding.
        QCOMPARE(body, object(request.encode().toJson()));
    }
};

TOVAN_TEST(CanvasCallsTest)
#include "tst_CanvasCalls.moc"
