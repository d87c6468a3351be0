/*
 * Defines the abstract boundary between the source screens and whatever delivers their data. A
 * caller awaits the Task of an operation and gets a typed value or an exception. Sources are added
 * by an upload or a link import, and later calls name them by sourceID; changing or deleting an
 * annotation takes its own id as well. The operations are const, so an implementation cannot keep
 * results in ordinary members.
 */
#pragma once

#include "contracts/sources/SourceAnnotation.h"
#include "contracts/sources/SourceDetail.h"
#include "contracts/sources/SourceDirectory.h"
#include "contracts/sources/SourceReaderContent.h"
#include "contracts/sources/SourceRequests.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <stop_token>

namespace tovan {


// What the source screens (detail, reader, upload, workspace sources, companion, canvas view) ask.
class SourceRepository {
public:
    // Virtual so that deleting through a SourceRepository pointer runs the derived destructor.
    virtual ~SourceRepository() = default;

    virtual QCoro::Task<SourceDirectorySnapshot> fetchWorkspaceSources(QUuid workspaceID,
                                                                       std::stop_token stop = {}) const = 0;
    // The parameters are values because a coroutine frame keeps its parameters as declared: a
    // reference could dangle once the caller moves on during a suspension.
    virtual QCoro::Task<SourceDirectoryItem> uploadSourceFile(QByteArray fileData, QString fileName, QString mimeType,
                                                              QUuid workspaceID, QUuid operationID,
                                                              std::stop_token stop = {}) const = 0;
    // Takes the same workspace and operation ids as the upload and yields the same item type, so a
    // caller can treat both ways of adding a source alike.
    virtual QCoro::Task<SourceDirectoryItem> importSourceURL(QString link, QUuid workspaceID, QUuid operationID,
                                                             std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<SourceProcessingResponse> processSource(QUuid sourceID, bool force,
                                                                std::stop_token stop = {}) const = 0;
    // The ids the backend removed.
    virtual QCoro::Task<QList<QUuid>> deleteSources(QList<QUuid> sourceIDs, std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<SourceDetail> fetchSourceDetail(QUuid sourceID, std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<SourceReaderContent> fetchSourceContent(QUuid sourceID, std::stop_token stop = {}) const = 0;
    // The signed URL of the source file.
    virtual QCoro::Task<QUrl> fetchSignedSourceURL(QUuid sourceID, std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<QList<SourceAnnotation>> fetchSourceAnnotations(QUuid sourceID,
                                                                        std::stop_token stop = {}) const = 0;
    // The locator may be nullopt, so an implementation has to accept an annotation given by page,
    // text and color alone.
    virtual QCoro::Task<SourceAnnotation> createSourceAnnotation(QUuid sourceID, qint64 page, QString selectedText,
                                                                 SourceAnnotationColor color,
                                                                 std::optional<SourceAnnotationLocator> locator,
                                                                 std::stop_token stop = {}) const = 0;
    // Color and comment can be given separately, and the signature also admits a call with
    // neither, which an implementation has to expect.
    virtual QCoro::Task<SourceAnnotation> updateSourceAnnotation(QUuid sourceID, QUuid annotationID,
                                                                 std::optional<SourceAnnotationColor> color,
                                                                 std::optional<QString> comment,
                                                                 std::stop_token stop = {}) const = 0;
    // With a Task of void, finishing without an exception is the only sign of success, so the
    // caller has to await it to learn of a failure.
    virtual QCoro::Task<void> deleteSourceAnnotation(QUuid sourceID, QUuid annotationID,
                                                     std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<QList<SourceQuestionAnchor>> fetchSourceQuestions(QUuid sourceID,
                                                                          std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<QList<SourceAnswerCitation>> fetchSourceCitations(QUuid sourceID,
                                                                          std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<void> linkSourceToNotebook(QUuid sourceID, QUuid notebookID, std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<void> unlinkSourceFromNotebook(QUuid sourceID, QUuid notebookID,
                                                       std::stop_token stop = {}) const = 0;
    // The topic is named by sourceID and topicID together, as in createTopicNotebook.
    virtual QCoro::Task<QList<SourcePrinciple>> generateTopicPrinciples(QUuid sourceID, QUuid topicID,
                                                                        std::stop_token stop = {}) const = 0;
    // The summary of the new notebook.
    virtual QCoro::Task<SourceNotebookSummary> createTopicNotebook(QUuid sourceID, QUuid topicID,
                                                                   std::stop_token stop = {}) const = 0;
};

} // namespace tovan
