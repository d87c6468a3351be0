/*
 * Reads and writes the follow-up backfill reply, a version header with a list of per-question
 * prompt items and a remaining count. The response passes each entry of followups to
 * CanvasFollowupBackfillItem, which pairs a question id with its prompts.
 */
#include "contracts/canvas/CanvasFollowupBackfillResponse.h"

#include "foundation/WireCoding.h"

namespace tovan {

CanvasFollowupBackfillItem CanvasFollowupBackfillItem::decode(const JsonValueRef& ref)
{
    CanvasFollowupBackfillItem item;
    item.questionId = ref["questionId"].uuid();
    item.prompts = wire::stringList(ref["prompts"]);
    return item;
}

OrderedJsonObject CanvasFollowupBackfillItem::encode() const
{
    OrderedJsonObject o;
    o.insert("questionId", wire::uuidText(questionId));
    o.insert("prompts", wire::stringArray(prompts));
    return o;
}

CanvasFollowupBackfillResponse CanvasFollowupBackfillResponse::decode(const JsonValueRef& ref)
{
    CanvasFollowupBackfillResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    // Optional, so a reply that carries no contract version stays distinguishable from one that
    // carries an empty string.
    r.contractVersion = ref["contractVersion"].optionalString();
    r.followups = ref["followups"].arrayOf<CanvasFollowupBackfillItem>();
    // Taken from the reply as it stands; it is neither derived from the number of followups nor
    // checked against it.
    r.remaining = ref["remaining"].integer();
    return r;
}

OrderedJsonObject CanvasFollowupBackfillResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    wire::insertIf(o, "contractVersion", contractVersion);
    o.insert("followups", wire::encodedArray(followups));
    o.insert("remaining", remaining);
    return o;
}

} // namespace tovan
