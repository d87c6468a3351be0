/*
 * Works out how well a principle is known from its events. A projection that resolves from a
 * record is preferred; without one, the principle's own events are filtered, sorted and reduced to
 * a state by the age of the newest demonstration or practice. The caller passes in the current
 * time, so the same input gives the same result.
 */
#include "canvas/model/PrincipleEvidenceDerivation.h"

#include "contracts/canvas/CanvasQuestion.h"

#include <QSet>

#include <algorithm>

namespace tovan::principleEvidence {

namespace {
namespace evidencederivation_detail {

// Failed, incomplete and incorrect attempts count as practice just like correct ones.
bool isPractice(const QString& type)
{
    static const QSet<QString> practice{
        QStringLiteral("review_attempted"),     QStringLiteral("review_recalled"),
        QStringLiteral("review_failed"),        QStringLiteral("quiz_attempted"),
        QStringLiteral("quiz_answer_correct"),  QStringLiteral("quiz_answer_incomplete"),
        QStringLiteral("quiz_answer_incorrect"),
    };
    return practice.contains(type);
}

const QString invalidation = QStringLiteral("evidence_invalidated");
const QString demonstration = QStringLiteral("open_response_demonstrated");
const QString encounter = QStringLiteral("question_authored");

} // namespace evidencederivation_detail
} // namespace

PrincipleEvidenceProjection derive(const QList<CanvasPrincipleEvent>& events, const QDateTime& now,
                                   double windowDays)
{
    using namespace evidencederivation_detail;
    // Withdrawn ids are collected in a pass of their own, because an invalidation may stand before
    // or after the event it names.
    QSet<QUuid> withdrawn;
    for (const CanvasPrincipleEvent& e : events)
        if (e.eventType == invalidation && e.invalidatesEventId)
            withdrawn.insert(*e.invalidatesEventId);

    QList<CanvasPrincipleEvent> active;
    for (const CanvasPrincipleEvent& e : events)
        if (e.eventType != invalidation && !withdrawn.contains(e.id))
            active.append(e);
    std::stable_sort(active.begin(), active.end(), [](const CanvasPrincipleEvent& a, const CanvasPrincipleEvent& b) {
        if (a.occurredAt != b.occurredAt)
            return a.occurredAt < b.occurredAt;
        return compareUuidText(a.id, b.id) < 0;
    });

    PrincipleEvidenceProjection p;
    if (active.isEmpty())
        return p;
    // The newest active event of whatever type, even one that plays no part in the state.
    p.latestEvidenceAt = active.last().occurredAt;

    const CanvasPrincipleEvent* demo = nullptr;
    const CanvasPrincipleEvent* practice = nullptr;
    const CanvasPrincipleEvent* authored = nullptr;
    // Walks from newest to oldest, so the first match of each kind is its latest event. The
    // pointers refer into the active list, which must not change while they are in use.
    for (auto it = active.crbegin(); it != active.crend(); ++it) {
        if (!demo && it->eventType == demonstration)
            demo = &*it;
        if (!practice && isPractice(it->eventType))
            practice = &*it;
        if (!authored && it->eventType == encounter)
            authored = &*it;
    }
    const CanvasPrincipleEvent* strongest = demo;
    // Practice has to be strictly later to set the age; at equal times the demonstration does.
    if (practice && (!demo || practice->occurredAt > demo->occurredAt))
        strongest = practice;

    if (strongest) {
        const double ageSeconds = double(strongest->occurredAt.msecsTo(now)) / 1000.0;
        // With a window of 30 days the limit is 2592000 seconds: an event exactly that old is
        // still fresh, and a later `now` makes it fading. An event dated after `now` has a
        // negative age and is fresh.
        if (ageSeconds > windowDays * 24 * 60 * 60) {
            p.state = PrincipleEvidenceState::fading;
            p.strongestEvent = demo ? *demo : *practice;
        } else if (demo) {
            // A demonstration 40 days old with practice 5 days old lands here: the practice keeps
            // the state fresh, while the demonstration names it and is the event reported.
            p.state = PrincipleEvidenceState::demonstrated;
            p.strongestEvent = *demo;
        } else {
            p.state = PrincipleEvidenceState::practiced;
            p.strongestEvent = *practice;
        }
    } else {
        // There are active events but no demonstration or practice. The strongest event stays
        // unset unless a question was authored.
        p.state = PrincipleEvidenceState::encountered;
        if (authored)
            p.strongestEvent = *authored;
    }
    p.activeEvents = std::move(active);
    return p;
}

PrincipleEvidenceProjection resolve(const QUuid& principleID,
                                    const QList<CanvasPrincipleEvidenceProjectionRecord>& records,
                                    const QList<CanvasPrincipleEvent>& events, const QDateTime& now)
{
    const auto record = std::find_if(records.cbegin(), records.cend(),
                                     [&](const CanvasPrincipleEvidenceProjectionRecord& r) {
                                         return r.principleTopicId == principleID;
                                     });
    if (record != records.cend())
        if (auto projection = record->principleEvidenceProjections(principleEventsByID(events)))
            return *projection;
    // Invalidations go through this filter too, so one takes effect only when it carries the same
    // principle id as the event it withdraws.
    QList<CanvasPrincipleEvent> own;
    for (const CanvasPrincipleEvent& e : events)
        if (e.principleTopicId == principleID)
            own.append(e);
    return derive(own, now, fadingAfterDays);
}

} // namespace tovan::principleEvidence
