/*
 * Converts the projection record and its policy to and from JSON, and joins a record with the
 * events it names. A record holds event ids only, so a caller first builds a map with
 * principleEventsByID and passes it to principleEvidenceProjections, which copies the matching
 * events out. State and latest time are carried over as received; nothing is recomputed from the
 * events.
 */
#include "contracts/canvas/CanvasPrincipleEvidenceProjectionRecord.h"

#include "foundation/WireCoding.h"

namespace tovan {

CanvasPrincipleEvidenceProjectionRecord CanvasPrincipleEvidenceProjectionRecord::decode(const JsonValueRef& ref)
{
    CanvasPrincipleEvidenceProjectionRecord r;
    r.principleTopicId = ref["principleTopicId"].uuid();
    r.state = principleEvidenceState::decode(ref["state"]);
    r.strongestEventId = ref["strongestEventId"].optionalUuid();
    r.latestEvidenceAt = ref["latestEvidenceAt"].optionalDate();
    r.activeEventIds = wire::uuidList(ref["activeEventIds"]);
    return r;
}

OrderedJsonObject CanvasPrincipleEvidenceProjectionRecord::encode() const
{
    OrderedJsonObject o;
    o.insert("principleTopicId", wire::uuidText(principleTopicId));
    o.insert("state", principleEvidenceState::rawValue(state));
    wire::insertIf(o, "strongestEventId", strongestEventId);
    wire::insertIf(o, "latestEvidenceAt", latestEvidenceAt);
    o.insert("activeEventIds", wire::uuidArray(activeEventIds));
    return o;
}

std::optional<PrincipleEvidenceProjection> CanvasPrincipleEvidenceProjectionRecord::principleEvidenceProjections(
    const QHash<QUuid, CanvasPrincipleEvent>& eventsByID) const
{
    QList<CanvasPrincipleEvent> active;
    active.reserve(activeEventIds.size());
    for (const QUuid& id : activeEventIds) {
        const auto it = eventsByID.constFind(id);
        // There is no partial result: with active ids A and B and only A in the map, the answer is
        // nullopt, not a projection holding A alone.
        if (it == eventsByID.constEnd())
            return std::nullopt;
        if (it->principleTopicId != principleTopicId)
            return std::nullopt;
        active.push_back(*it);
    }
    std::optional<CanvasPrincipleEvent> strongest;
    if (strongestEventId) {
        // Looked up in the full map, not in the active list, so the strongest event need not be
        // one of the active ones.
        const auto it = eventsByID.constFind(*strongestEventId);
        if (it == eventsByID.constEnd() || it->principleTopicId != principleTopicId)
            return std::nullopt;
        strongest = *it;
    }
    // The active events keep the order of activeEventIds, and an id listed twice yields its event
    // twice.
    return PrincipleEvidenceProjection{state, std::move(strongest), latestEvidenceAt, std::move(active)};
}

QHash<QUuid, CanvasPrincipleEvent> principleEventsByID(const QList<CanvasPrincipleEvent>& events)
{
    QHash<QUuid, CanvasPrincipleEvent> out;
    out.reserve(events.size());
    // QHash::insert replaces the value of an existing key, so without this test the last event
    // with a repeated id would win.
    for (const auto& e : events)
        if (!out.contains(e.id))
            out.insert(e.id, e);
    return out;
}

CanvasPrincipleEvidencePolicy CanvasPrincipleEvidencePolicy::decode(const JsonValueRef& ref)
{
    return {ref["fadingAfterDays"].integer()};
}

OrderedJsonObject CanvasPrincipleEvidencePolicy::encode() const
{
    OrderedJsonObject o;
    o.insert("fadingAfterDays", fadingAfterDays);
    return o;
}

} // namespace tovan
