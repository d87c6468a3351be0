#pragma once

#include "contracts/canvas/CanvasPrincipleEvent.h"
#include "contracts/canvas/CanvasPrincipleEvidenceProjectionRecord.h"
#include "contracts/canvas/PrincipleEvidenceProjection.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

namespace tovan::principleEvidence {

inline constexpr double fadingAfterDays = 30;

// The learning state of one principle from its events: withdrawn events and invalidations left
// out, the rest oldest first (ties by id text), the state from the newest demonstration or practice
// against the fading window. `fadingAfterDays` must be finite and positive.
PrincipleEvidenceProjection derive(const QList<CanvasPrincipleEvent>& events, const QDateTime& now,
                                   double fadingAfterDays = principleEvidence::fadingAfterDays);

// The backend's projection of the principle when its first record resolves against the events;
// otherwise the one derived from the principle's own events at `now`.
PrincipleEvidenceProjection resolve(const QUuid& principleID,
                                    const QList<CanvasPrincipleEvidenceProjectionRecord>& records,
                                    const QList<CanvasPrincipleEvent>& events, const QDateTime& now);

} // namespace tovan::principleEvidence
