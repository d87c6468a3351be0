/*
 * Decides whether decoded canvas replies may be used, throwing a RailwayClientError when one may
 * not. Snapshots pass the answer contract, the learning-record contract, the evidence policy and
 * the projection checks in that order, and the first failure sets the error. Mutation replies are
 * held to the answer contract alone, principle replies to the learning-record side.
 */
#include "backend/client/CanvasAcceptance.h"

#include "backend/RailwayClientError.h"

#include <QSet>

namespace tovan::canvasAcceptance {

namespace {

// A missing contract version is accepted here, while a present one must match;
// validateLearningRecordContract refuses a missing one.
bool answerContractAccepted(qint64 schemaVersion, const std::optional<QString>& contractVersion)
{
    return schemaVersion == 1 && (!contractVersion || *contractVersion == QLatin1String(questionAnswerContract));
}

// Names the first check that failed. Both callers tell none from the rest and choose the error
// themselves.
enum class ProjectionFault { none, projectionSet, conflictingEvents, unresolved };

// The projection checks that follow the policy: exactly one record per distinct principle, no two
// different events under one id, and every record resolving against all events.
ProjectionFault projectionFault(const QList<CanvasPrinciple>& principles, const QList<CanvasPrincipleEvent>& events,
                                const QList<CanvasPrincipleEvidenceProjectionRecord>& records)
{
    QSet<QUuid> principleIds;
    for (const auto& p : principles)
        principleIds.insert(p.id);
    QSet<QUuid> recordIds;
    for (const auto& r : records)
        recordIds.insert(r.principleTopicId);
    // The size test catches repeated records that the sets hide: principles A, B with records A,
    // A, B give equal sets, but 3 records against 2 ids. Repeated principles count once, and two
    // empty lists pass.
    if (records.size() != principleIds.size() || recordIds != principleIds)
        return ProjectionFault::projectionSet;

    // An identical repeat of an event is tolerated; the same id with different content is a fault,
    // since a record could then resolve against either.
    QHash<QUuid, CanvasPrincipleEvent> byId;
    byId.reserve(events.size());
    for (const auto& e : events) {
        const auto it = byId.constFind(e.id);
        if (it == byId.constEnd())
            byId.insert(e.id, e);
        else if (!(*it == e))
            return ProjectionFault::conflictingEvents;
    }
    // Runs last because a record may refer to any event, so the map has to be complete and free of
    // conflicts first.
    for (const auto& r : records)
        if (!r.principleEvidenceProjections(byId))
            return ProjectionFault::unresolved;
    return ProjectionFault::none;
}

bool policyAccepted(const std::optional<CanvasPrincipleEvidencePolicy>& policy)
{
    return policy && policy->fadingAfterDays == fadingAfterDays;
}

} // namespace

void validateLearningRecordContract(const std::optional<QString>& contractVersion)
{
    if (!contractVersion || *contractVersion != QLatin1String(learningRecordContract))
        throw RailwayClientError::unsupportedLearningRecordContract();
}

void validateEvidenceProjections(const QList<CanvasPrinciple>& principles, const QList<CanvasPrincipleEvent>& events,
                                 const std::optional<QList<CanvasPrincipleEvidenceProjectionRecord>>& records,
                                 const std::optional<CanvasPrincipleEvidencePolicy>& policy)
{
    // Also guards the dereference of records below.
    if (!policyAccepted(policy) || !records)
        throw RailwayClientError::unsupportedLearningRecordContract();
    // The contract is supported at this point but the data contradicts itself, hence a different
    // error from the one above.
    if (projectionFault(principles, events, *records) != ProjectionFault::none)
        throw RailwayClientError::invalidResponse();
}

void acceptSnapshot(const NotebookCanvasSnapshot& snapshot)
{
    if (!answerContractAccepted(snapshot.schemaVersion, snapshot.contractVersion))
        throw RailwayClientError::unsupportedQuestionAnswerContract();
    validateLearningRecordContract(snapshot.learningRecordContractVersion);
    validateEvidenceProjections(snapshot.principles, snapshot.principleEvents, snapshot.evidenceProjections,
                                snapshot.evidencePolicy);
}

void acceptMutation(const CanvasMutationResponse& response)
{
    if (!answerContractAccepted(response.schemaVersion, response.contractVersion))
        throw RailwayClientError::unsupportedQuestionAnswerContract();
}

void acceptPrinciples(const CanvasPrinciplesResponse& response)
{
    if (response.schemaVersion != 1)
        throw RailwayClientError::unsupportedLearningRecordContract();
    validateLearningRecordContract(response.contractVersion);
    if (!policyAccepted(response.evidencePolicy) || !response.evidenceProjections)
        throw RailwayClientError::unsupportedLearningRecordContract();
    // Calls projectionFault directly instead of validateEvidenceProjections, because here a
    // projection fault is reported as an unsupported contract, not as an invalid response.
    if (projectionFault(response.principles, response.principleEvents, *response.evidenceProjections) !=
        ProjectionFault::none)
        throw RailwayClientError::unsupportedLearningRecordContract();
}

} // namespace tovan::canvasAcceptance
