/*
 * Converts a question with its citations and principles to and from JSON. QuizSessionItem holds
 * the other two types in lists, which keep their array order. Beside the conversions there are a
 * display label for a citation, a search for the target principle, and hashes that let citations
 * and principles serve as keys in Qt's hash containers.
 */
#include "contracts/assessments/QuizSessionItem.h"

#include "foundation/WireCoding.h"

namespace tovan {

QString QuizCitation::sourceLabel() const
{
    if (!pageNumber)
        return title;
    // Title "Optics" with page 12 gives "Optics · p. 12".
    return title + QStringLiteral(" \u00B7 p. ") + QString::number(*pageNumber);
}

QuizCitation QuizCitation::decode(const JsonValueRef& ref)
{
    QuizCitation c;
    c.chunkId = ref["chunkId"].uuid();
    c.sourceId = ref["sourceId"].uuid();
    c.title = ref["title"].string();
    c.pageNumber = ref["pageNumber"].optionalInteger();
    c.quote = ref["quote"].string();
    return c;
}

OrderedJsonObject QuizCitation::encode() const
{
    OrderedJsonObject o;
    o.insert("chunkId", wire::uuidText(chunkId));
    o.insert("sourceId", wire::uuidText(sourceId));
    o.insert("title", title);
    wire::insertIf(o, "pageNumber", pageNumber);
    o.insert("quote", quote);
    return o;
}

QuizPrincipleProvenance QuizPrincipleProvenance::decode(const JsonValueRef& ref)
{
    QuizPrincipleProvenance p;
    p.id = ref["id"].uuid();
    p.title = ref["title"].string();
    p.canvasId = ref["canvasId"].uuid();
    p.rootQuestionId = ref["rootQuestionId"].optionalUuid();
    p.role = decodeQuizEnum<QuizPrincipleRole>(ref["role"]);
    return p;
}

OrderedJsonObject QuizPrincipleProvenance::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("title", title);
    o.insert("canvasId", wire::uuidText(canvasId));
    wire::insertIf(o, "rootQuestionId", rootQuestionId);
    o.insert("role", rawValue(role));
    return o;
}

// Returns a copy, so changing the result leaves the item's principles as they were. With the roles
// supporting, target, target the second entry is returned.
std::optional<QuizPrincipleProvenance> QuizSessionItem::targetPrinciple() const
{
    for (const QuizPrincipleProvenance& p : principles)
        if (p.role == QuizPrincipleRole::target)
            return p;
    return std::nullopt;
}

QuizSessionItem QuizSessionItem::decode(const JsonValueRef& ref)
{
    QuizSessionItem item;
    item.id = ref["id"].uuid();
    // Kept as data; the item is not checked against its place in an array.
    item.position = ref["position"].integer();
    item.type = decodeQuizEnum<QuizItemType>(ref["type"]);
    item.question = ref["question"].string();
    item.choices = wire::stringList(ref["choices"]);
    item.citations = ref["citations"].arrayOf<QuizCitation>();
    item.principles = ref["principles"].arrayOf<QuizPrincipleProvenance>();
    return item;
}

OrderedJsonObject QuizSessionItem::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("position", position);
    o.insert("type", rawValue(type));
    o.insert("question", question);
    o.insert("choices", wire::stringArray(choices));
    o.insert("citations", wire::encodedArray(citations));
    o.insert("principles", wire::encodedArray(principles));
    return o;
}

// Covers the same members as the defaulted comparison, so equal citations hash alike. A member
// added to the struct does not break that rule if it is left out here, but citations differing
// only in it would collide.
size_t qHash(const QuizCitation& c, size_t seed)
{
    // The has_value flag tells a missing page from a stored page of -1, which would otherwise feed
    // the same number to the hash.
    return qHashMulti(seed, c.chunkId, c.sourceId, c.title, c.pageNumber.value_or(-1), c.pageNumber.has_value(), c.quote);
}

size_t qHash(const QuizPrincipleProvenance& p, size_t seed)
{
    // Same pairing as for the page: the flag separates an absent root question from a null QUuid.
    // The role is hashed by the qHash template for quiz enumerations.
    return qHashMulti(seed, p.id, p.title, p.canvasId, p.rootQuestionId.value_or(QUuid()), p.rootQuestionId.has_value(),
                      p.role);
}

} // namespace tovan
