#pragma once

#include "contracts/sources/SourceDirectory.h"
#include "sources/model/SourceProcessingCoordinator.h"
#include "sources/model/SourceUploadCandidate.h"
#include "sources/model/ValidatedSourceFile.h"
#include "ui-kit/BackgroundActivity.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <optional>

namespace tovan {

class BackgroundActivityManager;
class SourceRepository;
namespace async {
class Wakeup;
}

// The state behind the add-sources sheet for one workspace: files and links become candidates,
// are uploaded under their own operation ids, reported as one activity card per batch, and handed
// over at Finish as processing inputs. It starts no processing itself.
//
// Always owned through a shared pointer (make): every running request holds the model, so a
// result that arrives after the sheet closed is still applied and its card still finishes.
class SourceUploadModel : public QObject, public std::enable_shared_from_this<SourceUploadModel> {
    Q_OBJECT
    struct Passkey {};

public:
    static constexpr std::chrono::milliseconds presentationDelay{700};
    // Files read and sent at once; the rest of a batch waits its turn, in order.
    static constexpr int maximumUploadsInFlight = 3;

    static std::shared_ptr<SourceUploadModel> make(QUuid workspaceID, std::shared_ptr<const SourceRepository> repository,
                                                   BackgroundActivityManager* backgroundActivities);
    SourceUploadModel(Passkey, QUuid workspaceID, std::shared_ptr<const SourceRepository> repository,
                      BackgroundActivityManager* backgroundActivities);
    ~SourceUploadModel() override;

    const QList<SourceUploadCandidate>& candidates() const { return m_candidates; }
    const QString& urlText() const { return m_urlText; }
    void setUrlText(const QString& text);
    const std::optional<QString>& validationMessage() const { return m_validationMessage; }
    // Why the typed link was not added (it names no web address); cleared when the text changes.
    const std::optional<QString>& linkMessage() const { return m_linkMessage; }
    QUuid workspaceID() const { return m_workspaceID; }

    bool isUploading() const;
    QList<SourceUploadCandidate> readyCandidates() const;
    QList<SourceProcessingInput> processingInputs() const;
    // File reads and uploads running now.
    int uploadsInFlight() const { return m_inFlight; }

    // Every asynchronous operation ends normally: failures land in the rows and messages.
    QCoro::Task<void> addFiles(QList<QUrl> urls);
    QCoro::Task<void> addURL();
    QCoro::Task<void> retry(SourceUploadCandidate candidate);
    QCoro::Task<void> remove(SourceUploadCandidate candidate);

    // "Title: error · N more failed."
    static QString failureSummary(const QList<SourceUploadCandidate>& failed);

    struct LinkClassification {
        SourceKind kind;
        QString title;
    };
    // Video for the video service's hosts (any "www." dropped, case ignored), else website.
    static LinkClassification classifyLink(const QString& trimmed);
    // The text shown under the link field when `trimmed` is no web address, or none.
    static std::optional<QString> linkRefusal(const QString& trimmed);
    static QString unsupportedSchemeText();
    static QString missingHostText();

Q_SIGNALS:
    void candidatesChanged();
    void urlTextChanged();
    void validationMessageChanged();
    void linkMessageChanged();
    // The same refusal set again while it shows (the same bad file picked twice): nothing changed,
    // but the learner tried once more.
    void validationMessageRepeated();
    void linkMessageRepeated();

private:
    struct Batch;
    QCoro::Task<void> uploadFiles(QList<ValidatedSourceFile> files);
    QCoro::Task<void> uploadOne(std::shared_ptr<Batch> batch, QUuid candidateID, ValidatedSourceFile file);
    // Reads the file off the main thread and sends it, inside one of the model's upload slots; a
    // file that no longer holds what was sent once the backend has it is withdrawn.
    QCoro::Task<SourceDirectoryItem> readAndSend(ValidatedSourceFile file, QUuid operationID);
    // Deletes a source just made from bytes the file may never have held.
    QCoro::Task<void> withdraw(QUuid sourceID);
    QCoro::Task<void> acquireUploadSlot();
    void releaseUploadSlot();
    void finishUploadActivity(const BackgroundActivityHandle& handle, const QSet<QUuid>& batchIDs);

    SourceUploadCandidate* candidate(const QUuid& id);
    void dropRow(const QUuid& id);
    void setSucceeded(const QUuid& id, const SourceDirectoryItem& source);
    void setFailed(const QUuid& id, const QString& text);
    void setValidationMessage(std::optional<QString> message);
    void setLinkMessage(std::optional<QString> message);
    static QString newActivityID();

    QList<SourceUploadCandidate> m_candidates;
    QString m_urlText;
    std::optional<QString> m_validationMessage;
    std::optional<QString> m_linkMessage;
    QUuid m_workspaceID;
    std::shared_ptr<const SourceRepository> m_repository;
    QPointer<BackgroundActivityManager> m_backgroundActivities;

    int m_inFlight = 0;
    std::deque<std::shared_ptr<async::Wakeup>> m_waitingUploads;
};

} // namespace tovan
