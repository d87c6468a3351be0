/*
 * Implements the quiz operations in two ways. Six methods return the Task of a free function in
 * tovan, while the draft save and the retake run local coroutines that send a request, pass the
 * reply through an accept function and only then return it. The methods are not coroutines
 * themselves: they move the caller's request and stop token on.
 */
#include "backend/repositories/RailwayWorkspaceQuizRepository.h"

#include "backend/client/RailwayQuizCalls.h"

namespace tovan {

namespace {
namespace quizrepository_detail {
QCoro::Task<QuizDraftSaveResponse> saveDraft(RailwayAPIClient client, QUuid quizSetID, QUuid attemptID,
                                             QuizDraftSaveRequest request, std::stop_token stop)
{
    // The request is passed on without std::move because the check after the reply reads it again;
    // stop has no later use and can be moved.
    QuizDraftSaveResponse response = co_await performAssessment<QuizDraftSaveResponse>(
        client, railwayRequests::saveQuizDraft(quizSetID, attemptID, request), std::move(stop));
    // The check stands between the reply and co_return, so an exception from it keeps a rejected
    // reply from the caller.
    acceptQuizDraftSave(response, request);
    co_return response;
}

QCoro::Task<QuizAttemptSessionResponse> retake(RailwayAPIClient client, QUuid quizSetID, QUuid attemptID,
                                               QuizRetakeRequest request, std::stop_token stop)
{
    QuizAttemptSessionResponse session = co_await performAssessment<QuizAttemptSessionResponse>(
        client, railwayRequests::retakeQuizAttempt(quizSetID, attemptID, request), std::move(stop));
    // attemptID names the attempt being repeated, not the one the reply describes, so it goes into
    // the request but not into this check. When attempt A of quiz set Q is retaken, only Q is
    // handed over here.
    acceptQuizSession(session, quizSetID, std::nullopt);
    co_return session;
}
} // namespace quizrepository_detail
} // namespace

// Every operation hands a copy of the client to a free coroutine: nothing refers back to this value.

QCoro::Task<WorkspaceQuizSnapshot> RailwayWorkspaceQuizRepository::fetchWorkspaceQuizzes(QUuid workspaceID,
                                                                                         std::stop_token stop) const
{
    // The method and the free function share a name, and without tovan:: the member would be found
    // first; the same holds for the other five forwards.
    return tovan::fetchWorkspaceQuizzes(m_client, workspaceID, std::move(stop));
}

QCoro::Task<QuizGenerationResponse> RailwayWorkspaceQuizRepository::generateQuiz(QuizGenerationRequest request,
                                                                                 std::stop_token stop) const
{
    return tovan::generateQuiz(m_client, std::move(request), std::move(stop));
}

QCoro::Task<QuizAttemptSessionResponse> RailwayWorkspaceQuizRepository::startQuizAttempt(QUuid quizSetID,
                                                                                         QuizAttemptStartRequest request,
                                                                                         std::stop_token stop) const
{
    return tovan::startQuizAttempt(m_client, quizSetID, std::move(request), std::move(stop));
}

QCoro::Task<QuizAttemptSessionResponse> RailwayWorkspaceQuizRepository::fetchQuizAttempt(QUuid quizSetID,
                                                                                         QUuid attemptID,
                                                                                         std::stop_token stop) const
{
    return tovan::fetchQuizAttempt(m_client, quizSetID, attemptID, std::move(stop));
}

QCoro::Task<QuizResponseResult> RailwayWorkspaceQuizRepository::submitQuizResponse(QUuid quizSetID,
                                                                                   QuizResponseRequest request,
                                                                                   std::stop_token stop) const
{
    // The attempt is not a separate argument here, unlike in fetchQuizAttempt and
    // finishQuizAttempt: the call gets just the quiz set and the request.
    return tovan::submitQuizResponse(m_client, quizSetID, std::move(request), std::move(stop));
}

QCoro::Task<QuizDraftSaveResponse> RailwayWorkspaceQuizRepository::saveQuizDraft(QUuid quizSetID, QUuid attemptID,
                                                                                 QuizDraftSaveRequest request,
                                                                                 std::stop_token stop) const
{
    // The caller's request may be gone before the reply arrives; the move puts it into the frame
    // of saveDraft, where the check still finds it.
    return quizrepository_detail::saveDraft(m_client, quizSetID, attemptID, std::move(request), std::move(stop));
}

QCoro::Task<QuizFinishResponse> RailwayWorkspaceQuizRepository::finishQuizAttempt(QUuid quizSetID, QUuid attemptID,
                                                                                  std::stop_token stop) const
{
    return tovan::finishQuizAttempt(m_client, quizSetID, attemptID, std::move(stop));
}

QCoro::Task<QuizAttemptSessionResponse> RailwayWorkspaceQuizRepository::retakeQuizAttempt(QUuid quizSetID,
                                                                                          QUuid attemptID,
                                                                                          QuizRetakeRequest request,
                                                                                          std::stop_token stop) const
{
    return quizrepository_detail::retake(m_client, quizSetID, attemptID, std::move(request), std::move(stop));
}

} // namespace tovan
