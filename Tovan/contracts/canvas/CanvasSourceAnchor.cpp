/*
 * Converts source anchors and the attachments nested in them to and from JSON. An attachment
 * requires all its fields, while an anchor requires none, so an anchor's decode has to check the
 * kind of value itself. Unset anchor fields are omitted on output, so an anchor with nothing set
 * becomes an empty object.
 */
#include "contracts/canvas/CanvasSourceAnchor.h"

#include "foundation/WireCoding.h"

namespace tovan {

CanvasQuestionAttachment CanvasQuestionAttachment::decode(const JsonValueRef& ref)
{
    CanvasQuestionAttachment a;
    a.id = ref["id"].string();
    a.name = ref["name"].string();
    a.mimeType = ref["mimeType"].string();
    a.size = ref["size"].integer();
    a.dataUrl = ref["dataUrl"].string();
    return a;
}

OrderedJsonObject CanvasQuestionAttachment::encode() const
{
    OrderedJsonObject o;
    o.insert("id", id);
    o.insert("name", name);
    o.insert("mimeType", mimeType);
    o.insert("size", size);
    o.insert("dataUrl", dataUrl);
    return o;
}

CanvasSourceAnchor CanvasSourceAnchor::decode(const JsonValueRef& ref)
{
    // Called for its check alone. Every read below is optional, so none of them insists on a value
    // being there to show that this is an object.
    ref.requiredObject();
    CanvasSourceAnchor a;
    a.annotationId = ref["annotationId"].optionalUuid();
    a.pageNumber = ref["pageNumber"].optionalInteger();
    a.sectionLabel = ref["sectionLabel"].optionalString();
    a.timestamp = ref["timestamp"].optionalNumber();
    a.quoteText = ref["quoteText"].optionalString();
    a.startOffset = ref["startOffset"].optionalInteger();
    a.endOffset = ref["endOffset"].optionalInteger();
    a.attachments = ref["attachments"].optional(
        [](const JsonValueRef& r) { return r.arrayOf<CanvasQuestionAttachment>(); });
    return a;
}

OrderedJsonObject CanvasSourceAnchor::encode() const
{
    OrderedJsonObject o;
    wire::insertIf(o, "annotationId", annotationId);
    wire::insertIf(o, "pageNumber", pageNumber);
    wire::insertIf(o, "sectionLabel", sectionLabel);
    wire::insertIf(o, "timestamp", timestamp);
    wire::insertIf(o, "quoteText", quoteText);
    wire::insertIf(o, "startOffset", startOffset);
    wire::insertIf(o, "endOffset", endOffset);
    // Writes an empty array for a list that is set but empty, keeping it distinct from an unset
    // one after a round trip.
    if (attachments)
        o.insert("attachments", wire::encodedArray(*attachments));
    return o;
}

} // namespace tovan
