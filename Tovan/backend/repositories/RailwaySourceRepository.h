/*
 * Declares the source repository that talks to the backend: it overrides every operation of
 * SourceRepository and keeps its state in two members, a client held by value and one flag, both
 * set in the constructor. The operations are const and return a QCoro::Task, so a caller awaits
 * the result and receives a failure as an exception at that point. The class itself imposes no
 * order of calls, and no operation leaves a result in its members for another to use.
 */
#pragma once

#include "backend/RailwayAPIClient.h"
#include "backend/repositories/SourceRepository.h"

namespace tovan {

// The source screens' repository over the backend client: one call per operation, errors passed
// through unchanged, nothing cached or retried. The two annotation writes are built here.
class RailwaySourceRepository final : public SourceRepository {
public:
    // `allowLoopbackHttpSignedURLs` is a test seam: signed file links on 127.0.0.1 over http.
    explicit RailwaySourceRepository(RailwayAPIClient client, bool allowLoopbackHttpSignedURLs = false)
        : m_client(std::move(client)), m_allowLoopbackHttp(allowLoopbackHttpSignedURLs)
    {
    }

    // The reference points into this object, so it is valid only while the repository lives; copy
    // the client to keep it longer.
    const RailwayAPIClient& client() const { return m_client; }

    // Default arguments follow the static type of the caller's expression, not the override that
    // runs, so the default for stop has to stay the same here and in SourceRepository. A
    // default-constructed token can never ask for a stop.
    QCoro::Task<SourceDirectorySnapshot> fetchWorkspaceSources(QUuid workspaceID, std::stop_token stop = {}) const override;
    QCoro::Task<SourceDirectoryItem> uploadSourceFile(QByteArray fileData, QString fileName, QString mimeType,
                                                      QUuid workspaceID, QUuid operationID,
                                                      std::stop_token stop = {}) const override;
    QCoro::Task<SourceDirectoryItem> importSourceURL(QString link, QUuid workspaceID, QUuid operationID,
                                                     std::stop_token stop = {}) const override;
    QCoro::Task<SourceProcessingResponse> processSource(QUuid sourceID, bool force,
                                                        std::stop_token stop = {}) const override;
    QCoro::Task<QList<QUuid>> deleteSources(QList<QUuid> sourceIDs, std::stop_token stop = {}) const override;
    QCoro::Task<SourceDetail> fetchSourceDetail(QUuid sourceID, std::stop_token stop = {}) const override;
    QCoro::Task<SourceReaderContent> fetchSourceContent(QUuid sourceID, std::stop_token stop = {}) const override;
    QCoro::Task<QUrl> fetchSignedSourceURL(QUuid sourceID, std::stop_token stop = {}) const override;
    QCoro::Task<QList<SourceAnnotation>> fetchSourceAnnotations(QUuid sourceID, std::stop_token stop = {}) const override;
    QCoro::Task<SourceAnnotation> createSourceAnnotation(QUuid sourceID, qint64 page, QString selectedText,
                                                         SourceAnnotationColor color,
                                                         std::optional<SourceAnnotationLocator> locator,
                                                         std::stop_token stop = {}) const override;
    // Both changes are optional, and the optional string keeps a comment that was not given
    // (nullopt) apart from one given as an empty string.
    QCoro::Task<SourceAnnotation> updateSourceAnnotation(QUuid sourceID, QUuid annotationID,
                                                         std::optional<SourceAnnotationColor> color,
                                                         std::optional<QString> comment,
                                                         std::stop_token stop = {}) const override;
    QCoro::Task<void> deleteSourceAnnotation(QUuid sourceID, QUuid annotationID, std::stop_token stop = {}) const override;
    QCoro::Task<QList<SourceQuestionAnchor>> fetchSourceQuestions(QUuid sourceID, std::stop_token stop = {}) const override;
    QCoro::Task<QList<SourceAnswerCitation>> fetchSourceCitations(QUuid sourceID, std::stop_token stop = {}) const override;
    QCoro::Task<void> linkSourceToNotebook(QUuid sourceID, QUuid notebookID, std::stop_token stop = {}) const override;
    QCoro::Task<void> unlinkSourceFromNotebook(QUuid sourceID, QUuid notebookID, std::stop_token stop = {}) const override;
    QCoro::Task<QList<SourcePrinciple>> generateTopicPrinciples(QUuid sourceID, QUuid topicID,
                                                                std::stop_token stop = {}) const override;
    QCoro::Task<SourceNotebookSummary> createTopicNotebook(QUuid sourceID, QUuid topicID,
                                                           std::stop_token stop = {}) const override;

private:
    RailwayAPIClient m_client;
    // The constructor sets this each time, so the initializer only repeats its default: http
    // loopback links need an explicit true.
    bool m_allowLoopbackHttp = false;
};

} // namespace tovan
