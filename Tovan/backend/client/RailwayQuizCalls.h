#pragma once

#include "backend/client/AssessmentContract.h"
#include "backend/client/RailwayRequest.h"
#include "contracts/assessments/QuizAnswers.h"
#include "contracts/assessments/QuizAttemptSession.h"
#include "contracts/assessments/QuizFinish.h"
#include "contracts/assessments/QuizGeneration.h"
#include "contracts/assessments/WorkspaceQuizSnapshot.h"

#include <QUuid>

#include <optional>

namespace tovan {

// The assessment calls. Each reply passes the common validation, then the assessment contract
// check on its body, then strict decoding, then its acceptance rule; nothing is retried but the one
// refresh after a 401. Ids go into paths in lower case and into bodies in upper case.

// GET /v1/workspaces/{id}/quizzes; the overview must be of the workspace asked for.
QCoro::Task<WorkspaceQuizSnapshot> fetchWorkspaceQuizzes(RailwayAPIClient client, QUuid workspaceID,
                                                         std::stop_token stop = {});
// POST /v1/quizzes/generate.
QCoro::Task<QuizGenerationResponse> generateQuiz(RailwayAPIClient client, QuizGenerationRequest request,
                                                 std::stop_token stop = {});
// POST /v1/quizzes/{quiz}/attempts; the session must belong to that quiz set.
QCoro::Task<QuizAttemptSessionResponse> startQuizAttempt(RailwayAPIClient client, QUuid quizID,
                                                         QuizAttemptStartRequest request, std::stop_token stop = {});
// GET /v1/quizzes/{quiz}/attempts/{attempt}; the session must be of that quiz set and attempt.
QCoro::Task<QuizAttemptSessionResponse> fetchQuizAttempt(RailwayAPIClient client, QUuid quizID, QUuid attemptID,
                                                         std::stop_token stop = {});
// POST /v1/quizzes/{quiz}/responses.
QCoro::Task<QuizResponseResult> submitQuizResponse(RailwayAPIClient client, QUuid quizID, QuizResponseRequest request,
                                                   std::stop_token stop = {});
// POST /v1/quizzes/{quiz}/attempts/{attempt}/finish with the four contract values. Status 202 is
// grading still under way, any other success the session; the reply must be of that attempt.
QCoro::Task<QuizFinishResponse> finishQuizAttempt(RailwayAPIClient client, QUuid quizID, QUuid attemptID,
                                                  std::stop_token stop = {});

// ---- Shared steps ---------------------------------------------------------------------------------

// send → validateResponse → contract check → decode, for a prepared assessment request.
template <typename T>
QCoro::Task<T> performAssessment(RailwayAPIClient client, RailwayRequest request, std::stop_token stop)
{
    const RailwayResponse reply =
        co_await client.send(request.path, request.method, request.body, request.timeout, std::move(stop),
                             request.maximumAnswerBytes);
    RailwayAPIClient::validateResponse(reply.response, reply.data);
    co_return T::decode(acceptedAssessmentBody(reply.data));
}

// ---- Acceptance rules ------------------------------------------------------------------------------
// A well-formed reply that does not answer the request is invalidResponse.

void acceptQuizSnapshot(const WorkspaceQuizSnapshot& snapshot, const QUuid& workspaceID);
// The quiz set in both places it is named; with an attempt id, the attempt in both places too.
void acceptQuizSession(const QuizAttemptSessionResponse& session, const QUuid& quizID,
                       const std::optional<QUuid>& attemptID);
void acceptQuizFinish(const QuizFinishResponse& finish, const QUuid& quizID, const QUuid& attemptID);
void acceptQuizDraftSave(const QuizDraftSaveResponse& response, const QuizDraftSaveRequest& request);

namespace railwayRequests {
RailwayRequest workspaceQuizzes(const QUuid& workspaceID);
RailwayRequest generateQuiz(const QuizGenerationRequest& request);
RailwayRequest startQuizAttempt(const QUuid& quizID, const QuizAttemptStartRequest& request);
RailwayRequest quizAttempt(const QUuid& quizID, const QUuid& attemptID);
RailwayRequest submitQuizResponse(const QUuid& quizID, const QuizResponseRequest& request);
RailwayRequest finishQuizAttempt(const QUuid& quizID, const QUuid& attemptID);
RailwayRequest saveQuizDraft(const QUuid& quizID, const QUuid& attemptID, const QuizDraftSaveRequest& request);
RailwayRequest retakeQuizAttempt(const QUuid& quizID, const QUuid& attemptID, const QuizRetakeRequest& request);
} // namespace railwayRequests

} // namespace tovan
