/*
 * Writes the request that starts a new assessment and converts the reply and the quiz set summary
 * to and from JSON. The request is only ever encoded here, the other two go both ways.
 * Enumerations pass through their wire tables, so an unlisted string ends the decoding with an
 * exception instead of leaving a member at its default.
 */
#include "contracts/assessments/QuizGeneration.h"

#include "contracts/assessments/AssessmentContractVersions.h"
#include "foundation/WireCoding.h"

namespace tovan {

OrderedJsonObject QuizGenerationRequest::encode() const
{
    OrderedJsonObject o;
    assessmentContract::writeConstants(o);
    o.insert("workspaceId", wire::uuidText(workspaceId));
    // Both arms are wrapped in JsonWriterValue because a conditional expression needs one common
    // type.
    o.insert("canvasId", canvasId ? JsonWriterValue(wire::uuidText(*canvasId)) : JsonWriterValue(nullptr));
    o.insert("deliveryMode", rawValue(deliveryMode));
    // The test is on presence, not on the number: a stored limit of 0 is written as 0, and only an
    // empty optional becomes null.
    o.insert("timeLimitSeconds", timeLimitSeconds ? JsonWriterValue(*timeLimitSeconds) : JsonWriterValue(nullptr));
    o.insert("difficulty", rawValue(difficulty));
    o.insert("count", count);
    // Keeps the list's order and any repeats, so {explain, multipleChoice} becomes ["explain",
    // "multiple_choice"]; an empty list gives an empty array.
    JsonWriterValue::Array typeTexts;
    typeTexts.reserve(types.size());
    for (const QuizItemType type : types)
        typeTexts.emplace_back(rawValue(type));
    o.insert("types", std::move(typeTexts));
    o.insert("principleIds", wire::uuidArray(principleIds));
    return o;
}

QuizGenerationResponse QuizGenerationResponse::decode(const JsonValueRef& ref)
{
    QuizGenerationResponse r;
    r.schemaVersion = ref["schemaVersion"].optionalInteger();
    r.quizSetId = ref["quizSetId"].uuid();
    r.reused = ref["reused"].boolean();
    return r;
}

OrderedJsonObject QuizGenerationResponse::encode() const
{
    OrderedJsonObject o;
    wire::insertIf(o, "schemaVersion", schemaVersion);
    o.insert("quizSetId", wire::uuidText(quizSetId));
    o.insert("reused", reused);
    return o;
}

QuizSetSummary QuizSetSummary::decode(const JsonValueRef& ref)
{
    QuizSetSummary s;
    s.id = ref["id"].uuid();
    s.workspaceId = ref["workspaceId"].uuid();
    s.canvasId = ref["canvasId"].optionalUuid();
    s.title = ref["title"].string();
    // "medium" matches, "Medium" throws.
    s.difficulty = decodeQuizEnum<QuizDifficulty>(ref["difficulty"]);
    s.questionCount = ref["questionCount"].integer();
    s.deliveryMode = decodeQuizEnum<QuizDeliveryMode>(ref["deliveryMode"]);
    s.timeLimitSeconds = ref["timeLimitSeconds"].optionalInteger();
    s.createdAt = ref["createdAt"].date();
    return s;
}

OrderedJsonObject QuizSetSummary::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("workspaceId", wire::uuidText(workspaceId));
    // Left out when empty, where the request above writes null for the same key.
    wire::insertIf(o, "canvasId", canvasId);
    o.insert("title", title);
    o.insert("difficulty", rawValue(difficulty));
    o.insert("questionCount", questionCount);
    o.insert("deliveryMode", rawValue(deliveryMode));
    wire::insertIf(o, "timeLimitSeconds", timeLimitSeconds);
    o.insert("createdAt", wire::dateText(createdAt));
    return o;
}

} // namespace tovan
