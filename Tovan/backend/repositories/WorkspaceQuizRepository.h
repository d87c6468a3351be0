#pragma once

#include <QCoro/QCoroTask>
#include <QUuid>

#include <stop_token>

namespace tovan {

// Assessment types of the quiz area.
struct WorkspaceQuizSnapshot;
struct QuizGenerationRequest;
struct QuizGenerationResponse;
struct QuizAttemptStartRequest;
struct QuizAttemptSessionResponse;
struct QuizResponseRequest;
struct QuizResponseResult;
struct QuizDraftSaveRequest;
struct QuizDraftSaveResponse;
struct QuizFinishResponse;
struct QuizRetakeRequest;

// What the quizzes model asks. A quiz set is a saved assessment; an attempt is one pass through it.
class WorkspaceQuizRepository {
public:
    virtual ~WorkspaceQuizRepository() = default;

    virtual QCoro::Task<WorkspaceQuizSnapshot> fetchWorkspaceQuizzes(QUuid workspaceID, std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<QuizGenerationResponse> generateQuiz(QuizGenerationRequest request,
                                                             std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<QuizAttemptSessionResponse> startQuizAttempt(QUuid quizSetID, QuizAttemptStartRequest request,
                                                                     std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<QuizAttemptSessionResponse> fetchQuizAttempt(QUuid quizSetID, QUuid attemptID,
                                                                     std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<QuizResponseResult> submitQuizResponse(QUuid quizSetID, QuizResponseRequest request,
                                                               std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<QuizDraftSaveResponse> saveQuizDraft(QUuid quizSetID, QUuid attemptID,
                                                             QuizDraftSaveRequest request,
                                                             std::stop_token stop = {}) const = 0;
    // A finished session, or grading still pending.
    virtual QCoro::Task<QuizFinishResponse> finishQuizAttempt(QUuid quizSetID, QUuid attemptID,
                                                              std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<QuizAttemptSessionResponse> retakeQuizAttempt(QUuid quizSetID, QUuid attemptID,
                                                                      QuizRetakeRequest request,
                                                                      std::stop_token stop = {}) const = 0;
};

} // namespace tovan
