/*
 * Carries the canvas operations of a notebook to the backend's canvas calls, one call for each
 * operation. The edits to a question's text, position, saved marks and spacing share
 * updateQuestion and differ in the small JSON object of fields they send. The text edit goes
 * through a coroutine here because it has to take the question out of the reply; the other edits
 * hand back the whole mutation reply. The streaming operations return a stream object instead of a
 * task and take no stop token. The held client is the sole state, so no operation leaves anything
 * behind here for the next.
 */
#include "backend/repositories/RailwayNotebookCanvasRepository.h"

#include "backend/client/RailwayCanvasCalls.h"

namespace tovan {

namespace {
// Takes its arguments by value because the coroutine can still be suspended after the method that
// started it has returned; its frame then owns the client, the fields and the stop token.
QCoro::Task<CanvasQuestion> updatedQuestion(RailwayAPIClient client, QUuid questionID, JSONObject fields,
                                            std::stop_token stop)
{
    const CanvasMutationResponse reply =
        co_await updateQuestion(std::move(client), questionID, std::move(fields), std::move(stop));
    // The question is optional in the reply, so it is tested before the dereference below. The
    // error is stored in the task and reaches the caller when it awaits, not when
    // updateQuestionText returns.
    if (!reply.question)
        throw RailwayClientError::invalidResponse();
    co_return *reply.question;
}

// Tests presence, not value: a coordinate of 0.0 goes out as the number 0, and only an absent one
// becomes null.
JSONValue coordinate(std::optional<double> value) { return value ? JSONValue::number(*value) : JSONValue::null(); }
} // namespace

JSONObject RailwayNotebookCanvasRepository::textFields(const QString& text)
{
    return JSONObject{{QStringLiteral("questionText"), JSONValue::string(text)}};
}

// Both keys are present in every position update. With layoutX 120.5 and no layoutY the fields are
// layoutX: 120.5 and layoutY: null, so a caller moving a question along one axis still has to pass
// both values.
JSONObject RailwayNotebookCanvasRepository::positionFields(std::optional<double> layoutX, std::optional<double> layoutY)
{
    return JSONObject{{QStringLiteral("layoutX"), coordinate(layoutX)}, {QStringLiteral("layoutY"), coordinate(layoutY)}};
}

QCoro::Task<NotebookCanvasSnapshot> RailwayNotebookCanvasRepository::fetchSnapshot(QUuid canvasID, std::stop_token stop) const
{
    return fetchCanvasSnapshot(m_client, canvasID, std::move(stop));
}

QCoro::Task<CanvasPrinciplesResponse> RailwayNotebookCanvasRepository::fetchPrinciples(QUuid canvasID, bool generate,
                                                                                       std::stop_token stop) const
{
    // Reading the stored principles and asking for new ones use the same call; `generate` alone
    // tells them apart.
    return generateCanvasPrinciples(m_client, canvasID, generate, std::move(stop));
}

RailwayEventStream RailwayNotebookCanvasRepository::streamQuestion(const CanvasQuestionCreateRequest& request) const
{
    // Encoding happens before the method returns, so the stream does not depend on the `request`
    // reference staying alive. Only an EncodingError is absorbed; any other exception leaves this
    // method directly.
    std::optional<QByteArray> body;
    try {
        body = RailwayAPIClient::encode(request);
    } catch (const EncodingError&) {
        // No body: the stream ends with invalidResponse and nothing is sent.
    }
    return m_client.startEventStream(QStringLiteral("/v1/questions"), body);
}

RailwayEventStream RailwayNotebookCanvasRepository::streamAnswer(QUuid questionID, bool useGeneralKnowledge) const
{
    // The tovan:: prefix is needed: inside the class the plain name finds this method, which hides
    // the free function.
    return tovan::streamAnswer(m_client, questionID, useGeneralKnowledge);
}

QCoro::Task<CanvasSimplerResponse> RailwayNotebookCanvasRepository::requestSimplerAnswer(QUuid questionID,
                                                                                         std::stop_token stop) const
{
    return tovan::requestSimplerAnswer(m_client, questionID, std::move(stop));
}

QCoro::Task<CanvasFollowupBackfillResponse> RailwayNotebookCanvasRepository::generateFollowups(QUuid canvasID,
                                                                                               std::stop_token stop) const
{
    return tovan::generateFollowups(m_client, canvasID, std::move(stop));
}

QCoro::Task<CanvasQuestion> RailwayNotebookCanvasRepository::updateQuestionText(QUuid questionID, QString text,
                                                                                std::stop_token stop) const
{
    return updatedQuestion(m_client, questionID, textFields(text), std::move(stop));
}

QCoro::Task<CanvasMutationResponse> RailwayNotebookCanvasRepository::saveQuestionPosition(QUuid questionID,
                                                                                          std::optional<double> layoutX,
                                                                                          std::optional<double> layoutY,
                                                                                          std::stop_token stop) const
{
    return updateQuestion(m_client, questionID, positionFields(layoutX, layoutY), std::move(stop));
}

QCoro::Task<CanvasMutationResponse> RailwayNotebookCanvasRepository::setSavedAsFlashcard(QUuid questionID, bool saved,
                                                                                         std::stop_token stop) const
{
    // `saved` false is sent as an explicit false, not left out, so the same operation sets and
    // clears the mark.
    return updateQuestion(m_client, questionID, JSONObject{{QStringLiteral("savedAsFlashcard"), JSONValue::boolean(saved)}},
                          std::move(stop));
}

QCoro::Task<CanvasMutationResponse> RailwayNotebookCanvasRepository::setSavedAsNote(QUuid questionID, bool saved,
                                                                                    std::stop_token stop) const
{
    return updateQuestion(m_client, questionID, JSONObject{{QStringLiteral("savedAsNote"), JSONValue::boolean(saved)}},
                          std::move(stop));
}

QCoro::Task<CanvasMutationResponse> RailwayNotebookCanvasRepository::autoSpace(QUuid questionID, std::stop_token stop) const
{
    // The flag is a constant true: this is a request to space the question, with no counterpart
    // here that sends false.
    return updateQuestion(m_client, questionID, JSONObject{{QStringLiteral("autoSpace"), JSONValue::boolean(true)}},
                          std::move(stop));
}

QCoro::Task<CanvasMutationResponse> RailwayNotebookCanvasRepository::deleteQuestion(QUuid questionID, CanvasDeleteMode mode,
                                                                                    std::stop_token stop) const
{
    return tovan::deleteQuestion(m_client, questionID, mode, std::move(stop));
}

} // namespace tovan
