#pragma once

#include "backend/RailwayAPIClient.h"
#include "backend/repositories/WorkspaceQuizRepository.h"

namespace tovan {

// The quiz repository over the backend client: the assessment calls, and the draft save and the
// retake, whose requests are built here and checked the same way.
class RailwayWorkspaceQuizRepository final : public WorkspaceQuizRepository {
public:
    explicit RailwayWorkspaceQuizRepository(RailwayAPIClient client) : m_client(std::move(client)) {}

    const RailwayAPIClient& client() const { return m_client; }

    QCoro::Task<WorkspaceQuizSnapshot> fetchWorkspaceQuizzes(QUuid workspaceID, std::stop_token stop = {}) const override;
    QCoro::Task<QuizGenerationResponse> generateQuiz(QuizGenerationRequest request,
                                                     std::stop_token stop = {}) const override;
    QCoro::Task<QuizAttemptSessionResponse> startQuizAttempt(QUuid quizSetID, QuizAttemptStartRequest request,
                                                             std::stop_token stop = {}) const override;
    QCoro::Task<QuizAttemptSessionResponse> fetchQuizAttempt(QUuid quizSetID, QUuid attemptID,
                                                             std::stop_token stop = {}) const override;
    QCoro::Task<QuizResponseResult> submitQuizResponse(QUuid quizSetID, QuizResponseRequest request,
                                                       std::stop_token stop = {}) const override;
    // PATCH …/attempts/{attempt}, 70 s; the reply must be about the item sent.
    QCoro::Task<QuizDraftSaveResponse> saveQuizDraft(QUuid quizSetID, QUuid attemptID, QuizDraftSaveRequest request,
                                                     std::stop_token stop = {}) const override;
    QCoro::Task<QuizFinishResponse> finishQuizAttempt(QUuid quizSetID, QUuid attemptID,
                                                      std::stop_token stop = {}) const override;
    // POST …/attempts/{attempt}/retake, 180 s; the new attempt must be of the same quiz set.
    QCoro::Task<QuizAttemptSessionResponse> retakeQuizAttempt(QUuid quizSetID, QUuid attemptID,
                                                              QuizRetakeRequest request,
                                                              std::stop_token stop = {}) const override;

private:
    RailwayAPIClient m_client;
};

} // namespace tovan
