/*
 * Keeps the registry of running and finished activities, stored by id, and announces each real
 * change through changed(). An activity goes from begin() through optional updates to finish(),
 * then leaves by dismissal, by its action or by a timer. Each begin() draws a new generation
 * number, and a handle works only while its generation matches the stored one. Two timer tables,
 * one for delayed appearance and one for automatic dismissal, are keyed by id and must stay in
 * step with the storage. A hold on an id keeps the dismissal timer from running.
 */
#include "ui-kit/BackgroundActivityManager.h"

#include <QPointer>

namespace tovan {

// The clock is kept by reference, so it must outlive the registry.
BackgroundActivityManager::BackgroundActivityManager(std::optional<Delay> successAutoDismissDelay,
                                                     std::optional<Delay> attentionAutoDismissDelay,
                                                     ContinuousClock& clock, QObject* parent)
    : QObject(parent),
      m_successAutoDismissDelay(successAutoDismissDelay),
      m_attentionAutoDismissDelay(attentionAutoDismissDelay),
      m_clock(clock)
{
}

// The timers are owned here and cancel themselves on destruction, so none outlives the registry.
BackgroundActivityManager::~BackgroundActivityManager() = default;

// Taking from the hash removes the entry and yields a null pointer for an unknown id, so callers
// need not check whether a timer exists.
void BackgroundActivityManager::cancelTask(QHash<QString, std::shared_ptr<ClockTimer>>& tasks, const QString& id)
{
    if (auto task = tasks.take(id))
        task->cancel();
}

// Starting an id that is already stored replaces its activity and makes the earlier handle stale.
// A hold on that id stays in place.
BackgroundActivityHandle BackgroundActivityManager::begin(const QString& id, const QString& title,
                                                          const QString& message,
                                                          std::optional<BackgroundActivityProgress> progress,
                                                          Delay presentationDelay,
                                                          std::optional<BackgroundActivityAction> cancellationAction)
{
    const std::uint64_t generation = ++m_nextGeneration;
    cancelTask(m_autoDismissTasks, id);
    // present() drops the timer entry by id before it checks the generation, so an earlier timer
    // left running could remove the entry of the new one.
    cancelTask(m_presentationTasks, id);
    // An id begun again moves to the end: with a, b stored, beginning a gives b, a.
    m_order.removeAll(id);
    m_order.append(id);

    BackgroundActivity activity;
    activity.id = id;
    activity.generation = generation;
    activity.title = title;
    activity.message = message;
    activity.progress = progress;
    activity.state = BackgroundActivityState::inProgress;
    activity.cancellationAction = std::move(cancellationAction);
    activity.isPresented = presentationDelay <= Delay::zero();
    m_storage.insert(id, std::move(activity));

    const BackgroundActivityHandle handle{id, generation};
    if (presentationDelay > Delay::zero()) {
        QPointer<BackgroundActivityManager> self(this);
        m_presentationTasks.insert(id, std::make_shared<ClockTimer>(m_clock.schedule(presentationDelay, [self, handle] {
                                           if (self)
                                               self->present(handle);
                                       })));
    }
    emit changed();
    return handle;
}

// Reveals a delayed activity that is still running. Its place was set by begin(), so a card that
// appears late may land before one already showing.
void BackgroundActivityManager::present(const BackgroundActivityHandle& handle)
{
    // The task has run; drop its entry without cancelling anything.
    m_presentationTasks.remove(handle.id);
    auto stored = lookup(handle);
    if (!stored || stored->state != BackgroundActivityState::inProgress || stored->isPresented)
        return;
    stored->isPresented = true;
    m_storage.insert(handle.id, *stored);
    emit changed();
}

// Returns a copy, so callers change the copy and must insert it again for the change to count.
std::optional<BackgroundActivity> BackgroundActivityManager::lookup(const BackgroundActivityHandle& handle) const
{
    auto it = m_storage.constFind(handle.id);
    if (it == m_storage.constEnd() || it->generation != handle.generation)
        return std::nullopt;
    return *it;
}

void BackgroundActivityManager::update(const BackgroundActivityHandle& handle, const BackgroundActivityUpdate& fields)
{
    auto stored = lookup(handle);
    if (!stored || stored->state != BackgroundActivityState::inProgress)
        return;
    // Only real differences are stored and announced, so a report that repeats the same values
    // does not make listeners work again.
    bool different = false;
    if (fields.title && *fields.title != stored->title) {
        stored->title = *fields.title;
        different = true;
    }
    if (fields.message && *fields.message != stored->message) {
        stored->message = *fields.message;
        different = true;
    }
    // An empty optional means "keep", so an update cannot clear progress once it is set; finish()
    // can.
    if (fields.progress && stored->progress != fields.progress) {
        stored->progress = fields.progress;
        different = true;
    }
    if (!different)
        return;
    m_storage.insert(handle.id, *stored);
    emit changed();
}

// Moves a running activity to its outcome, once: a second finish finds a state other than
// inProgress and returns. Title, message, progress and action are all replaced, so an omitted
// progress clears the old one.
void BackgroundActivityManager::finish(const BackgroundActivityHandle& handle, BackgroundActivityState state,
                                       const QString& title, const QString& message,
                                       std::optional<BackgroundActivityProgress> progress,
                                       std::optional<BackgroundActivityAction> action)
{
    auto stored = lookup(handle);
    if (!stored || stored->state != BackgroundActivityState::inProgress)
        return;
    // A finish must name an outcome; an in-progress "outcome" would leave the card without a timer.
    if (state == BackgroundActivityState::inProgress)
        return;
    // Short work that succeeded before its card appeared leaves no trace.
    if (state == BackgroundActivityState::success && !action && !stored->isPresented) {
        dismiss(handle);
        return;
    }
    // The outcome is presented right away, even when the presentation delay has not run out, so
    // the pending timer has no more use.
    cancelTask(m_presentationTasks, handle.id);
    stored->title = title;
    stored->message = message;
    stored->progress = progress;
    stored->state = state;
    stored->action = std::move(action);
    stored->cancellationAction.reset();
    stored->isPresented = true;
    m_storage.insert(handle.id, *stored);

    if (!m_dismissalHolds.contains(handle.id))
        armAutoDismissal(*stored);
    emit changed();
}

// Starts the full delay for an outcome, replacing any timer already set for the id. With the
// default delays a success goes after 3000 ms and any other outcome after 8000 ms.
void BackgroundActivityManager::armAutoDismissal(const BackgroundActivity& finished)
{
    const auto delay =
        finished.state == BackgroundActivityState::success ? m_successAutoDismissDelay : m_attentionAutoDismissDelay;
    cancelTask(m_autoDismissTasks, finished.id);
    if (!delay)
        return;
    QPointer<BackgroundActivityManager> self(this);
    const BackgroundActivityHandle handle{finished.id, finished.generation};
    m_autoDismissTasks.insert(finished.id, std::make_shared<ClockTimer>(m_clock.schedule(*delay, [self, handle] {
                                  if (self)
                                      self->dismiss(handle);
                              })));
}

// The hold is recorded even while the activity is running, so that finish() sees it and arms no
// timer.
void BackgroundActivityManager::holdAutoDismissal(const QString& id)
{
    m_dismissalHolds.insert(id);
    cancelTask(m_autoDismissTasks, id);
}

void BackgroundActivityManager::releaseAutoDismissal(const QString& id)
{
    // Without a hold there is nothing to restart, so a stray release does not lengthen a running
    // delay.
    if (!m_dismissalHolds.remove(id))
        return;
    const auto it = m_storage.constFind(id);
    if (it != m_storage.constEnd() && it->state != BackgroundActivityState::inProgress)
        armAutoDismissal(*it);
}

std::optional<BackgroundActivity> BackgroundActivityManager::activity(const BackgroundActivityHandle& handle) const
{
    return lookup(handle);
}

void BackgroundActivityManager::dismiss(const BackgroundActivityHandle& handle)
{
    auto it = m_storage.constFind(handle.id);
    if (it == m_storage.constEnd() || it->generation != handle.generation)
        return;
    // Every trace of the id goes, the hold included; a hold left behind would keep a later
    // activity with the same id from being dismissed automatically.
    cancelTask(m_autoDismissTasks, handle.id);
    cancelTask(m_presentationTasks, handle.id);
    m_storage.remove(handle.id);
    m_order.removeAll(handle.id);
    m_dismissalHolds.remove(handle.id);
    emit changed();
}

bool BackgroundActivityManager::dismissIfFinished(const QString& id)
{
    auto it = m_storage.constFind(id);
    if (it == m_storage.constEnd() || it->state == BackgroundActivityState::inProgress)
        return false;
    dismiss({id, it->generation});
    return true;
}

void BackgroundActivityManager::performAction(const QString& id)
{
    auto it = m_storage.constFind(id);
    if (it == m_storage.constEnd() || it->state == BackgroundActivityState::inProgress || !it->action)
        return;
    // Read before the handler runs: a handler that begins the same id again keeps its new card.
    const BackgroundActivityHandle handle{id, it->generation};
    // The handler is copied because it may change the storage while it runs, which would
    // invalidate the iterator. An empty handler still leads to the dismissal.
    const auto handler = it->action->handler;
    if (handler)
        handler();
    dismiss(handle);
}

void BackgroundActivityManager::cancel(const QString& id)
{
    auto it = m_storage.constFind(id);
    if (it == m_storage.constEnd() || it->state != BackgroundActivityState::inProgress || !it->cancellationAction)
        return;
    const BackgroundActivityHandle handle{id, it->generation};
    const auto handler = it->cancellationAction->handler;
    if (handler)
        handler();
    // If the handler finished this same activity, the generation still matches and the finished
    // card is removed too; if it began the id again, the new card stays.
    dismiss(handle);
}

// Follows the order of begin(), latest last, and skips activities still waiting for their
// presentation delay.
QList<BackgroundActivity> BackgroundActivityManager::visibleActivities() const
{
    QList<BackgroundActivity> result;
    for (const QString& id : m_order) {
        auto it = m_storage.constFind(id);
        if (it != m_storage.constEnd() && it->isPresented)
            result.append(*it);
    }
    return result;
}

void BackgroundActivityManager::reset()
{
    for (auto& task : m_autoDismissTasks)
        task->cancel();
    for (auto& task : m_presentationTasks)
        task->cancel();
    m_autoDismissTasks.clear();
    m_presentationTasks.clear();
    m_dismissalHolds.clear();
    m_storage.clear();
    m_order.clear();
    // The counter moves on instead of returning to zero, so handles from before the reset never
    // match a later activity. After generation 5, a reset makes it 6 and the next begin() hands
    // out 7.
    ++m_nextGeneration;
    emit changed();
}

} // namespace tovan
