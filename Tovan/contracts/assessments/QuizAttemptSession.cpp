/*
 * Converts the request that starts a quiz attempt and the session reply that describes one.
 * QuizAttemptSessionResponse is the root: its decode passes the nested objects and arrays to their
 * own types, with QuizAttemptSnapshot in turn decoding its item references and drafts. Encoding
 * follows the same tree in a fixed key order and leaves optional values out when they are unset.
 * No cross-checks are made between the parts, such as between the ids or positions they repeat.
 */
#include "contracts/assessments/QuizAttemptSession.h"

#include "foundation/WireCoding.h"

namespace tovan {

OrderedJsonObject QuizAttemptStartRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("generatorVersion", generatorVersion);
    o.insert("graderVersion", graderVersion);
    o.insert("mode", rawValue(mode));
    // Unset for a quiz, in which case the key does not appear in the body at all.
    wire::insertIf(o, "timeLimitSeconds", timeLimitSeconds);
    // Taken from the struct and not generated here, so encoding the same request twice repeats the
    // key, as a resend needs. A new start must be given a new one.
    o.insert("idempotencyKey", wire::uuidText(idempotencyKey));
    return o;
}

QuizAttemptItem QuizAttemptItem::decode(const JsonValueRef& ref)
{
    QuizAttemptItem item;
    item.itemId = ref["itemId"].uuid();
    item.position = ref["position"].integer();
    // Optional, so an item without a source response stays distinct from one with a null id.
    item.sourceResponseId = ref["sourceResponseId"].optionalUuid();
    return item;
}

OrderedJsonObject QuizAttemptItem::encode() const
{
    OrderedJsonObject o;
    o.insert("itemId", wire::uuidText(itemId));
    o.insert("position", position);
    wire::insertIf(o, "sourceResponseId", sourceResponseId);
    return o;
}

QuizAttemptDraft QuizAttemptDraft::decode(const JsonValueRef& ref)
{
    QuizAttemptDraft d;
    d.itemId = ref["itemId"].uuid();
    d.responseText = ref["responseText"].string();
    d.selectedChoice = ref["selectedChoice"].string();
    // The draft carries its grading status on top of the fields SavedQuizDraft has, which is why
    // the two are separate types.
    d.gradingStatus = decodeQuizEnum<QuizResponseGradingStatus>(ref["gradingStatus"]);
    d.savedAt = ref["savedAt"].date();
    d.revision = ref["revision"].integer();
    return d;
}

OrderedJsonObject QuizAttemptDraft::encode() const
{
    OrderedJsonObject o;
    o.insert("itemId", wire::uuidText(itemId));
    o.insert("responseText", responseText);
    o.insert("selectedChoice", selectedChoice);
    o.insert("gradingStatus", rawValue(gradingStatus));
    o.insert("savedAt", wire::dateText(savedAt));
    o.insert("revision", revision);
    return o;
}

QuizAttemptSnapshot QuizAttemptSnapshot::decode(const JsonValueRef& ref)
{
    QuizAttemptSnapshot a;
    a.id = ref["id"].uuid();
    a.quizSetId = ref["quizSetId"].uuid();
    a.mode = decodeQuizEnum<QuizDeliveryMode>(ref["mode"]);
    a.status = decodeQuizEnum<QuizAttemptStatus>(ref["status"]);
    a.parentAttemptId = ref["parentAttemptId"].optionalUuid();
    // Read together with parentAttemptId but independently of it: either may be set without the
    // other, and no test here pairs them.
    a.retakeMode = decodeOptionalQuizEnum<QuizRetakeMode>(ref["retakeMode"]);
    // Stored as received, without a range check, so it must be clamped before it is used as an
    // index into items.
    a.currentPosition = ref["currentPosition"].integer();
    a.timeLimitSeconds = ref["timeLimitSeconds"].optionalInteger();
    a.deadlineAt = ref["deadlineAt"].optionalDate();
    // The version recorded with the attempt, taken from the reply; it is not compared with
    // assessmentContract::graderVersion().
    a.graderVersion = ref["graderVersion"].string();
    a.items = ref["items"].arrayOf<QuizAttemptItem>();
    a.drafts = ref["drafts"].arrayOf<QuizAttemptDraft>();
    return a;
}

OrderedJsonObject QuizAttemptSnapshot::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("quizSetId", wire::uuidText(quizSetId));
    o.insert("mode", rawValue(mode));
    o.insert("status", rawValue(status));
    wire::insertIf(o, "parentAttemptId", parentAttemptId);
    // Tested by hand because the enum has to be turned into its text first, and dereferencing an
    // empty optional is undefined.
    if (retakeMode)
        o.insert("retakeMode", rawValue(*retakeMode));
    o.insert("currentPosition", currentPosition);
    wire::insertIf(o, "timeLimitSeconds", timeLimitSeconds);
    wire::insertIf(o, "deadlineAt", deadlineAt);
    o.insert("graderVersion", graderVersion);
    o.insert("items", wire::encodedArray(items));
    o.insert("drafts", wire::encodedArray(drafts));
    return o;
}

QuizAttemptSessionResponse QuizAttemptSessionResponse::decode(const JsonValueRef& ref)
{
    QuizAttemptSessionResponse s;
    s.schemaVersion = ref["schemaVersion"].integer();
    s.serverNow = ref["serverNow"].date();
    s.quiz = QuizSetSummary::decode(ref["quiz"]);
    s.attempt = QuizAttemptSnapshot::decode(ref["attempt"]);
    // These are full QuizSessionItem values, unlike attempt.items, which hold just an id, a
    // position and an optional source response.
    s.items = ref["items"].arrayOf<QuizSessionItem>();
    s.gradedResponses = ref["gradedResponses"].arrayOf<QuizGradedResponse>();
    // Stays empty until the attempt is graded, so its absence is an ordinary state and not a
    // failed reply.
    s.result = ref["result"].optional([](const JsonValueRef& r) { return PracticeTestResult::decode(r); });
    s.history = ref["history"].arrayOf<QuizAttemptHistoryEntry>();
    // Read from the top level, separately from attempt.id. Both are kept as sent, and encode
    // writes each back to its own place.
    s.attemptId = ref["attemptId"].uuid();
    s.resumed = ref["resumed"].boolean();
    return s;
}

OrderedJsonObject QuizAttemptSessionResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("serverNow", wire::dateText(serverNow));
    o.insert("quiz", quiz.encode());
    o.insert("attempt", attempt.encode());
    o.insert("items", wire::encodedArray(items));
    o.insert("gradedResponses", wire::encodedArray(gradedResponses));
    // An ungraded attempt encodes without the key, which matches how decode leaves the result
    // empty.
    if (result)
        o.insert("result", result->encode());
    o.insert("history", wire::encodedArray(history));
    o.insert("attemptId", wire::uuidText(attemptId));
    o.insert("resumed", resumed);
    return o;
}

} // namespace tovan
