/*
 * Reads and writes a locator through the same eight keys in both directions, each of them
 * optional, so it carries whatever position data is known and nothing has to be filled in.
 */
#include "contracts/sources/SourceAnnotationLocator.h"

#include "foundation/WireCoding.h"

namespace tovan {

SourceAnnotationLocator SourceAnnotationLocator::decode(const JsonValueRef& ref)
{
    // The reads below are all optional and insist on nothing, so this check is the one place where
    // decoding demands that the value be an object.
    ref.requiredObject();
    SourceAnnotationLocator l;
    l.pageNumber = ref["pageNumber"].optionalInteger();
    l.sectionLabel = ref["sectionLabel"].optionalString();
    l.timestamp = ref["timestamp"].optionalNumber();
    l.startOffset = ref["startOffset"].optionalInteger();
    l.endOffset = ref["endOffset"].optionalInteger();
    l.type = ref["type"].optionalString();
    l.sourceFingerprint = ref["sourceFingerprint"].optionalString();
    l.chunkerVersion = ref["chunkerVersion"].optionalString();
    return l;
}

OrderedJsonObject SourceAnnotationLocator::encode() const
{
    OrderedJsonObject o;
    wire::insertIf(o, "pageNumber", pageNumber);
    wire::insertIf(o, "sectionLabel", sectionLabel);
    wire::insertIf(o, "timestamp", timestamp);
    wire::insertIf(o, "startOffset", startOffset);
    wire::insertIf(o, "endOffset", endOffset);
    wire::insertIf(o, "type", type);
    wire::insertIf(o, "sourceFingerprint", sourceFingerprint);
    wire::insertIf(o, "chunkerVersion", chunkerVersion);
    return o;
}

} // namespace tovan
