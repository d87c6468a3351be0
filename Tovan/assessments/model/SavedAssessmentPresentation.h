#pragma once

#include "contracts/assessments/WorkspaceQuizSnapshot.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// The chips of the saved-assessments panel, in their order.
enum class SavedAssessmentFilter { all, quizzes, practiceTests };

// The words and choices of the saved-assessments panel and its rows. Pure.
namespace savedAssessments {

QList<SavedAssessmentFilter> allFilters();
QString filterTitle(SavedAssessmentFilter filter);
bool keeps(SavedAssessmentFilter filter, const SavedAssessment& assessment);
// Kept entries in snapshot order; empty without a snapshot.
QList<SavedAssessment> filtered(const std::optional<WorkspaceQuizSnapshot>& snapshot, SavedAssessmentFilter filter);
// A chip counts its own kind, whichever filter is chosen.
qint64 count(const std::optional<WorkspaceQuizSnapshot>& snapshot, SavedAssessmentFilter filter);
// The card shown when no row is: none when rows are.
std::optional<QString> emptyText(const std::optional<WorkspaceQuizSnapshot>& snapshot, SavedAssessmentFilter filter);
bool isFirstUse(const std::optional<WorkspaceQuizSnapshot>& snapshot);

QString actionTitle(const SavedAssessment& assessment);
QString statusText(const SavedAssessment& assessment);
QString difficultyLabel(QuizDifficulty difficulty);
QString kindBadge(QuizDeliveryMode mode);
// "1 completion", "2 completions"; none before the first.
std::optional<QString> completionsLine(const SavedAssessment& assessment);
// "Results" is offered only for a practice test with a finished attempt.
bool offersResults(const SavedAssessment& assessment);
// "Retake" is the only action drawn white on the deep red.
bool isRetake(const SavedAssessment& assessment);

enum class RowSurface { deepLinked, hovered, plain };
// The first that applies: the deep-linked mark, then the hover.
RowSurface surfaceFor(const QUuid& id, const std::optional<QUuid>& deepLinked, bool hovered);

} // namespace savedAssessments
} // namespace tovan
