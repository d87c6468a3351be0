/*
 * Reads and writes the whole principles reply by handing each list element to its own type's
 * decode or encode. Five fields are required, the version and the four lists; the other five are
 * optional and are left out of the output when unset. The event ids inside the projections are not
 * resolved here, which takes a map built from principleEvents.
 */
#include "contracts/canvas/CanvasPrinciplesResponse.h"

#include "foundation/WireCoding.h"

namespace tovan {

CanvasPrinciplesResponse CanvasPrinciplesResponse::decode(const JsonValueRef& ref)
{
    CanvasPrinciplesResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    r.principles = ref["principles"].arrayOf<CanvasPrinciple>();
    r.evidence = ref["evidence"].arrayOf<CanvasPrincipleEvidence>();
    r.principleEvents = ref["principleEvents"].arrayOf<CanvasPrincipleEvent>();
    r.gaps = ref["gaps"].arrayOf<CanvasLearningGap>();
    r.contractVersion = ref["contractVersion"].optionalString();
    // The lambda turns the array into records only when the optional value is there, which keeps
    // an unset list apart from an empty one.
    r.evidenceProjections = ref["evidenceProjections"].optional(
        [](const JsonValueRef& a) { return a.arrayOf<CanvasPrincipleEvidenceProjectionRecord>(); });
    r.evidencePolicy = ref["evidencePolicy"].optional(
        [](const JsonValueRef& p) { return CanvasPrincipleEvidencePolicy::decode(p); });
    r.projectedAt = ref["projectedAt"].optionalDate();
    r.generationStatus = ref["generationStatus"].optionalString();
    return r;
}

OrderedJsonObject CanvasPrinciplesResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("principles", wire::encodedArray(principles));
    o.insert("evidence", wire::encodedArray(evidence));
    o.insert("principleEvents", wire::encodedArray(principleEvents));
    o.insert("gaps", wire::encodedArray(gaps));
    wire::insertIf(o, "contractVersion", contractVersion);
    // Tests whether the list is set, not whether it has elements: an empty list is still written
    // as an empty array.
    if (evidenceProjections)
        o.insert("evidenceProjections", wire::encodedArray(*evidenceProjections));
    if (evidencePolicy)
        o.insert("evidencePolicy", evidencePolicy->encode());
    wire::insertIf(o, "projectedAt", projectedAt);
    wire::insertIf(o, "generationStatus", generationStatus);
    return o;
}

} // namespace tovan
