/*
 * Holds the reply as a value type whose lists are owned outright, with decode and encode as its
 * JSON forms and equality taken field by field.
 */
#pragma once

#include "contracts/canvas/CanvasLearningGap.h"
#include "contracts/canvas/CanvasPrinciple.h"
#include "contracts/canvas/CanvasPrincipleEvent.h"
#include "contracts/canvas/CanvasPrincipleEvidenceProjectionRecord.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace tovan {

// The reply of a principles generation for one notebook.
struct CanvasPrinciplesResponse {
    qint64 schemaVersion = 1;
    QList<CanvasPrinciple> principles;
    QList<CanvasPrincipleEvidence> evidence;
    QList<CanvasPrincipleEvent> principleEvents;
    QList<CanvasLearningGap> gaps;
    std::optional<QString> contractVersion;
    // Records refer to entries of principleEvents by id, so keep both lists together when passing
    // projections on.
    std::optional<QList<CanvasPrincipleEvidenceProjectionRecord>> evidenceProjections;
    std::optional<CanvasPrincipleEvidencePolicy> evidencePolicy;
    // Stays apart from the events' own occurredAt times; neither is derived from the other here.
    std::optional<QDateTime> projectedAt;
    std::optional<QString> generationStatus; // "processing": generation still under way

    static CanvasPrinciplesResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasPrinciplesResponse&) const = default;
};

} // namespace tovan
