#pragma once

#include "contracts/canvas/CanvasDeleteMode.h"
#include "backend/client/RailwayRequest.h"
#include "contracts/canvas/CanvasFollowupBackfillResponse.h"
#include "contracts/canvas/CanvasMutationResponse.h"
#include "contracts/canvas/CanvasPrinciplesResponse.h"
#include "contracts/canvas/CanvasSimplerResponse.h"
#include "foundation/JSONValue.h"
#include "contracts/canvas/NotebookCanvasSnapshot.h"

#include <optional>

namespace tovan {

// The calls behind one notebook canvas. A notebook's id is its canvas id; ids go into paths in
// lower case and into bodies in upper case.

// GET /v1/canvases/{id}/snapshot, returned only when it passes the snapshot acceptance rules.
QCoro::Task<NotebookCanvasSnapshot> fetchCanvasSnapshot(RailwayAPIClient client, QUuid canvasID,
                                                        std::stop_token stop = {});
// GET (stored) or POST (generate) /v1/canvases/{id}/principles, after the principles rules.
QCoro::Task<CanvasPrinciplesResponse> generateCanvasPrinciples(RailwayAPIClient client, QUuid canvasID, bool generate,
                                                               std::stop_token stop = {});
// POST /v1/questions/{id}/answer read as events; returns at once.
RailwayEventStream streamAnswer(const RailwayAPIClient& client, QUuid questionID, bool useGeneralKnowledge);
// POST /v1/questions/{id}/simpler; no check of its own.
QCoro::Task<CanvasSimplerResponse> requestSimplerAnswer(RailwayAPIClient client, QUuid questionID,
                                                        std::stop_token stop = {});
// POST /v1/canvases/{id}/followups; no check of its own.
QCoro::Task<CanvasFollowupBackfillResponse> generateFollowups(RailwayAPIClient client, QUuid canvasID,
                                                              std::stop_token stop = {});
// PATCH /v1/questions/{id} with the caller's fields and the contract keys, which the client sets.
QCoro::Task<CanvasMutationResponse> updateQuestion(RailwayAPIClient client, QUuid questionID, JSONObject fields,
                                                   std::stop_token stop = {});
// DELETE /v1/questions/{id} in the given mode.
QCoro::Task<CanvasMutationResponse> deleteQuestion(RailwayAPIClient client, QUuid questionID, CanvasDeleteMode mode,
                                                   std::stop_token stop = {});

// Schema 1 with "learning-records-v1" present, else unsupportedLearningRecordContract.
void checkLearningRecordContract(qint64 schemaVersion, const std::optional<QString>& contractVersion);

// The evidence consistency check: a 30-day policy and present records (else
// unsupportedLearningRecordContract); exactly one record per distinct principle, no event id twice,
// and every record resolving against the events (else invalidResponse).
void validateEvidenceProjections(const QList<CanvasPrinciple>& principles, const QList<CanvasPrincipleEvent>& events,
                                 const std::optional<QList<CanvasPrincipleEvidenceProjectionRecord>>& records,
                                 const std::optional<CanvasPrincipleEvidencePolicy>& policy);

// The acceptance rules of the three checked replies; each throws the error the reply deserves.
void acceptCanvasSnapshot(const NotebookCanvasSnapshot& snapshot);
void acceptCanvasPrinciples(const CanvasPrinciplesResponse& response);
void acceptCanvasMutation(const CanvasMutationResponse& response);

namespace railwayRequests {
RailwayRequest canvasSnapshot(const QUuid& canvasID);
RailwayRequest canvasPrinciples(const QUuid& canvasID, bool generate);
RailwayRequest streamAnswer(const QUuid& questionID, bool useGeneralKnowledge);
RailwayRequest simplerAnswer(const QUuid& questionID);
RailwayRequest followups(const QUuid& canvasID);
RailwayRequest updateQuestion(const QUuid& questionID, JSONObject fields);
RailwayRequest deleteQuestion(const QUuid& questionID, CanvasDeleteMode mode);
} // namespace railwayRequests

} // namespace tovan
