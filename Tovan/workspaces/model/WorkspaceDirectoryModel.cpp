/*
 * Holds the directory's items, query and page, and works out what is shown on demand: filter, then
 * page count, then slice, with none of these results stored. Setters write the field, then emit
 * its own signal and the general changed, and stay silent for a field that keeps its value. A
 * deletion runs as a coroutine with copies of the services and a guarded pointer to the model, so
 * steps that touch the model after a wait first check that it still exists. m_deletingWorkspaceID
 * marks the running deletion and turns a second one away.
 */
#include "workspaces/model/WorkspaceDirectoryModel.h"

#include "backend/TovanFailurePresentation.h"
#include "backend/caches/HomeDashboardCache.h"
#include "backend/repositories/WorkspaceRepository.h"
#include "contracts/home/HomeDashboard.h"
#include "contracts/workspaces/DeletionResponses.h"
#include "foundation/TextFolding.h"
#include "foundation/UuidText.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <algorithm>
#include <cmath>

namespace tovan {

namespace {
namespace workspacedirectorymodel_detail {

// Case is ignored and accents stay distinct; a decomposed letter finds its composed form.
bool contains(const QString& text, const QString& needle)
{
    // Only text is normalized here; needle must already be in form C, which filter takes care of
    // once for the whole list.
    return text.normalized(QString::NormalizationForm_C).contains(needle, Qt::CaseInsensitive);
}

qint64 rounded(double value)
{
    return static_cast<qint64>(std::round(value)); // halves away from zero
}

} // namespace workspacedirectorymodel_detail
} // namespace

WorkspaceDirectoryModel::WorkspaceDirectoryModel(const HomeDashboard& dashboard, Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_items(WorkspaceDirectoryItem::items(dashboard))
{
}

void WorkspaceDirectoryModel::setItems(QList<WorkspaceDirectoryItem> items)
{
    if (m_items == items)
        return;
    m_items = std::move(items);
    Q_EMIT itemsChanged();
    Q_EMIT changed();
}

void WorkspaceDirectoryModel::setQuery(const QString& query)
{
    const bool textChanged = m_query != query;
    m_query = query;
    // Listeners to these two signals still see the old page; visibleItems limits it to the new
    // page count, so a slice taken now stays within the matches.
    if (textChanged) {
        Q_EMIT queryChanged();
        Q_EMIT changed();
    }
    setPage(1);
}

void WorkspaceDirectoryModel::setPage(int page)
{
    if (m_page == page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
    Q_EMIT changed();
}

void WorkspaceDirectoryModel::setDeletionError(std::optional<QString> error)
{
    if (m_deletionError == error)
        return;
    m_deletionError = std::move(error);
    Q_EMIT deletionErrorChanged();
    Q_EMIT changed();
}

void WorkspaceDirectoryModel::setDeletingWorkspaceID(std::optional<QUuid> id)
{
    if (m_deletingWorkspaceID == id)
        return;
    m_deletingWorkspaceID = id;
    Q_EMIT deletingWorkspaceIDChanged();
    Q_EMIT changed();
}

int WorkspaceDirectoryModel::currentPage() const
{
    return std::min(m_page, pageCount());
}

QList<WorkspaceDirectoryItem> WorkspaceDirectoryModel::visibleItems() const
{
    const QList<WorkspaceDirectoryItem> matches = filteredItems();
    // The page count comes from the list already at hand; currentPage() would filter the items a
    // second time.
    return pageSlice(matches, std::min(m_page, pageCountOf(static_cast<int>(matches.size()))));
}

qint64 WorkspaceDirectoryModel::totalQuestionCount() const
{
    qint64 total = 0;
    for (const WorkspaceDirectoryItem& item : m_items)
        total += item.questionCount;
    return total;
}

int WorkspaceDirectoryModel::activeThisWeekCount() const
{
    // A rolling seven days back from now(), counted over the whole directory whatever the query.
    const QDateTime since = now().addSecs(-weekSeconds);
    return static_cast<int>(std::count_if(m_items.cbegin(), m_items.cend(), [&](const WorkspaceDirectoryItem& item) {
        return item.lastActivityAt >= since;
    }));
}

QDateTime WorkspaceDirectoryModel::now() const
{
    return m_services.now ? m_services.now() : QDateTime::currentDateTimeUtc();
}

QList<WorkspaceDirectoryItem> WorkspaceDirectoryModel::filter(const QList<WorkspaceDirectoryItem>& items,
                                                              const QString& query)
{
    using workspacedirectorymodel_detail::contains;
    const QString needle = text::trimmed(query).normalized(QString::NormalizationForm_C);
    if (needle.isEmpty())
        return items;
    QList<WorkspaceDirectoryItem> matches;
    // The search also covers the worded counts, so "2 notebooks" finds workspaces by their
    // summary.
    for (const WorkspaceDirectoryItem& item : items)
        if (contains(item.name, needle) || contains(item.focus, needle) || contains(item.metricsSummary(), needle))
            matches.append(item);
    return matches;
}

int WorkspaceDirectoryModel::pageCountOf(int matches)
{
    // Rounds up: 31 matches give 45 / 15 = 3 pages, 30 give 44 / 15 = 2, and none still give 1.
    return std::max(1, (matches + pageSize - 1) / pageSize);
}

QList<WorkspaceDirectoryItem> WorkspaceDirectoryModel::pageSlice(const QList<WorkspaceDirectoryItem>& items, int page)
{
    // Widened before multiplying, so a huge page can't overflow int; pages below 1 count as page
    // 1. Page 3 starts at index 30.
    const qint64 start = (static_cast<qint64>(std::max(page, 1)) - 1) * pageSize;
    if (start >= items.size())
        return {};
    return items.mid(start, pageSize);
}

QList<WorkspaceDirectoryItem> WorkspaceDirectoryModel::recent(const QList<WorkspaceDirectoryItem>& items)
{
    // Sorts a copy, since setItems takes a list in any order.
    QList<WorkspaceDirectoryItem> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [](const WorkspaceDirectoryItem& a, const WorkspaceDirectoryItem& b) {
        return a.lastActivityAt > b.lastActivityAt;
    });
    return sorted.size() <= 3 ? sorted : sorted.first(3);
}

QString WorkspaceDirectoryModel::relativeActivityLabel(const QDateTime& lastActivityAt, const QDateTime& now)
{
    using workspacedirectorymodel_detail::rounded;
    const double seconds = static_cast<double>(lastActivityAt.secsTo(now));
    // Less than half an hour, or a time ahead of now, rounds to 0 or below and is raised to 1.
    const qint64 hours = std::max<qint64>(1, rounded(seconds / 3600.0));
    if (hours <= 23)
        return QString::number(hours) + QStringLiteral("h ago");
    // Each unit is rounded from the already rounded one before: 23.5 hours become 24, so the label
    // is "1d ago".
    const qint64 days = rounded(static_cast<double>(hours) / 24.0);
    if (days < 7)
        return QString::number(days) + QStringLiteral("d ago");
    const qint64 weeks = rounded(static_cast<double>(days) / 7.0);
    if (weeks < 5)
        return QString::number(weeks) + QStringLiteral("w ago");
    // Counts from days, not weeks: 32 days round to 5 weeks and so become "1mo ago".
    return QString::number(rounded(static_cast<double>(days) / 30.0)) + QStringLiteral("mo ago");
}

QString WorkspaceDirectoryModel::activityID(const QUuid& workspaceID)
{
    return QStringLiteral("workspace-deletion.") + uuid::upper(workspaceID);
}

QCoro::Task<bool> WorkspaceDirectoryModel::deleteWorkspace(WorkspaceDirectoryItem item, DidDelete didDelete)
{
    return runDeletion(QPointer<WorkspaceDirectoryModel>(this), m_services, std::move(item), std::move(didDelete));
}

QCoro::Task<bool> WorkspaceDirectoryModel::runDeletion(QPointer<WorkspaceDirectoryModel> self, Services services,
                                                       WorkspaceDirectoryItem item, DidDelete didDelete)
{
    // QCoro tasks start at once, so self is still the calling model here. Nothing suspends between
    // this check and setting the ID, so two calls can't both pass.
    if (self->m_deletingWorkspaceID)
        co_return false;
    self->setDeletingWorkspaceID(item.id);
    self->setDeletionError(std::nullopt);

    // Kept by value: a refresh rebuilds the directory, and this model with it, while we wait.
    QPointer<BackgroundActivityManager> manager(services.backgroundActivities);
    BackgroundActivityHandle handle;
    if (manager)
        handle = manager->begin(activityID(item.id), QStringLiteral("Deleting workspace…"),
                                QStringLiteral("Removing ") + item.name + QStringLiteral(" and all of its contents."));

    std::exception_ptr failure;
    try {
        if (!services.repository)
            throw std::runtime_error("no workspace repository");
        co_await services.repository->deleteWorkspace(item.id);
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        const TovanFailurePresentation presentation(failure, failureSubject());
        const QString text = presentation.title + QStringLiteral(". ") + presentation.message;
        if (manager)
            manager->finish(handle, BackgroundActivityState::failure, QStringLiteral("Couldn’t delete workspace"), text);
        if (self) {
            self->setDeletionError(text);
            self->setDeletingWorkspaceID(std::nullopt);
        }
        co_return false;
    }

    if (self) {
        // Drops the item locally first, so the list is right even when the refresh below fails.
        QList<WorkspaceDirectoryItem> remaining = self->m_items;
        remaining.removeIf([&](const WorkspaceDirectoryItem& i) { return i.id == item.id; });
        self->setItems(std::move(remaining));
    }
    // Uses the copied services, so the user's cache is cleared even when the model is gone.
    if (services.cache)
        services.cache->clear(services.userID);
    // With 16 matches and page 2 stored, deleting one match leaves a single page, and the stored
    // page moves back to 1.
    if (self && self->m_page > self->pageCount())
        self->setPage(self->pageCount());
    // The card may have left the running state during the wait; only a running one gets the new
    // text.
    if (manager && manager->activity(handle) && manager->activity(handle)->state == BackgroundActivityState::inProgress)
        manager->update(handle, {QStringLiteral("Refreshing workspaces…"),
                                 QStringLiteral("Loading the remaining server-owned workspace data."), std::nullopt});

    // From here on the deletion stands: a refresh that fails, throws or isn't offered only lowers
    // the card to partial success, and the result stays true.
    bool refreshed = false;
    if (didDelete) {
        try {
            refreshed = co_await didDelete(item.id);
        } catch (...) {
            refreshed = false;
        }
    }
    if (manager) {
        if (refreshed)
            manager->finish(handle, BackgroundActivityState::success, QStringLiteral("Workspace deleted"),
                            item.name + QStringLiteral(" and all of its contents were removed."));
        else
            manager->finish(handle, BackgroundActivityState::partialSuccess, QStringLiteral("Workspace deleted"),
                            QStringLiteral("It was removed, but Tovan couldn’t refresh the remaining workspaces. Try again."));
    }
    // Cleared last, so no other deletion starts on this model while the refresh is still running.
    if (self)
        self->setDeletingWorkspaceID(std::nullopt);
    co_return true;
}

} // namespace tovan
