/*
 * Converts one citation between its JSON form and CanvasCitation, with camelCase keys that match
 * the member names. Ids pass through wire::uuidText on the way out, and the nested locator is left
 * to SourceAnnotationLocator's own decode and encode. Only pageNumber and locator are optional.
 */
#include "contracts/canvas/CanvasCitation.h"

#include "foundation/WireCoding.h"

namespace tovan {

CanvasCitation CanvasCitation::decode(const JsonValueRef& ref)
{
    CanvasCitation c;
    c.id = ref["id"].uuid();
    c.questionId = ref["questionId"].uuid();
    c.claimId = ref["claimId"].uuid();
    c.claimMarkdown = ref["claimMarkdown"].string();
    c.chunkId = ref["chunkId"].uuid();
    c.sourceId = ref["sourceId"].uuid();
    c.sourceTitle = ref["sourceTitle"].string();
    c.pageNumber = ref["pageNumber"].optionalInteger();
    c.sectionLabel = ref["sectionLabel"].string();
    c.quoteText = ref["quoteText"].string();
    // Read independently of locator: neither value is checked against the other, so a citation can
    // have a locator while its source is marked unavailable.
    c.sourceAvailable = ref["sourceAvailable"].boolean();
    c.locator = ref["locator"].optional([](const JsonValueRef& r) { return SourceAnnotationLocator::decode(r); });
    return c;
}

OrderedJsonObject CanvasCitation::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("questionId", wire::uuidText(questionId));
    o.insert("claimId", wire::uuidText(claimId));
    o.insert("claimMarkdown", claimMarkdown);
    o.insert("chunkId", wire::uuidText(chunkId));
    o.insert("sourceId", wire::uuidText(sourceId));
    o.insert("sourceTitle", sourceTitle);
    wire::insertIf(o, "pageNumber", pageNumber);
    o.insert("sectionLabel", sectionLabel);
    o.insert("quoteText", quoteText);
    o.insert("sourceAvailable", sourceAvailable);
    // The locator is an object that needs its own encode call, hence the explicit test; without
    // one the key is left out instead of being written as null.
    if (locator)
        o.insert("locator", locator->encode());
    return o;
}

} // namespace tovan
