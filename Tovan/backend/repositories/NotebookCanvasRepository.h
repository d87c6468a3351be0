#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUuid>

#include <optional>
#include <stop_token>

namespace tovan {

// Canvas wire types of the canvas area; the stream and the delete mode of the backend client.
struct NotebookCanvasSnapshot;
struct CanvasPrinciplesResponse;
struct CanvasQuestionCreateRequest;
struct CanvasSimplerResponse;
struct CanvasFollowupBackfillResponse;
struct CanvasQuestion;
struct CanvasMutationResponse;
enum class CanvasDeleteMode;
class RailwayEventStream;

// Everything the notebook canvas model and the mind map ask of one notebook. A notebook's id is its
// canvas id. The two stream operations return at once; the request runs while the stream is read.
class NotebookCanvasRepository {
public:
    virtual ~NotebookCanvasRepository() = default;

    virtual QCoro::Task<NotebookCanvasSnapshot> fetchSnapshot(QUuid canvasID, std::stop_token stop = {}) const = 0;
    // Reads the stored principles, or asks for them to be generated when `generate` is true.
    virtual QCoro::Task<CanvasPrinciplesResponse> fetchPrinciples(QUuid canvasID, bool generate,
                                                                  std::stop_token stop = {}) const = 0;
    virtual RailwayEventStream streamQuestion(const CanvasQuestionCreateRequest& request) const = 0;
    virtual RailwayEventStream streamAnswer(QUuid questionID, bool useGeneralKnowledge) const = 0;
    virtual QCoro::Task<CanvasSimplerResponse> requestSimplerAnswer(QUuid questionID, std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<CanvasFollowupBackfillResponse> generateFollowups(QUuid canvasID,
                                                                         std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<CanvasQuestion> updateQuestionText(QUuid questionID, QString text,
                                                           std::stop_token stop = {}) const = 0;
    // An absent coordinate is sent as null.
    virtual QCoro::Task<CanvasMutationResponse> saveQuestionPosition(QUuid questionID, std::optional<double> layoutX,
                                                                     std::optional<double> layoutY,
                                                                     std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<CanvasMutationResponse> setSavedAsFlashcard(QUuid questionID, bool saved,
                                                                    std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<CanvasMutationResponse> setSavedAsNote(QUuid questionID, bool saved,
                                                               std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<CanvasMutationResponse> autoSpace(QUuid questionID, std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<CanvasMutationResponse> deleteQuestion(QUuid questionID, CanvasDeleteMode mode,
                                                               std::stop_token stop = {}) const = 0;
};

} // namespace tovan
