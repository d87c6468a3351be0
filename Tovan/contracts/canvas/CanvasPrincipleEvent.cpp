/*
 * Converts principle events, and the artifact an event may carry, between JSON and structs. The
 * event uses snake_case keys while its nested artifact uses camelCase, so the two key styles meet
 * inside one object. The event's type stays free text, but the artifact's kind is limited to four
 * strings through rawValue and kindFromRaw.
 */
#include "contracts/canvas/CanvasPrincipleEvent.h"

#include "foundation/WireCoding.h"

namespace tovan {

QString CanvasPrincipleEvidenceArtifact::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::question: return QStringLiteral("question");
    case Kind::quiz: return QStringLiteral("quiz");
    case Kind::review: return QStringLiteral("review");
    case Kind::source: return QStringLiteral("source");
    }
    return {};
}

std::optional<CanvasPrincipleEvidenceArtifact::Kind> CanvasPrincipleEvidenceArtifact::kindFromRaw(const QString& raw)
{
    // Looks the text up through rawValue, so the spellings live in one place; a new Kind needs
    // adding to this list too.
    for (const Kind k : {Kind::question, Kind::quiz, Kind::review, Kind::source})
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

// Builds an identity from the contents instead of storing one, so changing the label or any id
// changes the result. An artifact of kind quiz with only quizSetId set and the label "Week 1"
// gives "quiz:", the id's text, then ":Week 1".
QString CanvasPrincipleEvidenceArtifact::id() const
{
    QStringList parts{rawValue(kind)};
    // Absent ids are skipped without leaving an empty slot, while the label is added even when
    // empty: a review with no ids and no label gives "review:".
    for (const auto& part : {quizSetId, reviewEventId, sourceId})
        if (part)
            parts << wire::uuidText(*part);
    parts << label;
    return parts.join(u':');
}

CanvasPrincipleEvidenceArtifact CanvasPrincipleEvidenceArtifact::decode(const JsonValueRef& ref)
{
    CanvasPrincipleEvidenceArtifact a;
    a.kind = wire::rawValue(ref["kind"], kindFromRaw, "CanvasPrincipleEvidenceArtifact.Kind");
    a.label = ref["label"].string();
    a.quizSetId = ref["quizSetId"].optionalUuid();
    a.reviewEventId = ref["reviewEventId"].optionalUuid();
    a.sourceId = ref["sourceId"].optionalUuid();
    return a;
}

OrderedJsonObject CanvasPrincipleEvidenceArtifact::encode() const
{
    OrderedJsonObject o;
    o.insert("kind", rawValue(kind));
    o.insert("label", label);
    wire::insertIf(o, "quizSetId", quizSetId);
    wire::insertIf(o, "reviewEventId", reviewEventId);
    wire::insertIf(o, "sourceId", sourceId);
    return o;
}

CanvasPrincipleEvent CanvasPrincipleEvent::decode(const JsonValueRef& ref)
{
    CanvasPrincipleEvent e;
    e.id = ref["id"].uuid();
    e.principleTopicId = ref["principle_topic_id"].uuid();
    e.eventType = ref["event_type"].string();
    e.occurredAt = ref["occurred_at"].date();
    // Which of these references are present is not checked against event_type, so each has to be
    // tested before use.
    e.questionId = ref["question_id"].optionalUuid();
    e.noteBlockId = ref["note_block_id"].optionalUuid();
    e.reviewEventId = ref["review_event_id"].optionalUuid();
    e.quizResponseId = ref["quiz_response_id"].optionalUuid();
    e.answerRevision = ref["answer_revision"].optionalInteger();
    e.citationIds = ref["citation_ids"].optional(wire::uuidList);
    e.metadata = ref["metadata"].optional([](const JsonValueRef& m) { return JSONObject::decode(m); });
    e.invalidatesEventId = ref["invalidates_event_id"].optionalUuid();
    e.artifact = ref["artifact"].optional([](const JsonValueRef& a) { return CanvasPrincipleEvidenceArtifact::decode(a); });
    return e;
}

OrderedJsonObject CanvasPrincipleEvent::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("principle_topic_id", wire::uuidText(principleTopicId));
    o.insert("event_type", eventType);
    o.insert("occurred_at", wire::dateText(occurredAt));
    wire::insertIf(o, "question_id", questionId);
    wire::insertIf(o, "note_block_id", noteBlockId);
    wire::insertIf(o, "review_event_id", reviewEventId);
    wire::insertIf(o, "quiz_response_id", quizResponseId);
    wire::insertIf(o, "answer_revision", answerRevision);
    // Tests for presence, not length: an empty list that was received is still written as an empty
    // array, and only a missing one drops the key.
    if (citationIds)
        o.insert("citation_ids", wire::uuidArray(*citationIds));
    if (metadata)
        o.insert("metadata", metadata->encode());
    wire::insertIf(o, "invalidates_event_id", invalidatesEventId);
    if (artifact)
        o.insert("artifact", artifact->encode());
    return o;
}

} // namespace tovan
