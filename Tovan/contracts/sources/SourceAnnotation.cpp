/*
 * Turns highlights, and the requests and replies that carry them, into JSON, and reads highlights
 * and replies back. The colour names sit in rawValue alone and fromRaw searches through it, so
 * both directions share one spelling. An annotation handles its own locator, the replies build on
 * the annotation type, and the create and update requests can only be encoded.
 */
#include "contracts/sources/SourceAnnotation.h"

#include "foundation/WireCoding.h"

namespace tovan {

QString sourceAnnotationColor::rawValue(SourceAnnotationColor color)
{
    switch (color) {
    case SourceAnnotationColor::pink: return QStringLiteral("pink");
    case SourceAnnotationColor::orange: return QStringLiteral("orange");
    case SourceAnnotationColor::yellow: return QStringLiteral("yellow");
    case SourceAnnotationColor::blue: return QStringLiteral("blue");
    case SourceAnnotationColor::purple: return QStringLiteral("purple");
    case SourceAnnotationColor::green: return QStringLiteral("green");
    }
    // Reached only with a value that is none of the six colours, such as one cast from an integer;
    // the result is then a null QString.
    return {};
}

std::optional<SourceAnnotationColor> sourceAnnotationColor::fromRaw(const QString& raw)
{
    // A new colour has to go into the enum, the switch and allCases; one left out of allCases
    // could be written but not read back. The match is exact: "pink" is found, "Pink" is not.
    for (const SourceAnnotationColor c : allCases)
        if (raw == rawValue(c))
            return c;
    return std::nullopt;
}

SourceAnnotation SourceAnnotation::decode(const JsonValueRef& ref)
{
    SourceAnnotation a;
    a.id = ref["id"].uuid();
    a.sourceID = ref["sourceId"].uuid();
    a.pageNumber = ref["pageNumber"].integer();
    a.selectedText = ref["selectedText"].string();
    a.color = wire::rawValue(ref["color"], sourceAnnotationColor::fromRaw, "SourceAnnotationColor");
    a.comment = ref["comment"].optionalString();
    a.createdAt = ref["createdAt"].date();
    a.locator = ref["locator"].optional([](const JsonValueRef& r) { return SourceAnnotationLocator::decode(r); });
    return a;
}

OrderedJsonObject SourceAnnotation::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("sourceId", wire::uuidText(sourceID));
    o.insert("pageNumber", pageNumber);
    o.insert("selectedText", selectedText);
    o.insert("color", sourceAnnotationColor::rawValue(color));
    wire::insertIf(o, "comment", comment);
    o.insert("createdAt", wire::dateText(createdAt));
    // Tests presence, not content: a locator with no member set is still written, as an empty
    // object.
    if (locator)
        o.insert("locator", locator->encode());
    return o;
}

OrderedJsonObject CreateSourceAnnotationRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    // The request says page and text where the annotation says pageNumber and selectedText, so the
    // two JSON forms are not interchangeable.
    o.insert("page", page);
    o.insert("text", text);
    o.insert("color", sourceAnnotationColor::rawValue(color));
    if (locator)
        o.insert("locator", locator->encode());
    return o;
}

OrderedJsonObject UpdateSourceAnnotationRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    // With only the colour set to blue, the body holds the two version keys and "color": "blue".
    if (color)
        o.insert("color", sourceAnnotationColor::rawValue(*color));
    wire::insertIf(o, "comment", comment);
    return o;
}

SourceAnnotationResponse SourceAnnotationResponse::decode(const JsonValueRef& ref)
{
    SourceAnnotationResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    // Optional in a reply, whereas both requests write their contractVersion unconditionally.
    r.contractVersion = ref["contractVersion"].optionalString();
    r.annotation = SourceAnnotation::decode(ref["annotation"]);
    return r;
}

OrderedJsonObject SourceAnnotationResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    wire::insertIf(o, "contractVersion", contractVersion);
    o.insert("annotation", annotation.encode());
    return o;
}

SourceAnnotationsResponse SourceAnnotationsResponse::decode(const JsonValueRef& ref)
{
    SourceAnnotationsResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    r.contractVersion = ref["contractVersion"].optionalString();
    r.annotations = ref["annotations"].arrayOf<SourceAnnotation>();
    return r;
}

OrderedJsonObject SourceAnnotationsResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    wire::insertIf(o, "contractVersion", contractVersion);
    o.insert("annotations", wire::encodedArray(annotations));
    return o;
}

} // namespace tovan
