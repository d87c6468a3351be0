/*
 * Sends the eight quiz calls to a fake server and checks both directions: the exact request that
 * goes out, and how each kind of reply ends. The data tables carry a call as an int of enum Call;
 * runCall(), requestFor(), replyOf() and requiredKeyOf() turn that number into the repository
 * call, the bare request, a valid reply and a key whose loss breaks that reply. Each test starts
 * its own CallRig and sets the reply before it makes the call. Results are reduced to an Ending,
 * so one comparison covers a value, a decoding error and a client error. Together the tests fix
 * the order in which a reply is handled: contract first, then decoding, then whether it is about
 * what was asked.
 */
#include "CanvasFixtures.h"
#include "QuizFixtures.h"
#include "RepoCallSupport.h"
#include "TestRegistry.h"

#include "backend/client/RailwayQuizCalls.h"
#include "backend/repositories/RailwayWorkspaceQuizRepository.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace quizcalls_test {

// The order counts: addCallRows() loops from quizzesCall to retakeCall and uses the value as an
// index into its names. A new call goes between those two, with its name at the same position, and
// needs a case in the switches below.
enum Call { quizzesCall, generateCall, startCall, readCall, submitCall, draftCall, finishCall, retakeCall };

const QUuid kWorkspace = quiz::id(quiz::workspaceText);
const QUuid kQuiz = quiz::id(quiz::quizText);
const QUuid kAttempt = quiz::id(quiz::attemptText);
const QUuid kItem = quiz::id(quiz::itemText);
// Lower case here, while the expected request bodies hold it in upper case, so the tests see the
// change of case made on encoding.
const QUuid kKey = quiz::id(QStringLiteral("12345678-abcd-4ef0-8abc-0123456789ab"));

// Sets the workspace and the types and leaves the rest at the defaults of the struct. The
// "generate" row below thereby pins those defaults too, such as medium difficulty and a count of
// 5.
QuizGenerationRequest generationRequest()
{
    QuizGenerationRequest r;
    r.workspaceId = kWorkspace;
    r.types = {QuizItemType::explain};
    return r;
}

// The fixed key makes the request body repeatable, which the byte comparison in requests() relies
// on.
QuizAttemptStartRequest startRequest()
{
    QuizAttemptStartRequest r;
    r.mode = QuizDeliveryMode::practiceTest;
    r.timeLimitSeconds = 1200;
    r.idempotencyKey = kKey;
    return r;
}

// Leaves the written response and the skip flag unset; the expected body shows them sent as an
// empty text and false.
QuizResponseRequest responseRequest()
{
    QuizResponseRequest r;
    r.attemptId = kAttempt;
    r.itemId = kItem;
    r.selectedChoice = QStringLiteral("Selects");
    return r;
}

// The counterpart of responseRequest(): text is given and the choice is left out, which is sent as
// an empty text.
QuizDraftSaveRequest draftRequest()
{
    QuizDraftSaveRequest r;
    r.itemId = kItem;
    r.responseText = QStringLiteral("It filters");
    r.currentPosition = 1;
    r.revision = 3;
    return r;
}

QuizRetakeRequest retakeRequest()
{
    QuizRetakeRequest r;
    r.mode = QuizRetakeMode::missed;
    r.idempotencyKey = kKey;
    return r;
}

// Each call through the repository, reduced to how it ended.
Ending runCall(const RailwayAPIClient& client, int call)
{
    const RailwayWorkspaceQuizRepository repository(client);
    // Without a default label the compiler can warn when a new enumerator has no case.
    switch (Call(call)) {
    case quizzesCall: return ending(runTask(repository.fetchWorkspaceQuizzes(kWorkspace)));
    case generateCall: return ending(runTask(repository.generateQuiz(generationRequest())));
    case startCall: return ending(runTask(repository.startQuizAttempt(kQuiz, startRequest())));
    case readCall: return ending(runTask(repository.fetchQuizAttempt(kQuiz, kAttempt)));
    case submitCall: return ending(runTask(repository.submitQuizResponse(kQuiz, responseRequest())));
    case draftCall: return ending(runTask(repository.saveQuizDraft(kQuiz, kAttempt, draftRequest())));
    case finishCall: return ending(runTask(repository.finishQuizAttempt(kQuiz, kAttempt)));
    case retakeCall: return ending(runTask(repository.retakeQuizAttempt(kQuiz, kAttempt, retakeRequest())));
    }
    // Reached for a number outside the enum. No table expects this ending, so such a row fails
    // instead of passing unnoticed.
    return Ending{Ending::Way::otherError};
}

// Builds the request without sending it, to read what the server cannot see, namely the timeout.
// The arguments must stay the same as in runCall(), or the timeout would be checked on a different
// request.
RailwayRequest requestFor(int call)
{
    switch (Call(call)) {
    case quizzesCall: return railwayRequests::workspaceQuizzes(kWorkspace);
    case generateCall: return railwayRequests::generateQuiz(generationRequest());
    case startCall: return railwayRequests::startQuizAttempt(kQuiz, startRequest());
    case readCall: return railwayRequests::quizAttempt(kQuiz, kAttempt);
    case submitCall: return railwayRequests::submitQuizResponse(kQuiz, responseRequest());
    case draftCall: return railwayRequests::saveQuizDraft(kQuiz, kAttempt, draftRequest());
    case finishCall: return railwayRequests::finishQuizAttempt(kQuiz, kAttempt);
    case retakeCall: return railwayRequests::retakeQuizAttempt(kQuiz, kAttempt, retakeRequest());
    }
    return {};
}

// The valid reply of each call.
QJsonObject replyOf(int call)
{
    switch (Call(call)) {
    case quizzesCall: return quiz::snapshotJson();
    case generateCall: return quiz::generationJson();
    case submitCall: return quiz::responseResultJson();
    case draftCall: return quiz::draftSaveJson();
    // A retake opens a new attempt, so its reply names another one than the request did. The id
    // stands both at the top and inside "attempt", and both are changed to keep the reply
    // consistent.
    case retakeCall: return with(with(quiz::sessionJson(), "attemptId", quiz::otherAttemptText), "attempt",
                             with(quiz::sessionJson()["attempt"].toObject(), "id", quiz::otherAttemptText));
    // Start, read and finish share the plain session reply. For finish this is the shape that
    // belongs to status 200, not to 202.
    default: return quiz::sessionJson();
    }
}

// A required key of the call's own reply, so a body that passed the contract check would still fail.
QString requiredKeyOf(int call)
{
    switch (Call(call)) {
    case quizzesCall: return QStringLiteral("sourceReadiness");
    case generateCall: return QStringLiteral("quizSetId");
    case submitCall: return QStringLiteral("reused");
    case draftCall: return QStringLiteral("draft");
    // Start, read, finish and retake all answer with a session, so one key serves the four.
    default: return QStringLiteral("resumed");
    }
}

// Serves `body` with `status` to every request.
void serve(CallRig& rig, const QByteArray& body, int status = 200)
{
    // Body and status are captured by value, because the server runs the function after serve()
    // has returned. A second serve() on the same rig replaces the reply.
    rig.server.setFallback([body, status](const RecordedRequest&) { return FakeReply::json(status, body); });
}

// The start of each request body, without the opening brace: the rows put "{" before it and their
// own keys or just "}" after it. The key order matters, since bodies are compared byte for byte.
const QByteArray kContract = "\"schemaVersion\":1,\"contractVersion\":\"assessment-v1\",\"generatorVersion\":"
                             "\"grounded-quiz-v2\",\"graderVersion\":\"grounded-quiz-grader-v1\"";
// Read and save draft use this path as it is, finish and retake add a suffix. Ids are in lower
// case in paths but in upper case in bodies.
const QByteArray kAttemptPath = "/v1/quizzes/b1b1b1b1-0000-4000-8000-00000000000a/attempts/c2c2c2c2-0000-4000-8000-00000000000a";

// Endings shared by the tables. kDecoding stands apart from the two client errors, which is what
// lets the tests tell a failed contract check from a body that does not decode.
const Ending kValue = Ending::withValue();
const Ending kDecoding = Ending::decodingError();
const Ending kUnsupported = Ending::clientError(RailwayClientError::Case::unsupportedAssessmentContract);
const Ending kInvalid = Ending::clientError(RailwayClientError::Case::invalidResponse);

// Adds one row for each of the eight calls, named after the call and `what`, for instance "retake:
// broken body" for call 7.
void addCallRows(const char* what)
{
    QTest::addColumn<int>("call");
    const char* names[] = {"quizzes", "generate", "start", "read", "submit", "save draft", "finish", "retake"};
    for (int call = quizzesCall; call <= retakeCall; ++call)
        QTest::addRow("%s: %s", names[call], what) << call;
}

class QuizCallsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body"); // exact bytes, empty for none
        QTest::addColumn<int>("timeoutSeconds");
        // The two GET rows, this one and "read", have an empty body, which requests() also takes
        // as the sign that no content headers are expected.
        QTest::newRow("quizzes") << int(quizzesCall) << QByteArray("GET")
                                 << QByteArray("/v1/workspaces/a0a0a0a0-0000-4000-8000-00000000000a/quizzes")
                                 << QByteArray() << 70;
        // An unset canvas or time limit is sent as null and an empty list as [], not left out.
        // This is the opposite of the cached snapshot, where absent values drop their key.
        QTest::newRow("generate")
            << int(generateCall) << QByteArray("POST") << QByteArray("/v1/quizzes/generate")
            << "{" + kContract
                   + ",\"workspaceId\":\"A0A0A0A0-0000-4000-8000-00000000000A\",\"canvasId\":null,"
                     "\"deliveryMode\":\"quiz\",\"timeLimitSeconds\":null,\"difficulty\":\"medium\",\"count\":5,"
                     "\"types\":[\"explain\"],\"principleIds\":[]}"
            << 180;
        // The mode goes out in snake case, practice_test, unlike the name of the enumerator.
        QTest::newRow("start") << int(startCall) << QByteArray("POST")
                               << QByteArray("/v1/quizzes/b1b1b1b1-0000-4000-8000-00000000000a/attempts")
                               << "{" + kContract
                                      + ",\"mode\":\"practice_test\",\"timeLimitSeconds\":1200,"
                                        "\"idempotencyKey\":\"12345678-ABCD-4EF0-8ABC-0123456789AB\"}"
                               << 70;
        QTest::newRow("read") << int(readCall) << QByteArray("GET") << kAttemptPath << QByteArray() << 70;
        // Unset texts are sent as "", not as null, so the reply to an item always has the same
        // keys.
        QTest::newRow("submit") << int(submitCall) << QByteArray("POST")
                                << QByteArray("/v1/quizzes/b1b1b1b1-0000-4000-8000-00000000000a/responses")
                                << "{" + kContract
                                       + ",\"attemptId\":\"C2C2C2C2-0000-4000-8000-00000000000A\","
                                         "\"itemId\":\"D3D3D3D3-0000-4000-8000-00000000000A\",\"response\":\"\","
                                         "\"selectedChoice\":\"Selects\",\"skip\":false}"
                                << 180;
        // The same target as "read"; the method alone tells the two apart.
        QTest::newRow("save draft") << int(draftCall) << QByteArray("PATCH") << kAttemptPath
                                    << "{" + kContract
                                           + ",\"itemId\":\"D3D3D3D3-0000-4000-8000-00000000000A\","
                                             "\"responseText\":\"It filters\",\"selectedChoice\":\"\","
                                             "\"currentPosition\":1,\"revision\":3}"
                                    << 70;
        // Finish has no fields of its own, yet the body still holds the contract keys and so gets
        // the content headers.
        QTest::newRow("finish") << int(finishCall) << QByteArray("POST") << kAttemptPath + "/finish"
                                << "{" + kContract + "}" << 180;
        QTest::newRow("retake") << int(retakeCall) << QByteArray("POST") << kAttemptPath + "/retake"
                                << "{" + kContract
                                       + ",\"mode\":\"missed\",\"idempotencyKey\":\"12345678-ABCD-4EF0-8ABC-0123456789AB\"}"
                                << 180;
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
        // The reply must be one that decodes and matches the ids asked for, or the call would end
        // in an error although the request was right.
        serve(rig, bytes(replyOf(call)));
        QCOMPARE(runCall(rig.client(), call), kValue);
        // Also rules out a silent retry, which would make lastRequest() below describe the second
        // try.
        QCOMPARE(rig.server.requestCount(), 1);
        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.method, method);
        QCOMPARE(r.target, target);
        QCOMPARE(r.body, body);
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer access-token-1"));
        // Requests without a body must not claim a content type or a request contract; those with
        // a body must carry both.
        if (body.isEmpty()) {
            QVERIFY(!r.hasHeader("Content-Type"));
            QVERIFY(!r.hasHeader("X-Tovan-Request-Contract-Version"));
        } else {
            QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(r.header("X-Tovan-Request-Contract-Version"), QByteArray("assessment-v1"));
        }
        // Taken from a freshly built request, as the timeout does not travel over the wire. A row
        // value of 70 means 70000 ms.
        QCOMPARE(requestFor(call).timeout, std::chrono::milliseconds(timeoutSeconds * 1000));
    }

    void repliesAreReturnedAsDecoded()
    {
        CallRig rig;
        QVERIFY(rig.start());
        serve(rig, bytes(quiz::snapshotJson()));
        // Calls the client function directly instead of the repository, and compares the whole
        // value, where runCall() would just report that there was one.
        const auto snapshot = runTask(fetchWorkspaceQuizzes(rig.client(), kWorkspace));
        QVERIFY2(snapshot.value, qPrintable(snapshot.describe()));
        // The expected value is decoded from the same bytes, so the test is about the client
        // handing it on unchanged and not about the decoder's correctness.
        QCOMPARE(*snapshot.value, WorkspaceQuizSnapshot::decode(JsonValueRef::parse(bytes(quiz::snapshotJson()))));
        serve(rig, bytes(quiz::sessionJson()));
        const auto session = runTask(fetchQuizAttempt(rig.client(), kQuiz, kAttempt));
        QVERIFY2(session.value, qPrintable(session.describe()));
        QCOMPARE(*session.value, QuizAttemptSessionResponse::decode(JsonValueRef::parse(bytes(quiz::sessionJson()))));
    }

    // A wrong contract is reported before the reply's own type is tried: these bodies would not
    // decode either.
    void contractIsCheckedBeforeDecoding_data() { addCallRows("other grader, broken body"); }
    void contractIsCheckedBeforeDecoding()
    {
        QFETCH(int, call);
        CallRig rig;
        QVERIFY(rig.start());
        // The body has two faults: the wrong grader and a missing key. Decoding first would give
        // kDecoding, so kUnsupported proves the order. Finish gets a 202 here, to cover the branch
        // that reads the pending shape as well.
        serve(rig, bytes(without(with(replyOf(call), "graderVersion", "grounded-quiz-grader-v2"), requiredKeyOf(call))),
              call == finishCall ? 202 : 200);
        QCOMPARE(runCall(rig.client(), call), kUnsupported);
        QCOMPARE(rig.server.requestCount(), 1);
    }

    void decodingFailureAfterTheCheck_data() { addCallRows("broken body"); }
    void decodingFailureAfterTheCheck()
    {
        QFETCH(int, call);
        CallRig rig;
        QVERIFY(rig.start());
        // The missing key alone, with the contract intact, gives a decoding error. This backs the
        // test above: the key taken out there really does break the body. Finish gets a 200 here
        // and so the session shape.
        serve(rig, bytes(without(replyOf(call), requiredKeyOf(call))));
        QCOMPARE(runCall(rig.client(), call), kDecoding);
    }

    void contractHeader_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Ending>("expected");
        const QJsonObject base = quiz::snapshotJson();
        // Unknown extra keys are ignored, so the backend can add fields without breaking the
        // client.
        QTest::newRow("all four and more") << bytes(with(base, "anything", QJsonArray{1, 2})) << kValue;
        QTest::newRow("grader one letter off") << bytes(with(base, "graderVersion", "grounded-quiz-grader-v2"))
                                               << kUnsupported;
        // Leaving out any one of the four keys counts the same as a wrong value.
        QTest::newRow("without generator") << bytes(without(base, "generatorVersion")) << kUnsupported;
        QTest::newRow("without contract") << bytes(without(base, "contractVersion")) << kUnsupported;
        QTest::newRow("without schema") << bytes(without(base, "schemaVersion")) << kUnsupported;
        QTest::newRow("schema 2") << bytes(with(base, "schemaVersion", 2)) << kUnsupported;
        // The schema has to be the number 1: the text "1" is not converted, and 1.5 below is not
        // cut down to 1.
        QTest::newRow("schema as text") << bytes(with(base, "schemaVersion", "1")) << kUnsupported;
        QTest::newRow("schema 1.5") << bytes(with(base, "schemaVersion", 1.5)) << kUnsupported;
        // Versions are compared with regard to case.
        QTest::newRow("contract in capitals") << bytes(with(base, "contractVersion", "Assessment-v1")) << kUnsupported;
        QTest::newRow("null generator") << bytes(with(base, "generatorVersion", QJsonValue::Null)) << kUnsupported;
        // These last three bodies hold no JSON object at all. They end as an unsupported contract
        // and not as a decoding error, because the check sees them first.
        QTest::newRow("empty body") << QByteArray() << kUnsupported;
        QTest::newRow("array") << QByteArray("[]") << kUnsupported;
        QTest::newRow("not JSON") << QByteArray("<html>") << kUnsupported;
    }
    void contractHeader()
    {
        QFETCH(QByteArray, body);
        QFETCH(Ending, expected);
        CallRig rig;
        QVERIFY(rig.start());
        serve(rig, body);
        QCOMPARE(ending(runTask(fetchWorkspaceQuizzes(rig.client(), kWorkspace))), expected);
        // The check alone on the same bytes throws that one error or nothing.
        bool unsupported = false;
        // An exception of another type is not caught here and fails the test, so the check may
        // throw this one error or nothing.
        try {
            validateAssessmentContract(body);
        } catch (const RailwayClientError& e) {
            QCOMPARE(e.errorCase(), RailwayClientError::Case::unsupportedAssessmentContract);
            unsupported = true;
        }
        // Ties the two halves together: the bytes on which the full call ended as unsupported must
        // be those on which the check alone throws.
        QCOMPARE(unsupported, expected == kUnsupported);
    }

    void finishShapeFollowsTheStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Ending>("expected");
        QTest::addColumn<bool>("grading");
        QTest::newRow("202 pending") << 202 << bytes(quiz::pendingJson()) << kValue << true;
        QTest::newRow("200 session") << 200 << bytes(quiz::sessionJson()) << kValue << false;
        // A session still marked active is accepted on 200: the status inside the body does not
        // choose the shape, the HTTP status does.
        QTest::newRow("200 active session") << 200
                                            << bytes(with(quiz::sessionJson(), "attempt",
                                                          with(quiz::sessionJson()["attempt"].toObject(), "status", "active")))
                                            << kValue << false;
        // 201 is read like 200; in this table 202 is the status that leads to the pending shape.
        QTest::newRow("201 session") << 201 << bytes(quiz::sessionJson()) << kValue << false;
        // A body that is also a session still yields grading on 202; the pending keys decide nothing.
        QTest::newRow("202 session that also has the pending keys")
            << 202 << bytes(with(with(quiz::sessionJson(), "status", "grading"), "reused", true)) << kValue << true;
        // This row and the next swap shape and status. Both fail to decode, because the other
        // shape is not tried as a fallback.
        QTest::newRow("202 session") << 202 << bytes(quiz::sessionJson()) << kDecoding << false;
        QTest::newRow("200 pending") << 200 << bytes(quiz::pendingJson()) << kDecoding << false;
        QTest::newRow("202 without reused") << 202 << bytes(without(quiz::pendingJson(), "reused")) << kDecoding << false;
        // The contract check covers the pending reply too, and comes before its fields are read.
        QTest::newRow("202 other grader")
            << 202 << bytes(with(quiz::pendingJson(), "graderVersion", "grounded-quiz-grader")) << kUnsupported << false;
        // Decodes well but names an attempt that was not asked for, so it is refused after
        // decoding. Accepting it would report the wrong attempt as being graded.
        QTest::newRow("202 pending of another attempt") << 202 << bytes(quiz::pendingJson(quiz::otherAttemptText))
                                                        << kInvalid << false;
        // The envelope has its own contract, api-error-v1. The call ends as a server error and not
        // as kUnsupported, so the assessment contract is not demanded of an error status.
        QTest::newRow("409 error envelope")
            << 409 << jq("{'schemaVersion':1,'contractVersion':'api-error-v1','error':{'code':'quiz_attempt_not_found','message':'Gone','retryable':false}}")
            << Ending::clientError(RailwayClientError::Case::server) << false;
    }
    void finishShapeFollowsTheStatus()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Ending, expected);
        QFETCH(bool, grading);
        CallRig rig;
        QVERIFY(rig.start());
        serve(rig, body, status);
        const auto outcome = runTask(finishQuizAttempt(rig.client(), kQuiz, kAttempt));
        QCOMPARE(ending(outcome), expected);
        QCOMPARE(rig.server.requestCount(), 1); // never a second try with the other shape
        // Rows that end in an error have no value, so their `grading` column is not looked at.
        if (outcome.value) {
            // True for the pending alternative and false for a session; rows with false thus also
            // prove that a 200 or 201 did not turn into a pending reply.
            QCOMPARE(std::holds_alternative<QuizFinishPendingResponse>(*outcome.value), grading);
            if (grading) {
                const auto& pendingReply = std::get<QuizFinishPendingResponse>(*outcome.value);
                QCOMPARE(pendingReply.attemptId, kAttempt);
                QCOMPARE(pendingReply.status, QuizAttemptStatus::grading);
            }
        }
    }

    void oneRefreshOn401KeepsTheBody_data() { addCallRows("401 then the reply"); }
    void oneRefreshOn401KeepsTheBody()
    {
        QFETCH(int, call);
        CallRig rig;
        QVERIFY(rig.start());
        // Queued replies go out in order: the first request gets the 401, the second the valid
        // reply. Finish is answered with 200 and so with a session.
        rig.server.enqueue(FakeReply::json(401, "{}"));
        rig.server.enqueue(FakeReply::json(200, bytes(replyOf(call))));
        QCOMPARE(runCall(rig.client(), call), kValue);
        QCOMPARE(rig.server.requestCount(), 2);
        // One refresh and two requests: the second try uses the new token, access-token-2, where
        // the first had access-token-1.
        QCOMPARE(rig.tokens->refreshCalls, 1);
        const auto requests = rig.server.requests();
        QCOMPARE(requests[1].header("Authorization"), QByteArray("Bearer access-token-2"));
        // The same idempotency key goes again.
        QCOMPARE(requests[1].body, requests[0].body);
        // Start and retake carry an idempotency key in the body, so a changed body would look like
        // a new request to the server.
        QCOMPARE(requests[1].target, requests[0].target);
    }

    void serverErrorsPassThrough()
    {
        CallRig rig;
        QVERIFY(rig.start());
        serve(rig,
              jq("{'schemaVersion':1,'contractVersion':'api-error-v1','error':{'code':'stale_draft','message':'Newer','retryable':false}}"),
              409);
        // Goes through the repository, whose temporary lives until runTask() has returned.
        const auto outcome = runTask(
            RailwayWorkspaceQuizRepository(rig.client()).saveQuizDraft(kQuiz, kAttempt, draftRequest()));
        const auto error = outcome.railwayError();
        QVERIFY2(error, qPrintable(outcome.describe()));
        QCOMPARE(error->errorCase(), RailwayClientError::Case::server);
        // The server's own code comes through unchanged, so a caller can tell a stale draft from
        // other refusals with the same status.
        QCOMPARE(error->code(), QStringLiteral("stale_draft"));
        // A 409 is not tried again; a repeat would send the same revision once more.
        QCOMPARE(rig.server.requestCount(), 1);
    }

    // Replies that are well formed but about something else than what was asked.
    void repliesAboutSomethingElse_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value");
        QTest::addColumn<Ending>("expected");
        // Each row changes one value at a dotted path in the valid reply of its call, so the
        // ending depends on that value alone.
        QTest::newRow("overview of another workspace") << int(quizzesCall) << "workspace.id" << quiz::otherWorkspaceText
                                                       << kInvalid;
        // Accepted, since ids are compared as ids and not as text. The same holds for the
        // upper-case attempt id in a read below.
        QTest::newRow("overview, workspace id in upper case") << int(quizzesCall) << "workspace.id"
                                                              << quiz::workspaceText.toUpper() << kValue;
        QTest::newRow("start: another quiz set") << int(startCall) << "quiz.id" << quiz::otherQuizText << kInvalid;
        // The quiz set is named twice in a session, as quiz.id and as attempt.quizSetId. Start is
        // refused when either one differs from the quiz asked for.
        QTest::newRow("start: attempt of another quiz set") << int(startCall) << "attempt.quizSetId" << quiz::otherQuizText
                                                            << kInvalid;
        // Start cannot know the id of the attempt it creates, so another id is fine here, while
        // read and finish, which name their attempt, refuse it.
        QTest::newRow("start: any attempt id") << int(startCall) << "attempt.id" << quiz::otherAttemptText << kValue;
        QTest::newRow("read: another attempt") << int(readCall) << "attempt.id" << quiz::otherAttemptText << kInvalid;
        // The attempt, too, stands in two places. The row above changes the inner id and this one
        // the outer, so a read has to check both.
        QTest::newRow("read: reply names another attempt") << int(readCall) << "attemptId" << quiz::otherAttemptText
                                                           << kInvalid;
        QTest::newRow("read: another quiz set") << int(readCall) << "quiz.id" << quiz::otherQuizText << kInvalid;
        QTest::newRow("read: ids in upper case") << int(readCall) << "attempt.id" << quiz::attemptText.toUpper() << kValue;
        QTest::newRow("finish: another attempt") << int(finishCall) << "attempt.id" << quiz::otherAttemptText << kInvalid;
        QTest::newRow("finish: another quiz set") << int(finishCall) << "attempt.quizSetId" << quiz::otherQuizText
                                                  << kInvalid;
        // Retake is held to the quiz set but not to the attempt asked for: its valid reply in
        // replyOf() already names a new attempt.
        QTest::newRow("retake: another quiz set") << int(retakeCall) << "quiz.id" << quiz::otherQuizText << kInvalid;
        // Guards against taking the saved draft of one item for that of another.
        QTest::newRow("save draft: another item") << int(draftCall) << "draft.itemId" << quiz::secondItemText
                                                  << kInvalid;
    }
    void repliesAboutSomethingElse()
    {
        QFETCH(int, call);
        QFETCH(QString, path);
        QFETCH(QString, value);
        QFETCH(Ending, expected);
        CallRig rig;
        QVERIFY(rig.start());
        // Edits the encoded bytes, so the server sends the changed value just as a real reply
        // would hold it.
        serve(rig, edited(bytes(replyOf(call)), path, value));
        QCOMPARE(runCall(rig.client(), call), expected);
    }
};

TOVAN_TEST(QuizCallsTest)

} // namespace quizcalls_test

#include "tst_QuizCalls.moc"
