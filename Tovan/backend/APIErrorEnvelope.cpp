/*
 * Turns the error body into nested structs and back, one decode and encode pair per level, with
 * each level handing its inner object to the next. A required key is read with a plain accessor
 * and an optional one with its optional form, so a body that doesn't fit surfaces as the JSON
 * layer's DecodingError. No version or code is judged here; RailwayAPIClient::validateResponse
 * does that on the finished envelope.
 */
#include "backend/APIErrorEnvelope.h"

#include "foundation/UuidText.h"

namespace tovan {

// All five keys are optional, so a decoded value promises none of them. A reader has to test each
// field before use, as validateResponse does with the minimum and maximum versions.
APIErrorEnvelope::CompatibilityDetails APIErrorEnvelope::CompatibilityDetails::decode(const JsonValueRef& ref)
{
    CompatibilityDetails d;
    d.platform = ref["platform"].optionalString();
    d.currentClientVersion = ref["currentClientVersion"].optionalString();
    d.minimumSupportedClientVersion = ref["minimumSupportedClientVersion"].optionalString();
    d.maximumSupportedClientVersion = ref["maximumSupportedClientVersion"].optionalString();
    d.reason = ref["reason"].optionalString();
    return d;
}

OrderedJsonObject APIErrorEnvelope::CompatibilityDetails::encode() const
{
    OrderedJsonObject o;
    if (platform)
        o.insert("platform", *platform);
    if (currentClientVersion)
        o.insert("currentClientVersion", *currentClientVersion);
    if (minimumSupportedClientVersion)
        o.insert("minimumSupportedClientVersion", *minimumSupportedClientVersion);
    if (maximumSupportedClientVersion)
        o.insert("maximumSupportedClientVersion", *maximumSupportedClientVersion);
    if (reason)
        o.insert("reason", *reason);
    return o;
}

APIErrorEnvelope::Detail APIErrorEnvelope::Detail::decode(const JsonValueRef& ref)
{
    Detail d;
    d.code = ref["code"].string();
    d.message = ref["message"].string();
    d.retryable = ref["retryable"].boolean();
    d.requestId = ref["requestId"].optionalUuid();
    // The nested decoder is passed in as a function, so absent details stay an empty optional
    // instead of becoming a struct with five empty fields.
    d.details = ref["details"].optional([](const JsonValueRef& r) { return CompatibilityDetails::decode(r); });
    return d;
}

OrderedJsonObject APIErrorEnvelope::Detail::encode() const
{
    OrderedJsonObject o;
    o.insert("code", code);
    o.insert("message", message);
    o.insert("retryable", retryable);
    // The id is held as a QUuid, not as the received text, so its original letter case is not kept
    // and is chosen again here.
    if (requestId)
        o.insert("requestId", uuid::upper(*requestId));
    if (details)
        o.insert("details", details->encode());
    return o;
}

APIErrorEnvelope APIErrorEnvelope::decode(const JsonValueRef& ref)
{
    APIErrorEnvelope e;
    e.schemaVersion = ref["schemaVersion"].integer();
    e.contractVersion = ref["contractVersion"].optionalString();
    e.operationContractVersion = ref["operationContractVersion"].optionalString();
    // The error object is required: without it the whole envelope fails to decode, and
    // validateResponse falls back to the HTTP status.
    e.error = Detail::decode(ref["error"]);
    return e;
}

OrderedJsonObject APIErrorEnvelope::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    if (contractVersion)
        o.insert("contractVersion", *contractVersion);
    if (operationContractVersion)
        o.insert("operationContractVersion", *operationContractVersion);
    o.insert("error", error.encode());
    return o;
}

} // namespace tovan
