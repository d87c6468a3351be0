#pragma once

#include "contracts/canvas/CanvasPrincipleEvent.h"
#include "foundation/Json.h"
#include "contracts/canvas/PrincipleEvidenceProjection.h"
#include "contracts/canvas/PrincipleEvidenceState.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUuid>
#include <optional>

namespace tovan {

// The backend's projection of one principle's learning state (identity: principleTopicId).
struct CanvasPrincipleEvidenceProjectionRecord {
    QUuid principleTopicId;
    PrincipleEvidenceState state = PrincipleEvidenceState::notEncountered;
    std::optional<QUuid> strongestEventId;
    std::optional<QDateTime> latestEvidenceAt;
    QList<QUuid> activeEventIds;

    static CanvasPrincipleEvidenceProjectionRecord decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasPrincipleEvidenceProjectionRecord&) const = default;

    // Resolves the record's event ids; nothing when an id is unknown or an event belongs to
    // another principle. The state is always the backend's.
    std::optional<PrincipleEvidenceProjection>
    principleEvidenceProjections(const QHash<QUuid, CanvasPrincipleEvent>& eventsByID) const;
};

// One entry per id; where a list repeats an id the first one is kept.
QHash<QUuid, CanvasPrincipleEvent> principleEventsByID(const QList<CanvasPrincipleEvent>& events);

// The policy under which the projections were made.
struct CanvasPrincipleEvidencePolicy {
    qint64 fadingAfterDays = 0;

    static CanvasPrincipleEvidencePolicy decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasPrincipleEvidencePolicy&) const = default;
};

} // namespace tovan
