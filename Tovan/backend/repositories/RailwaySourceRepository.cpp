/*
 * Carries the operations on sources, their annotations and their notebook links to the backend
 * client. All but two forward to the free function of the same name, which sends the request and
 * applies the acceptance rules to the reply. Creating and updating an annotation are put together
 * here: the method fills a body, railwayRequests turns it into a request, and writeAnnotation
 * sends that and decodes the answer. The state is the client and the loopback setting, and the
 * latter is read only when a signed link is fetched.
 */
#include "backend/repositories/RailwaySourceRepository.h"

#include "backend/client/RailwaySourceCalls.h"

namespace tovan {

namespace {
namespace railwaysourcerepository_detail {
// send → validateResponse → the annotation of the reply; its versions are not looked at further.
QCoro::Task<SourceAnnotation> writeAnnotation(RailwayAPIClient client, RailwayRequest request, std::stop_token stop)
{
    // `client` and `request` live in the coroutine's frame, so they stay valid while the send is
    // suspended. The timeout and the answer size limit come from the request, so they are set
    // where the request is built, not here.
    const RailwayResponse reply = co_await client.send(request.path, request.method, request.body, request.timeout, stop,
                                                       request.maximumAnswerBytes);
    // Must come before the decode. Its result is not used, so a bad response stops the function
    // only by throwing, and the caller then sees that error instead of a decoding error from a
    // body that is not an annotation.
    RailwayAPIClient::validateResponse(reply.response, reply.data);
    co_return RailwayAPIClient::decode<SourceAnnotationResponse>(reply.data).annotation;
}
} // namespace railwaysourcerepository_detail
} // namespace

// Every operation hands a copy of the client to a free coroutine: nothing refers back to this value.

QCoro::Task<SourceDirectorySnapshot> RailwaySourceRepository::fetchWorkspaceSources(QUuid workspaceID,
                                                                                    std::stop_token stop) const
{
    // The tovan:: prefix, here and in the methods below, selects the free function; the plain name
    // would find the member itself.
    return tovan::fetchWorkspaceSources(m_client, workspaceID, std::move(stop));
}

QCoro::Task<SourceDirectoryItem> RailwaySourceRepository::uploadSourceFile(QByteArray fileData, QString fileName,
                                                                           QString mimeType, QUuid workspaceID,
                                                                           QUuid operationID, std::stop_token stop) const
{
    // The caller chooses `operationID` before the upload, and the reply is accepted only when the
    // new source has that id. The bytes and strings are moved, so handing on a large file does not
    // duplicate it.
    return tovan::uploadSourceFile(m_client, std::move(fileData), std::move(fileName), std::move(mimeType), workspaceID,
                                   operationID, std::move(stop));
}

QCoro::Task<SourceDirectoryItem> RailwaySourceRepository::importSourceURL(QString link, QUuid workspaceID,
                                                                          QUuid operationID, std::stop_token stop) const
{
    // Follows the same id rule as a file upload: a source that comes back under an id other than
    // `operationID` is refused.
    return tovan::importSourceURL(m_client, std::move(link), workspaceID, operationID, std::move(stop));
}

QCoro::Task<SourceProcessingResponse> RailwaySourceRepository::processSource(QUuid sourceID, bool force,
                                                                             std::stop_token stop) const
{
    return tovan::processSource(m_client, sourceID, force, std::move(stop));
}

QCoro::Task<QList<QUuid>> RailwaySourceRepository::deleteSources(QList<QUuid> sourceIDs, std::stop_token stop) const
{
    // The result lists what was reported as removed, which can be less than what was asked. With
    // A, B and C sent and a reply of C, A, C, the result is C, A; a caller must not take B as
    // deleted.
    return tovan::deleteSources(m_client, std::move(sourceIDs), std::move(stop));
}

QCoro::Task<SourceDetail> RailwaySourceRepository::fetchSourceDetail(QUuid sourceID, std::stop_token stop) const
{
    return tovan::fetchSourceDetail(m_client, sourceID, std::move(stop));
}

QCoro::Task<SourceReaderContent> RailwaySourceRepository::fetchSourceContent(QUuid sourceID, std::stop_token stop) const
{
    return tovan::fetchSourceContent(m_client, sourceID, std::move(stop));
}

QCoro::Task<QUrl> RailwaySourceRepository::fetchSignedSourceURL(QUuid sourceID, std::stop_token stop) const
{
    // The loopback setting belongs to this object, not to the call, so callers cannot relax the
    // link check for one fetch. When it is false, an http link to the local machine ends in
    // invalidResponse.
    return tovan::fetchSignedSourceURL(m_client, sourceID, m_allowLoopbackHttp, std::move(stop));
}

QCoro::Task<QList<SourceAnnotation>> RailwaySourceRepository::fetchSourceAnnotations(QUuid sourceID,
                                                                                     std::stop_token stop) const
{
    return tovan::fetchSourceAnnotations(m_client, sourceID, std::move(stop));
}

QCoro::Task<SourceAnnotation> RailwaySourceRepository::createSourceAnnotation(
    QUuid sourceID, qint64 page, QString selectedText, SourceAnnotationColor color,
    std::optional<SourceAnnotationLocator> locator, std::stop_token stop) const
{
    // This method is not a coroutine: the body and the request are built before any task exists,
    // so an exception from building them leaves the call itself and not the awaited task. `body`
    // ends with this method, while writeAnnotation keeps the request by value and can run on.
    CreateSourceAnnotationRequest body;
    body.page = page;
    body.text = std::move(selectedText);
    body.color = color;
    body.locator = std::move(locator);
    return railwaysourcerepository_detail::writeAnnotation(m_client, railwayRequests::createSourceAnnotation(sourceID, body),
                                                           std::move(stop));
}

QCoro::Task<SourceAnnotation> RailwaySourceRepository::updateSourceAnnotation(QUuid sourceID, QUuid annotationID,
                                                                              std::optional<SourceAnnotationColor> color,
                                                                              std::optional<QString> comment,
                                                                              std::stop_token stop) const
{
    // Absent and empty stay distinct in the body. With no colour and a comment of "", the colour
    // is unset while the comment is set to an empty string.
    UpdateSourceAnnotationRequest body;
    body.color = color;
    body.comment = std::move(comment);
    return railwaysourcerepository_detail::writeAnnotation(
        m_client, railwayRequests::updateSourceAnnotation(sourceID, annotationID, body), std::move(stop));
}

QCoro::Task<void> RailwaySourceRepository::deleteSourceAnnotation(QUuid sourceID, QUuid annotationID,
                                                                  std::stop_token stop) const
{
    // Does not use writeAnnotation, because the answer is a mutation reply with a success flag and
    // no annotation to decode.
    return tovan::deleteSourceAnnotation(m_client, sourceID, annotationID, std::move(stop));
}

QCoro::Task<QList<SourceQuestionAnchor>> RailwaySourceRepository::fetchSourceQuestions(QUuid sourceID,
                                                                                       std::stop_token stop) const
{
    return tovan::fetchSourceQuestions(m_client, sourceID, std::move(stop));
}

QCoro::Task<QList<SourceAnswerCitation>> RailwaySourceRepository::fetchSourceCitations(QUuid sourceID,
                                                                                       std::stop_token stop) const
{
    return tovan::fetchSourceCitations(m_client, sourceID, std::move(stop));
}

QCoro::Task<void> RailwaySourceRepository::linkSourceToNotebook(QUuid sourceID, QUuid notebookID,
                                                                std::stop_token stop) const
{
    // The task carries no value: finishing normally means success, and a reply with `success`
    // false surfaces as invalidResponse when awaited. Unlinking below works the same way.
    return tovan::linkSourceToNotebook(m_client, sourceID, notebookID, std::move(stop));
}

QCoro::Task<void> RailwaySourceRepository::unlinkSourceFromNotebook(QUuid sourceID, QUuid notebookID,
                                                                    std::stop_token stop) const
{
    return tovan::unlinkSourceFromNotebook(m_client, sourceID, notebookID, std::move(stop));
}

QCoro::Task<QList<SourcePrinciple>> RailwaySourceRepository::generateTopicPrinciples(QUuid sourceID, QUuid topicID,
                                                                                     std::stop_token stop) const
{
    // Source and topic ids share the type QUuid, so the compiler does not notice if they are
    // swapped; the source comes first here and in createTopicNotebook.
    return tovan::generateTopicPrinciples(m_client, sourceID, topicID, std::move(stop));
}

QCoro::Task<SourceNotebookSummary> RailwaySourceRepository::createTopicNotebook(QUuid sourceID, QUuid topicID,
                                                                                std::stop_token stop) const
{
    return tovan::createTopicNotebook(m_client, sourceID, topicID, std::move(stop));
}

} // namespace tovan
