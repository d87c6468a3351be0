/*
 * Converts principles and their question links between snake_case JSON rows and structs. A
 * CanvasPrincipleEvidence refers to its principle through principle_topic_id, which is matched by
 * id and not resolved here.
 */
#include "contracts/canvas/CanvasPrinciple.h"

#include "foundation/WireCoding.h"

namespace tovan {

CanvasPrinciple CanvasPrinciple::decode(const JsonValueRef& ref)
{
    CanvasPrinciple p;
    p.id = ref["id"].uuid();
    p.title = ref["title"].string();
    p.reason = ref["reason"].string();
    // Free text with no enum behind it, so an unfamiliar status decodes and is written back
    // unchanged.
    p.status = ref["status"].string();
    p.position = ref["position"].integer();
    p.canvasId = ref["canvas_id"].uuid();
    p.rootQuestionId = ref["root_question_id"].uuid();
    // Only the parent is optional; the canvas and root question ids are read as required values.
    p.parentId = ref["parent_id"].optionalUuid();
    p.updatedAt = ref["updated_at"].date();
    return p;
}

OrderedJsonObject CanvasPrinciple::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("title", title);
    o.insert("reason", reason);
    o.insert("status", status);
    o.insert("position", position);
    o.insert("canvas_id", wire::uuidText(canvasId));
    o.insert("root_question_id", wire::uuidText(rootQuestionId));
    wire::insertIf(o, "parent_id", parentId);
    o.insert("updated_at", wire::dateText(updatedAt));
    return o;
}

CanvasPrincipleEvidence CanvasPrincipleEvidence::decode(const JsonValueRef& ref)
{
    CanvasPrincipleEvidence e;
    e.id = ref["id"].uuid();
    e.relationship = ref["relationship"].string();
    // Stored as a double exactly as read, with no clamping or range check, so code that assumes
    // limits has to apply them itself.
    e.confidence = ref["confidence"].number();
    e.questionId = ref["question_id"].uuid();
    e.principleTopicId = ref["principle_topic_id"].uuid();
    return e;
}

OrderedJsonObject CanvasPrincipleEvidence::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("relationship", relationship);
    o.insert("confidence", confidence);
    o.insert("question_id", wire::uuidText(questionId));
    o.insert("principle_topic_id", wire::uuidText(principleTopicId));
    return o;
}

} // namespace tovan
