#pragma once

#include "contracts/assessments/QuizEnumerations.h"
#include "contracts/assessments/QuizGeneration.h"
#include "contracts/assessments/WorkspaceQuizSnapshot.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// The quiz builder's choices, held by the quizzes model and never stored or sent as they are.
// The time limit keeps its value while the mode is quiz; only a practice test sends it.
struct WorkspaceQuizBuilderConfiguration {
    QuizDeliveryMode deliveryMode = QuizDeliveryMode::quiz;
    std::optional<QUuid> canvasId; // none: the whole workspace
    QuizDifficulty difficulty = QuizDifficulty::medium;
    qint64 count = 5;
    QSet<QuizItemType> types{QuizItemType::multipleChoice, QuizItemType::shortAnswer, QuizItemType::explain};
    std::optional<qint64> timeLimitSeconds = 1200;
    QSet<QUuid> principleIds;

    friend bool operator==(const WorkspaceQuizBuilderConfiguration&, const WorkspaceQuizBuilderConfiguration&) = default;
};

// What stops generation, as the builder shows it, or none when it may start. The first failing
// check wins: no overview, sources not ready, no item type, a count outside 3/5/8/10, a practice
// test's limit outside the offered ones. The readiness text alone opens with "Your sources".
std::optional<QString> quizBuilderValidationMessage(const WorkspaceQuizBuilderConfiguration& configuration,
                                                    const std::optional<WorkspaceQuizSnapshot>& snapshot);

// The generation body for these choices: count clamped to 3…12, item types in their fixed order,
// principle ids sorted by their upper-case text, a time limit only for a practice test.
QuizGenerationRequest makeQuizGenerationRequest(const QUuid& workspaceId,
                                                const WorkspaceQuizBuilderConfiguration& configuration);

} // namespace tovan
