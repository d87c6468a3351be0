/*
 * Reads and writes the envelope of a question change. Apart from schemaVersion every member is
 * optional, and no combination is enforced, so callers test what arrived.
 */
#include "contracts/canvas/CanvasMutationResponse.h"

#include "foundation/WireCoding.h"

namespace tovan {

CanvasMutationResponse CanvasMutationResponse::decode(const JsonValueRef& ref)
{
    CanvasMutationResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    r.contractVersion = ref["contractVersion"].optionalString();
    r.question = ref["question"].optional([](const JsonValueRef& q) { return CanvasQuestion::decode(q); });
    // An optional bool has three states: a missing flag stays apart from an explicit false, which
    // a plain bool would merge.
    r.removed = ref["removed"].optionalBool();
    r.autoSpaced = ref["autoSpaced"].optionalBool();
    return r;
}

OrderedJsonObject CanvasMutationResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    wire::insertIf(o, "contractVersion", contractVersion);
    if (question)
        o.insert("question", question->encode());
    wire::insertIf(o, "removed", removed);
    wire::insertIf(o, "autoSpaced", autoSpaced);
    return o;
}

} // namespace tovan
