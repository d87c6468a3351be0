#pragma once

#include "backend/RailwayAPIClient.h"
#include "backend/repositories/NotebookCanvasRepository.h"
#include "contracts/canvas/CanvasFollowupBackfillResponse.h"
#include "contracts/canvas/CanvasMutationResponse.h"
#include "contracts/canvas/CanvasPrinciplesResponse.h"
#include "contracts/canvas/CanvasQuestionCreateRequest.h"
#include "contracts/canvas/CanvasSimplerResponse.h"
#include "foundation/JSONValue.h"
#include "contracts/canvas/NotebookCanvasSnapshot.h"

namespace tovan {

// One notebook's canvas through the backend client. Holds only the client; every operation is one
// client call, and the field updates each send one fixed field set.
class RailwayNotebookCanvasRepository final : public NotebookCanvasRepository {
public:
    explicit RailwayNotebookCanvasRepository(RailwayAPIClient client) : m_client(std::move(client)) {}

    QCoro::Task<NotebookCanvasSnapshot> fetchSnapshot(QUuid canvasID, std::stop_token stop = {}) const override;
    QCoro::Task<CanvasPrinciplesResponse> fetchPrinciples(QUuid canvasID, bool generate,
                                                          std::stop_token stop = {}) const override;
    // POST /v1/questions with the encoded request; a request that cannot be encoded gives a stream
    // that ends with invalidResponse before anything is sent.
    RailwayEventStream streamQuestion(const CanvasQuestionCreateRequest& request) const override;
    RailwayEventStream streamAnswer(QUuid questionID, bool useGeneralKnowledge) const override;
    QCoro::Task<CanvasSimplerResponse> requestSimplerAnswer(QUuid questionID, std::stop_token stop = {}) const override;
    QCoro::Task<CanvasFollowupBackfillResponse> generateFollowups(QUuid canvasID, std::stop_token stop = {}) const override;
    // The reply's question; a reply without one is invalidResponse.
    QCoro::Task<CanvasQuestion> updateQuestionText(QUuid questionID, QString text, std::stop_token stop = {}) const override;
    QCoro::Task<CanvasMutationResponse> saveQuestionPosition(QUuid questionID, std::optional<double> layoutX,
                                                             std::optional<double> layoutY,
                                                             std::stop_token stop = {}) const override;
    QCoro::Task<CanvasMutationResponse> setSavedAsFlashcard(QUuid questionID, bool saved,
                                                            std::stop_token stop = {}) const override;
    QCoro::Task<CanvasMutationResponse> setSavedAsNote(QUuid questionID, bool saved, std::stop_token stop = {}) const override;
    QCoro::Task<CanvasMutationResponse> autoSpace(QUuid questionID, std::stop_token stop = {}) const override;
    QCoro::Task<CanvasMutationResponse> deleteQuestion(QUuid questionID, CanvasDeleteMode mode,
                                                       std::stop_token stop = {}) const override;

    const RailwayAPIClient& client() const { return m_client; }

    // The field sets the updates send.
    static JSONObject textFields(const QString& text);
    static JSONObject positionFields(std::optional<double> layoutX, std::optional<double> layoutY);

private:
    RailwayAPIClient m_client;
};

} // namespace tovan
