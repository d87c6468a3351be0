/*
 * Holds the source directory of one workspace and derives from it the filtered and paged list, the
 * selection and the deletions. load fetches a snapshot and stores it through setState, which
 * rebuilds the folded search texts; filteredIndices runs the query and kind filter over those, and
 * the page values are computed from its positions. A deletion goes from requestDeletion, which
 * marks ids, to deleteSources, which queues or runs them, and on to runDeletion, which asks the
 * repository, reloads and reports on an activity card. The model may be destroyed during an await,
 * so the coroutines test a QPointer to it afterwards.
 */
#include "sources/model/WorkspaceSourcesModel.h"

#include "backend/TovanFailurePresentation.h"
#include "backend/repositories/SourceRepository.h"
#include "foundation/ErrorDescription.h"
#include "foundation/LocalizedOrder.h"
#include "foundation/TextFolding.h"
#include "foundation/UuidText.h"
#include "sources/model/SourceProcessingCoordinator.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <algorithm>
#include <cmath>

namespace tovan {

namespace {
namespace workspacesourcesmodel_detail {

// Keeps the first of each id, in order: [A, B, A] gives [A, B]. runDeletion compares the number of
// ids sent with the size of a set of removed ids, so a repeated id would make a full deletion look
// partial.
QList<QUuid> withoutDuplicates(const QList<QUuid>& ids)
{
    QList<QUuid> kept;
    QSet<QUuid> seen;
    for (const QUuid& id : ids) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        kept.append(id);
    }
    return kept;
}

QString joined(const TovanFailurePresentation& presentation)
{
    return presentation.title + QStringLiteral(". ") + presentation.message;
}

QString failureTitle(int count)
{
    return count == 1 ? QStringLiteral("Couldn\u2019t delete source") : QStringLiteral("Couldn\u2019t delete sources");
}

} // namespace workspacesourcesmodel_detail
} // namespace

// m_activities is read from m_services, not from the moved-from parameter; this works because
// m_services is declared before it. As a QPointer it turns null when the manager is destroyed.
WorkspaceSourcesModel::WorkspaceSourcesModel(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_activities(m_services.backgroundActivities)
{
}

WorkspaceSourcesModel::~WorkspaceSourcesModel() = default;

// An equal value is dropped without a signal. Otherwise the field is written before changed() goes
// out, so a slot reads the new value.
template <typename T> void WorkspaceSourcesModel::assign(T& field, T value)
{
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT changed();
}

// Null while loading and after a failed load; the lists derived from it are then empty. The
// pointer leads into m_state, so it must not be kept across a setState or a co_await.
const SourceDirectorySnapshot* WorkspaceSourcesModel::loadedSnapshot() const
{
    const auto* loaded = std::get_if<Loaded>(&m_state);
    return loaded ? &loaded->snapshot : nullptr;
}

// The search entries are rebuilt before the signal, because a slot may filter at once and passes
// indexes them by snapshot position. This signals even when the new state equals the old one.
void WorkspaceSourcesModel::setState(State state)
{
    m_state = std::move(state);
    rebuildSearchEntries();
    Q_EMIT changed();
}

void WorkspaceSourcesModel::rebuildSearchEntries()
{
    m_searchEntries.clear();
    const SourceDirectorySnapshot* snapshot = loadedSnapshot();
    if (!snapshot)
        return;
    m_searchEntries.reserve(snapshot->sources.size());
    // Each source gets one entry at its own index. filteredIndices and passes depend on that
    // match, so no source may be skipped or reordered here.
    for (const SourceDirectoryItem& item : snapshot->sources) {
        SearchEntry entry;
        entry.kind = item.kind();
        // The texts SourceDirectoryItem::matches searches, in its order.
        entry.foldedTexts << text::fold(item.title) << text::fold(sourceKind::displayName(entry.kind))
                          << text::fold(item.mimeType);
        for (const SourceNotebookSummary& notebook : item.notebooks)
            entry.foldedTexts << text::fold(notebook.title);
        m_searchEntries.append(std::move(entry));
    }
}

// `needle` must be folded already, as it is compared with folded texts. The kind has to match and
// one of the texts has to contain the needle; an empty needle leaves the kind filter alone to
// decide.
bool WorkspaceSourcesModel::passes(qsizetype index, const QString& needle) const
{
    const SearchEntry& entry = m_searchEntries.at(index);
    if (m_kindFilter && entry.kind != *m_kindFilter)
        return false;
    if (needle.isEmpty())
        return true;
    for (const QString& folded : entry.foldedTexts)
        if (folded.contains(needle))
            return true;
    return false;
}

// Holds the lower bound only. The upper one depends on the filtered list, so nextPage and
// clampPage apply it before they call this, and the readers clamp again.
void WorkspaceSourcesModel::setPage(int page)
{
    assign(m_page, std::max(1, page));
}

template <typename T> void WorkspaceSourcesModel::assignReturningToFirstPage(T& field, T value)
{
    // Every write returns to page 1, also one of an equal value; only a real change notifies.
    const bool same = field == value;
    // Field and page are both written before the one signal, so no slot sees the new filter with
    // the old page. On page 3, setting an equal query still moves to page 1 and signals once.
    field = std::move(value);
    const bool pageMoved = m_page != 1;
    m_page = 1;
    if (!same || pageMoved)
        Q_EMIT changed();
}

void WorkspaceSourcesModel::setQuery(const QString& query)
{
    assignReturningToFirstPage(m_query, query);
}

void WorkspaceSourcesModel::setKindFilter(std::optional<SourceKind> kind)
{
    assignReturningToFirstPage(m_kindFilter, kind);
}

void WorkspaceSourcesModel::setPresentedSourceID(std::optional<QUuid> id)
{
    if (m_presentedSourceID == id)
        return;
    m_presentedSourceID = id;
    Q_EMIT presentedSourceIDChanged();
    Q_EMIT changed();
}

void WorkspaceSourcesModel::setDeletingIDs(QList<QUuid> ids)
{
    if (m_deletingIDs == ids)
        return;
    m_deletingIDs = std::move(ids);
    Q_EMIT deletingIDsChanged();
    Q_EMIT changed();
}

void WorkspaceSourcesModel::setDeleting(bool deleting)
{
    assign(m_isDeleting, deleting);
}

// Two std::function values cannot be compared, so this signals on every call instead of going
// through assign.
void WorkspaceSourcesModel::setRefreshWorkspaceProjection(std::function<QCoro::Task<void>()> refresh)
{
    m_refreshProjection = std::move(refresh);
    Q_EMIT changed();
}

// ---- Derived values ------------------------------------------------------------------------------

QList<qsizetype> WorkspaceSourcesModel::filteredIndices() const
{
    QList<qsizetype> kept;
    const SourceDirectorySnapshot* snapshot = loadedSnapshot();
    if (!snapshot)
        return kept;
    // A query of nothing but spaces counts as no query. The needle is trimmed and folded once
    // here, not once per source.
    const QString trimmed = text::trimmed(m_query);
    const QString needle = trimmed.isEmpty() ? QString() : text::fold(trimmed);
    for (qsizetype i = 0; i < snapshot->sources.size(); ++i)
        if (passes(i, needle))
            kept.append(i);
    return kept;
}

QList<SourceDirectoryItem> WorkspaceSourcesModel::filteredSources() const
{
    QList<SourceDirectoryItem> kept;
    if (const SourceDirectorySnapshot* snapshot = loadedSnapshot())
        for (qsizetype i : filteredIndices())
            kept.append(snapshot->sources.at(i));
    return kept;
}

// Rounds up and never goes below one page: 0 and 15 sources give 1, 16 give 2. clampedPage
// therefore always has a valid upper bound.
int WorkspaceSourcesModel::pageCount(int filteredCount)
{
    return std::max(1, int(std::ceil(double(filteredCount) / double(pageSize))));
}

int WorkspaceSourcesModel::clampedPage(int page, int filteredCount)
{
    return std::min(std::max(page, 1), pageCount(filteredCount));
}

// With 31 sources, page 3 starts at (3 - 1) * 15 = 30 and gives 31 to 31; page 9 is clamped to 3
// and gives the same. An empty list has no range.
std::optional<std::pair<int, int>> WorkspaceSourcesModel::visibleRange(int page, int filteredCount)
{
    if (filteredCount == 0)
        return std::nullopt;
    const int start = (clampedPage(page, filteredCount) - 1) * pageSize;
    return std::make_pair(start + 1, std::min(filteredCount, start + pageSize));
}

int WorkspaceSourcesModel::pageCount() const
{
    return pageCount(int(filteredIndices().size()));
}

// This can be lower than page() while m_page lies past the end of a list that shrank; m_page
// itself is left as it is.
int WorkspaceSourcesModel::currentPage() const
{
    return clampedPage(m_page, int(filteredIndices().size()));
}

QList<SourceDirectoryItem> WorkspaceSourcesModel::pageSources() const
{
    QList<SourceDirectoryItem> page;
    const SourceDirectorySnapshot* snapshot = loadedSnapshot();
    if (!snapshot)
        return page;
    const QList<qsizetype> filtered = filteredIndices();
    const int n = int(filtered.size());
    const int start = (clampedPage(m_page, n) - 1) * pageSize;
    // Both bounds are capped at n, so a last page that is not full ends at the last source: with
    // 31 sources on page 3, only position 30 is taken.
    for (int i = std::min(n, start); i < std::min(n, start + pageSize); ++i)
        page.append(snapshot->sources.at(filtered.at(i)));
    return page;
}

std::optional<std::pair<int, int>> WorkspaceSourcesModel::visibleRange() const
{
    return visibleRange(m_page, int(filteredIndices().size()));
}

// Sums over the whole filtered list, not just the current page, so the number follows the query
// and the kind filter.
qint64 WorkspaceSourcesModel::linkedQuestionCount() const
{
    qint64 sum = 0;
    if (const SourceDirectorySnapshot* snapshot = loadedSnapshot())
        for (qsizetype i : filteredIndices())
            sum += snapshot->sources.at(i).questionCount;
    return sum;
}

// Reads the whole snapshot, whatever the filters hide. A source whose upload is not complete is
// left out, even if its processing stage says failed.
QList<SourceDirectoryItem> WorkspaceSourcesModel::failedSources() const
{
    QList<SourceDirectoryItem> failed;
    if (const SourceDirectorySnapshot* snapshot = loadedSnapshot())
        for (const SourceDirectoryItem& item : snapshot->sources)
            if (item.ingestion.status == SourceIngestionStatus::uploaded
                && item.processing.stage == SourceProcessingStage::failed)
                failed.append(item);
    return failed;
}

QList<WorkspaceSourcesModel::KindOption> WorkspaceSourcesModel::kindOptions() const
{
    QList<KindOption> options;
    const SourceDirectorySnapshot* snapshot = loadedSnapshot();
    if (!snapshot)
        return options;
    // Counts all loaded sources and ignores the query and the kind filter, so choosing one kind
    // does not remove the others from the options. A kind without sources gets no option.
    for (const SearchEntry& entry : m_searchEntries) {
        const SourceKind kind = entry.kind;
        auto it = std::find_if(options.begin(), options.end(), [kind](const KindOption& o) { return o.kind == kind; });
        if (it == options.end())
            options.append({kind, 1});
        else
            ++it->count;
    }
    std::stable_sort(options.begin(), options.end(), [](const KindOption& a, const KindOption& b) {
        return text::localizedStandardCompare(sourceKind::displayName(a.kind), sourceKind::displayName(b.kind)) < 0;
    });
    return options;
}

// Judges the current page only: of 15 sources, 0 selected gives unchecked, 4 mixed and 15 checked.
// An empty page is tested first, as its 0 selected of 0 would otherwise count as checked.
SourcePageSelectionState WorkspaceSourcesModel::pageSelectionState() const
{
    const QList<SourceDirectoryItem> page = pageSources();
    int selected = 0;
    for (const SourceDirectoryItem& item : page)
        selected += m_selectedIDs.contains(item.id) ? 1 : 0;
    if (page.isEmpty() || selected == 0)
        return SourcePageSelectionState::unchecked;
    return selected == page.size() ? SourcePageSelectionState::checked : SourcePageSelectionState::mixed;
}

QList<SourceDirectoryItem> WorkspaceSourcesModel::sourcesPendingDeletion() const
{
    QList<SourceDirectoryItem> pending;
    if (const SourceDirectorySnapshot* snapshot = loadedSnapshot())
        for (const SourceDirectoryItem& item : snapshot->sources)
            if (m_deletingIDs.contains(item.id))
                pending.append(item);
    return pending;
}

// ---- Operations ----------------------------------------------------------------------------------

QCoro::Task<void> WorkspaceSourcesModel::load()
{
    QPointer<WorkspaceSourcesModel> self(this);
    const async::TaskSlot::Ticket ticket = m_loads.begin();
    // A local copy keeps the repository alive through the await, even if the model is destroyed
    // meanwhile.
    const std::shared_ptr<const SourceRepository> repository = m_services.repository;
    std::optional<SourceDirectorySnapshot> snapshot;
    std::exception_ptr failure;
    try {
        snapshot = co_await repository->fetchWorkspaceSources(m_services.workspaceID, ticket.stop);
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer load owns the list, and a stopped one leaves it as it was.
    if (!self || !m_loads.isCurrent(ticket.token))
        co_return;
    m_loads.finish(ticket.token);
    // A stopped or cancelled load is not a failure: the state stays as it was instead of turning
    // into Failed.
    if (ticket.stop.stop_requested() || (failure && isTaskCancellation(failure)))
        co_return;
    if (failure) {
        // Failed replaces a snapshot loaded earlier, so the list becomes empty. The selection is
        // not touched here; the next load that succeeds trims it.
        setState(Failed{workspacesourcesmodel_detail::joined(TovanFailurePresentation(failure, loadSubject()))});
        co_return;
    }
    QSet<QUuid> present;
    for (const SourceDirectoryItem& item : snapshot->sources)
        present.insert(item.id);
    // Ids whose source has left the directory leave the selection too. The set is written without
    // a signal because setState sends one right after.
    const QSet<QUuid> kept = m_selectedIDs & present;
    if (kept != m_selectedIDs)
        m_selectedIDs = kept;
    setState(Loaded{std::move(*snapshot)});
    // Has to follow setState, since the page count comes from the new list: when 31 sources become
    // 30, page 3 becomes page 2.
    clampPage();
}

// A coroutine of its own, so that nothing it needs lives in a lambda's captures.
QCoro::Task<void> WorkspaceSourcesModel::loadIfAlive(QPointer<WorkspaceSourcesModel> model)
{
    if (model)
        co_await model->load();
}

void WorkspaceSourcesModel::clampPage()
{
    const int clamped = clampedPage(m_page, int(filteredIndices().size()));
    if (clamped != m_page)
        setPage(clamped);
}

void WorkspaceSourcesModel::previousPage()
{
    setPage(std::max(m_page - 1, 1));
}

// On the last page this sets the page it already has, and assign then sends no signal.
void WorkspaceSourcesModel::nextPage()
{
    setPage(std::min(m_page + 1, pageCount()));
}

// remove() tells whether the id was selected. The id is not compared with the snapshot; a later
// load drops one that is not there.
void WorkspaceSourcesModel::toggleSelection(const QUuid& id)
{
    if (!m_selectedIDs.remove(id))
        m_selectedIDs.insert(id);
    Q_EMIT changed();
}

// A partly selected page is filled up first; only a fully selected one is cleared. Ids selected on
// other pages stay selected either way.
void WorkspaceSourcesModel::togglePageSelection()
{
    QSet<QUuid> page;
    for (const SourceDirectoryItem& item : pageSources())
        page.insert(item.id);
    if (pageSelectionState() == SourcePageSelectionState::checked)
        m_selectedIDs -= page;
    else
        m_selectedIDs |= page;
    Q_EMIT changed();
}

void WorkspaceSourcesModel::startProcessing(const QList<SourceDirectoryItem>& sources, bool force)
{
    QList<SourceProcessingInput> inputs;
    for (const SourceDirectoryItem& item : sources)
        inputs.append({item.id, item.title});
    QPointer<WorkspaceSourcesModel> self(this);
    // The batch may end after the workspace closed: then there is nothing to reload.
    // The batch holds the repository through its completion, which it keeps until it ends.
    auto reload = [self, keep = m_services.repository]() { return loadIfAlive(self); };
    startSourceProcessing(m_services.workspaceID, std::move(inputs), force, m_services.repository.get(), std::nullopt,
                          std::move(reload), m_services.navigateToSources, m_services.processing);
}

// Only marks sources for confirmation; deleteSources does the work. The ids end up in snapshot
// order, without repeats or unknown ones. With no snapshot loaded the list becomes empty, which
// also clears an earlier request.
void WorkspaceSourcesModel::requestDeletion(const QList<QUuid>& ids)
{
    QList<QUuid> kept;
    if (const SourceDirectorySnapshot* snapshot = loadedSnapshot()) {
        const QSet<QUuid> asked(ids.cbegin(), ids.cend());
        for (const SourceDirectoryItem& item : snapshot->sources)
            if (asked.contains(item.id) && !kept.contains(item.id))
                kept.append(item.id);
    }
    setDeletingIDs(std::move(kept));
}

QCoro::Task<void> WorkspaceSourcesModel::deleteSources(QList<QUuid> ids)
{
    ids = workspacesourcesmodel_detail::withoutDuplicates(ids);
    if (ids.isEmpty())
        co_return;
    if (m_isDeleting) {
        // This call returns before its sources are deleted; the loop of the call already running
        // picks the batch up. The empty list ends the confirmation.
        m_queuedDeletions.append(ids);
        setDeletingIDs({});
        co_return;
    }
    QPointer<WorkspaceSourcesModel> self(this);
    co_await runDeletion(std::move(ids));
    // `self` comes first because the run may outlive the model. A slot of changed() can start
    // another deletion as soon as the flag falls; m_isDeleting is then true again, this loop ends,
    // and the newer call empties the queue.
    while (self && !m_isDeleting && !m_queuedDeletions.isEmpty()) {
        QList<QUuid> next = m_queuedDeletions.takeFirst();
        // What the run before removed is no longer there to delete.
        if (const SourceDirectorySnapshot* snapshot = loadedSnapshot()) {
            QSet<QUuid> present;
            for (const SourceDirectoryItem& item : snapshot->sources)
                present.insert(item.id);
            // If [B, C] was queued while [A, B] was being deleted, [C] is left. Without a loaded
            // snapshot, as after a failed reload, the batch is sent whole.
            next.removeIf([&present](const QUuid& id) { return !present.contains(id); });
        }
        // An emptied batch must not run: with nothing to remove it would end in the r == 0 branch
        // and show a failure.
        if (!next.isEmpty())
            co_await runDeletion(std::move(next));
    }
}

// Expects ids that are not empty and hold no repeats, as deleteSources prepares them. They are
// taken by value because the coroutine goes on after its caller's list may be gone.
QCoro::Task<void> WorkspaceSourcesModel::runDeletion(QList<QUuid> ids)
{
    using namespace workspacesourcesmodel_detail;
    QPointer<WorkspaceSourcesModel> self(this);
    const int k = int(ids.size());
    setDeletingIDs({});
    // Set before the first co_await, so a deletion confirmed during the run finds the flag and
    // queues instead of starting beside it.
    setDeleting(true);
    assign(m_deletionError, std::optional<QString>());

    // Everything the run needs once the model may be gone: the card still finishes then.
    const QPointer<BackgroundActivityManager> activities = m_activities;
    const std::shared_ptr<const SourceRepository> repository = m_services.repository;
    std::optional<BackgroundActivityHandle> handle;
    // A fresh UUID gives each run its own activity id. Without a manager the handle stays empty
    // and `finish` does nothing.
    if (activities)
        handle = activities->begin(deletionActivityPrefix() + uuid::upper(uuid::make()),
                                   k == 1 ? QStringLiteral("Deleting source\u2026")
                                          : QStringLiteral("Deleting %1 sources\u2026").arg(QString::number(k)),
                                   k == 1 ? QStringLiteral("Removing it from this workspace.")
                                          : QStringLiteral("Removing them from this workspace."),
                                   std::nullopt, deletionPresentationDelay);
    // Captures copies and never the model, so the card can be finished after the model is gone.
    auto finish = [activities, handle](BackgroundActivityState state, const QString& title, const QString& message) {
        if (activities && handle)
            activities->finish(*handle, state, title, message);
    };

    QList<QUuid> reported;
    std::exception_ptr failure;
    try {
        reported = co_await repository->deleteSources(ids);
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        const QString text = joined(TovanFailurePresentation(failure, k == 1 ? QStringLiteral("this source")
                                                                             : QStringLiteral("these sources")));
        if (self)
            assign(m_deletionError, std::optional<QString>(text));
        finish(BackgroundActivityState::failure, failureTitle(k), text);
        // The flag falls after the error and the card are written, because its signal may start
        // the next run, and a run begins by clearing m_deletionError.
        if (self)
            setDeleting(false);
        co_return;
    }

    // Only ids that were sent count as removed.
    QSet<QUuid> removed;
    // The set counts a repeated id once: for ids [A, B] and an answer of [B, B, C], removed is {B}
    // and r is 1.
    for (const QUuid& id : reported)
        if (ids.contains(id))
            removed.insert(id);
    const int r = int(removed.size());

    if (r == 0) {
        // Nothing went: every row and the selection stay.
        const QString text = k == 1 ? QStringLiteral("This source is still in this workspace.")
                                    : QStringLiteral("These sources are still in this workspace.");
        if (self)
            assign(m_deletionError, std::optional<QString>(text));
        finish(BackgroundActivityState::failure, failureTitle(k), text);
        if (self)
            setDeleting(false);
        co_return;
    }

    if (self) {
        // After a partial deletion the ids that remain are inserted even if they were not selected
        // before, so the selection then holds all that is left of this request.
        m_selectedIDs -= removed;
        // What the backend kept stays selected, ready for another try.
        if (r < k)
            for (const QUuid& id : ids)
                if (!removed.contains(id))
                    m_selectedIDs.insert(id);
        Q_EMIT changed();
        if (m_presentedSourceID && removed.contains(*m_presentedSourceID))
            setPresentedSourceID(std::nullopt);
        // m_isDeleting stays true through the reload and the refresh, so queued batches wait until
        // the list has been fetched again. The model can disappear during either await, hence the
        // new test of `self` after each.
        co_await load();
    }
    if (self) {
        // Called through a local copy: the function object must live until the refresh ends,
        // though the setter may replace the member or the model may go during the await.
        const std::function<QCoro::Task<void>()> refresh = m_refreshProjection;
        if (refresh)
            co_await refresh();
    }

    if (r == k) {
        if (r == 1)
            finish(BackgroundActivityState::success, QStringLiteral("Source deleted"),
                   QStringLiteral("It was removed from this workspace."));
        else
            finish(BackgroundActivityState::success, QStringLiteral("Sources deleted"),
                   QStringLiteral("They were removed from this workspace."));
    } else {
        // With k = 3 and r = 2 the title is "2 of 3 sources deleted" and the message speaks of one
        // source. This runs without the model too, so the card does not stay open.
        finish(BackgroundActivityState::partialSuccess, QStringLiteral("%1 of %2 sources deleted").arg(QString::number(r), QString::number(k)),
               k - r == 1 ? QStringLiteral("One source is still in this workspace and stays selected.")
                          : QStringLiteral("%1 sources are still in this workspace and stay selected.").arg(QString::number(k - r)));
    }
    if (self)
        setDeleting(false);
}

} // namespace tovan
