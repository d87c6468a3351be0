#pragma once

#include "contracts/canvas/CanvasMutationResponse.h"
#include "contracts/canvas/CanvasPrinciplesResponse.h"
#include "contracts/canvas/NotebookCanvasSnapshot.h"

#include <optional>

namespace tovan {

// The backend client's checks of decoded canvas documents. Each throws the RailwayClientError the
// document deserves and returns normally when it is usable.
namespace canvasAcceptance {

inline constexpr const char* questionAnswerContract = "claim-citations-v1";
inline constexpr const char* learningRecordContract = "learning-records-v1";
inline constexpr qint64 fadingAfterDays = 30;

// Schema 1, answer contract absent or current, then the learning record: its contract, the
// 30-day policy and present projections, one record per distinct principle, events that share an
// id identical, every record resolving against the events.
void acceptSnapshot(const NotebookCanvasSnapshot& snapshot);
// Schema 1 and answer contract absent or current.
void acceptMutation(const CanvasMutationResponse& response);
// The principles reply: every failure is the unsupported learning-record contract.
void acceptPrinciples(const CanvasPrinciplesResponse& response);

// The learning-record contract text must be present and current.
void validateLearningRecordContract(const std::optional<QString>& contractVersion);
// Policy and projections as the snapshot check says (unsupported contract, then invalid response).
void validateEvidenceProjections(const QList<CanvasPrinciple>& principles, const QList<CanvasPrincipleEvent>& events,
                                 const std::optional<QList<CanvasPrincipleEvidenceProjectionRecord>>& records,
                                 const std::optional<CanvasPrincipleEvidencePolicy>& policy);

} // namespace canvasAcceptance
} // namespace tovan
