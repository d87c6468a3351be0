#pragma once

#include "workspaces/model/WorkspaceDirectoryItem.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace tovan {

class BackgroundActivityManager;
class HomeDashboardCache;
class WorkspaceRepository;
struct HomeDashboard;

// The workspace directory's state: the items, the search text, the requested page and the one
// workspace deletion that may run. Built by the signed-in root from the dashboard it holds; it never
// loads by itself, and after a deletion it asks its caller to bring the directory up to date. Main thread.
class WorkspaceDirectoryModel : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 15;
    static constexpr qint64 weekSeconds = 604800;

    struct Services {
        const WorkspaceRepository* repository = nullptr;
        const HomeDashboardCache* cache = nullptr;
        QUuid userID;
        BackgroundActivityManager* backgroundActivities = nullptr;
        std::function<QDateTime()> now; // the system clock when empty
    };
    // Called once the backend has removed the workspace; true when the directory's data were
    // refreshed without it.
    using DidDelete = std::function<QCoro::Task<bool>(QUuid)>;

    WorkspaceDirectoryModel(const HomeDashboard& dashboard, Services services, QObject* parent = nullptr);

    const QList<WorkspaceDirectoryItem>& items() const { return m_items; }
    void setItems(QList<WorkspaceDirectoryItem> items);
    const QString& query() const { return m_query; }
    // Every write returns to page 1, also of the same text.
    void setQuery(const QString& query);
    int page() const { return m_page; }
    void setPage(int page);
    const std::optional<QString>& deletionError() const { return m_deletionError; }
    const std::optional<QUuid>& deletingWorkspaceID() const { return m_deletingWorkspaceID; }

    QList<WorkspaceDirectoryItem> filteredItems() const { return filter(m_items, m_query); }
    int pageCount() const { return pageCountOf(static_cast<int>(filteredItems().size())); }
    // The stored page kept within the page count; never written back.
    int currentPage() const;
    QList<WorkspaceDirectoryItem> visibleItems() const;
    QList<WorkspaceDirectoryItem> recentItems() const { return recent(filteredItems()); }
    qint64 totalQuestionCount() const;
    int activeThisWeekCount() const;
    QDateTime now() const;

    // Pure steps.
    static QList<WorkspaceDirectoryItem> filter(const QList<WorkspaceDirectoryItem>& items, const QString& query);
    static int pageCountOf(int matches);
    static QList<WorkspaceDirectoryItem> pageSlice(const QList<WorkspaceDirectoryItem>& items, int page);
    static QList<WorkspaceDirectoryItem> recent(const QList<WorkspaceDirectoryItem>& items);
    static QString relativeActivityLabel(const QDateTime& lastActivityAt, const QDateTime& now);

    // One deletion at a time; true when the backend deleted the workspace. It keeps what it needs
    // by value, so the model may go while it waits: the card is finished either way.
    QCoro::Task<bool> deleteWorkspace(WorkspaceDirectoryItem item, DidDelete didDelete);

    static QString activityID(const QUuid& workspaceID);
    static QString failureSubject() { return QStringLiteral("this workspace"); }

Q_SIGNALS:
    void itemsChanged();
    void queryChanged();
    void pageChanged();
    void deletionErrorChanged();
    void deletingWorkspaceIDChanged();
    // Any of the above.
    void changed();

private:
    static QCoro::Task<bool> runDeletion(QPointer<WorkspaceDirectoryModel> self, Services services,
                                         WorkspaceDirectoryItem item, DidDelete didDelete);
    void setDeletionError(std::optional<QString> error);
    void setDeletingWorkspaceID(std::optional<QUuid> id);

    Services m_services;
    QList<WorkspaceDirectoryItem> m_items;
    QString m_query;
    int m_page = 1;
    std::optional<QString> m_deletionError;
    std::optional<QUuid> m_deletingWorkspaceID;
};

} // namespace tovan
