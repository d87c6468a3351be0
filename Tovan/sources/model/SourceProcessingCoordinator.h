#pragma once

#include "ui-kit/BackgroundActivity.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace tovan {

class SourceRepository;

// One source to process.
struct SourceProcessingInput {
    QUuid id;
    QString title;
    friend bool operator==(const SourceProcessingInput&, const SourceProcessingInput&) = default;
};

// Where one source of the current batch stands.
struct SourceProcessingJobItem {
    enum class Status { extracting, ready, error };
    QUuid id;
    QString title;
    Status status = Status::extracting;
    std::optional<QString> error; // only with `error`

    static QString rawValue(Status status);
    friend bool operator==(const SourceProcessingJobItem&, const SourceProcessingJobItem&) = default;
};

// Sends a batch of sources for processing as one unit of work under one background activity
// ("source-processing." + the workspace id): each source is linked to a notebook first when one is
// given, all are sent at once, and results are applied as they arrive. A batch started while one
// runs waits its turn and starts when that one is complete.
class SourceProcessingCoordinator : public QObject {
    Q_OBJECT
public:
    explicit SourceProcessingCoordinator(BackgroundActivityManager* activityManager, QObject* parent = nullptr);
    ~SourceProcessingCoordinator() override;

    std::optional<QUuid> workspaceID() const { return m_workspaceID; }
    const QList<SourceProcessingJobItem>& items() const { return m_items; }
    bool isComplete() const { return m_isComplete; }
    std::optional<BackgroundActivityHandle> activityHandle() const { return m_activityHandle; }
    BackgroundActivityManager* activityManager() const { return m_activityManager; }
    // Batches waiting for the running one to complete.
    int queuedBatchCount() const { return int(m_queue.size()); }

    int readyCount() const;
    int failedCount() const;
    std::optional<SourceProcessingJobItem> firstFailedItem() const;
    QString progressTitle() const;
    QString progressMessage() const;
    QString finishedTitle() const;
    QString failureDetail() const;
    QString failureMessage() const;

    static QString activityID(const QUuid& workspaceID);

    struct Batch {
        QUuid workspaceID;
        QList<SourceProcessingInput> inputs;
        bool force = false;
        const SourceRepository* repository = nullptr;
        std::optional<QUuid> notebookID;
        std::function<QCoro::Task<void>()> onComplete;
        std::function<void()> navigateToSources;
    };
    // What startSourceProcessing does with a batch; `self` keeps the coordinator alive while it runs.
    static void start(std::shared_ptr<SourceProcessingCoordinator> self, Batch batch);

Q_SIGNALS:
    void changed();

private:
    void begin(std::shared_ptr<SourceProcessingCoordinator> self, Batch batch);
    QCoro::Task<void> run(std::shared_ptr<SourceProcessingCoordinator> self, Batch batch, BackgroundActivityHandle handle);
    void apply(const QUuid& id, const std::optional<QString>& error);
    void finishActivity(const Batch& batch, const BackgroundActivityHandle& handle);
    void setItems(QList<SourceProcessingJobItem> items);
    void setComplete(bool complete);

    std::optional<QUuid> m_workspaceID;
    QList<SourceProcessingJobItem> m_items;
    bool m_isComplete = false;
    std::optional<BackgroundActivityHandle> m_activityHandle;
    // A batch can outlive the window that started it (its refresh is still on the way).
    QPointer<BackgroundActivityManager> m_activityManager;
    QList<Batch> m_queue;
};

// The one entry for every screen that sends sources for processing. `onComplete` is awaited once
// after every source has finished and before the activity shows its outcome; `navigateToSources`,
// when given, becomes the outcome's "Take me to sources" button. The repository must outlive the
// batch (the environment's does).
void startSourceProcessing(QUuid workspaceID, QList<SourceProcessingInput> inputs, bool force,
                           const SourceRepository* repository, std::optional<QUuid> notebookID,
                           std::function<QCoro::Task<void>()> onComplete, std::function<void()> navigateToSources,
                           std::shared_ptr<SourceProcessingCoordinator> coordinator);

} // namespace tovan
