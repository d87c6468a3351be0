/*
 * Lays ratings held on this device over a fetched dashboard and publishes the outcome as cards,
 * statistics and a phase. Loads, deliveries and the reload after a session share one turn, claimed
 * with acquire and given back with release; fetchDashboard and syncHoldingTurn expect it to be
 * held already. Ratings come from the queue, from recent deliveries and from closed sessions, and
 * are merged by event id before makeEffectiveReview applies them. The model can be destroyed while
 * a coroutine is suspended, so members are touched after a co_await only once a QPointer or the
 * result of acquire has shown that it still exists.
 */
#include "review/model/WorkspaceReviewModel.h"

#include "backend/TovanFailurePresentation.h"
#include "foundation/ErrorDescription.h"
#include "foundation/SignalAwait.h"
#include "foundation/UuidText.h"
#include "review/model/ReviewScheduler.h"
#include "review/model/WorkspaceReviewStatistics.h"

#include <QHash>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace tovan {

namespace {
Q_LOGGING_CATEGORY(lcReviewTab, "Tovan.WorkspaceReview")

WorkspaceReviewStats emptyStatistics()
{
    WorkspaceReviewStats stats;
    stats.weeklyReviews = QList<qint64>(7, 0);
    stats.persistenceAvailable = true;
    return stats;
}

// Below this many cards the previews are made on the calling thread.
constexpr qsizetype parallelPreviewThreshold = 512;

// Tells load whether there is something on screen worth keeping. Idle, loading and failed are left
// out, and so are the two session phases, so a load in any of those fetches even when the
// notebooks are the same.
bool isShowingLoadedContent(WorkspaceReviewModel::Phase::Case kind)
{
    using Case = WorkspaceReviewModel::Phase::Case;
    return kind == Case::loaded || kind == Case::empty || kind == Case::refreshing || kind == Case::syncing;
}
} // namespace

const QString WorkspaceReviewModel::failureSubject = QStringLiteral("your review schedule");
const QString WorkspaceReviewModel::allNotebooksLabel = QStringLiteral("All notebooks");
const QString WorkspaceReviewModel::unreadableRatingsText =
    QStringLiteral("Some ratings saved on this computer could not be read.");

WorkspaceReviewModel::WorkspaceReviewModel(QUuid workspaceID, QUuid accountID, Services services, QObject* parent)
    : QObject(parent), m_workspaceID(workspaceID), m_accountID(accountID), m_services(std::move(services))
{
    // Filled in once here because the rest of the class calls now and calendar without checking,
    // and calling an empty std::function throws.
    if (!m_services.now)
        m_services.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_services.calendar)
        m_services.calendar = [] { return QTimeZone::systemTimeZone(); };
    m_effective.stats = emptyStatistics();
    m_dashboard.stats = emptyStatistics();
    // Every delivery counts, whoever started it: the root view's, a session's finish, our own.
    if (m_services.syncCoordinator)
        connect(m_services.syncCoordinator.data(), &ReviewSyncCoordinator::ratingsDelivered, this,
                [this](const QUuid& accountID, const QUuid& workspaceID, const QList<PendingReviewEvent>& events) {
                    // The signal reports deliveries by account and workspace; one for another pair
                    // must not be laid over this dashboard.
                    if (accountID == m_accountID && workspaceID == m_workspaceID)
                        rememberDelivered(events);
                });
}

void WorkspaceReviewModel::rememberDelivered(const QList<PendingReviewEvent>& events)
{
    for (const PendingReviewEvent& event : events) {
        // Removing before appending keeps one entry per id, so a rating reported twice is held
        // once, in its latest form.
        m_deliveredEvents.removeIf([&](const PendingReviewEvent& e) { return e.id == event.id; });
        m_deliveredEvents.append(event);
        // Delivered from memory: writing it to the queue later would only send it again.
        m_unsavedEvents.removeIf([&](const PendingReviewEvent& e) { return e.id == event.id; });
    }
}

WorkspaceReviewModel::~WorkspaceReviewModel()
{
    // Running dashboard fetches were given a token from this source, so they are asked to stop
    // when the model goes.
    m_stop.request_stop();
}

// MARK: - Properties

void WorkspaceReviewModel::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = std::move(phase);
    Q_EMIT phaseChanged();
}

void WorkspaceReviewModel::setEffective(EffectiveWorkspaceReview effective)
{
    // The comparison has to come before the move. The new value is stored before the signal, so a
    // slot that reads effective() sees it.
    const bool changed = !(m_effective == effective);
    m_effective = std::move(effective);
    if (changed)
        Q_EMIT effectiveChanged();
}

void WorkspaceReviewModel::setDashboard(WorkspaceReviewDashboard dashboard)
{
    const bool changed = !(m_dashboard == dashboard);
    m_dashboard = std::move(dashboard);
    if (changed)
        Q_EMIT dashboardChanged();
}

void WorkspaceReviewModel::setSelectedCanvasID(std::optional<QUuid> id)
{
    if (m_selectedCanvasID == id)
        return;
    m_selectedCanvasID = id;
    Q_EMIT selectedCanvasIDChanged();
}

void WorkspaceReviewModel::setFlippedPreviewIDs(QSet<QUuid> ids)
{
    if (m_flippedPreviewIDs == ids)
        return;
    m_flippedPreviewIDs = std::move(ids);
    Q_EMIT flippedPreviewIDsChanged();
}

void WorkspaceReviewModel::setNotebooks(QList<WorkspaceNotebook> notebooks)
{
    const bool changed = !(m_notebooks == notebooks);
    m_notebooks = std::move(notebooks);
    if (changed)
        Q_EMIT notebooksChanged();
}

void WorkspaceReviewModel::setLoadedRevision(std::optional<QList<NotebookRevision>> revision)
{
    if (m_loadedRevision == revision)
        return;
    m_loadedRevision = std::move(revision);
    Q_EMIT loadedRevisionChanged();
}

void WorkspaceReviewModel::setSession(WorkspaceReviewSessionModel* session)
{
    m_session = session;
    Q_EMIT sessionChanged();
}

void WorkspaceReviewModel::setPhaseFromCards()
{
    setPhase(Phase::of(m_effective.cards.isEmpty() ? Phase::Case::empty : Phase::Case::loaded));
}

QList<WorkspaceReviewCard> WorkspaceReviewModel::dueCards() const
{
    QList<WorkspaceReviewCard> due;
    for (const WorkspaceReviewCard& card : m_effective.cards)
        if (card.isDue)
            due.append(card);
    return due;
}

QList<WorkspaceReviewCard> WorkspaceReviewModel::scopedDueCards() const
{
    QList<WorkspaceReviewCard> due = dueCards();
    if (m_selectedCanvasID)
        due.removeIf([&](const WorkspaceReviewCard& card) { return card.canvasID != *m_selectedCanvasID; });
    return due;
}

QList<WorkspaceReviewModel::NotebookRevision> WorkspaceReviewModel::revisionsOf(const QList<WorkspaceNotebook>& notebooks)
{
    QList<NotebookRevision> revisions;
    revisions.reserve(notebooks.size());
    for (const WorkspaceNotebook& notebook : notebooks)
        revisions.append({notebook.id, notebook.updatedAt});
    // A fixed order makes the comparison in load ignore the order in which notebooks arrive: B, A
    // and A, B give equal lists.
    std::stable_sort(revisions.begin(), revisions.end(), [](const NotebookRevision& a, const NotebookRevision& b) {
        return uuid::upper(a.id) < uuid::upper(b.id);
    });
    return revisions;
}

// MARK: - Turns

QCoro::Task<bool> WorkspaceReviewModel::acquire()
{
    // The wait below is a loop because one operationEnded can wake several callers. The first to
    // resume takes the turn and the others find m_busy set again and go back to waiting.
    QPointer<WorkspaceReviewModel> self(this);
    // A turn waited for by a model that goes ends the wait, so the waiting load ends with it.
    while (self && self->m_busy)
        co_await async::signalledOrGone(self.data(), &WorkspaceReviewModel::operationEnded);
    if (!self)
        co_return false;
    // Nothing suspends between the last look at m_busy and this line, so two coroutines on the
    // model's thread cannot both claim the turn.
    m_busy = true;
    co_return true;
}

void WorkspaceReviewModel::release()
{
    // Cleared before the signal, otherwise a caller woken by it would still find the turn taken
    // and wait for an end that has already passed. Whoever got true from acquire must come here,
    // unless the model is gone.
    m_busy = false;
    Q_EMIT operationEnded();
}

// MARK: - Loading

QCoro::Task<void> WorkspaceReviewModel::load(QList<WorkspaceNotebook> notebooks, bool force)
{
    QPointer<WorkspaceReviewModel> self(this);
    // Set before waiting for the turn, so notebook titles are current even while another load or
    // delivery is running.
    setNotebooks(notebooks);
    if (!co_await acquire())
        co_return;
    const QList<NotebookRevision> revisions = revisionsOf(notebooks);
    // The phase test matters as much as the revisions. The revision is stored before the fetch
    // answers, so after a failure it already equals the next load's; only the failed phase makes
    // that load fetch again. With equal revisions and phase empty, the fetch is skipped and only
    // the delivery runs.
    const bool unchanged = !force && isShowingLoadedContent(m_phase.kind) && m_loadedRevision == revisions;
    if (!unchanged) {
        setLoadedRevision(revisions);
        co_await fetchDashboard(!m_effective.cards.isEmpty());
        if (!self)
            co_return;
    }
    co_await syncHoldingTurn();
    if (!self)
        co_return;
    release();
}

QCoro::Task<void> WorkspaceReviewModel::fetchDashboard(bool keepingContent)
{
    QPointer<WorkspaceReviewModel> self(this);
    setPhase(Phase::of(keepingContent ? Phase::Case::refreshing : Phase::Case::loading));
    for (;;) {
        // Both counters are noted before the wait and compared after it. If m_deliveryGeneration
        // was 3 here and is 4 on return, the answer is dropped and the loop asks again. That can
        // happen although the turn is held, because endStudySession raises the counter without
        // taking it.
        const quint64 fetch = ++m_fetchGeneration;
        const quint64 deliveries = m_deliveryGeneration;
        // A dashboard asked for after a delivery knows it, whether or not it lists the event.
        QSet<QUuid> known;
        for (const PendingReviewEvent& e : std::as_const(m_deliveredEvents))
            known.insert(e.id);
        const std::shared_ptr<const WorkspaceReviewRepository> repository = m_services.repository;
        std::optional<WorkspaceReviewDashboard> dashboard;
        std::exception_ptr error;
        try {
            dashboard = co_await repository->fetchReviewDashboard(m_workspaceID, m_stop.get_token());
        } catch (...) {
            // Kept for later instead of being reported here, so that a fetch which is outdated or
            // must be repeated does not put the tab into the failed phase.
            error = std::current_exception();
        }
        if (!self || fetch != m_fetchGeneration)
            co_return; // gone, or a newer fetch will apply its own answer
        if (deliveries != m_deliveryGeneration)
            continue; // it may list delivered cards as due again
        if (error) {
            qCCritical(lcReviewTab).noquote() << "Could not load workspace review:" << errorDescription(error);
            const TovanFailurePresentation presentation(error, failureSubject);
            // Only the phase changes on failure; the previous dashboard and effective review stay
            // in place.
            setPhase(Phase::failed(presentation.title + QStringLiteral(". ") + presentation.message));
            co_return;
        }
        setDashboard(std::move(*dashboard));
        // What this dashboard knows or lists no longer needs laying over it.
        for (const ReviewEventRecord& record : m_dashboard.events)
            known.insert(record.id);
        // A rating delivered while the request was under way is not in the set noted before it.
        // Unless the dashboard lists it, it stays here and is still applied, so its card does not
        // fall back to the old schedule.
        m_deliveredEvents.removeIf([&](const PendingReviewEvent& e) { return known.contains(e.id); });
        recomputeEffectiveReview();
        co_return;
    }
}

void WorkspaceReviewModel::recomputeEffectiveReview()
{
    // Only starts the writes. The ratings stay in m_unsavedEvents until their writes land, so the
    // merge below still finds them.
    writeUnsavedEvents();
    QList<PendingReviewEvent> events;
    try {
        events = m_services.pendingQueue->pendingEvents(m_accountID, m_workspaceID);
    } catch (...) {
        // If the queue cannot be read, the pending ratings of the last result are used again, so
        // ratings already on screen do not vanish.
        events = m_effective.pendingEvents;
    }
    // Once the flag is set the queue is not asked again, so the signal is sent at most once by
    // this model.
    if (!m_unreadableRatings && m_services.pendingQueue->takeUnreadableRatingsNotice(m_accountID)) {
        m_unreadableRatings = true;
        Q_EMIT unreadableRatingsChanged();
    }
    // Delivered ratings the dashboard does not list yet, and what the queue could not take or is
    // still writing, are ratings of this device.
    const QList<PendingReviewEvent> held = m_services.pendingQueue->heldEvents(m_accountID, m_workspaceID);
    // One rating may be in several of these lists at once, for example delivered and still in the
    // queue. The loop adds an event only if its id is absent, so the queue's copy wins and nothing
    // is counted twice.
    const QList<PendingReviewEvent> writing = m_services.pendingQueue->writingEvents(m_accountID, m_workspaceID);
    using Events = const QList<PendingReviewEvent>*;
    for (const Events extra : std::initializer_list<Events>{&m_deliveredEvents, &m_unsavedEvents, &held, &writing})
        for (const PendingReviewEvent& kept : *extra)
            if (std::none_of(events.cbegin(), events.cend(), [&](const PendingReviewEvent& e) { return e.id == kept.id; }))
                events.append(kept);
    setEffective(makeEffectiveReview(m_dashboard, events, m_services.now(), m_services.calendar()));
    // A reload can remove the last card of the selected notebook. The scope then returns to all
    // notebooks instead of pointing at one without cards.
    if (m_selectedCanvasID) {
        const QUuid selected = *m_selectedCanvasID;
        if (std::none_of(m_effective.cards.cbegin(), m_effective.cards.cend(),
                         [&](const WorkspaceReviewCard& card) { return card.canvasID == selected; }))
            setSelectedCanvasID(std::nullopt);
    }
    setPhaseFromCards();
}

void WorkspaceReviewModel::writeUnsavedEvents()
{
    for (const PendingReviewEvent& event : std::as_const(m_unsavedEvents)) {
        // Copied because the callbacks run after the loop's reference to the event may have ended.
        const QUuid id = event.id;
        if (m_writingUnsaved.contains(id))
            continue;
        // Marks the write as under way, so another call before it ends does not enqueue the same
        // rating again.
        m_writingUnsaved.insert(id);
        async::start(
            this, m_services.pendingQueue->enqueueAsync(event),
            [this, id](PendingReviewEvent) {
                m_writingUnsaved.remove(id);
                m_unsavedEvents.removeIf([&](const PendingReviewEvent& e) { return e.id == id; });
                Q_EMIT m_unsavedWriteEnded->fire();
            },
            [this, id](std::exception_ptr error) {
                qCWarning(lcReviewTab).noquote() << "A rating could not be saved:" << errorDescription(error);
                // The event itself stays in m_unsavedEvents, so the next call of
                // writeUnsavedEvents tries it again. The wakeup fires on failure too, or
                // unsavedWritesEnded would go on waiting.
                m_writingUnsaved.remove(id);
                Q_EMIT m_unsavedWriteEnded->fire();
            });
    }
}

QCoro::Task<void> WorkspaceReviewModel::unsavedWritesEnded()
{
    // Each ended write fires the wakeup, so the set is checked again every time: with three writes
    // under way, the first two endings do not finish the wait. Ended does not mean stored, as
    // failed writes leave the set as well.
    QPointer<WorkspaceReviewModel> self(this);
    while (self && !m_writingUnsaved.isEmpty())
        co_await async::signalledOrGone(m_unsavedWriteEnded.get(), &async::Wakeup::fire);
}

// MARK: - Delivery

QCoro::Task<ReviewSyncResult> WorkspaceReviewModel::flushOnce()
{
    // Without a coordinator nothing is sent, and the result is marked queueUnreadable so that it
    // differs from a delivery that merely had nothing to do.
    const QPointer<ReviewSyncCoordinator> coordinator = m_services.syncCoordinator;
    if (!coordinator) {
        ReviewSyncResult none;
        none.queueUnreadable = true;
        co_return none;
    }
    co_return co_await coordinator->flush(m_accountID, m_workspaceID);
}

QCoro::Task<void> WorkspaceReviewModel::syncPendingReviews()
{
    QPointer<WorkspaceReviewModel> self(this);
    if (!co_await acquire())
        co_return;
    co_await syncHoldingTurn();
    if (!self)
        co_return;
    release();
}

QCoro::Task<void> WorkspaceReviewModel::syncHoldingTurn()
{
    QPointer<WorkspaceReviewModel> self(this);
    // A delivery sends what is on disk (or held by the queue): those writes end first.
    writeUnsavedEvents();
    co_await unsavedWritesEnded();
    if (!self)
        co_return;
    // With a session open the ratings are only sent. Phase and dashboard are left alone so the
    // session stays on screen; endStudySession reloads later.
    if (m_session) {
        const ReviewSyncResult result = co_await flushOnce();
        if (!self)
            co_return;
        if (result.synced > 0 || !result.conflictedCardIDs.isEmpty())
            ++m_deliveryGeneration;
        co_return;
    }
    QList<PendingReviewEvent> events;
    try {
        events = m_services.pendingQueue->pendingEvents(m_accountID, m_workspaceID);
    } catch (...) {
    }
    // A queue that could not be read leaves the list empty, so that case also ends here, before
    // the phase turns to syncing.
    if (events.isEmpty())
        co_return;
    setPhase(Phase::of(Phase::Case::syncing));
    const ReviewSyncResult result = co_await flushOnce();
    if (!self)
        co_return;
    // Nothing was accepted and nothing conflicted, so no new dashboard is needed. Recomputing also
    // takes the phase from syncing back to loaded or empty.
    if (result.synced < 1 && result.conflictedCardIDs.isEmpty()) {
        recomputeEffectiveReview();
        co_return;
    }
    // A conflict counts like a delivery: 0 synced with one conflicted card still leads to a fetch,
    // because the card's state has to come from the backend.
    ++m_deliveryGeneration;
    co_await fetchDashboard(false);
}

// MARK: - Effective review

EffectiveWorkspaceReview WorkspaceReviewModel::makeEffectiveReview(const WorkspaceReviewDashboard& dashboard,
                                                                   const QList<PendingReviewEvent>& pendingEvents,
                                                                   const QDateTime& now, const QTimeZone& calendar) const
{
    return makeEffectiveReview(*m_services.scheduler, dashboard, pendingEvents, now, calendar);
}

EffectiveWorkspaceReview WorkspaceReviewModel::makeEffectiveReview(const ReviewScheduling& scheduler,
                                                                   const WorkspaceReviewDashboard& dashboard,
                                                                   const QList<PendingReviewEvent>& pendingEvents,
                                                                   const QDateTime& now, const QTimeZone& calendar)
{
    // Ratings the dashboard already lists are skipped by id; applying them again would count them
    // twice in the statistics.
    QSet<QUuid> delivered;
    delivered.reserve(dashboard.events.size());
    for (const ReviewEventRecord& record : dashboard.events)
        delivered.insert(record.id);

    EffectiveWorkspaceReview result;
    QHash<QUuid, QList<PendingReviewEvent>> byCard;
    for (const PendingReviewEvent& event : pendingEvents) {
        if (delivered.contains(event.id))
            continue;
        result.pendingEvents.append(event);
        byCard[event.cardID].append(event);
    }
    const QHash<QUuid, PendingReviewEvent> latest = ReviewScheduler::latestPendingEventPerCard(byCard);

    result.cards.reserve(dashboard.cards.size());
    for (const WorkspaceReviewCard& card : dashboard.cards) {
        WorkspaceReviewCard applied = card;
        // A pending rating carries the whole schedule that follows from it, so the latest one
        // replaces the card's schedule and earlier ones for that card add nothing. A card due at
        // 10:00 whose latest rating moved it to tomorrow is no longer due at 12:00 today.
        if (const auto kept = latest.constFind(card.id); kept != latest.cend())
            applied.schedule = kept->scheduleAfter;
        // Worked out anew because the schedule may just have been replaced and time has passed
        // since the fetch. A card due exactly now counts as due.
        applied.isDue = applied.schedule.due <= now;
        applied.isNew = applied.schedule.reps == 0;
        result.cards.append(std::move(applied));
    }
    // Four scheduler runs per card are most of the cost; each card's previews depend on that card
    // alone, so a large deck shares them out over the processor's cores.
    const auto preview = [&](WorkspaceReviewCard& card) { card.intervals = scheduler.intervalPreviews(card.schedule, now); };
    // 511 cards stay on this thread and 512 are shared out. blockingMap returns only when all are
    // done, so the captured references stay valid and the sort below sees finished cards.
    if (result.cards.size() >= parallelPreviewThreshold)
        QtConcurrent::blockingMap(result.cards, preview);
    else
        std::for_each(result.cards.begin(), result.cards.end(), preview);
    // Keys made once: the id text is compared only between equal due dates, but sorts often meet them.
    QHash<QUuid, QString> idText;
    idText.reserve(result.cards.size());
    for (const WorkspaceReviewCard& card : std::as_const(result.cards))
        idText.insert(card.id, uuid::upper(card.id));
    // Earliest due first. std::sort does not keep the order of equal elements, so the id text
    // decides ties and cards with the same due date do not change places between recomputes.
    std::sort(result.cards.begin(), result.cards.end(), [&](const WorkspaceReviewCard& a, const WorkspaceReviewCard& b) {
        if (a.schedule.due != b.schedule.due)
            return a.schedule.due < b.schedule.due;
        return idText.value(a.id) < idText.value(b.id);
    });

    // The two lists do not overlap, since pending events the dashboard lists were dropped above.
    QList<ReviewEventRecord> events = dashboard.events;
    events.reserve(events.size() + result.pendingEvents.size());
    for (const PendingReviewEvent& event : std::as_const(result.pendingEvents))
        events.append({event.id, event.canvasID, event.rating, event.reviewedAt});
    result.stats = workspaceReviewStatistics(events, now, dashboard.stats.persistenceAvailable, calendar);
    return result;
}

// MARK: - Scope and previews

void WorkspaceReviewModel::selectScope(std::optional<QUuid> canvasID)
{
    setSelectedCanvasID(canvasID);
    // Cleared on every call, even when the scope stays the same.
    m_flippedPreviewIDs.clear();
    Q_EMIT flippedPreviewIDsChanged();
}

void WorkspaceReviewModel::togglePreviewFlip(const QUuid& cardID)
{
    // remove returns false when the id was not in the set, so one call both tests for a flipped
    // card and turns it back.
    if (!m_flippedPreviewIDs.remove(cardID))
        m_flippedPreviewIDs.insert(cardID);
    Q_EMIT flippedPreviewIDsChanged();
}

// MARK: - Sessions

QString WorkspaceReviewModel::notebookTitle(const std::optional<QUuid>& canvasID) const
{
    if (!canvasID)
        return allNotebooksLabel;
    for (const WorkspaceNotebook& notebook : m_notebooks)
        if (notebook.id == *canvasID)
            return notebook.title;
    // An id that matches no known notebook gets the general label as well.
    return allNotebooksLabel;
}

void WorkspaceReviewModel::startStudySession(std::optional<QUuid> canvasID)
{
    // Without an id the present scope is kept; it is not widened to all notebooks.
    if (canvasID)
        setSelectedCanvasID(canvasID);
    QList<WorkspaceReviewCard> cards = scopedDueCards();
    // Returns before a running session is touched, so asking for a scope with nothing due does not
    // close it, though the selection has already changed.
    if (cards.isEmpty())
        return;
    // A session that is replaced is closed like a skipped end; its unsaved ratings stay with us.
    if (m_session) {
        m_unsavedEvents.append(m_session->unsavedEvents());
        m_session->deleteLater();
    }

    // The callbacks are held by the session, so they check this pointer instead of relying on the
    // model still being there.
    QPointer<WorkspaceReviewModel> self(this);
    WorkspaceReviewSessionModel::Services services{m_services.scheduler, m_services.pendingQueue,
                                                   m_services.syncCoordinator, m_services.makeEventID, m_services.now,
                                                   m_services.clock};
    WorkspaceReviewSessionModel::Callbacks callbacks{
        [self](const PendingReviewEvent& event) {
            if (self)
                self->applyOptimisticRating(event);
        },
        [self] {
            if (self)
                self->markSessionCompleted();
        }};
    auto* session = new WorkspaceReviewSessionModel(std::move(cards), m_accountID, m_workspaceID,
                                                    notebookTitle(m_selectedCanvasID), std::move(services),
                                                    std::move(callbacks), this);
    setSession(session);
    setPhase(Phase::of(Phase::Case::studySession));
}

void WorkspaceReviewModel::applyOptimisticRating(const PendingReviewEvent& event)
{
    // Starts from the ratings already applied, not from the queue, because the write of this one
    // may not have finished. Removing the same id first means a repeated callback counts once.
    QList<PendingReviewEvent> events = m_effective.pendingEvents;
    events.removeIf([&](const PendingReviewEvent& e) { return e.id == event.id; });
    events.append(event);
    // The moment of the rating serves as now, so due flags, previews and statistics all refer to
    // the same instant. The phase is left alone, as the session is still showing.
    setEffective(makeEffectiveReview(m_dashboard, events, event.reviewedAt, m_services.calendar()));
}

void WorkspaceReviewModel::markSessionCompleted()
{
    setPhase(Phase::of(Phase::Case::completedSession));
}

QCoro::Task<void> WorkspaceReviewModel::endStudySession(bool skipSync)
{
    QPointer<WorkspaceReviewModel> self(this);
    // Remembers which session this call is closing, because m_session may point to another one
    // after the wait below.
    QPointer<WorkspaceReviewSessionModel> session = m_session;
    if (!session)
        co_return;
    // Leaving waits for nothing else the tab does: a load or a sync holding its turn may be waiting
    // on a backend that does not answer, and the ratings are on disk already.
    if (!skipSync) {
        // If finish reports false the session stays open and nothing is reloaded.
        const bool finished = co_await session->finish();
        if (!self || !finished || !session)
            co_return;
        // Makes a fetch that is under way ask again, since its answer may predate this delivery.
        ++m_deliveryGeneration;
    }
    if (session != m_session)
        co_return; // closed or replaced meanwhile; whoever did it reloads
    // What is being written lands (or is held by the queue) without the session.
    for (const PendingReviewEvent& refused : session->refusedEvents())
        if (std::none_of(m_unsavedEvents.cbegin(), m_unsavedEvents.cend(), [&](const PendingReviewEvent& e) { return e.id == refused.id; }))
            m_unsavedEvents.append(refused);
    session->deleteLater();
    // The session leaves the screen and the known cards return before the turn is waited for, so a
    // slow load delays only the reload.
    setSession(nullptr);
    setPhaseFromCards();
    if (!co_await acquire())
        co_return;
    co_await fetchDashboard(false);
    if (!self)
        co_return;
    release();
}

} // namespace tovan
