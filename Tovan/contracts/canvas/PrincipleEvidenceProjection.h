#pragma once

#include "contracts/canvas/CanvasPrincipleEvent.h"
#include "contracts/canvas/PrincipleEvidenceState.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace tovan {

// The learning evidence of one principle: its state, strongest event, latest evidence time and
// the active events in the order that made it. No coding, no identity.
struct PrincipleEvidenceProjection {
    PrincipleEvidenceState state = PrincipleEvidenceState::notEncountered;
    std::optional<CanvasPrincipleEvent> strongestEvent;
    std::optional<QDateTime> latestEvidenceAt;
    QList<CanvasPrincipleEvent> activeEvents;

    bool operator==(const PrincipleEvidenceProjection&) const = default;
};

} // namespace tovan
