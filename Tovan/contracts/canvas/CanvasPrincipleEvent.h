/*
 * Describes one learning event of a principle and the artifact behind it, as plain value types
 * that are read with decode and written with encode. An event always has its own id, topic id,
 * type and time; the remaining fields are optional and depend on what happened. The optional
 * artifact is nested by value, so a copied event carries its own copy.
 */
#pragma once

#include "foundation/JSONValue.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace tovan {

// The learning artifact that produced a principle event.
struct CanvasPrincipleEvidenceArtifact {
    enum class Kind { question, quiz, review, source };
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRaw(const QString& raw); // exact, case-sensitive

    Kind kind = Kind::question;
    QString label;
    std::optional<QUuid> quizSetId;
    std::optional<QUuid> reviewEventId;
    std::optional<QUuid> sourceId;

    // "kind:quizSet:reviewEvent:source:label", the ids only when present.
    QString id() const;

    static CanvasPrincipleEvidenceArtifact decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasPrincipleEvidenceArtifact&) const = default;
};
inline size_t qHash(CanvasPrincipleEvidenceArtifact::Kind kind, size_t seed = 0)
{
    // Hashes the kind's text instead of its enumerator number, so reordering the enumerators
    // leaves the hash input unchanged.
    return qHash(CanvasPrincipleEvidenceArtifact::rawValue(kind), seed);
}

// One learning event of a principle (snake_case keys). `eventType` is an open string.
struct CanvasPrincipleEvent {
    QUuid id;
    QUuid principleTopicId;
    QString eventType;
    QDateTime occurredAt;
    std::optional<QUuid> questionId;
    std::optional<QUuid> noteBlockId;
    std::optional<QUuid> reviewEventId;
    std::optional<QUuid> quizResponseId;
    std::optional<qint64> answerRevision;
    // An unset list and an empty list are different values and compare unequal.
    std::optional<QList<QUuid>> citationIds;
    std::optional<JSONObject> metadata;
    std::optional<QUuid> invalidatesEventId;
    std::optional<CanvasPrincipleEvidenceArtifact> artifact;

    static CanvasPrincipleEvent decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasPrincipleEvent&) const = default;
};

} // namespace tovan
