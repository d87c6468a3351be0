/*
 * Maps canvas questions and their two enums to and from JSON, and defines the order in which
 * questions are sorted. The enum texts live in rawValue and fromRaw pairs that must stay in step,
 * since encode uses one and decode reaches the other through the wire helpers. Sorting runs from
 * sortByCreation through createdBefore to compareUuidText, which settles equal times.
 */
#include "contracts/canvas/CanvasQuestion.h"

#include "foundation/WireCoding.h"

#include <algorithm>

namespace tovan {

QString canvasEdgeType::rawValue(CanvasEdgeType type)
{
    switch (type) {
    case CanvasEdgeType::followup: return QStringLiteral("followup");
    case CanvasEdgeType::tangent: return QStringLiteral("tangent");
    }
    // Reached only by a value outside the enumerators, which gives a null string. A new enumerator
    // needs a case above and a matching branch in fromRaw.
    return {};
}

std::optional<CanvasEdgeType> canvasEdgeType::fromRaw(const QString& raw)
{
    if (raw == u"followup")
        return CanvasEdgeType::followup;
    if (raw == u"tangent")
        return CanvasEdgeType::tangent;
    return std::nullopt;
}

QString canvasAnswerStatus::rawValue(CanvasAnswerStatus status)
{
    switch (status) {
    case CanvasAnswerStatus::pending: return QStringLiteral("pending");
    case CanvasAnswerStatus::streaming: return QStringLiteral("streaming");
    case CanvasAnswerStatus::ready: return QStringLiteral("ready");
    case CanvasAnswerStatus::stale: return QStringLiteral("stale");
    case CanvasAnswerStatus::error: return QStringLiteral("error");
    }
    return {};
}

std::optional<CanvasAnswerStatus> canvasAnswerStatus::fromRaw(const QString& raw)
{
    // Built once and shared by later calls. A status added to the enum must be added here as well
    // as in rawValue, or its own text would not be read back.
    static const std::pair<const char16_t*, CanvasAnswerStatus> table[] = {
        {u"pending", CanvasAnswerStatus::pending}, {u"streaming", CanvasAnswerStatus::streaming},
        {u"ready", CanvasAnswerStatus::ready},     {u"stale", CanvasAnswerStatus::stale},
        {u"error", CanvasAnswerStatus::error},
    };
    for (const auto& [name, value] : table)
        if (raw == QStringView(name))
            return value;
    return std::nullopt;
}

CanvasEdgeType wire::decodeEdgeType(const JsonValueRef& ref)
{
    // This rawValue is the helper that takes a JSON value, a text parser and a type name, not
    // canvasEdgeType::rawValue, which goes from enum to text.
    return rawValue(ref, canvasEdgeType::fromRaw, "CanvasEdgeType");
}

CanvasAnswerStatus wire::decodeAnswerStatus(const JsonValueRef& ref)
{
    return rawValue(ref, canvasAnswerStatus::fromRaw, "CanvasAnswerStatus");
}

CanvasQuestion CanvasQuestion::decode(const JsonValueRef& ref)
{
    CanvasQuestion q;
    q.id = ref["id"].uuid();
    q.canvasId = ref["canvasId"].uuid();
    q.parentId = ref["parentId"].optionalUuid();
    // Optional, unlike answerStatus below, which is decoded directly and so must be present.
    q.edgeType = ref["edgeType"].optional(wire::decodeEdgeType);
    q.questionText = ref["questionText"].string();
    q.answerText = ref["answerText"].optionalString();
    q.answerStatus = wire::decodeAnswerStatus(ref["answerStatus"]);
    q.sourceId = ref["sourceId"].optionalUuid();
    q.sourceAnchor = ref["sourceAnchor"].optional([](const JsonValueRef& r) { return CanvasSourceAnchor::decode(r); });
    q.savedAsFlashcard = ref["savedAsFlashcard"].boolean();
    q.savedAsNote = ref["savedAsNote"].boolean();
    q.questionRevision = ref["questionRevision"].integer();
    q.answerRevision = ref["answerRevision"].optionalInteger();
    q.simplerAnswerText = ref["simplerAnswerText"].optionalString();
    q.layoutX = ref["layoutX"].optionalNumber();
    q.layoutY = ref["layoutY"].optionalNumber();
    q.createdAt = ref["createdAt"].date();
    q.updatedAt = ref["updatedAt"].date();
    return q;
}

OrderedJsonObject CanvasQuestion::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("canvasId", wire::uuidText(canvasId));
    wire::insertIf(o, "parentId", parentId);
    if (edgeType)
        o.insert("edgeType", canvasEdgeType::rawValue(*edgeType));
    o.insert("questionText", questionText);
    wire::insertIf(o, "answerText", answerText);
    o.insert("answerStatus", canvasAnswerStatus::rawValue(answerStatus));
    wire::insertIf(o, "sourceId", sourceId);
    if (sourceAnchor)
        o.insert("sourceAnchor", sourceAnchor->encode());
    o.insert("savedAsFlashcard", savedAsFlashcard);
    o.insert("savedAsNote", savedAsNote);
    o.insert("questionRevision", questionRevision);
    wire::insertIf(o, "answerRevision", answerRevision);
    wire::insertIf(o, "simplerAnswerText", simplerAnswerText);
    wire::insertIf(o, "layoutX", layoutX);
    wire::insertIf(o, "layoutY", layoutY);
    o.insert("createdAt", wire::dateText(createdAt));
    o.insert("updatedAt", wire::dateText(updatedAt));
    return o;
}

int compareUuidText(const QUuid& a, const QUuid& b)
{
    // Each field prints as fixed-width hexadecimal with leading zeros, and digits sort before
    // upper-case letters, so comparing the numbers gives the same result as comparing the texts.
    // For example 0000000A comes before 00000010, just as 10 is less than 16.
    if (a.data1 != b.data1)
        return a.data1 < b.data1 ? -1 : 1;
    if (a.data2 != b.data2)
        return a.data2 < b.data2 ? -1 : 1;
    if (a.data3 != b.data3)
        return a.data3 < b.data3 ? -1 : 1;
    // The last eight bytes are unsigned and print in array order, so the first differing byte
    // decides: 7F comes before 80.
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i])
            return a.data4[i] < b.data4[i] ? -1 : 1;
    return 0;
}

bool CanvasQuestion::createdBefore(const CanvasQuestion& a, const CanvasQuestion& b)
{
    if (a.createdAt != b.createdAt)
        return a.createdAt < b.createdAt;
    // The id makes the order independent of the input order when times are equal. A question
    // compared with itself gives 0 and therefore false, as a sort predicate must.
    return compareUuidText(a.id, b.id) < 0;
}

void CanvasQuestion::sortByCreation(QList<CanvasQuestion>& questions)
{
    // Stability matters only for entries equal in both time and id, which keep their relative
    // order.
    std::stable_sort(questions.begin(), questions.end(), createdBefore);
}

} // namespace tovan
