#pragma once

#include "contracts/assessments/QuizEnumerations.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

struct QuizWorkspaceIdentity {
    QUuid id;
    QString name;

    static QuizWorkspaceIdentity decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizWorkspaceIdentity&, const QuizWorkspaceIdentity&) = default;
};

// A notebook canvas an assessment can be limited to.
struct QuizCanvasChoice {
    QUuid id;
    QString title;

    static QuizCanvasChoice decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizCanvasChoice&, const QuizCanvasChoice&) = default;
};

// A first principle an assessment can target; `canvasId` names the canvas it belongs to.
struct QuizPrincipleChoice {
    QUuid id;
    QUuid canvasId;
    QString title;
    QString reason;

    static QuizPrincipleChoice decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizPrincipleChoice&, const QuizPrincipleChoice&) = default;
};

// One saved quiz or practice test; `id` is its quiz set's id.
struct SavedAssessment {
    QUuid id;
    QString title;
    QuizDifficulty difficulty = QuizDifficulty::medium;
    qint64 questionCount = 0;
    QDateTime createdAt;
    QuizDeliveryMode deliveryMode = QuizDeliveryMode::quiz;
    std::optional<qint64> timeLimitSeconds; // none: untimed
    qint64 completedAttemptCount = 0;
    std::optional<QUuid> latestCompletedAttemptId;
    std::optional<QUuid> activeAttemptId;

    static SavedAssessment decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const SavedAssessment&, const SavedAssessment&) = default;
};

// A workspace's quiz overview as the backend reports it. Lists keep their reply order. The reply
// also carries the three contract strings, which only the contract check reads; the cached form
// holds the snapshot's own keys.
struct WorkspaceQuizSnapshot {
    qint64 schemaVersion = 1;
    QuizWorkspaceIdentity workspace;
    QList<QuizCanvasChoice> canvases;
    QList<QuizPrincipleChoice> principles;
    QList<SavedAssessment> savedAssessments;
    QuizSourceReadiness sourceReadiness = QuizSourceReadiness::ready;
    qint64 totalSavedAssessmentCount = 0;
    std::optional<QDateTime> fetchedAt;

    static WorkspaceQuizSnapshot decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const WorkspaceQuizSnapshot&, const WorkspaceQuizSnapshot&) = default;
};

size_t qHash(const QuizCanvasChoice& choice, size_t seed = 0);
size_t qHash(const QuizPrincipleChoice& choice, size_t seed = 0);

} // namespace tovan
