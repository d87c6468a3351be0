/*
 * Converts the simpler-answer reply to and from JSON, with the schema version and cached flag
 * required and the two texts optional.
 */
#include "contracts/canvas/CanvasSimplerResponse.h"

#include "foundation/WireCoding.h"

namespace tovan {

CanvasSimplerResponse CanvasSimplerResponse::decode(const JsonValueRef& ref)
{
    CanvasSimplerResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    r.contractVersion = ref["contractVersion"].optionalString();
    r.text = ref["text"].optionalString();
    r.cached = ref["cached"].boolean();
    return r;
}

OrderedJsonObject CanvasSimplerResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    wire::insertIf(o, "contractVersion", contractVersion);
    // A set but empty text is still a value, distinct from no text at all.
    wire::insertIf(o, "text", text);
    o.insert("cached", cached);
    return o;
}

} // namespace tovan
