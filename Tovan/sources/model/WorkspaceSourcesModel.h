#pragma once

#include "contracts/sources/SourceDirectory.h"
#include "foundation/Async.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace tovan {

class SourceProcessingCoordinator;
class SourceRepository;

// The check box that selects the whole current page.
enum class SourcePageSelectionState { unchecked, mixed, checked };

// The Sources section of one open workspace: the loaded directory, the list the learner sees
// (search, kind filter, pages of 15), the selection, the source whose detail is open and the
// deletion waiting for confirmation. Main thread only. Derived values are computed on every read.
class WorkspaceSourcesModel : public QObject {
    Q_OBJECT
public:
    struct Loading {
        bool operator==(const Loading&) const = default;
    };
    struct Loaded {
        SourceDirectorySnapshot snapshot;
        bool operator==(const Loaded&) const = default;
    };
    struct Failed {
        QString message;
        bool operator==(const Failed&) const = default;
    };
    using State = std::variant<Loading, Loaded, Failed>;

    struct KindOption {
        SourceKind kind = SourceKind::text;
        int count = 0;
        bool operator==(const KindOption&) const = default;
    };

    struct Services {
        QUuid workspaceID;
        std::shared_ptr<const SourceRepository> repository;
        std::shared_ptr<SourceProcessingCoordinator> processing;
        BackgroundActivityManager* backgroundActivities = nullptr; // optional
        std::function<void()> navigateToSources;
    };

    static constexpr int pageSize = 15;
    static constexpr std::chrono::milliseconds deletionPresentationDelay{700};

    explicit WorkspaceSourcesModel(Services services, QObject* parent = nullptr);
    ~WorkspaceSourcesModel() override;

    // ---- Observed values ---------------------------------------------------------------------
    const State& state() const { return m_state; }
    const SourceDirectorySnapshot* loadedSnapshot() const;
    const QString& query() const { return m_query; }
    // Every write returns to page 1, also an equal one.
    void setQuery(const QString& query);
    std::optional<SourceKind> kindFilter() const { return m_kindFilter; }
    void setKindFilter(std::optional<SourceKind> kind);
    int page() const { return m_page; }
    const QSet<QUuid>& selectedIDs() const { return m_selectedIDs; }
    std::optional<QUuid> presentedSourceID() const { return m_presentedSourceID; }
    void setPresentedSourceID(std::optional<QUuid> id);
    const QList<QUuid>& deletingIDs() const { return m_deletingIDs; }
    void setDeletingIDs(QList<QUuid> ids);
    const std::optional<QString>& deletionError() const { return m_deletionError; }
    bool isDeleting() const { return m_isDeleting; }
    // Awaited after a deletion; does nothing until the workspace screen gives one.
    void setRefreshWorkspaceProjection(std::function<QCoro::Task<void>()> refresh);

    // ---- Constants ---------------------------------------------------------------------------
    QUuid workspaceID() const { return m_services.workspaceID; }
    const std::shared_ptr<const SourceRepository>& repository() const { return m_services.repository; }
    const std::shared_ptr<SourceProcessingCoordinator>& processing() const { return m_services.processing; }
    BackgroundActivityManager* backgroundActivities() const { return m_activities; }
    const std::function<void()>& navigateToSources() const { return m_services.navigateToSources; }
    const std::function<QCoro::Task<void>()>& refreshWorkspaceProjection() const { return m_refreshProjection; }

    // ---- Derived values ----------------------------------------------------------------------
    QList<SourceDirectoryItem> filteredSources() const;
    // The same list as positions in the loaded snapshot, for readers that should not copy it.
    QList<qsizetype> filteredIndices() const;
    int pageCount() const;
    int currentPage() const;
    QList<SourceDirectoryItem> pageSources() const;
    // 1-based first and last position of the page within the filtered list.
    std::optional<std::pair<int, int>> visibleRange() const;
    qint64 linkedQuestionCount() const;
    QList<SourceDirectoryItem> failedSources() const;
    QList<KindOption> kindOptions() const;
    SourcePageSelectionState pageSelectionState() const;
    // The loaded sources whose id is among `deletingIDs`, in snapshot order.
    QList<SourceDirectoryItem> sourcesPendingDeletion() const;

    // The paging values of one filtered list, for callers that filtered once already.
    static int pageCount(int filteredCount);
    static int clampedPage(int page, int filteredCount);
    static std::optional<std::pair<int, int>> visibleRange(int page, int filteredCount);

    // ---- Operations --------------------------------------------------------------------------
    // Only the latest load applies its answer; a superseded or stopped one writes nothing.
    QCoro::Task<void> load();
    // Loads when the model still exists; for work that may end after it.
    static QCoro::Task<void> loadIfAlive(QPointer<WorkspaceSourcesModel> model);
    void clampPage();
    void previousPage();
    void nextPage();
    void toggleSelection(const QUuid& id);
    void togglePageSelection();
    void startProcessing(const QList<SourceDirectoryItem>& sources, bool force);
    void requestDeletion(const QList<QUuid>& ids);
    // A deletion confirmed while another runs waits and runs after it.
    QCoro::Task<void> deleteSources(QList<QUuid> ids);
    int queuedDeletionCount() const { return int(m_queuedDeletions.size()); }

    static QString loadSubject() { return QStringLiteral("sources"); }
    static QString deletionActivityPrefix() { return QStringLiteral("source-deletion."); }

Q_SIGNALS:
    // Any observed value changed (every write of the state included).
    void changed();
    void deletingIDsChanged();
    void presentedSourceIDChanged();

private:
    template <typename T> void assign(T& field, T value);
    template <typename T> void assignReturningToFirstPage(T& field, T value);
    void setPage(int page);
    void setState(State state);
    void setDeleting(bool deleting);
    QCoro::Task<void> runDeletion(QList<QUuid> ids);

    // What search and the kind filter read of each loaded source, worked out once per snapshot:
    // its inferred kind and its searched texts, folded.
    struct SearchEntry {
        SourceKind kind = SourceKind::text;
        QStringList foldedTexts;
    };
    void rebuildSearchEntries();
    bool passes(qsizetype index, const QString& needle) const;

    Services m_services;
    QPointer<BackgroundActivityManager> m_activities;
    QList<SearchEntry> m_searchEntries;
    async::TaskSlot m_loads;

    State m_state = Loading{};
    QString m_query;
    std::optional<SourceKind> m_kindFilter;
    int m_page = 1;
    QSet<QUuid> m_selectedIDs;
    std::optional<QUuid> m_presentedSourceID;
    QList<QUuid> m_deletingIDs;
    std::optional<QString> m_deletionError;
    bool m_isDeleting = false;
    std::function<QCoro::Task<void>()> m_refreshProjection;
    QList<QList<QUuid>> m_queuedDeletions;
};

} // namespace tovan
