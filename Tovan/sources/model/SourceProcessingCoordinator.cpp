/*
 * Processes batches of sources and reports each batch as one background activity. start removes
 * duplicates and either begins the batch or queues it behind the running one; begin fills the item
 * list and opens the activity, and run starts all sources of the batch together and waits for the
 * last to settle. Counts, titles and messages are computed from the item list, so that list must
 * still hold a batch's items when its activity is finished. A shared pointer to the coordinator
 * travels with the work to keep it alive.
 */
#include "sources/model/SourceProcessingCoordinator.h"

#include "backend/repositories/SourceRepository.h"
#include "foundation/Async.h"
#include "foundation/CountedNoun.h"
#include "foundation/ErrorDescription.h"
#include "foundation/TovanError.h"
#include "foundation/UuidText.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "foundation/SignalAwait.h"

#include <QSet>

namespace tovan {

namespace {
namespace sourceprocessing_detail {

QCoro::Task<void> processOne(const SourceRepository* repository, QUuid sourceID, std::optional<QUuid> notebookID,
                             bool force)
{
    // Linking goes first, and if it throws, processSource is not called, so the source counts as
    // failed without having been parsed.
    if (notebookID)
        co_await repository->linkSourceToNotebook(sourceID, *notebookID);
    co_await repository->processSource(sourceID, force);
}

} // namespace sourceprocessing_detail
} // namespace

QString SourceProcessingJobItem::rawValue(Status status)
{
    switch (status) {
    case Status::extracting: return QStringLiteral("extracting");
    case Status::ready: return QStringLiteral("ready");
    case Status::error: return QStringLiteral("error");
    }
    return {};
}

SourceProcessingCoordinator::SourceProcessingCoordinator(BackgroundActivityManager* activityManager, QObject* parent)
    : QObject(parent), m_activityManager(activityManager)
{
}

SourceProcessingCoordinator::~SourceProcessingCoordinator() = default;

QString SourceProcessingCoordinator::activityID(const QUuid& workspaceID)
{
    return QStringLiteral("source-processing.") + uuid::upper(workspaceID);
}

int SourceProcessingCoordinator::readyCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(),
                             [](const auto& item) { return item.status == SourceProcessingJobItem::Status::ready; }));
}

int SourceProcessingCoordinator::failedCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(),
                             [](const auto& item) { return item.status == SourceProcessingJobItem::Status::error; }));
}

// First in batch order, not the first to fail, since the items keep the order of the inputs.
std::optional<SourceProcessingJobItem> SourceProcessingCoordinator::firstFailedItem() const
{
    for (const auto& item : m_items) {
        if (item.status == SourceProcessingJobItem::Status::error)
            return item;
    }
    return std::nullopt;
}

QString SourceProcessingCoordinator::progressTitle() const
{
    if (m_items.size() == 1)
        return QStringLiteral("Parsing source\u2026");
    return QStringLiteral("Parsing %1 sources\u2026").arg(m_items.size());
}

// Failures count as complete: with three sources, one ready and one failed, this gives "2 of 3
// complete".
QString SourceProcessingCoordinator::progressMessage() const
{
    return QStringLiteral("%1 of %2 complete. You can keep working.").arg(readyCount() + failedCount()).arg(m_items.size());
}

// Serves the success and partial cases; finishActivity replaces it when no source is ready. A
// single failure is enough to select the counted form.
QString SourceProcessingCoordinator::finishedTitle() const
{
    if (failedCount() > 0)
        return QStringLiteral("%1 of %2 ready")
            .arg(QString::number(readyCount()),
                 countedNoun(m_items.size(), QStringLiteral("source"), QStringLiteral("sources")));
    return m_items.size() == 1 ? QStringLiteral("Source ready") : QStringLiteral("Sources ready");
}

QString SourceProcessingCoordinator::failureDetail() const
{
    const auto failed = firstFailedItem();
    if (!failed)
        return QStringLiteral("A source could not be parsed.");
    return failed->title + QStringLiteral(": ") + failed->error.value_or(QStringLiteral("Could not be parsed."));
}

// Spells out the first failed item and only counts the others: with three failures the text ends
// in "2 more failed."
QString SourceProcessingCoordinator::failureMessage() const
{
    const int failed = failedCount();
    if (failed < 2)
        return failureDetail();
    return failureDetail() + QStringLiteral(" \u00B7 ") + QString::number(failed - 1) + QStringLiteral(" more failed.");
}

void SourceProcessingCoordinator::setItems(QList<SourceProcessingJobItem> items)
{
    if (items == m_items)
        return;
    m_items = std::move(items);
    Q_EMIT changed();
}

void SourceProcessingCoordinator::setComplete(bool complete)
{
    if (complete == m_isComplete)
        return;
    m_isComplete = complete;
    Q_EMIT changed();
}

// Static with the shared pointer passed in, because the detached run must own the coordinator. A
// null coordinator or a batch without inputs is dropped, and its onComplete is then not called.
void SourceProcessingCoordinator::start(std::shared_ptr<SourceProcessingCoordinator> self, Batch batch)
{
    if (!self)
        return;
    // An id given twice would leave its second item waiting forever: the first one is kept.
    QSet<QUuid> seen;
    QList<SourceProcessingInput> unique;
    for (const auto& input : batch.inputs) {
        if (!seen.contains(input.id)) {
            seen.insert(input.id);
            unique.append(input);
        }
    }
    batch.inputs = unique;
    if (batch.inputs.isEmpty())
        return;
    // Items with the complete flag unset mean a batch is running; a fresh coordinator has no items
    // and begins at once.
    if (!self->m_items.isEmpty() && !self->m_isComplete) {
        // A batch is running: this one waits its turn instead of being lost.
        self->m_queue.append(std::move(batch));
        return;
    }
    self->begin(self, std::move(batch));
}

void SourceProcessingCoordinator::begin(std::shared_ptr<SourceProcessingCoordinator> self, Batch batch)
{
    if (m_workspaceID != batch.workspaceID) {
        m_workspaceID = batch.workspaceID;
        Q_EMIT changed();
    }
    QList<SourceProcessingJobItem> items;
    for (const auto& input : batch.inputs)
        items.append(SourceProcessingJobItem{input.id, input.title, SourceProcessingJobItem::Status::extracting, {}});
    // The items must be in place before progressTitle and progressMessage are read below, and
    // clearing the flag makes start queue later batches.
    setItems(std::move(items));
    setComplete(false);
    BackgroundActivityHandle handle;
    if (m_activityManager)
        handle = m_activityManager->begin(activityID(batch.workspaceID), progressTitle(), progressMessage(),
                                          BackgroundActivityProgress(0, m_items.size()));
    if (!m_activityHandle || !(*m_activityHandle == handle)) {
        m_activityHandle = handle;
        Q_EMIT changed();
    }
    async::detach(run(std::move(self), std::move(batch), handle));
}

QCoro::Task<void> SourceProcessingCoordinator::run(std::shared_ptr<SourceProcessingCoordinator> self, Batch batch,
                                                   BackgroundActivityHandle handle)
{
    // Every source at once; each result is applied when it arrives, in the order they finish.
    auto remaining = std::make_shared<int>(int(batch.inputs.size()));
    auto allDone = std::make_shared<async::Wakeup>();
    for (const auto& input : batch.inputs) {
        const QUuid id = input.id;
        // Handles the end of one source, success and failure alike. The item is updated before the
        // activity so that the counts include it, and the counter drops last, so the coroutine is
        // woken only when all items are settled.
        const auto settle = [self, remaining, allDone, handle, id](std::optional<QString> error) {
            self->apply(id, error);
            if (self->m_activityManager)
                self->m_activityManager->update(
                    handle, BackgroundActivityUpdate{self->progressTitle(), self->progressMessage(),
                                                     BackgroundActivityProgress(self->readyCount() + self->failedCount(),
                                                                                self->m_items.size())});
            if (--*remaining == 0)
                Q_EMIT allDone->fire();
        };
        async::start(self.get(), sourceprocessing_detail::processOne(batch.repository, id, batch.notebookID, batch.force),
                     [settle] { settle(std::nullopt); },
                     [settle](std::exception_ptr error) { settle(errorDescription(error)); });
    }
    // The counter is tested before waiting: if every source had already settled during the loop
    // above, no further signal would come and the await would never resume.
    while (*remaining > 0)
        co_await async::signalled(allDone.get(), &async::Wakeup::fire);
    if (batch.onComplete) {
        try {
            co_await batch.onComplete();
        } catch (...) {
            // The refresh is the caller's; the batch's outcome stands either way.
        }
    }
    // Finished before the next batch begins, because the titles and counts come from m_items,
    // which begin overwrites. The complete flag is set after onComplete, so a batch started
    // meanwhile is queued and picked up below.
    self->finishActivity(batch, handle);
    self->setComplete(true);
    if (!self->m_queue.isEmpty())
        self->begin(self, self->m_queue.takeFirst());
}

// Works on a copy so that setItems can compare it with the current list and signal once. An id
// that is not in the list changes nothing.
void SourceProcessingCoordinator::apply(const QUuid& id, const std::optional<QString>& error)
{
    QList<SourceProcessingJobItem> items = m_items;
    for (auto& item : items) {
        if (item.id != id)
            continue;
        item.status = error ? SourceProcessingJobItem::Status::error : SourceProcessingJobItem::Status::ready;
        item.error = error;
        // The list is moved away here, so the loop over it must end with this call.
        setItems(std::move(items));
        return;
    }
}

// The counts pick the outcome: of three sources, 3 ready is a success, 2 ready and 1 failed a
// partial success, and 3 failed a failure. Progress is reported as full in each case, since failed
// sources are finished too.
void SourceProcessingCoordinator::finishActivity(const Batch& batch, const BackgroundActivityHandle& handle)
{
    if (!m_activityManager)
        return;
    std::optional<BackgroundActivityAction> action;
    if (batch.navigateToSources)
        action = BackgroundActivityAction{QStringLiteral("Take me to sources"),
                                          QStringLiteral("Open sources for this processing activity"),
                                          batch.navigateToSources};
    const int failed = failedCount();
    const int ready = readyCount();
    BackgroundActivityState state = BackgroundActivityState::success;
    QString title = finishedTitle();
    QString message = QStringLiteral("Your learning map is ready.");
    if (failed > 0 && ready > 0) {
        state = BackgroundActivityState::partialSuccess;
        message = failureMessage();
    } else if (failed > 0) {
        state = BackgroundActivityState::failure;
        title = m_items.size() == 1 ? QStringLiteral("Source parsing failed")
                                    : QStringLiteral("Sources couldn\u2019t be parsed");
        message = failureMessage();
    }
    m_activityManager->finish(handle, state, title, message,
                              BackgroundActivityProgress(m_items.size(), m_items.size()), action);
}

// The repository travels as a raw pointer, so it must stay valid until the batch has settled,
// including the time the batch spends in the queue.
void startSourceProcessing(QUuid workspaceID, QList<SourceProcessingInput> inputs, bool force,
                           const SourceRepository* repository, std::optional<QUuid> notebookID,
                           std::function<QCoro::Task<void>()> onComplete, std::function<void()> navigateToSources,
                           std::shared_ptr<SourceProcessingCoordinator> coordinator)
{
    SourceProcessingCoordinator::start(
        std::move(coordinator),
        SourceProcessingCoordinator::Batch{workspaceID, std::move(inputs), force, repository, notebookID,
                                           std::move(onComplete), std::move(navigateToSources)});
}

} // namespace tovan
