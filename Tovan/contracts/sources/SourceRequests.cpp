/*
 * Builds the JSON bodies of source requests and reads the replies to them. Requests only encode,
 * and their version fields start with the values from sourceContract, so a caller fills in just
 * the ids or the address. Replies also decode, taking versions as they come;
 * sourceContract::isSupported is the separate test for them.
 */
#include "contracts/sources/SourceRequests.h"

#include "foundation/WireCoding.h"

namespace tovan {

OrderedJsonObject SourceContractRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    return o;
}

// The address goes out as the text the caller set, without passing through QUrl. operationId has
// no generated default: it stays a null UUID until the caller sets it, and the reply could then
// not be told from another.
OrderedJsonObject SourceURLRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("operationId", wire::uuidText(operationId));
    o.insert("url", url);
    return o;
}

OrderedJsonObject LinkSourceRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("sourceId", wire::uuidText(sourceId));
    return o;
}

OrderedJsonObject DeleteSourcesRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("ids", wire::uuidArray(ids));
    return o;
}

// The version is read with string() and not as an optional, unlike in the deletion and mutation
// replies below. The nested source is handed to its own decoder, so its rules apply here too.
SourceEnvelope SourceEnvelope::decode(const JsonValueRef& ref)
{
    SourceEnvelope e;
    e.schemaVersion = ref["schemaVersion"].integer();
    e.contractVersion = ref["contractVersion"].string();
    e.source = SourceDirectoryItem::decode(ref["source"]);
    return e;
}

OrderedJsonObject SourceEnvelope::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("source", source.encode());
    return o;
}

SourceProcessingResponse SourceProcessingResponse::decode(const JsonValueRef& ref)
{
    SourceProcessingResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    r.contractVersion = ref["contractVersion"].string();
    r.sourceId = ref["sourceId"].uuid();
    r.extractionReady = ref["extractionReady"].boolean();
    // An absent citation state stays nullopt, which callers must keep apart from a state that is
    // present but not ready.
    r.citationState =
        ref["citationState"].optional([](const JsonValueRef& c) { return SourceCitationReadiness::decode(c); });
    return r;
}

OrderedJsonObject SourceProcessingResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("sourceId", wire::uuidText(sourceId));
    o.insert("extractionReady", extractionReady);
    // Omitting the key for nullopt mirrors the optional read in decode.
    if (citationState)
        o.insert("citationState", citationState->encode());
    return o;
}

// removedIds is what the backend reports and is not compared here with the ids requested. A caller
// that updates its own list should go by this one.
DeleteSourcesResponse DeleteSourcesResponse::decode(const JsonValueRef& ref)
{
    DeleteSourcesResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    r.contractVersion = ref["contractVersion"].optionalString();
    r.removedIds = wire::uuidList(ref["removedIds"]);
    return r;
}

OrderedJsonObject DeleteSourcesResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    wire::insertIf(o, "contractVersion", contractVersion);
    o.insert("removedIds", wire::uuidArray(removedIds));
    return o;
}

// A reply with "success" set to false still decodes normally, so callers must look at the flag and
// not take a decoded reply as proof of the change.
MutationResponse MutationResponse::decode(const JsonValueRef& ref)
{
    MutationResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    r.contractVersion = ref["contractVersion"].optionalString();
    r.success = ref["success"].boolean();
    return r;
}

OrderedJsonObject MutationResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    wire::insertIf(o, "contractVersion", contractVersion);
    o.insert("success", success);
    return o;
}

} // namespace tovan
