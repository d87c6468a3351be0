#pragma once

#include "contracts/assessments/QuizAnswers.h"
#include "contracts/assessments/QuizAttemptSession.h"
#include "contracts/assessments/QuizFinish.h"
#include "contracts/assessments/QuizGeneration.h"
#include "contracts/assessments/WorkspaceQuizSnapshot.h"

#include <QCoro/QCoroTask>
#include <QUuid>

#include <stop_token>

namespace tovan {

// The quizzes model's only road to the backend. A quiz set is a saved assessment; an attempt is one
// pass of a learner through it. Errors pass through unchanged; nothing is cached or retried.
class WorkspaceQuizRepository {
public:
    virtual ~WorkspaceQuizRepository() = default;

    virtual QCoro::Task<WorkspaceQuizSnapshot> fetchWorkspaceQuizzes(QUuid workspaceID,
                                                                     std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<QuizGenerationResponse> generateQuiz(QuizGenerationRequest request,
                                                             std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<QuizAttemptSessionResponse> startQuizAttempt(QUuid quizSetID, QuizAttemptStartRequest request,
                                                                     std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<QuizAttemptSessionResponse> fetchQuizAttempt(QUuid quizSetID, QUuid attemptID,
                                                                     std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<QuizResponseResult> submitQuizResponse(QUuid quizSetID, QuizResponseRequest request,
                                                               std::stop_token stop = {}) const = 0;
    // A "stale_draft" refusal arrives as the server error with that code.
    virtual QCoro::Task<QuizDraftSaveResponse> saveQuizDraft(QUuid quizSetID, QUuid attemptID,
                                                             QuizDraftSaveRequest request,
                                                             std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<QuizFinishResponse> finishQuizAttempt(QUuid quizSetID, QUuid attemptID,
                                                              std::stop_token stop = {}) const = 0;
    // The new attempt's session.
    virtual QCoro::Task<QuizAttemptSessionResponse> retakeQuizAttempt(QUuid quizSetID, QUuid attemptID,
                                                                      QuizRetakeRequest request,
                                                                      std::stop_token stop = {}) const = 0;
};

} // namespace tovan
