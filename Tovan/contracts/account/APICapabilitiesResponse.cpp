/*
 * Reads the capabilities document from JSON into plain structs and writes them back under the same
 * keys. Each nested struct has its own decode and encode, which the top-level pair uses for the
 * compatibility and endpoint parts. Decoding does not judge the versions: a caller has to ask
 * isSupportedContract afterwards. A new field needs its line in both directions, or it is lost
 * when a document is read and written again.
 */
#include "contracts/account/APICapabilitiesResponse.h"

namespace tovan {

using Caps = APICapabilitiesResponse;

Caps::VersionRange Caps::VersionRange::decode(const JsonValueRef& ref)
{
    VersionRange r;
    r.minimumSupportedVersion = ref["minimumSupportedVersion"].string();
    r.maximumSupportedVersion = ref["maximumSupportedVersion"].string();
    r.missingVersionPolicy = ref["missingVersionPolicy"].string();
    return r;
}

OrderedJsonObject Caps::VersionRange::encode() const
{
    OrderedJsonObject o;
    o.insert("minimumSupportedVersion", minimumSupportedVersion);
    o.insert("maximumSupportedVersion", maximumSupportedVersion);
    o.insert("missingVersionPolicy", missingVersionPolicy);
    return o;
}

// Only the macos entry is read, so ranges under other keys are dropped here and do not come back
// in encode.
Caps::ClientCompatibility Caps::ClientCompatibility::decode(const JsonValueRef& ref)
{
    ClientCompatibility c;
    c.macos = VersionRange::decode(ref["macos"]);
    return c;
}

OrderedJsonObject Caps::ClientCompatibility::encode() const
{
    OrderedJsonObject o;
    o.insert("macos", macos.encode());
    return o;
}

Caps::Endpoint Caps::Endpoint::decode(const JsonValueRef& ref)
{
    Endpoint e;
    e.method = ref["method"].string();
    e.path = ref["path"].string();
    e.contractVersion = ref["contractVersion"].string();
    // The one endpoint field that may be missing; the others are read as required kinds.
    e.requestContractVersion = ref["requestContractVersion"].optionalString();
    e.authentication = ref["authentication"].string();
    e.lifecycle = ref["lifecycle"].string();
    e.responseKind = ref["responseKind"].string();
    e.idempotency = ref["idempotency"].string();
    e.timeoutSeconds = ref["timeoutSeconds"].integer();
    e.retry = ref["retry"].string();
    e.cache = ref["cache"].string();
    return e;
}

OrderedJsonObject Caps::Endpoint::encode() const
{
    OrderedJsonObject o;
    o.insert("method", method);
    o.insert("path", path);
    o.insert("contractVersion", contractVersion);
    // Without a value the key is left out altogether, not written as null or as an empty string,
    // so an endpoint that came without it is written without it.
    if (requestContractVersion)
        o.insert("requestContractVersion", *requestContractVersion);
    o.insert("authentication", authentication);
    o.insert("lifecycle", lifecycle);
    o.insert("responseKind", responseKind);
    o.insert("idempotency", idempotency);
    o.insert("timeoutSeconds", timeoutSeconds);
    o.insert("retry", retry);
    o.insert("cache", cache);
    return o;
}

Caps Caps::decode(const JsonValueRef& ref)
{
    Caps c;
    c.schemaVersion = ref["schemaVersion"].integer();
    c.contractVersion = ref["contractVersion"].string();
    c.apiContractVersion = ref["apiContractVersion"].string();
    c.errorContractVersion = ref["errorContractVersion"].string();
    c.clientCompatibility = ClientCompatibility::decode(ref["clientCompatibility"]);
    // QString has no decode of its own as Endpoint has, so the reader for each element is passed
    // in.
    c.supportedContracts = ref["supportedContracts"].arrayOf<QString>([](const JsonValueRef& r) { return r.string(); });
    c.endpoints = ref["endpoints"].arrayOf<Endpoint>();
    return c;
}

OrderedJsonObject Caps::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("apiContractVersion", apiContractVersion);
    o.insert("errorContractVersion", errorContractVersion);
    o.insert("clientCompatibility", clientCompatibility.encode());
    // Each string is wrapped as a writer value in list order. The key is written even when the
    // list is empty, and the same holds for the endpoints below.
    JsonWriterValue::Array contracts;
    for (const QString& c : supportedContracts)
        contracts.emplace_back(c);
    o.insert("supportedContracts", std::move(contracts));
    JsonWriterValue::Array list;
    for (const Endpoint& e : endpoints)
        list.emplace_back(e.encode());
    o.insert("endpoints", std::move(list));
    return o;
}

bool Caps::isSupportedContract() const
{
    // All four must match: schema 2 with the three right strings is refused, and so is
    // "tovan-api-v2" with the rest correct. The comparison is by exact text, with no ordering of
    // versions.
    return schemaVersion == 1 && contractVersion == QLatin1String("api-capabilities-v1")
        && apiContractVersion == QLatin1String("tovan-api-v1") && errorContractVersion == QLatin1String("api-error-v1");
}

} // namespace tovan
