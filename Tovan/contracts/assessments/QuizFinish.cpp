/*
 * Turns a retake request into a JSON body and carries the pending finish reply in both directions.
 * Enumerations travel as their QuizWireTable strings, ids as the text from wire::uuidText.
 */
#include "contracts/assessments/QuizFinish.h"

#include "foundation/WireCoding.h"

namespace tovan {

OrderedJsonObject QuizRetakeRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("generatorVersion", generatorVersion);
    o.insert("graderVersion", graderVersion);
    o.insert("mode", rawValue(mode));
    o.insert("idempotencyKey", wire::uuidText(idempotencyKey));
    return o;
}

QuizFinishPendingResponse QuizFinishPendingResponse::decode(const JsonValueRef& ref)
{
    QuizFinishPendingResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    // Accepts each listed attempt status, "completed" as well as "grading", so a successful decode
    // does not by itself prove that grading is still under way.
    r.status = decodeQuizEnum<QuizAttemptStatus>(ref["status"]);
    r.attemptId = ref["attemptId"].uuid();
    r.reused = ref["reused"].boolean();
    return r;
}

OrderedJsonObject QuizFinishPendingResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("status", rawValue(status));
    o.insert("attemptId", wire::uuidText(attemptId));
    o.insert("reused", reused);
    return o;
}

} // namespace tovan
