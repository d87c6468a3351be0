/*
 * Sends the quiz requests and lets a reply through only if it passes the acceptance rule its call
 * applies. The builders in railwayRequests fix method, path, body and timeout; the coroutines send
 * them, mostly through performAssessment, which validates and decodes the reply. Where a call has
 * a rule, the matching accept function then compares the ids in the reply with those asked for and
 * throws on a mismatch, so it must run before the reply is returned. Finishing an attempt does
 * these steps itself, because its reply has two possible shapes.
 */
#include "backend/client/RailwayQuizCalls.h"

namespace tovan {

namespace {
namespace quizcalls_detail {
// One attempt's address, shared by four builders: reading and saving a draft use it as it is, with
// GET and PATCH, while finishing and retaking append their own last segment. A change here moves
// all four.
QString attemptPath(const QUuid& quizID, const QUuid& attemptID)
{
    return QStringLiteral("/v1/quizzes/") + pathID(quizID) + QStringLiteral("/attempts/") + pathID(attemptID);
}
} // namespace quizcalls_detail
} // namespace

namespace railwayRequests {
RailwayRequest workspaceQuizzes(const QUuid& workspaceID)
{
    return {QStringLiteral("GET"), QStringLiteral("/v1/workspaces/") + pathID(workspaceID) + QStringLiteral("/quizzes"),
            std::nullopt, railwayTimeouts::standard};
}

// Generating, answering, finishing and retaking wait for the generation timeout; the other quiz
// requests use the standard one.
RailwayRequest generateQuiz(const QuizGenerationRequest& request)
{
    return {QStringLiteral("POST"), QStringLiteral("/v1/quizzes/generate"), RailwayAPIClient::encode(request),
            railwayTimeouts::generation};
}

RailwayRequest startQuizAttempt(const QUuid& quizID, const QuizAttemptStartRequest& request)
{
    return {QStringLiteral("POST"), QStringLiteral("/v1/quizzes/") + pathID(quizID) + QStringLiteral("/attempts"),
            RailwayAPIClient::encode(request), railwayTimeouts::standard};
}

RailwayRequest quizAttempt(const QUuid& quizID, const QUuid& attemptID)
{
    return {QStringLiteral("GET"), quizcalls_detail::attemptPath(quizID, attemptID), std::nullopt,
            railwayTimeouts::standard};
}

RailwayRequest submitQuizResponse(const QUuid& quizID, const QuizResponseRequest& request)
{
    return {QStringLiteral("POST"), QStringLiteral("/v1/quizzes/") + pathID(quizID) + QStringLiteral("/responses"),
            RailwayAPIClient::encode(request), railwayTimeouts::generation};
}

// The body is a default-built AssessmentContractRequest, so it depends on neither id; those are in
// the path alone.
RailwayRequest finishQuizAttempt(const QUuid& quizID, const QUuid& attemptID)
{
    return {QStringLiteral("POST"), quizcalls_detail::attemptPath(quizID, attemptID) + QStringLiteral("/finish"),
            RailwayAPIClient::encode(AssessmentContractRequest{}), railwayTimeouts::generation};
}

RailwayRequest saveQuizDraft(const QUuid& quizID, const QUuid& attemptID, const QuizDraftSaveRequest& request)
{
    return {QStringLiteral("PATCH"), quizcalls_detail::attemptPath(quizID, attemptID), RailwayAPIClient::encode(request),
            railwayTimeouts::standard};
}

RailwayRequest retakeQuizAttempt(const QUuid& quizID, const QUuid& attemptID, const QuizRetakeRequest& request)
{
    return {QStringLiteral("POST"), quizcalls_detail::attemptPath(quizID, attemptID) + QStringLiteral("/retake"),
            RailwayAPIClient::encode(request), railwayTimeouts::generation};
}
} // namespace railwayRequests

void acceptQuizSnapshot(const WorkspaceQuizSnapshot& snapshot, const QUuid& workspaceID)
{
    // Another workspace's overview would be cached and shown as this one's.
    if (snapshot.workspace.id != workspaceID)
        throw RailwayClientError::invalidResponse();
}

// The quiz is compared on every call, the attempt only when the caller passes an id.
void acceptQuizSession(const QuizAttemptSessionResponse& session, const QUuid& quizID,
                       const std::optional<QUuid>& attemptID)
{
    // Drafts saved against a session of another quiz set or attempt would land where the learner
    // is not working.
    if (session.quiz.id != quizID || session.attempt.quizSetId != quizID)
        throw RailwayClientError::invalidResponse();
    // Both places must agree with the id asked for: a session whose attempt.id matches but whose
    // attemptId names another attempt is still refused.
    if (attemptID && (session.attempt.id != *attemptID || session.attemptId != *attemptID))
        throw RailwayClientError::invalidResponse();
}

// Applies the rule that fits the shape held. A session goes through the full session check, with
// the attempt id given; a pending reply is compared by its attempt id alone.
void acceptQuizFinish(const QuizFinishResponse& finish, const QUuid& quizID, const QUuid& attemptID)
{
    if (const auto* session = std::get_if<QuizAttemptSessionResponse>(&finish))
        acceptQuizSession(*session, quizID, attemptID);
    else if (std::get<QuizFinishPendingResponse>(finish).attemptId != attemptID)
        throw RailwayClientError::invalidResponse();
}

// The saved draft must name the item that was sent, so that an answer about one item is not taken
// as confirming another.
void acceptQuizDraftSave(const QuizDraftSaveResponse& response, const QuizDraftSaveRequest& request)
{
    if (response.draft.itemId != request.itemId)
        throw RailwayClientError::invalidResponse();
}

QCoro::Task<WorkspaceQuizSnapshot> fetchWorkspaceQuizzes(RailwayAPIClient client, QUuid workspaceID,
                                                         std::stop_token stop)
{
    // The ids and the stop token are taken by value, so workspaceID is still valid for the check
    // after the suspension.
    WorkspaceQuizSnapshot snapshot = co_await performAssessment<WorkspaceQuizSnapshot>(
        client, railwayRequests::workspaceQuizzes(workspaceID), std::move(stop));
    acceptQuizSnapshot(snapshot, workspaceID);
    co_return snapshot;
}

QCoro::Task<QuizGenerationResponse> generateQuiz(RailwayAPIClient client, QuizGenerationRequest request,
                                                 std::stop_token stop)
{
    co_return co_await performAssessment<QuizGenerationResponse>(client, railwayRequests::generateQuiz(request),
                                                                 std::move(stop));
}

QCoro::Task<QuizAttemptSessionResponse> startQuizAttempt(RailwayAPIClient client, QUuid quizID,
                                                         QuizAttemptStartRequest request, std::stop_token stop)
{
    QuizAttemptSessionResponse session = co_await performAssessment<QuizAttemptSessionResponse>(
        client, railwayRequests::startQuizAttempt(quizID, request), std::move(stop));
    // No attempt id is passed because the caller has none yet: it first learns it from this
    // session. The quiz is still checked in both places.
    acceptQuizSession(session, quizID, std::nullopt);
    co_return session;
}

QCoro::Task<QuizAttemptSessionResponse> fetchQuizAttempt(RailwayAPIClient client, QUuid quizID, QUuid attemptID,
                                                         std::stop_token stop)
{
    QuizAttemptSessionResponse session = co_await performAssessment<QuizAttemptSessionResponse>(
        client, railwayRequests::quizAttempt(quizID, attemptID), std::move(stop));
    // Unlike a start, the attempt is known beforehand, so a session of the right quiz but another
    // attempt is refused too.
    acceptQuizSession(session, quizID, attemptID);
    co_return session;
}

QCoro::Task<QuizResponseResult> submitQuizResponse(RailwayAPIClient client, QUuid quizID, QuizResponseRequest request,
                                                   std::stop_token stop)
{
    co_return co_await performAssessment<QuizResponseResult>(client, railwayRequests::submitQuizResponse(quizID, request),
                                                             std::move(stop));
}

// Does not go through performAssessment, which decodes into one fixed type and does not hand back
// the status needed here to choose between two.
QCoro::Task<QuizFinishResponse> finishQuizAttempt(RailwayAPIClient client, QUuid quizID, QUuid attemptID,
                                                  std::stop_token stop)
{
    const RailwayRequest request = railwayRequests::finishQuizAttempt(quizID, attemptID);
    // send takes the path before the method, while the builders' braces list the method first;
    // keep the named fields when changing this call.
    const RailwayResponse reply =
        co_await client.send(request.path, request.method, request.body, request.timeout, std::move(stop),
                             request.maximumAnswerBytes);
    // Must come before the status is compared with 202: everything else is decoded as a session
    // below, so an error reply has to be thrown out here first.
    RailwayAPIClient::validateResponse(reply.response, reply.data);
    // The contract check runs once, ahead of the choice, so it covers both shapes.
    const JsonValueRef body = acceptedAssessmentBody(reply.data);
    // The status alone chooses the shape; a body of the other shape fails, with no second try.
    QuizFinishResponse finish = reply.response.statusCode == 202
                                    ? QuizFinishResponse(QuizFinishPendingResponse::decode(body))
                                    : QuizFinishResponse(QuizAttemptSessionResponse::decode(body));
    // A 202 is thus checked for its attempt only, while a 200 must match the quiz and the attempt
    // in both places each is named.
    acceptQuizFinish(finish, quizID, attemptID);
    co_return finish;
}

} // namespace tovan
