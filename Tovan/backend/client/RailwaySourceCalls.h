#pragma once

#include "backend/client/RailwayRequest.h"
#include "contracts/sources/SourceAnnotation.h"
#include "contracts/sources/SourceDetail.h"
#include "contracts/sources/SourceDirectory.h"
#include "contracts/sources/SourceReaderContent.h"
#include "contracts/sources/SourceRequests.h"

#include <QList>
#include <QUrl>
#include <QUuid>

namespace tovan {

// The calls on a workspace's sources and on one source. Ids go into paths in lower case and into
// bodies in upper case; every body carries "source-ingestion-v1".

namespace railwayTimeouts {
using namespace std::chrono_literals;
inline constexpr std::chrono::milliseconds sourceProcessing = 300s;
} // namespace railwayTimeouts

// GET /v1/workspaces/{id}/sources; the versions and the workspace must be the ones asked for.
QCoro::Task<SourceDirectorySnapshot> fetchWorkspaceSources(RailwayAPIClient client, QUuid workspaceID,
                                                           std::stop_token stop = {});
// Multipart POST /v1/workspaces/{id}/sources; the new source must carry `operationID`.
QCoro::Task<SourceDirectoryItem> uploadSourceFile(RailwayAPIClient client, QByteArray fileData, QString fileName,
                                                  QString mimeType, QUuid workspaceID, QUuid operationID,
                                                  std::stop_token stop = {});
// POST /v1/workspaces/{id}/sources/url; the new source must carry `operationID`.
QCoro::Task<SourceDirectoryItem> importSourceURL(RailwayAPIClient client, QString link, QUuid workspaceID,
                                                 QUuid operationID, std::stop_token stop = {});
// POST /v1/sources/{id}/process[?force=1], after the contract check.
QCoro::Task<SourceProcessingResponse> processSource(RailwayAPIClient client, QUuid sourceID, bool force,
                                                    std::stop_token stop = {});
// DELETE /v1/sources. An empty list sends nothing. The removed ids, each once; an id that was not
// asked for is invalidResponse.
QCoro::Task<QList<QUuid>> deleteSources(RailwayAPIClient client, QList<QUuid> sourceIDs, std::stop_token stop = {});
QCoro::Task<SourceDetail> fetchSourceDetail(RailwayAPIClient client, QUuid sourceID, std::stop_token stop = {});
QCoro::Task<SourceReaderContent> fetchSourceContent(RailwayAPIClient client, QUuid sourceID, std::stop_token stop = {});
// The signed link, only when it is https with a host (or loopback http when allowed, for tests).
QCoro::Task<QUrl> fetchSignedSourceURL(RailwayAPIClient client, QUuid sourceID, bool allowLoopbackHttp = false,
                                       std::stop_token stop = {});
QCoro::Task<QList<SourceAnnotation>> fetchSourceAnnotations(RailwayAPIClient client, QUuid sourceID,
                                                            std::stop_token stop = {});
QCoro::Task<QList<SourceQuestionAnchor>> fetchSourceQuestions(RailwayAPIClient client, QUuid sourceID,
                                                              std::stop_token stop = {});
QCoro::Task<QList<SourceAnswerCitation>> fetchSourceCitations(RailwayAPIClient client, QUuid sourceID,
                                                              std::stop_token stop = {});
// The three changes answered by a MutationResponse; `success` false is invalidResponse.
QCoro::Task<void> deleteSourceAnnotation(RailwayAPIClient client, QUuid sourceID, QUuid annotationID,
                                         std::stop_token stop = {});
QCoro::Task<void> linkSourceToNotebook(RailwayAPIClient client, QUuid sourceID, QUuid notebookID,
                                       std::stop_token stop = {});
QCoro::Task<void> unlinkSourceFromNotebook(RailwayAPIClient client, QUuid sourceID, QUuid notebookID,
                                           std::stop_token stop = {});
QCoro::Task<QList<SourcePrinciple>> generateTopicPrinciples(RailwayAPIClient client, QUuid sourceID, QUuid topicID,
                                                            std::stop_token stop = {});
QCoro::Task<SourceNotebookSummary> createTopicNotebook(RailwayAPIClient client, QUuid sourceID, QUuid topicID,
                                                       std::stop_token stop = {});

// ---- Acceptance rules ---------------------------------------------------------------------------

// Versions first (unsupportedSourceIngestionContract), then the source's id as a UUID value
// (invalidResponse). Returns the source.
SourceDirectoryItem acceptSourceEnvelope(const SourceEnvelope& envelope, const QUuid& operationID);
// Throws unsupportedSourceIngestionContract unless schema 1 and "source-ingestion-v1".
void acceptSourceContract(qint64 schemaVersion, const QString& contractVersion);
// Throws invalidResponse for `success` false.
void acceptMutation(const MutationResponse& response);
// The removed ids in reply order, duplicates once; invalidResponse for an id that was not sent.
QList<QUuid> acceptRemovedSources(const QList<QUuid>& removed, const QList<QUuid>& sent);
// Throws invalidResponse unless https with a host (or loopback http when allowed).
void acceptSignedSourceURL(const QUrl& url, bool allowLoopbackHttp);

namespace railwayRequests {
RailwayRequest workspaceSources(const QUuid& workspaceID);
RailwayRequest importSourceURL(const QString& link, const QUuid& workspaceID, const QUuid& operationID);
RailwayRequest processSource(const QUuid& sourceID, bool force);
RailwayRequest deleteSources(const QList<QUuid>& sourceIDs);
RailwayRequest sourceDetail(const QUuid& sourceID);
RailwayRequest sourceContent(const QUuid& sourceID);
RailwayRequest signedSourceURL(const QUuid& sourceID);
RailwayRequest sourceAnnotations(const QUuid& sourceID);
RailwayRequest sourceQuestions(const QUuid& sourceID);
RailwayRequest sourceCitations(const QUuid& sourceID);
RailwayRequest createSourceAnnotation(const QUuid& sourceID, const CreateSourceAnnotationRequest& body);
RailwayRequest updateSourceAnnotation(const QUuid& sourceID, const QUuid& annotationID,
                                      const UpdateSourceAnnotationRequest& body);
RailwayRequest deleteSourceAnnotation(const QUuid& sourceID, const QUuid& annotationID);
RailwayRequest linkSourceToNotebook(const QUuid& sourceID, const QUuid& notebookID);
RailwayRequest unlinkSourceFromNotebook(const QUuid& sourceID, const QUuid& notebookID);
RailwayRequest topicPrinciples(const QUuid& sourceID, const QUuid& topicID);
RailwayRequest topicNotebook(const QUuid& sourceID, const QUuid& topicID);
} // namespace railwayRequests

// The multipart form of a file upload, built once per call and resent unchanged after a refresh.
// The file's bytes are held apart from the form's text around them and sent in turn, so the
// file is never copied into one body.
struct SourceUploadForm {
    QByteArray boundary; // "Tovan-" + an upper-case UUID
    QByteArray head;     // the fields and the file part's headers
    QByteArray file;
    QByteArray tail;     // the line end after the file and the closing boundary

    QByteArray body() const { return head + file + tail; }
    QByteArray contentType() const { return "multipart/form-data; boundary=" + boundary; }
    static SourceUploadForm make(const QByteArray& fileData, const QString& fileName, const QString& mimeType,
                                 const QUuid& operationID, const QUuid& boundaryID);
    // '"', CR and LF become "-"; nothing else is escaped.
    static QString sanitisedFileName(const QString& fileName);
};

} // namespace tovan
