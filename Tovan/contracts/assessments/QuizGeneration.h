#pragma once

#include "contracts/assessments/QuizEnumerations.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// The body that asks the backend for a new assessment. The four contract values are not stored:
// the encoding writes them first. Unlike the other records it writes its two optional keys as
// null when they hold nothing. Built from the builder's choices by `makeQuizGenerationRequest`.
struct QuizGenerationRequest {
    QUuid workspaceId;
    std::optional<QUuid> canvasId;
    QuizDeliveryMode deliveryMode = QuizDeliveryMode::quiz;
    std::optional<qint64> timeLimitSeconds;
    QuizDifficulty difficulty = QuizDifficulty::medium;
    qint64 count = 5;
    QList<QuizItemType> types;
    QList<QUuid> principleIds;

    // The twelve keys in their order.
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizGenerationRequest&, const QuizGenerationRequest&) = default;
};

struct QuizGenerationResponse {
    std::optional<qint64> schemaVersion;
    QUuid quizSetId; // the new (or reused) saved assessment's id
    bool reused = false;

    static QuizGenerationResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizGenerationResponse&, const QuizGenerationResponse&) = default;
};

// The quiz set an attempt session belongs to (its "quiz").
struct QuizSetSummary {
    QUuid id;
    QUuid workspaceId;
    std::optional<QUuid> canvasId;
    QString title;
    QuizDifficulty difficulty = QuizDifficulty::medium;
    qint64 questionCount = 0;
    QuizDeliveryMode deliveryMode = QuizDeliveryMode::quiz;
    std::optional<qint64> timeLimitSeconds;
    QDateTime createdAt;

    static QuizSetSummary decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizSetSummary&, const QuizSetSummary&) = default;
};

} // namespace tovan
