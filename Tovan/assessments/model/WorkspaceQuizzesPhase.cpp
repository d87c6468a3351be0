/*
 * Names the phases and translates routes between the tab's own enum and the one kept for
 * restoration. The route functions are inverses over the listed cases, so a route stored and read
 * back is unchanged. A new case needs its line in each switch concerned, or it drops to the
 * fallback after that switch.
 */
#include "assessments/model/WorkspaceQuizzesPhase.h"

namespace tovan {

QString WorkspaceQuizzesPhase::caseName(Case c)
{
    switch (c) {
    case Case::failed: return QStringLiteral("failed");
    case Case::stale: return QStringLiteral("stale");
    case Case::idle: return QStringLiteral("idle");
    case Case::loading: return QStringLiteral("loading");
    case Case::loaded: return QStringLiteral("loaded");
    case Case::refreshing: return QStringLiteral("refreshing");
    case Case::generating: return QStringLiteral("generating");
    case Case::startingAttempt: return QStringLiteral("startingAttempt");
    case Case::savingDraft: return QStringLiteral("savingDraft");
    case Case::submittingAnswer: return QStringLiteral("submittingAnswer");
    case Case::gradingPracticeTest: return QStringLiteral("gradingPracticeTest");
    }
    // Reached with a value outside the listed cases, and gives a null string.
    return {};
}

namespace quizRoute {

QuizRestorationState::Route toStored(WorkspaceQuizRoute route)
{
    switch (route) {
    case WorkspaceQuizRoute::list: return QuizRestorationState::Route::list;
    case WorkspaceQuizRoute::immediateQuiz: return QuizRestorationState::Route::immediateQuiz;
    case WorkspaceQuizRoute::practiceTest: return QuizRestorationState::Route::practiceTest;
    case WorkspaceQuizRoute::results: return QuizRestorationState::Route::results;
    }
    return QuizRestorationState::Route::list;
}

WorkspaceQuizRoute fromStored(QuizRestorationState::Route route)
{
    switch (route) {
    case QuizRestorationState::Route::list: return WorkspaceQuizRoute::list;
    case QuizRestorationState::Route::immediateQuiz: return WorkspaceQuizRoute::immediateQuiz;
    case QuizRestorationState::Route::practiceTest: return WorkspaceQuizRoute::practiceTest;
    case QuizRestorationState::Route::results: return WorkspaceQuizRoute::results;
    }
    // A stored value that matches no case opens the list, which needs no particular attempt.
    return WorkspaceQuizRoute::list;
}

// Goes through the stored enum, so a route's name can't drift from its stored text.
QString caseName(WorkspaceQuizRoute route) { return QuizRestorationState::rawValue(toStored(route)); }

} // namespace quizRoute

} // namespace tovan
