/*
 * Reads a gap action from JSON and writes it back with its keys in the same order.
 */
#include "contracts/assessments/QuizGapAction.h"

#include "foundation/WireCoding.h"

namespace tovan {

QuizGapAction QuizGapAction::decode(const JsonValueRef& ref)
{
    QuizGapAction a;
    a.id = ref["id"].optionalUuid();
    a.principleId = ref["principleId"].uuid();
    a.canvasId = ref["canvasId"].uuid();
    a.rootQuestionId = ref["rootQuestionId"].optionalUuid();
    a.proposedQuestion = ref["proposedQuestion"].string();
    return a;
}

OrderedJsonObject QuizGapAction::encode() const
{
    OrderedJsonObject o;
    // An action without an id or a root question still encodes, while the principle, canvas and
    // question keys are written unconditionally.
    wire::insertIf(o, "id", id);
    o.insert("principleId", wire::uuidText(principleId));
    o.insert("canvasId", wire::uuidText(canvasId));
    wire::insertIf(o, "rootQuestionId", rootQuestionId);
    o.insert("proposedQuestion", proposedQuestion);
    return o;
}

} // namespace tovan
