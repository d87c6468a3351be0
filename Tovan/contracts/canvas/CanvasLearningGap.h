#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

namespace tovan {

// One learning gap of a principle (snake_case keys).
struct CanvasLearningGap {
    QUuid id;
    std::optional<QUuid> principleTopicId;
    QUuid principleTopicIdSnapshot;
    QUuid principleRootQuestionIdSnapshot;
    QString principleTitleSnapshot;
    QString gapKind;
    QString status;
    QString reason;
    std::optional<QString> draft;
    std::optional<QUuid> exploreQuestionId;
    QDateTime detectedAt;

    // The linked principle, else the one recorded when the gap was detected.
    QUuid principle() const { return principleTopicId.value_or(principleTopicIdSnapshot); }
    // "open" and "exploring", exactly, mark a gap as active.
    bool isActive() const;

    static CanvasLearningGap decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasLearningGap&) const = default;
};

// The gap that a question explores (identity: questionId; keys are the member names).
struct CanvasQuestionGapContext {
    QUuid questionId;
    QUuid gapId;
    QUuid principleTopicId;
    QString principleTitle;
    QString gapKind;
    QString status;

    // From a gap the learner already explores (nothing when it names no question).
    static std::optional<CanvasQuestionGapContext> fromGap(const CanvasLearningGap& gap);
    // For a new question asked from the gap.
    static CanvasQuestionGapContext exploring(const QUuid& questionId, const CanvasLearningGap& gap);

    static CanvasQuestionGapContext decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasQuestionGapContext&) const = default;
};

} // namespace tovan
