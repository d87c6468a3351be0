/*
 * Converts the request that creates a question, and writes the small contract body used by calls
 * without further input. The create request is handled in both directions, the contract body only
 * on the way out. Source anchors and edge types go through the same code as in CanvasQuestion, so
 * both share one wire form.
 */
#include "contracts/canvas/CanvasQuestionCreateRequest.h"

#include "foundation/WireCoding.h"

namespace tovan {

CanvasQuestionCreateRequest CanvasQuestionCreateRequest::decode(const JsonValueRef& ref)
{
    CanvasQuestionCreateRequest r;
    r.schemaVersion = ref["schemaVersion"].integer();
    // Replaces the struct's default with the received text; no comparison with the default is made
    // here.
    r.contractVersion = ref["contractVersion"].string();
    r.canvasId = ref["canvasId"].uuid();
    r.questionText = ref["questionText"].string();
    r.idempotencyKey = ref["idempotencyKey"].uuid();
    r.parentId = ref["parentId"].optionalUuid();
    r.edgeType = ref["edgeType"].optional(wire::decodeEdgeType);
    r.sourceId = ref["sourceId"].optionalUuid();
    r.sourceAnchor = ref["sourceAnchor"].optional([](const JsonValueRef& a) { return CanvasSourceAnchor::decode(a); });
    r.layoutX = ref["layoutX"].optionalNumber();
    r.layoutY = ref["layoutY"].optionalNumber();
    r.principleId = ref["principleId"].optionalUuid();
    r.gapId = ref["gapId"].optionalUuid();
    return r;
}

OrderedJsonObject CanvasQuestionCreateRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("canvasId", wire::uuidText(canvasId));
    o.insert("questionText", questionText);
    // Written exactly as the caller set it. No key is generated here, so encoding the same request
    // again repeats the same key.
    o.insert("idempotencyKey", wire::uuidText(idempotencyKey));
    wire::insertIf(o, "parentId", parentId);
    // Unset leaves the key out, so no edge type is assumed for the caller.
    if (edgeType)
        o.insert("edgeType", canvasEdgeType::rawValue(*edgeType));
    wire::insertIf(o, "sourceId", sourceId);
    if (sourceAnchor)
        o.insert("sourceAnchor", sourceAnchor->encode());
    wire::insertIf(o, "layoutX", layoutX);
    wire::insertIf(o, "layoutY", layoutY);
    wire::insertIf(o, "principleId", principleId);
    wire::insertIf(o, "gapId", gapId);
    return o;
}

OrderedJsonObject QuestionAnswerContractRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    return o;
}

} // namespace tovan
