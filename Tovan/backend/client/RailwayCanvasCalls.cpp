/*
 * Builds the requests behind a notebook canvas, sends them and holds the replies to their
 * contracts. The functions in railwayRequests only make request values; the coroutines pass these
 * to perform and await a typed reply. Snapshots, principles and mutations then go through an
 * accept function that throws, so a caller never receives one that failed its check, while simpler
 * answers and follow-ups are returned unchecked. Answer streaming stands apart: it awaits nothing
 * and hands back an event stream.
 */
#include "backend/client/RailwayCanvasCalls.h"

#include "backend/RailwayRequestBodies.h"
#include "contracts/canvas/CanvasQuestionCreateRequest.h"

#include <QHash>
#include <QSet>

namespace tovan {

namespace {
const QString kAnswerContract = QStringLiteral("claim-citations-v1");
const QString kLearningRecordContract = QStringLiteral("learning-records-v1");
constexpr qint64 kFadingAfterDays = 30;

void checkAnswerContract(qint64 schemaVersion, const std::optional<QString>& contractVersion)
{
    // A missing contract text passes here and only a different one is refused; the learning-record
    // check below refuses a missing one as well.
    if (schemaVersion != 1 || (contractVersion && *contractVersion != kAnswerContract))
        throw RailwayClientError::unsupportedQuestionAnswerContract();
}
} // namespace

namespace railwayRequests {
RailwayRequest canvasSnapshot(const QUuid& canvasID)
{
    // Every question of a notebook with its whole answer and citations.
    return {QStringLiteral("GET"), QStringLiteral("/v1/canvases/") + pathID(canvasID) + QStringLiteral("/snapshot"),
            std::nullopt, railwayTimeouts::long_, 32 * 1024 * 1024};
}

RailwayRequest canvasPrinciples(const QUuid& canvasID, bool generate)
{
    // Reading and generating share the path. The method tells them apart, and generating also
    // sends a body and has a timeout of its own.
    const QString path = QStringLiteral("/v1/canvases/") + pathID(canvasID) + QStringLiteral("/principles");
    if (!generate)
        return {QStringLiteral("GET"), path, std::nullopt, railwayTimeouts::standard};
    return {QStringLiteral("POST"), path, RailwayAPIClient::encode(requestbodies::GenerateCanvasPrinciplesRequest{}),
            railwayTimeouts::generation};
}

RailwayRequest streamAnswer(const QUuid& questionID, bool useGeneralKnowledge)
{
    // Here an encoding failure is caught, unlike in the other builders. The streamAnswer that uses
    // this request is not a coroutine, so the exception would otherwise hit its caller directly
    // instead of arriving through the stream.
    requestbodies::StreamAnswerRequest body;
    body.useGeneralKnowledge = useGeneralKnowledge;
    std::optional<QByteArray> bytes;
    try {
        bytes = RailwayAPIClient::encode(body);
    } catch (const EncodingError&) {
        // The stream then ends with invalidResponse before anything is sent.
    }
    return {QStringLiteral("POST"), QStringLiteral("/v1/questions/") + pathID(questionID) + QStringLiteral("/answer"),
            bytes, RailwayAPIClient::streamTimeout};
}

RailwayRequest simplerAnswer(const QUuid& questionID)
{
    return {QStringLiteral("POST"), QStringLiteral("/v1/questions/") + pathID(questionID) + QStringLiteral("/simpler"),
            RailwayAPIClient::encode(QuestionAnswerContractRequest{}), railwayTimeouts::long_};
}

RailwayRequest followups(const QUuid& canvasID)
{
    return {QStringLiteral("POST"), QStringLiteral("/v1/canvases/") + pathID(canvasID) + QStringLiteral("/followups"),
            RailwayAPIClient::encode(QuestionAnswerContractRequest{}), railwayTimeouts::long_};
}

// The fields are taken by value, so setting the contract keys does not alter an object the caller
// keeps.
RailwayRequest updateQuestion(const QUuid& questionID, JSONObject fields)
{
    // The contract keys are the client's; whatever the caller put under them is replaced.
    fields.insert(QStringLiteral("schemaVersion"), JSONValue::number(1));
    fields.insert(QStringLiteral("contractVersion"), JSONValue::string(kAnswerContract));
    return {QStringLiteral("PATCH"), QStringLiteral("/v1/questions/") + pathID(questionID), fields.encode().toJson(),
            railwayTimeouts::standard};
}

RailwayRequest deleteQuestion(const QUuid& questionID, CanvasDeleteMode mode)
{
    // The path names the question and the mode travels in the body, so this DELETE must carry one.
    requestbodies::DeleteQuestionBody body;
    body.mode = mode;
    return {QStringLiteral("DELETE"), QStringLiteral("/v1/questions/") + pathID(questionID),
            RailwayAPIClient::encode(body), railwayTimeouts::standard};
}
} // namespace railwayRequests

void checkLearningRecordContract(qint64 schemaVersion, const std::optional<QString>& contractVersion)
{
    if (schemaVersion != 1 || !contractVersion || *contractVersion != kLearningRecordContract)
        throw RailwayClientError::unsupportedLearningRecordContract();
}

void validateEvidenceProjections(const QList<CanvasPrinciple>& principles, const QList<CanvasPrincipleEvent>& events,
                                 const std::optional<QList<CanvasPrincipleEvidenceProjectionRecord>>& records,
                                 const std::optional<CanvasPrincipleEvidencePolicy>& policy)
{
    // These failures mean the server follows other rules, so they are reported as an unsupported
    // contract before the contents are looked at. Missing records fail here, while an empty list
    // goes on and passes if there are no principles.
    if (!policy || policy->fadingAfterDays != kFadingAfterDays || !records)
        throw RailwayClientError::unsupportedLearningRecordContract();
    // A set, so a principle listed twice counts once.
    QSet<QUuid> principleIDs;
    for (const CanvasPrinciple& p : principles)
        principleIDs.insert(p.id);
    // Compares the length of the record list, not of a set, to catch surplus records: principles A
    // and B with records A, B, B give 3 against 2.
    if (records->size() != principleIDs.size())
        throw RailwayClientError::invalidResponse();
    QSet<QUuid> recordIDs;
    for (const auto& record : *records)
        recordIDs.insert(record.principleTopicId);
    // Catches what equal counts let through: records A, A for principles A and B number 2, but
    // their set holds only A. Together the two checks leave exactly one record for each principle.
    if (recordIDs != principleIDs)
        throw RailwayClientError::invalidResponse();
    // An id twice is refused even when both events are the same.
    QHash<QUuid, CanvasPrincipleEvent> eventsByID;
    // Indexed by id because each record below is resolved against the whole set of events, so the
    // index must be complete first.
    eventsByID.reserve(events.size());
    for (const CanvasPrincipleEvent& e : events) {
        if (eventsByID.contains(e.id))
            throw RailwayClientError::invalidResponse();
        eventsByID.insert(e.id, e);
    }
    // Only whether a record resolves matters; the projections it yields are dropped.
    for (const auto& record : *records)
        if (!record.principleEvidenceProjections(eventsByID))
            throw RailwayClientError::invalidResponse();
}

void acceptCanvasSnapshot(const NotebookCanvasSnapshot& snapshot)
{
    // The schema is judged here, so a wrong one is reported as an unsupported answer contract. The
    // next check gets a literal 1 and looks only at the learning-record text.
    checkAnswerContract(snapshot.schemaVersion, snapshot.contractVersion);
    checkLearningRecordContract(1, snapshot.learningRecordContractVersion);
    validateEvidenceProjections(snapshot.principles, snapshot.principleEvents, snapshot.evidenceProjections,
                                snapshot.evidencePolicy);
}

void acceptCanvasPrinciples(const CanvasPrinciplesResponse& response)
{
    // Here the reply's own schema goes into the learning-record check, so a wrong one gives that
    // error and not the answer-contract one.
    checkLearningRecordContract(response.schemaVersion, response.contractVersion);
    validateEvidenceProjections(response.principles, response.principleEvents, response.evidenceProjections,
                                response.evidencePolicy);
}

void acceptCanvasMutation(const CanvasMutationResponse& response)
{
    checkAnswerContract(response.schemaVersion, response.contractVersion);
}

// Client and id are taken by value, as in the other coroutines here: they must live in the
// coroutine's frame because the caller's objects may be gone when it resumes.
QCoro::Task<NotebookCanvasSnapshot> fetchCanvasSnapshot(RailwayAPIClient client, QUuid canvasID, std::stop_token stop)
{
    NotebookCanvasSnapshot snapshot =
        co_await perform<NotebookCanvasSnapshot>(client, railwayRequests::canvasSnapshot(canvasID), std::move(stop));
    acceptCanvasSnapshot(snapshot);
    co_return snapshot;
}

QCoro::Task<CanvasPrinciplesResponse> generateCanvasPrinciples(RailwayAPIClient client, QUuid canvasID, bool generate,
                                                               std::stop_token stop)
{
    CanvasPrinciplesResponse response = co_await perform<CanvasPrinciplesResponse>(
        client, railwayRequests::canvasPrinciples(canvasID, generate), std::move(stop));
    // Stored and newly generated principles pass the same rules.
    acceptCanvasPrinciples(response);
    co_return response;
}

RailwayEventStream streamAnswer(const RailwayAPIClient& client, QUuid questionID, bool useGeneralKnowledge)
{
    const RailwayRequest request = railwayRequests::streamAnswer(questionID, useGeneralKnowledge);
    // Only the path and body are handed on; the method and timeout held in the request are not
    // passed.
    return client.startEventStream(request.path, request.body);
}

QCoro::Task<CanvasSimplerResponse> requestSimplerAnswer(RailwayAPIClient client, QUuid questionID, std::stop_token stop)
{
    co_return co_await perform<CanvasSimplerResponse>(client, railwayRequests::simplerAnswer(questionID), std::move(stop));
}

QCoro::Task<CanvasFollowupBackfillResponse> generateFollowups(RailwayAPIClient client, QUuid canvasID,
                                                              std::stop_token stop)
{
    co_return co_await perform<CanvasFollowupBackfillResponse>(client, railwayRequests::followups(canvasID),
                                                               std::move(stop));
}

QCoro::Task<CanvasMutationResponse> updateQuestion(RailwayAPIClient client, QUuid questionID, JSONObject fields,
                                                   std::stop_token stop)
{
    // Built before the first suspension: a field set that cannot be encoded fails here, unsent.
    const RailwayRequest request = railwayRequests::updateQuestion(questionID, std::move(fields));
    CanvasMutationResponse response = co_await perform<CanvasMutationResponse>(client, request, std::move(stop));
    // A throw here comes after the server has answered the PATCH, so it does not show that the
    // question was left unchanged. The same holds for the check in deleteQuestion.
    acceptCanvasMutation(response);
    co_return response;
}

QCoro::Task<CanvasMutationResponse> deleteQuestion(RailwayAPIClient client, QUuid questionID, CanvasDeleteMode mode,
                                                   std::stop_token stop)
{
    CanvasMutationResponse response =
        co_await perform<CanvasMutationResponse>(client, railwayRequests::deleteQuestion(questionID, mode), std::move(stop));
    // The reply is held to the same rule as an edit, whichever mode was sent.
    acceptCanvasMutation(response);
    co_return response;
}

} // namespace tovan
