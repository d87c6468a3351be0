/*
 * Chooses which saved assessments the panel lists and what each row says. Everything is worked out
 * from the snapshot or the single assessment passed in, with no state kept. The keeps test is
 * shared by filtered and count, so a chip's number agrees with the rows its filter lists, and
 * emptyText relies on that same count. A row's action and status both come from its delivery mode,
 * active attempt and completed count.
 */
#include "assessments/model/SavedAssessmentPresentation.h"
#include "foundation/CountedNoun.h"


namespace tovan::savedAssessments {

QList<SavedAssessmentFilter> allFilters()
{
    // The list is written by hand, so a new filter must be added here as well as to the switches
    // below.
    return {SavedAssessmentFilter::all, SavedAssessmentFilter::quizzes, SavedAssessmentFilter::practiceTests};
}

QString filterTitle(SavedAssessmentFilter filter)
{
    switch (filter) {
    case SavedAssessmentFilter::all: return QStringLiteral("All");
    case SavedAssessmentFilter::quizzes: return QStringLiteral("Quizzes");
    case SavedAssessmentFilter::practiceTests: return QStringLiteral("Practice tests");
    }
    return {};
}

bool keeps(SavedAssessmentFilter filter, const SavedAssessment& assessment)
{
    switch (filter) {
    case SavedAssessmentFilter::all: return true;
    case SavedAssessmentFilter::quizzes: return assessment.deliveryMode == QuizDeliveryMode::quiz;
    case SavedAssessmentFilter::practiceTests: return assessment.deliveryMode == QuizDeliveryMode::practiceTest;
    }
    return false;
}

QList<SavedAssessment> filtered(const std::optional<WorkspaceQuizSnapshot>& snapshot, SavedAssessmentFilter filter)
{
    QList<SavedAssessment> kept;
    // A missing snapshot leaves the list empty, and count gives 0 in the same case.
    if (snapshot)
        for (const SavedAssessment& assessment : snapshot->savedAssessments)
            if (keeps(filter, assessment))
                kept.append(assessment);
    return kept;
}

qint64 count(const std::optional<WorkspaceQuizSnapshot>& snapshot, SavedAssessmentFilter filter)
{
    qint64 n = 0;
    if (snapshot)
        for (const SavedAssessment& assessment : snapshot->savedAssessments)
            n += keeps(filter, assessment) ? 1 : 0;
    return n;
}

bool isFirstUse(const std::optional<WorkspaceQuizSnapshot>& snapshot)
{
    return !snapshot || snapshot->savedAssessments.isEmpty();
}

std::optional<QString> emptyText(const std::optional<WorkspaceQuizSnapshot>& snapshot, SavedAssessmentFilter filter)
{
    // First use is tested before the filter, so an empty panel shows this text under every chip.
    if (isFirstUse(snapshot))
        return QStringLiteral("Your first saved assessment will appear here.");
    // With at least one saved entry the "all" filter always counts above zero and returns here, so
    // the choice below is only between quizzes and practice tests.
    if (count(snapshot, filter) > 0)
        return std::nullopt;
    return filter == SavedAssessmentFilter::quizzes ? QStringLiteral("No saved quizzes yet.")
                                                    : QStringLiteral("No saved practice tests yet.");
}

QString actionTitle(const SavedAssessment& assessment)
{
    // The order of the tests matters. A quiz reads "Open" whatever its attempts, and a practice
    // test with an active attempt and two completed ones reads "Resume", not "Retake".
    if (assessment.deliveryMode == QuizDeliveryMode::quiz)
        return QStringLiteral("Open");
    if (assessment.activeAttemptId)
        return QStringLiteral("Resume");
    return assessment.completedAttemptCount > 0 ? QStringLiteral("Retake") : QStringLiteral("Open");
}

QString statusText(const SavedAssessment& assessment)
{
    // An active attempt outranks earlier completions, but only for a practice test; a quiz with an
    // active attempt and one completion reads "Completed".
    if (assessment.deliveryMode == QuizDeliveryMode::practiceTest && assessment.activeAttemptId)
        return QStringLiteral("In progress");
    return assessment.completedAttemptCount > 0 ? QStringLiteral("Completed") : QStringLiteral("Not taken yet");
}

QString difficultyLabel(QuizDifficulty difficulty)
{
    switch (difficulty) {
    case QuizDifficulty::easy: return QStringLiteral("Foundations");
    case QuizDifficulty::medium: return QStringLiteral("Connected understanding");
    case QuizDifficulty::hard: return QStringLiteral("Transfer and boundaries");
    }
    return {};
}

QString kindBadge(QuizDeliveryMode mode)
{
    return mode == QuizDeliveryMode::practiceTest ? QStringLiteral("Practice test") : QStringLiteral("Quiz");
}

std::optional<QString> completionsLine(const SavedAssessment& assessment)
{
    if (assessment.completedAttemptCount < 1)
        return std::nullopt;
    // The guard above leaves only counts of 1 or more, so the noun is never shown with zero.
    return countedNoun(assessment.completedAttemptCount, QStringLiteral("completion"), QStringLiteral("completions"));
}

// A finished quiz too: its graded answers are what the learner comes back for.
bool offersResults(const SavedAssessment& assessment) { return assessment.latestCompletedAttemptId.has_value(); }

// The answer rests on the exact text actionTitle returns, so rewording "Retake" there means
// changing it here too, or no row counts as a retake.
bool isRetake(const SavedAssessment& assessment) { return actionTitle(assessment) == QStringLiteral("Retake"); }

RowSurface surfaceFor(const QUuid& id, const std::optional<QUuid>& deepLinked, bool hovered)
{
    // The optional is tested before it is read, and a row that is both deep-linked and hovered
    // keeps the deep-linked surface.
    if (deepLinked && *deepLinked == id)
        return RowSurface::deepLinked;
    return hovered ? RowSurface::hovered : RowSurface::plain;
}

} // namespace tovan::savedAssessments
