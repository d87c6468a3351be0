/*
 * Checks how quiz replies, stored values and request bodies turn from JSON into typed values and
 * back. The table-driven part takes a valid fixture document, changes one value in it, and
 * compares the kind and path of the decoding error with what the row expects. Other tests decode a
 * fixture into a typed value, then compare its fields, the order of its encoded keys and the
 * result of decoding it again. Request bodies go the other way: they are filled in by hand and
 * their encoded bytes are compared with literal text. The tests share no state, so their order
 * doesn't matter; a slot ending in _data just fills the table that Qt Test feeds to its partner.
 */
#include "CanvasFixtures.h"
#include "QuizFixtures.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "contracts/assessments/QuizAnswers.h"
#include "contracts/assessments/QuizAttemptSession.h"
#include "contracts/assessments/QuizFinish.h"
#include "contracts/assessments/QuizGeneration.h"
#include "contracts/assessments/QuizRestorationState.h"
#include "contracts/assessments/WorkspaceQuizSnapshot.h"
#include "foundation/Iso8601.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace quizrecords_test {

// The replies and stored values that are decoded on their own.
enum Record { snapshot, session, responseResult, draftSave, generation, pending, restoration };

// Gives the valid document that a row starts from. The switch has no default, so a compiler that
// warns about unhandled enumerators can point here when Record grows. The empty object after it
// covers a number outside the enum.
QJsonObject baseOf(Record record)
{
    switch (record) {
    case snapshot: return quiz::snapshotJson();
    case session: return quiz::sessionJson();
    case responseResult: return quiz::responseResultJson();
    case draftSave: return quiz::draftSaveJson();
    case generation: return quiz::generationJson();
    case pending: return quiz::pendingJson();
    case restoration: return quiz::restorationJson();
    }
    return {};
}

// Picks the decoder that belongs to the record and drops the decoded value, because the table asks
// just whether decoding succeeds and where it stops. A new Record needs a case here as well as in
// baseOf; without it the function returns without decoding anything, and rows that expect success
// would pass untested.
void decodeRecord(Record record, const QByteArray& json)
{
    const JsonValueRef ref = JsonValueRef::parse(json);
    switch (record) {
    case snapshot: WorkspaceQuizSnapshot::decode(ref); return;
    case session: QuizAttemptSessionResponse::decode(ref); return;
    case responseResult: QuizResponseResult::decode(ref); return;
    case draftSave: QuizDraftSaveResponse::decode(ref); return;
    case generation: QuizGenerationResponse::decode(ref); return;
    case pending: QuizFinishPendingResponse::decode(ref); return;
    case restoration: QuizRestorationState::decode(ref); return;
    }
}

// One row: the base document of `record` with the value at `path` replaced (undefined removes it).
void row(const char* name, Record record, const QString& path, const QJsonValue& value, DecodeKind expected,
         const QString& errorPath = {})
{
    // An empty path keeps the base document as it is, which is how the plain success rows are
    // made. Otherwise the edit path uses dots for list positions, while the expected error path
    // uses brackets: an edit at savedAssessments.1.difficulty is reported at
    // savedAssessments[1].difficulty.
    const QByteArray json = path.isEmpty() ? bytes(baseOf(record)) : edited(bytes(baseOf(record)), path, value);
    // The four values must follow the order and types of the columns declared in decode_data,
    // since Qt Test checks each streamed value against its column. The record goes in as an int to
    // match its column and is cast back in decode.
    QTest::newRow(name) << int(record) << json << expected << errorPath;
}

// Serialises the object and parses the bytes again, so typed tests take the same route from text
// as the table rows. A decoding failure is not handled here, so this suits documents that are
// expected to decode.
template <typename T> T decoded(const QJsonObject& o) { return T::decode(JsonValueRef::parse(bytes(o))); }

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
// _data. Because Q_OBJECT stands in a .cpp file, the generated .moc has to be included at the end
// of this file, after the class is complete.
class QuizRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows are grouped by record, and each group opens with the unchanged document. That first row
    // matters: if the fixture itself didn't decode, the failures expected further down would prove
    // nothing about the edited value.
    void decode_data()
    {
        // The columns have to exist before the first call to row, which streams its values into
        // them in this order.
        QTest::addColumn<int>("record");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<DecodeKind>("expected");
        QTest::addColumn<QString>("errorPath");
        // A removed key and an explicit null are kept apart because required fields report them
        // differently: keyNotFound for the first, valueNotFound for the second. Optional fields
        // accept both.
        const QJsonValue gone = removed();
        const QJsonValue null(QJsonValue::Null);

        row("snapshot", snapshot, {}, {}, ok);
        row("snapshot without fetchedAt", snapshot, "fetchedAt", gone, ok);
        row("snapshot with null fetchedAt", snapshot, "fetchedAt", null, ok);
        row("snapshot with no saved assessments", snapshot, "savedAssessments", QJsonArray{}, ok);
        row("snapshot with no canvases", snapshot, "canvases", QJsonArray{}, ok);
        // A required list may be empty but not absent. The row above empties canvases and decodes,
        // while this one removes the key and fails with the key's own name as the path.
        row("snapshot without canvases", snapshot, "canvases", gone, keyNotFound, "canvases");
        row("snapshot without readiness", snapshot, "sourceReadiness", gone, keyNotFound, "sourceReadiness");
        row("snapshot with null readiness", snapshot, "sourceReadiness", null, valueNotFound, "sourceReadiness");
        // Raw values are matched exactly, with no case folding or trimming. Here "Ready" is
        // refused, and below so are the empty text and "medium " with its trailing blank. The text
        // "empty" is a real readiness value and decodes.
        row("snapshot readiness in capitals", snapshot, "sourceReadiness", "Ready", corrupted, "sourceReadiness");
        row("snapshot readiness empty text", snapshot, "sourceReadiness", "", corrupted, "sourceReadiness");
        row("snapshot readiness empty", snapshot, "sourceReadiness", "empty", ok);
        row("saved assessment difficulty unknown", snapshot, "savedAssessments.1.difficulty", "medium ", corrupted,
            "savedAssessments[1].difficulty");
        // The document spells this mode practice_test. Neither the C++ case name practiceTest nor
        // the hyphenated form may pass, or two spellings of one mode would be accepted.
        row("saved assessment mode as case name", snapshot, "savedAssessments.0.deliveryMode", "practiceTest",
            corrupted, "savedAssessments[0].deliveryMode");
        row("saved assessment mode with hyphen", snapshot, "savedAssessments.0.deliveryMode", "practice-test",
            corrupted, "savedAssessments[0].deliveryMode");
        row("saved assessment null limit", snapshot, "savedAssessments.0.timeLimitSeconds", null, ok);
        // Whole-number fields neither round 1.5 nor read digits from the text "1200". Both are
        // type mismatches rather than corrupted data, because the JSON value itself has the wrong
        // type.
        row("saved assessment fractional limit", snapshot, "savedAssessments.0.timeLimitSeconds", 1.5, typeMismatch,
            "savedAssessments[0].timeLimitSeconds");
        row("saved assessment limit as text", snapshot, "savedAssessments.0.timeLimitSeconds", "1200", typeMismatch,
            "savedAssessments[0].timeLimitSeconds");
        row("saved assessment null active attempt", snapshot, "savedAssessments.0.activeAttemptId", null, ok);
        // Dates need a zone, and fractional seconds are refused in this field even when the zone
        // is there. Both count as corrupted, since the value is text as required but its content
        // doesn't parse.
        row("saved assessment zone-less date", snapshot, "savedAssessments.0.createdAt", "2026-03-01T09:00:00",
            corrupted, "savedAssessments[0].createdAt");
        row("saved assessment fractional date", snapshot, "savedAssessments.0.createdAt", "2026-03-01T09:00:00.5Z",
            corrupted, "savedAssessments[0].createdAt");
        row("saved assessment without count", snapshot, "savedAssessments.1.completedAttemptCount", gone, keyNotFound,
            "savedAssessments[1].completedAttemptCount");
        row("principle with null canvas", snapshot, "principles.0.canvasId", null, valueNotFound,
            "principles[0].canvasId");
        // Braces are refused although QUuid itself can read that form, so the decoder has to check
        // the text more strictly than a plain QUuid conversion would. Letter case is free, as the
        // next row shows.
        row("workspace id in braces", snapshot, "workspace.id", "{" + quiz::workspaceText + "}", corrupted,
            "workspace.id");
        row("workspace id upper-case", snapshot, "workspace.id", quiz::workspaceText.toUpper(), ok);
        row("total as fraction", snapshot, "totalSavedAssessmentCount", 1.5, typeMismatch, "totalSavedAssessmentCount");
        row("total as text", snapshot, "totalSavedAssessmentCount", "2", typeMismatch, "totalSavedAssessmentCount");
        // Unknown keys are ignored, inside list entries as well as at the top level, so a reply
        // that gains a field still decodes.
        row("snapshot extra key in an entry", snapshot, "savedAssessments.0.colour", "red", ok);

        row("session", session, {}, {}, ok);
        row("session without result", session, "result", gone, ok);
        row("session with null result", session, "result", null, ok);
        row("session without history", session, "history", gone, keyNotFound, "history");
        row("session without graded responses", session, "gradedResponses", gone, keyNotFound, "gradedResponses");
        row("session without items", session, "items", gone, keyNotFound, "items");
        row("session without resumed", session, "resumed", gone, keyNotFound, "resumed");
        row("session resumed", session, "resumed", true, ok);
        row("session attempt id upper-case", session, "attemptId", quiz::attemptText.toUpper(), ok);
        row("session zone-less server time", session, "serverNow", "2026-03-03T10:00:00", corrupted, "serverNow");
        // A numeric offset serves as a zone just as Z does; 12:00 at +02:00 is the instant 10:00
        // UTC. The row above has no zone at all and is refused.
        row("session server time with offset", session, "serverNow", "2026-03-03T12:00:00+02:00", ok);
        row("session extra top-level key", session, "debug", QJsonObject{{"x", 1}}, ok);
        row("quiz with null canvas", session, "quiz.canvasId", null, ok);
        row("quiz without limit", session, "quiz.timeLimitSeconds", gone, ok);
        row("attempt null parent", session, "attempt.parentAttemptId", null, ok);
        row("attempt null retake mode", session, "attempt.retakeMode", null, ok);
        row("attempt without retake mode", session, "attempt.retakeMode", gone, ok);
        row("attempt unknown retake mode", session, "attempt.retakeMode", "partial", corrupted, "attempt.retakeMode");
        row("attempt null deadline", session, "attempt.deadlineAt", null, ok);
        row("attempt null limit", session, "attempt.timeLimitSeconds", null, ok);
        // An attempt's status spells this state grading_failed and refuses plain failed, while a
        // draft's gradingStatus accepts failed. The two fields have separate vocabularies, so
        // their raw values can't be shared.
        row("attempt status grading_failed", session, "attempt.status", "grading_failed", ok);
        row("attempt status failed", session, "attempt.status", "failed", corrupted, "attempt.status");
        row("attempt fractional position", session, "attempt.currentPosition", 1.5, typeMismatch,
            "attempt.currentPosition");
        // The decoder checks that the position is a whole number but not its range, so -2 goes
        // through. Code that uses the position as an index can't count on decoding to have bounded
        // it.
        row("attempt negative position", session, "attempt.currentPosition", -2, ok);
        row("draft grading failed", session, "attempt.drafts.0.gradingStatus", "failed", ok);
        row("draft without revision", session, "attempt.drafts.0.revision", gone, keyNotFound,
            "attempt.drafts[0].revision");
        row("attempt item null source response", session, "attempt.items.0.sourceResponseId", null, ok);
        row("item of unknown type", session, "items.0.type", "essay", corrupted, "items[0].type");
        row("item with null choices", session, "items.0.choices", null, valueNotFound, "items[0].choices");
        row("citation with null page", session, "items.0.citations.0.pageNumber", null, ok);
        row("citation with page as text", session, "items.0.citations.0.pageNumber", "12", typeMismatch,
            "items[0].citations[0].pageNumber");
        // The last group of this id is one digit short. A malformed id is reported as corrupted at
        // its full nested path, with an index for each list on the way.
        row("citation with bad chunk id", session, "items.0.citations.0.chunkId", "99999999-0000-4000-8000-00000000001",
            corrupted, "items[0].citations[0].chunkId");
        row("principle role in capitals", session, "items.0.principles.0.role", "Target", corrupted,
            "items[0].principles[0].role");
        row("principle null root question", session, "items.0.principles.0.rootQuestionId", null, ok);
        row("graded response without time", session, "gradedResponses.0.gradedAt", gone, keyNotFound,
            "gradedResponses[0].gradedAt");
        row("history without parent", session, "history.0.parentAttemptId", gone, ok);
        row("history with null retake mode", session, "history.0.retakeMode", null, ok);
        row("history unknown retake mode", session, "history.0.retakeMode", "some", corrupted, "history[0].retakeMode");
        // The score is a whole percentage, so 87.5 is refused rather than rounded.
        row("history fractional score", session, "history.0.scorePercent", 87.5, typeMismatch, "history[0].scorePercent");
        row("history without score", session, "history.0.scorePercent", gone, keyNotFound, "history[0].scorePercent");
        row("gap with null principle gap", session, "result.gaps.0.principleGapId", null, ok);
        row("gap without principle topic", session, "result.gaps.0.principleTopicId", gone, ok);
        row("gap without position", session, "result.gaps.0.position", gone, keyNotFound, "result.gaps[0].position");
        // The error path reaches the single element inside the list of ids, not just the key that
        // holds the list.
        row("gap bad triggering id", session, "result.gaps.0.triggeringResponseIds", QJsonArray{"nope"}, corrupted,
            "result.gaps[0].triggeringResponseIds[0]");
        row("result item without response text", session, "result.items.0.responseText", gone, keyNotFound,
            "result.items[0].responseText");
        row("result item unknown result", session, "result.items.0.result", "partial", corrupted,
            "result.items[0].result");
        row("result without gaps", session, "result.gaps", gone, keyNotFound, "result.gaps");

        row("response result", responseResult, {}, {}, ok);
        row("response result without gap", responseResult, "gap", gone, ok);
        row("response result with null gap", responseResult, "gap", null, ok);
        row("response result without reused", responseResult, "reused", gone, keyNotFound, "reused");
        row("response result in capitals", responseResult, "result", "INCOMPLETE", corrupted, "result");
        row("response result null concepts", responseResult, "missingConcepts", null, valueNotFound, "missingConcepts");
        // Replaces the whole gap with one that has neither id nor rootQuestionId. The three keys
        // left are enough for a gap action to decode; the row after next removes canvasId and
        // fails.
        row("gap action without ids", responseResult, "gap",
            QJsonObject{{"principleId", quiz::principleText}, {"canvasId", quiz::canvasText}, {"proposedQuestion", "Q?"}},
            ok);
        row("gap action null id", responseResult, "gap.id", null, ok);
        row("gap action without canvas", responseResult, "gap.canvasId", gone, keyNotFound, "gap.canvasId");

        row("draft save", draftSave, {}, {}, ok);
        row("draft save fractional revision", draftSave, "draft.revision", 1.5, typeMismatch, "draft.revision");
        row("draft save without server time", draftSave, "serverNow", gone, keyNotFound, "serverNow");
        // A blank in place of the T between date and time is refused, although looser date parsers
        // accept it.
        row("draft save date with a blank", draftSave, "draft.savedAt", "2026-03-03 10:01:00Z", corrupted,
            "draft.savedAt");

        row("generation", generation, {}, {}, ok);
        // The schema version may be missing from a generation reply, and
        // repliesReEncodeWithoutTheirMissingOptionals checks that it then stays unset instead of
        // getting a default.
        row("generation without schema", generation, "schemaVersion", gone, ok);
        row("generation reused", generation, "reused", true, ok);
        row("generation null quiz set", generation, "quizSetId", null, valueNotFound, "quizSetId");
        row("generation without reused", generation, "reused", gone, keyNotFound, "reused");

        row("pending", pending, {}, {}, ok);
        row("pending without reused", pending, "reused", gone, keyNotFound, "reused");
        row("pending unknown status", pending, "status", "done", corrupted, "status");

        row("restoration", restoration, {}, {}, ok);
        row("restoration null quiz set", restoration, "quizSetId", null, ok);
        row("restoration without attempt", restoration, "attemptId", gone, ok);
        // Routes are stored by their case names, the reverse of delivery modes: immediateQuiz
        // decodes and immediate_quiz is corrupted.
        row("restoration route immediateQuiz", restoration, "route", "immediateQuiz", ok);
        row("restoration route snake case", restoration, "route", "immediate_quiz", corrupted, "route");
        row("restoration route in capitals", restoration, "route", "Results", corrupted, "route");
        row("restoration zone-less date", restoration, "savedAt", "2025-03-03T10:00:00", corrupted, "savedAt");
        row("restoration without account", restoration, "accountId", gone, keyNotFound, "accountId");
        row("restoration extra key", restoration, "note", "x", ok);
    }
    void decode()
    {
        QFETCH(int, record);
        QFETCH(QByteArray, json);
        QFETCH(DecodeKind, expected);
        QFETCH(QString, errorPath);
        // Parsing happens inside the lambda together with decoding, so decodeOutcome observes both
        // steps. The number from the table is cast back to Record, which works because row stored
        // it from that same enum.
        const auto outcome = decodeOutcome([&] { decodeRecord(Record(record), json); });
        QCOMPARE(outcome.kind, expected);
        // The path is compared just for failures. Rows that expect ok leave it empty, so nothing
        // about a path is asserted for them.
        if (expected != ok)
            QCOMPARE(outcome.path, errorPath);
    }

    // Follows a snapshot through encoding and back, and pins the exact text that encoding
    // produces: key order, upper-case ids, dates in whole seconds and no null for a missing value.
    void snapshotCachedFormHoldsItsOwnKeysUpperCase()
    {
        const auto s = decoded<WorkspaceQuizSnapshot>(quiz::snapshotJson());
        QCOMPARE(s.workspace.id, quiz::id(quiz::workspaceText));
        QCOMPARE(s.savedAssessments.size(), 2);
        QCOMPARE(s.savedAssessments[1].createdAt, *iso8601::parse("2026-03-02T07:00:00Z"));
        const OrderedJsonObject encoded = s.encode();
        QCOMPARE(quiz::keysInOrder(encoded), (QStringList{"schemaVersion", "workspace", "canvases", "principles",
                                                    "savedAssessments", "sourceReadiness", "totalSavedAssessmentCount",
                                                    "fetchedAt"}));
        const QByteArray text = encoded.toJson();
        // Ids come in lower case and go out in upper case. Both checks are needed: the first finds
        // the new form, the second makes sure the old one hasn't survived anywhere in the text.
        QVERIFY(text.contains(quiz::workspaceText.toUpper().toUtf8()));
        QVERIFY(!text.contains(quiz::workspaceText.toUtf8()));
        QVERIFY(text.contains("\"createdAt\":\"2026-03-02T07:00:00Z\""));
        // This searches the whole text and not just values, so a title or other fixture string
        // containing these four letters would also make it fail.
        QVERIFY(!text.contains("null"));
        QCOMPARE(WorkspaceQuizSnapshot::decode(JsonValueRef::parse(text)), s);

        // The untimed quiz leaves its optional keys out.
        QCOMPARE(quiz::keysInOrder(s.savedAssessments[1].encode()),
                 (QStringList{"id", "title", "difficulty", "questionCount", "createdAt", "deliveryMode",
                              "completedAttemptCount"}));
        // Works on a copy so that s stays intact. An unset time must drop its key from the encoded
        // object rather than write an empty or null value.
        auto withoutTime = s;
        withoutTime.fetchedAt.reset();
        QVERIFY(!withoutTime.encode().contains("fetchedAt"));
    }

    // Two snapshots with the same assessments in a different order count as different, so equality
    // can be used to notice a reordering. The fixture needs at least two assessments for the swap.
    void snapshotEqualityKeepsListOrder()
    {
        const auto s = decoded<WorkspaceQuizSnapshot>(quiz::snapshotJson());
        auto reordered = s;
        std::swap(reordered.savedAssessments[0], reordered.savedAssessments[1]);
        QVERIFY(!(reordered == s));
        auto subSecond = s;
        // Encoding writes whole seconds, so the added 400 ms disappear and the decoded value
        // equals s again. In memory the two times do differ; they agree just after a trip through
        // the text. The fixture must carry a fetchedAt, since the optional is dereferenced here.
        subSecond.fetchedAt = subSecond.fetchedAt->addMSecs(400);
        QCOMPARE(decoded<WorkspaceQuizSnapshot>(object(subSecond.encode().toJson())), s);
    }

    void sessionRoundTrips()
    {
        const auto s = decoded<QuizAttemptSessionResponse>(quiz::sessionJson());
        QVERIFY(s.result);
        QCOMPARE(s.attempt.retakeMode, std::optional<QuizRetakeMode>(QuizRetakeMode::full));
        // value(0) yields a default-constructed element when the list is empty, so a lost draft or
        // item shows up as a failed comparison instead of an out-of-range access.
        QCOMPARE(s.attempt.drafts.value(0).revision, 3);
        QCOMPARE(s.items.value(0).citations.value(0).pageNumber, std::optional<qint64>(12));
        const QByteArray text = s.encode().toJson();
        QVERIFY(!text.contains("null"));
        // The encoded session leaves out contractVersion, whereas the request bodies tested
        // further down do carry it.
        QVERIFY(!text.contains("contractVersion"));
        QCOMPARE(QuizAttemptSessionResponse::decode(JsonValueRef::parse(text)), s);

        // A first, untimed attempt without a result leaves every optional key out.
        QJsonObject bare = quiz::sessionJson();
        bare.remove("result");
        // toObject returns a copy, so removing keys from it doesn't touch bare. The shortened
        // attempt takes effect when it is inserted back under the same key.
        QJsonObject attempt = bare["attempt"].toObject();
        for (const char* key : {"parentAttemptId", "retakeMode", "timeLimitSeconds", "deadlineAt"})
            attempt.remove(key);
        bare.insert("attempt", attempt);
        const auto first = decoded<QuizAttemptSessionResponse>(bare);
        QVERIFY(!first.result && !first.attempt.retakeMode && !first.attempt.deadlineAt);
        QCOMPARE(quiz::keysInOrder(first.attempt.encode()),
                 (QStringList{"id", "quizSetId", "mode", "status", "currentPosition", "graderVersion", "items", "drafts"}));
        QVERIFY(!first.encode().contains("result"));
    }

    void repliesReEncodeWithoutTheirMissingOptionals()
    {
        QJsonObject result = quiz::responseResultJson();
        // The gap is present but null in the reply. It decodes to an unset optional, and encoding
        // then leaves the key out, so the null isn't passed on.
        result.insert("gap", QJsonValue::Null);
        const auto r = decoded<QuizResponseResult>(result);
        QVERIFY(!r.gap);
        QVERIFY(!r.encode().contains("gap"));
        const auto withGap = decoded<QuizResponseResult>(quiz::responseResultJson());
        QCOMPARE(QuizResponseResult::decode(JsonValueRef::parse(withGap.encode().toJson())), withGap);
        QCOMPARE(quiz::keysInOrder(withGap.gap->encode()),
                 (QStringList{"id", "principleId", "canvasId", "rootQuestionId", "proposedQuestion"}));
        // Starts from a full gap action and clears its two optional ids. The remaining keys must
        // keep their relative order, going from five keys to three without a placeholder.
        QuizGapAction bare = *withGap.gap;
        bare.id.reset();
        bare.rootQuestionId.reset();
        QCOMPARE(quiz::keysInOrder(bare.encode()), (QStringList{"principleId", "canvasId", "proposedQuestion"}));

        const auto pendingReply = decoded<QuizFinishPendingResponse>(quiz::pendingJson());
        QCOMPARE(pendingReply.status, QuizAttemptStatus::grading);
        QCOMPARE(pendingReply.attemptId, quiz::id(quiz::attemptText));
        QCOMPARE(quiz::keysInOrder(pendingReply.encode()), (QStringList{"schemaVersion", "status", "attemptId", "reused"}));

        const auto save = decoded<QuizDraftSaveResponse>(quiz::draftSaveJson());
        QCOMPARE(QuizDraftSaveResponse::decode(JsonValueRef::parse(save.encode().toJson())), save);
        QCOMPARE(decoded<QuizGenerationResponse>(without(quiz::generationJson(), "schemaVersion")).schemaVersion,
                 std::nullopt);
    }

    // Each row encodes its request at the moment the row is added, so the same object can be
    // changed afterwards for the next row without altering earlier ones. Values that aren't
    // changed carry over, such as the idempotency key from one start request to the next.
    void requestBodies_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("expected");
        const QUuid key = quiz::id(QStringLiteral("12345678-abcd-4ef0-8abc-0123456789ab"));
        // The four version fields that open the request bodies below, without the surrounding
        // braces so that each row can append its own keys. None of the requests sets them here, so
        // they come from the types themselves. Changing one of these values means changing this
        // text too, as the comparison is byte for byte.
        const QByteArray contract =
            "\"schemaVersion\":1,\"contractVersion\":\"assessment-v1\",\"generatorVersion\":\"grounded-quiz-v2\","
            "\"graderVersion\":\"grounded-quiz-grader-v1\"";

        QuizAttemptStartRequest start;
        start.mode = QuizDeliveryMode::quiz;
        start.idempotencyKey = key;
        QTest::newRow("quiz start: six keys")
            << start.encode().toJson()
            << "{" + contract + ",\"mode\":\"quiz\",\"idempotencyKey\":\"12345678-ABCD-4EF0-8ABC-0123456789AB\"}";
        // The mode's raw value is practice_test, and a set time limit is written between the mode
        // and the idempotency key. Resetting the limit further down removes that key again and
        // leaves the others in place.
        start.mode = QuizDeliveryMode::practiceTest;
        start.timeLimitSeconds = 1200;
        QTest::newRow("timed practice test start")
            << start.encode().toJson()
            << "{" + contract
                   + ",\"mode\":\"practice_test\",\"timeLimitSeconds\":1200,"
                     "\"idempotencyKey\":\"12345678-ABCD-4EF0-8ABC-0123456789AB\"}";
        start.timeLimitSeconds.reset();
        QTest::newRow("untimed practice test start")
            << start.encode().toJson()
            << "{" + contract + ",\"mode\":\"practice_test\",\"idempotencyKey\":\"12345678-ABCD-4EF0-8ABC-0123456789AB\"}";

        // Unlike the optional time limit, an empty text and a false flag are written out. With no
        // choice made, the body still has selectedChoice as an empty string and skip as false, so
        // its set of keys stays the same for an answer and a skip.
        QuizResponseRequest answer;
        answer.attemptId = quiz::id(quiz::attemptText);
        answer.itemId = quiz::id(quiz::itemText);
        answer.response = QStringLiteral("It filters");
        QTest::newRow("written answer")
            << answer.encode().toJson()
            << "{" + contract
                   + ",\"attemptId\":\"C2C2C2C2-0000-4000-8000-00000000000A\","
                     "\"itemId\":\"D3D3D3D3-0000-4000-8000-00000000000A\",\"response\":\"It filters\","
                     "\"selectedChoice\":\"\",\"skip\":false}";
        answer.response.clear();
        answer.skip = true;
        QTest::newRow("skip with an empty draft")
            << answer.encode().toJson()
            << "{" + contract
                   + ",\"attemptId\":\"C2C2C2C2-0000-4000-8000-00000000000A\","
                     "\"itemId\":\"D3D3D3D3-0000-4000-8000-00000000000A\",\"response\":\"\","
                     "\"selectedChoice\":\"\",\"skip\":true}";

        // Neither the response text nor the revision is set here. The body still contains both, as
        // an empty string and as 0, which is what a draft sends before its first save.
        QuizDraftSaveRequest draft;
        draft.itemId = quiz::id(quiz::itemText);
        draft.selectedChoice = QStringLiteral("Selects");
        draft.currentPosition = 2;
        QTest::newRow("draft never saved")
            << draft.encode().toJson()
            << "{" + contract
                   + ",\"itemId\":\"D3D3D3D3-0000-4000-8000-00000000000A\",\"responseText\":\"\","
                     "\"selectedChoice\":\"Selects\",\"currentPosition\":2,\"revision\":0}";

        QuizRetakeRequest retake;
        retake.mode = QuizRetakeMode::full;
        retake.idempotencyKey = key;
        QTest::newRow("retake")
            << retake.encode().toJson()
            << "{" + contract + ",\"mode\":\"full\",\"idempotencyKey\":\"12345678-ABCD-4EF0-8ABC-0123456789AB\"}";

        // A stored value rather than a request, so its text has no version fields. The .750 in the
        // time is cut off, not rounded: rounding to the nearest second would give 10:00:01, while
        // the expected text says 10:00:00.
        QuizRestorationState state;
        state.accountId = quiz::id(QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000aa"));
        state.workspaceId = quiz::id(quiz::workspaceText);
        state.route = QuizRestorationState::Route::list;
        state.savedAt = *iso8601::parseFractional(QStringLiteral("2025-03-03T10:00:00.750Z")); // written whole
        // The explicit QByteArray matters: a bare literal streamed into a test row becomes a
        // QString, which doesn't match the column type. The request rows above get a QByteArray by
        // concatenating with contract.
        QTest::newRow("restoration without ids")
            << state.encode().toJson()
            << QByteArray("{\"accountId\":\"0A0A0A0A-0000-4000-8000-0000000000AA\","
                          "\"workspaceId\":\"A0A0A0A0-0000-4000-8000-00000000000A\",\"route\":\"list\","
                          "\"savedAt\":\"2025-03-03T10:00:00Z\"}");
        // Once set, the two ids are placed between workspaceId and route, not at the end. The
        // account, workspace and time carry over from the previous row.
        state.quizSetId = quiz::id(quiz::quizText);
        state.attemptId = quiz::id(quiz::attemptText);
        state.route = QuizRestorationState::Route::immediateQuiz;
        QTest::newRow("restoration with ids")
            << state.encode().toJson()
            << QByteArray("{\"accountId\":\"0A0A0A0A-0000-4000-8000-0000000000AA\","
                          "\"workspaceId\":\"A0A0A0A0-0000-4000-8000-00000000000A\","
                          "\"quizSetId\":\"B1B1B1B1-0000-4000-8000-00000000000A\","
                          "\"attemptId\":\"C2C2C2C2-0000-4000-8000-00000000000A\",\"route\":\"immediateQuiz\","
                          "\"savedAt\":\"2025-03-03T10:00:00Z\"}");
    }
    void requestBodies()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, expected);
        // Compares raw bytes instead of parsed JSON, so a change in key order, spacing or letter
        // case fails the test as surely as a wrong value.
        QCOMPARE(encoded, expected);
    }

    void restorationRoundTripsAndRoutesAreCaseNames()
    {
        const auto state = decoded<QuizRestorationState>(quiz::restorationJson());
        QCOMPARE(state.route, QuizRestorationState::Route::practiceTest);
        QCOMPARE(QuizRestorationState::decode(JsonValueRef::parse(state.encode().toJson())), state);
        // The names stand in the order of the Route enumerators, because the loop turns the index
        // into a Route: 0 is list and 3 is results. Reordering or inserting an enumerator means
        // updating this list. Checking both directions ensures that a name written by rawValue can
        // be read back by routeFromRaw.
        const QStringList names{"list", "immediateQuiz", "practiceTest", "results"};
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(QuizRestorationState::rawValue(QuizRestorationState::Route(i)), names[i]);
            QCOMPARE(QuizRestorationState::routeFromRaw(names[i]), std::optional(QuizRestorationState::Route(i)));
        }
    }

    // With several targets the first in list order wins. An empty list and a list without a target
    // both give no result, which the rows mark with -1.
    void targetPrinciple_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<int>("expected"); // index into the principles, -1 for none
        QTest::newRow("supporting, target, target") << QStringList{"supporting", "target", "target"} << 1;
        QTest::newRow("target first") << QStringList{"target", "prerequisite"} << 0;
        QTest::newRow("no principles") << QStringList{} << -1;
        QTest::newRow("no target") << QStringList{"prerequisite", "supporting"} << -1;
    }
    void targetPrinciple()
    {
        QFETCH(QStringList, roles);
        QFETCH(int, expected);
        // Each principle gets its own index as title and a separate id, so the chosen one can be
        // recognised. For supporting, target, target the titles are 0, 1 and 2, and the expected
        // title is 1; picking the last target would yield 2.
        QJsonArray principles;
        for (int i = 0; i < roles.size(); ++i)
            principles.append(with(with(quiz::principleProvenanceJson(roles[i]), "title", QString::number(i)), "id",
                                   uuidTextN(i + 1)));
        const auto item = decoded<QuizSessionItem>(with(quiz::sessionItemJson(), "principles", principles));
        const auto target = item.targetPrinciple();
        QCOMPARE(target.has_value(), expected >= 0);
        if (target)
            QCOMPARE(target->title, QString::number(expected));
    }

    // Just the absence of a page shortens the label. Page 0 is still a page and is shown as p. 0,
    // so the code behind it has to test whether the optional is set, not whether the number is
    // nonzero.
    void citationLabel_data()
    {
        QTest::addColumn<QJsonValue>("page");
        QTest::addColumn<QString>("label");
        QTest::newRow("page 12") << QJsonValue(12) << QStringLiteral("Cell biology \u00B7 p. 12");
        QTest::newRow("page 0") << QJsonValue(0) << QStringLiteral("Cell biology \u00B7 p. 0");
        QTest::newRow("no page") << removed() << QStringLiteral("Cell biology");
        QTest::newRow("null page") << QJsonValue(QJsonValue::Null) << QStringLiteral("Cell biology");
    }
    void citationLabel()
    {
        QFETCH(QJsonValue, page);
        QFETCH(QString, label);
        const QJsonObject base = quiz::sessionItemJson()["citations"].toArray().at(0).toObject();
        // An undefined page in the table means the key is taken out, while a JSON null is put in
        // as a value. Both must lead to the label without a page.
        const QJsonObject citation = page.isUndefined() ? without(base, "pageNumber") : with(base, "pageNumber", page);
        QCOMPARE(decoded<QuizCitation>(citation).sourceLabel(), label);
    }

    // The chunk id names the passage, but equality looks at more than that id: the same chunk with
    // another quote is an unequal citation. Code that wants one entry per chunk has to compare
    // chunkId and not use ==.
    void citationsWithOneChunkAreOneIdentityButUnequal()
    {
        const QJsonObject base = quiz::sessionItemJson()["citations"].toArray().at(0).toObject();
        const auto a = decoded<QuizCitation>(base);
        const auto b = decoded<QuizCitation>(with(base, "quote", "Another passage"));
        QCOMPARE(a.chunkId, b.chunkId);
        QVERIFY(!(a == b));
        // The hash is compared for two separately decoded copies of the same citation. Equal
        // values must hash alike, or lookups in a QSet or QHash would miss them.
        QCOMPARE(qHash(a), qHash(decoded<QuizCitation>(base)));
    }

    // A choice takes precedence over text, and the fallback sentence appears just when both are
    // empty. Empty means zero characters: a single blank as choice still beats a written answer,
    // because nothing is trimmed.
    void submittedAnswerText_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("choice wins over text") << "Selects" << "It filters" << "Selects";
        QTest::newRow("text without a choice") << "" << "It filters" << "It filters";
        QTest::newRow("neither") << "" << "" << "No answer submitted";
        QTest::newRow("a blank choice counts") << " " << "It filters" << " ";
        QTest::newRow("a blank text counts") << "" << "  " << "  ";
    }
    void submittedAnswerText()
    {
        QFETCH(QString, choice);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        PracticeTestResultItem item;
        item.selectedChoice = choice;
        item.responseText = text;
        QCOMPARE(item.submittedAnswerText(), shown);
    }

    // The counts are listed as correct, incomplete, incorrect, skipped. Two correct and one
    // skipped therefore read 2, 0, 0, 1. No items give four zeros.
    void outcomeCounts_data()
    {
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QList<qint64>>("counts");
        QTest::newRow("correct, correct, skipped") << QStringList{"correct", "correct", "skipped"}
                                                   << QList<qint64>{2, 0, 0, 1};
        QTest::newRow("no items") << QStringList{} << QList<qint64>{0, 0, 0, 0};
        QTest::newRow("one of each") << QStringList{"skipped", "incorrect", "incomplete", "correct"}
                                     << QList<qint64>{1, 1, 1, 1};
    }
    void outcomeCounts()
    {
        QFETCH(QStringList, results);
        QFETCH(QList<qint64>, counts);
        QList<PracticeTestResultItem> items;
        for (const QString& r : results) {
            PracticeTestResultItem item;
            // The optional from fromRaw is dereferenced without a check, so the table may contain
            // just raw values that QuizResult knows.
            item.result = *fromRaw<QuizResult>(r);
            items.append(item);
        }
        const PracticeTestOutcomeCounts c = PracticeTestResult::outcomeCounts(items);
        QCOMPARE((QList<qint64>{c.correct, c.incomplete, c.incorrect, c.skipped}), counts);
    }

    // Lists keep the order in which the reply sends them. The gaps arrive with positions 3, 1, 2,
    // so sorting by position would bring 1 to the front and fail the checks on the first two
    // entries.
    void gapsAndHistoryKeepReplyOrder()
    {
        QJsonObject json = quiz::sessionJson();
        QJsonArray gaps;
        for (const int position : {3, 1, 2})
            gaps.append(with(with(quiz::resultJson()["gaps"].toArray().at(0).toObject(), "position", position), "id",
                             uuidTextN(position)));
        QJsonObject result = quiz::resultJson();
        result.insert("gaps", gaps);
        json.insert("result", result);
        // Both entries are copies of one fixture and differ just in their score, which is what
        // tells them apart below. Sorting by rising score would put 10 first.
        json.insert("history", QJsonArray{with(quiz::historyEntryJson(), "scorePercent", 90),
                                          with(quiz::historyEntryJson(), "scorePercent", 10)});
        const auto s = decoded<QuizAttemptSessionResponse>(json);
        QCOMPARE(s.result->gaps.size(), 3);
        QCOMPARE(s.result->gaps[0].position, 3);
        QCOMPARE(s.result->gaps[1].position, 1);
        QCOMPARE(s.history[0].scorePercent, 90);
        // A history entry has no id of its own in this check: id() has to return the attempt's id,
        // so code that keys entries by id() is keying them by attempt.
        QCOMPARE(s.history[0].id(), s.history[0].attemptId);
    }
};

TOVAN_TEST(QuizRecordsTest)

} // namespace quizrecords_test

#include "tst_QuizRecords.moc"
