#pragma once

#include "contracts/assessments/QuizAnswers.h"
#include "contracts/assessments/QuizRestorationState.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tovan {

// What the quizzes model is doing, or how its last overview load ended. Only `failed` and `stale`
// carry a text; two phases are equal when their case and text are.
struct WorkspaceQuizzesPhase {
    enum class Case {
        failed,
        stale,
        idle,
        loading,
        loaded,
        refreshing,
        generating,
        startingAttempt,
        savingDraft,
        submittingAnswer,
        gradingPracticeTest,
    };

    Case kind = Case::idle;
    QString text;

    static WorkspaceQuizzesPhase failed(QString text) { return {Case::failed, std::move(text)}; }
    static WorkspaceQuizzesPhase stale(QString text) { return {Case::stale, std::move(text)}; }
    static WorkspaceQuizzesPhase idle() { return {Case::idle, {}}; }
    static WorkspaceQuizzesPhase loading() { return {Case::loading, {}}; }
    static WorkspaceQuizzesPhase loaded() { return {Case::loaded, {}}; }
    static WorkspaceQuizzesPhase refreshing() { return {Case::refreshing, {}}; }
    static WorkspaceQuizzesPhase generating() { return {Case::generating, {}}; }
    static WorkspaceQuizzesPhase startingAttempt() { return {Case::startingAttempt, {}}; }
    static WorkspaceQuizzesPhase savingDraft() { return {Case::savingDraft, {}}; }
    static WorkspaceQuizzesPhase submittingAnswer() { return {Case::submittingAnswer, {}}; }
    static WorkspaceQuizzesPhase gradingPracticeTest() { return {Case::gradingPracticeTest, {}}; }

    bool is(Case c) const { return kind == c; }
    static QString caseName(Case c);

    friend bool operator==(const WorkspaceQuizzesPhase&, const WorkspaceQuizzesPhase&) = default;
};

// Which screen of the assessment tab shows; the same cases, in the same order, as the stored route.
enum class WorkspaceQuizRoute { list, immediateQuiz, practiceTest, results };

namespace quizRoute {
QuizRestorationState::Route toStored(WorkspaceQuizRoute route);
WorkspaceQuizRoute fromStored(QuizRestorationState::Route route);
QString caseName(WorkspaceQuizRoute route);
} // namespace quizRoute

// The learner's local answer to one item. An item without one reads as empty text and choice at
// revision 0.
struct LocalQuizDraft {
    QString responseText;
    QString selectedChoice; // empty: no choice made
    qint64 revision = 0;
    std::optional<QDateTime> savedAt;

    friend bool operator==(const LocalQuizDraft&, const LocalQuizDraft&) = default;
};

enum class PracticeDraftSaveState { saved, saving, unsaved, failed, outOfDate };

// The answer state of the current item of an immediate-feedback quiz: its grade, a failure text,
// or still being answered or checked.
struct QuizFeedbackPhase {
    enum class Case { graded, failed, answering, submitting };

    Case kind = Case::answering;
    std::optional<QuizResponseResult> result; // graded only
    QString text;                             // failed only

    static QuizFeedbackPhase graded(QuizResponseResult result) { return {Case::graded, std::move(result), {}}; }
    static QuizFeedbackPhase failed(QString text) { return {Case::failed, std::nullopt, std::move(text)}; }
    static QuizFeedbackPhase answering() { return {}; }
    static QuizFeedbackPhase submitting() { return {Case::submitting, std::nullopt, {}}; }

    friend bool operator==(const QuizFeedbackPhase&, const QuizFeedbackPhase&) = default;
};

} // namespace tovan
