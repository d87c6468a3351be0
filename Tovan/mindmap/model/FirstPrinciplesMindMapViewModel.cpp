/*
 * Holds the state behind a mind map of principles: the data lists, the tree and indexes derived
 * from them, the layout, the viewport and the stored presentation. Replies from the repository
 * come in through refresh() or pollWhileProcessing(), are numbered so that an overtaken one is
 * dropped, and go through apply(), which replaces the data, prunes the presentation and rebuilds
 * the layout. User actions copy the presentation, change the copy, set it, and schedule a delayed
 * save. Coroutines hold a copy of m_alive and must check it after a co_await before they touch a
 * member.
 */
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"

#include "backend/TovanFailurePresentation.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/model/PrincipleEvidenceDerivation.h"
#include "foundation/Async.h"
#include "foundation/ErrorDescription.h"
#include "foundation/LocalizedOrder.h"
#include "foundation/TextFolding.h"
#include "foundation/TovanError.h"
#include "mindmap/model/MindMapFit.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace tovan {

namespace mindmapviewmodel_detail {

// A cancellation of our own or of the network layer: the poll ends without a message.
bool isCancellation(const std::exception_ptr& error)
{
    if (isTaskCancellation(error))
        return true;
    try {
        // The type inside an exception_ptr can only be read by rethrowing it. Rethrowing a null
        // pointer is undefined, so callers pass only a failure they have caught.
        std::rethrow_exception(error);
    } catch (const TransportError& transport) {
        return transport.kind() == TransportError::Kind::cancelled;
    } catch (...) {
    }
    return false;
}

// A stored viewport as it may be used: none when a number is not finite, the zoom kept where zooming
// and centring still work.
std::optional<MindMapStoredViewport> usableViewport(const std::optional<MindMapStoredViewport>& stored)
{
    if (!stored || !std::isfinite(stored->offsetX) || !std::isfinite(stored->offsetY) || !std::isfinite(stored->zoom))
        return std::nullopt;
    MindMapStoredViewport v = *stored;
    // The finite check has to come first: NaN compares false with both bounds and would pass
    // through clamp unchanged.
    v.zoom = std::clamp(v.zoom, CanvasViewport::minimumZoom, CanvasViewport::maximumZoom);
    return v;
}

} // namespace mindmapviewmodel_detail

QString FirstPrinciplesMindMapViewModel::failureSubject()
{
    return QStringLiteral("this principles map");
}

FirstPrinciplesMindMapViewModel::FirstPrinciplesMindMapViewModel(
    QUuid accountID, QUuid notebookID, QString notebookTitle, QList<CanvasPrinciple> topics,
    QList<CanvasPrincipleEvidence> evidence, QList<CanvasPrincipleEvent> events,
    QList<CanvasPrincipleEvidenceProjectionRecord> evidenceProjections, QList<CanvasLearningGap> gaps,
    QList<CanvasQuestion> questions, std::optional<QUuid> initialPrincipleID, NotebookCanvasRepository& repository,
    UpdateParent updateParent, UserDefaults& defaults, ContinuousClock& clock, QObject* parent)
    : QObject(parent), m_accountID(accountID), m_notebookID(notebookID), m_notebookTitle(std::move(notebookTitle)),
      m_repository(repository), m_updateParent(std::move(updateParent)),
      m_store(MindMapPresentationStore::mindMap(defaults)),
      m_clock(clock), m_topics(std::move(topics)), m_evidence(std::move(evidence)), m_events(std::move(events)),
      m_evidenceProjections(std::move(evidenceProjections)), m_gaps(std::move(gaps)), m_questions(std::move(questions))
{
    // The tree must exist before the stored state is loaded, because pruned() and the check of the
    // initial principle look ids up in it.
    m_tree = MindMapTree(m_topics);
    indexEvidence();
    indexGaps();

    m_presentation = pruned(m_store.load(m_accountID, m_notebookID));
    // A requested principle replaces the stored selection; an id the tree does not know leaves
    // that selection alone.
    if (initialPrincipleID && m_tree.contains(*initialPrincipleID))
        m_presentation.selectedNodeID = initialPrincipleID;
    m_presentation.viewport = mindmapviewmodel_detail::usableViewport(m_presentation.viewport);
    // Only a restored viewport counts as established here. Otherwise persistPresentationNow()
    // leaves the viewport out of what it stores until one is set.
    if (m_presentation.viewport) {
        m_viewport.offset = {m_presentation.viewport->offsetX, m_presentation.viewport->offsetY};
        m_viewport.zoom = m_presentation.viewport->zoom;
        m_viewportEstablished = true;
    }
    // Built here whatever the size, so the first frame has a tree.
    m_layout = MindMapLayout::build(m_topics, m_presentation.collapsedNodeIDs, m_presentation.focusedBranchID);
}

FirstPrinciplesMindMapViewModel::~FirstPrinciplesMindMapViewModel()
{
    *m_alive = false;
    // The flag is cleared before the stop is requested, so a coroutine that resumes because of the
    // stop already sees it and leaves without using this object.
    m_lifetime.request_stop();
    // This drops a save that is still waiting, and its callback captures this.
    m_persistenceTimer.cancel();
    // A layout job may still be running. It works on its own copies, so it can finish after the
    // watcher and this object are gone.
    delete m_layoutWatcher;
}

std::unique_ptr<FirstPrinciplesMindMapViewModel>
FirstPrinciplesMindMapViewModel::forNotebook(QUuid accountID, NotebookCanvasModel& notebook, UserDefaults& defaults,
                                             ContinuousClock& clock, QObject* parent)
{
    // The lists are taken as they stand at this call, and nothing here subscribes to later changes
    // of the notebook. Data flows back to it through the callback from updating().
    const QString title = notebook.notebook() ? notebook.notebook()->title : QStringLiteral("Notebook");
    return std::make_unique<FirstPrinciplesMindMapViewModel>(
        accountID, notebook.notebookID(), title, notebook.principles(), notebook.principleEvidence(),
        notebook.principleEvents(), notebook.principleEvidenceProjections(), notebook.gaps(), notebook.questions(),
        notebook.initialPrincipleID(), notebook.repository(), updating(&notebook), defaults, clock, parent);
}

FirstPrinciplesMindMapViewModel::UpdateParent FirstPrinciplesMindMapViewModel::updating(NotebookCanvasModel* notebook)
{
    // QPointer turns null when the notebook is destroyed, so a reply that arrives later is simply
    // not handed on.
    return [guard = QPointer<NotebookCanvasModel>(notebook)](const CanvasPrinciplesResponse& response) {
        if (guard)
            guard->applyPrinciples(response);
    };
}

// --- setters

#define TOVAN_MIND_MAP_SETTER(Type, name, member, signal)                                                       \
    void FirstPrinciplesMindMapViewModel::name(Type value)                                                       \
    {                                                                                                            \
        if (member == value)                                                                                     \
            return;                                                                                              \
        member = std::move(value);                                                                               \
        Q_EMIT signal();                                                                                         \
    }

// An equal value returns before the signal, so apply() can call these setters on each poll without
// waking the views for nothing. Fields with a tree, index or cache derived from them have a setter
// written out below.
TOVAN_MIND_MAP_SETTER(QList<CanvasPrincipleEvidence>, setEvidence, m_evidence, evidenceChanged)
TOVAN_MIND_MAP_SETTER(QList<CanvasQuestion>, setQuestions, m_questions, questionsChanged)
TOVAN_MIND_MAP_SETTER(MindMapLayout, setLayout, m_layout, layoutChanged)
TOVAN_MIND_MAP_SETTER(bool, setIsRefreshing, m_isRefreshing, isRefreshingChanged)
TOVAN_MIND_MAP_SETTER(bool, setIsGenerating, m_isGenerating, isGeneratingChanged)
TOVAN_MIND_MAP_SETTER(bool, setServerGenerationInProgress, m_serverGenerationInProgress,
                      serverGenerationInProgressChanged)
TOVAN_MIND_MAP_SETTER(std::optional<QString>, setErrorMessage, m_errorMessage, errorMessageChanged)
TOVAN_MIND_MAP_SETTER(MindMapPresentationState, setPresentation, m_presentation, presentationChanged)

#undef TOVAN_MIND_MAP_SETTER

void FirstPrinciplesMindMapViewModel::setTopics(QList<CanvasPrinciple> value)
{
    if (m_topics == value)
        return;
    m_topics = std::move(value);
    // The tree hands out positions in m_topics, so it must be rebuilt with the list and before the
    // signal, or a slot would read the wrong topic. Both search caches depend on the topics too.
    m_tree = MindMapTree(m_topics);
    m_searchResults.reset();
    m_foldedTopics.reset();
    Q_EMIT topicsChanged();
}

void FirstPrinciplesMindMapViewModel::setEvents(QList<CanvasPrincipleEvent> value)
{
    if (m_events == value)
        return;
    m_events = std::move(value);
    // Reindexed before the signal, so a slot that asks for an evidence projection gets one that
    // matches the new events.
    indexEvidence();
    Q_EMIT eventsChanged();
}

void FirstPrinciplesMindMapViewModel::setEvidenceProjections(QList<CanvasPrincipleEvidenceProjectionRecord> value)
{
    if (m_evidenceProjections == value)
        return;
    m_evidenceProjections = std::move(value);
    // The index stores positions in the list just replaced, so the old ones may point at another
    // record or past the end.
    indexEvidence();
    Q_EMIT evidenceProjectionsChanged();
}

void FirstPrinciplesMindMapViewModel::setGaps(QList<CanvasLearningGap> value)
{
    if (m_gaps == value)
        return;
    m_gaps = std::move(value);
    indexGaps();
    Q_EMIT gapsChanged();
}

void FirstPrinciplesMindMapViewModel::setViewport(CanvasViewport value)
{
    // Set even when the value is unchanged: a fit that lands on the placeholder's own numbers
    // still counts as a fit and may be stored.
    m_viewportEstablished = true;
    if (m_viewport == value)
        return;
    m_viewport = value;
    Q_EMIT viewportChanged();
}

void FirstPrinciplesMindMapViewModel::setSearchText(QString value)
{
    // The cursor is reset even for the same text, while the cached results are dropped only when
    // the text differs.
    m_searchCursor = -1;
    if (m_searchText == value)
        return;
    m_searchText = std::move(value);
    m_searchResults.reset();
    Q_EMIT searchTextChanged();
}

void FirstPrinciplesMindMapViewModel::clearError()
{
    setErrorMessage(std::nullopt);
}

// --- indexes

void FirstPrinciplesMindMapViewModel::indexEvidence()
{
    m_eventsByID = principleEventsByID(m_events);
    m_eventsByPrinciple.clear();
    for (const CanvasPrincipleEvent& e : std::as_const(m_events))
        m_eventsByPrinciple[e.principleTopicId].append(e);
    m_recordByPrinciple.clear();
    // With several records for one principle, the first in the list wins.
    for (qsizetype i = 0; i < m_evidenceProjections.size(); ++i)
        if (!m_recordByPrinciple.contains(m_evidenceProjections[i].principleTopicId))
            m_recordByPrinciple.insert(m_evidenceProjections[i].principleTopicId, i);
}

void FirstPrinciplesMindMapViewModel::indexGaps()
{
    // Keeps one active gap per principle, the one detected last. Of two gaps from 10:00 and 10:05
    // the second is kept, and at equal times the greater id wins, so the choice does not depend on
    // the order of the list.
    m_gapByPrinciple.clear();
    for (qsizetype i = 0; i < m_gaps.size(); ++i) {
        const CanvasLearningGap& g = m_gaps[i];
        if (!g.isActive())
            continue;
        const auto it = m_gapByPrinciple.find(g.principle());
        if (it == m_gapByPrinciple.end()) {
            m_gapByPrinciple.insert(g.principle(), i);
            continue;
        }
        const CanvasLearningGap& best = m_gaps[*it];
        if (g.detectedAt > best.detectedAt || (g.detectedAt == best.detectedAt && compareUuidText(g.id, best.id) > 0))
            *it = i;
    }
}

// --- loading

QCoro::Task<void> FirstPrinciplesMindMapViewModel::refresh(bool generate)
{
    // The copy lives in the coroutine frame, so it can still be read after this object has been
    // destroyed during the await.
    const Alive alive = m_alive;
    // Generating and refreshing have a flag each: one of each kind may run at once, but a second
    // call of the same kind returns without a request.
    if (generate) {
        if (m_isGenerating)
            co_return;
        setIsGenerating(true);
    } else {
        if (m_isRefreshing)
            co_return;
        setIsRefreshing(true);
    }
    setErrorMessage(std::nullopt);
    // Numbered when sent, not when answered, so applyIfNewest() can tell which of two overlapping
    // requests was started later.
    const quint64 request = ++m_nextRequest;
    std::exception_ptr failure;
    try {
        const CanvasPrinciplesResponse response =
            co_await m_repository.fetchPrinciples(m_notebookID, generate, m_lifetime.get_token());
        if (!*alive)
            co_return;
        applyIfNewest(response, request);
    } catch (...) {
        failure = std::current_exception();
    }
    // The await may also have ended by an exception, so the check is needed again before any
    // member is used.
    if (!*alive)
        co_return;
    // Cancellations are not filtered here. The destructor's own stop does not reach this line,
    // since it clears the flag first.
    if (failure)
        reportFailure(failure);
    if (generate)
        setIsGenerating(false);
    else
        setIsRefreshing(false);
}

QCoro::Task<void> FirstPrinciplesMindMapViewModel::generateIfNeeded(std::stop_token stop)
{
    // A map that has topics, or one the server is already working on, needs no new generation.
    if (m_serverGenerationInProgress || !m_topics.isEmpty())
        co_return;
    const Alive alive = m_alive;
    co_await refresh(true);
    // refresh() does not take this token, so a stop by the caller does not cancel the generation
    // request; it only prevents the polling that would follow.
    if (!*alive || stop.stop_requested())
        co_return;
    // Returns at once unless the reply left the generation marked as processing.
    co_await pollWhileProcessing(stop);
}

bool FirstPrinciplesMindMapViewModel::hasAnsweredQuestion() const
{
    // A stale answer counts as well as a ready one; a list without questions gives false.
    return std::any_of(m_questions.cbegin(), m_questions.cend(), [](const CanvasQuestion& q) {
        return q.answerStatus == CanvasAnswerStatus::ready || q.answerStatus == CanvasAnswerStatus::stale;
    });
}

QCoro::Task<void> FirstPrinciplesMindMapViewModel::pollWhileProcessing(std::stop_token stop)
{
    const Alive alive = m_alive;
    // Joins the caller's token and the lifetime token into one, since the sleep and the fetch each
    // take a single token. If either was stopped before, its callback runs during construction and
    // the first check in the loop ends the poll. The source is declared first, so it outlives both
    // callbacks.
    std::stop_source poll;
    const std::stop_callback byCaller(stop, [&poll] { poll.request_stop(); });
    const std::stop_callback byLifetime(m_lifetime.get_token(), [&poll] { poll.request_stop(); });
    ContinuousClock& clock = m_clock;
    int reads = 0;
    while (m_serverGenerationInProgress) {
        if (poll.stop_requested())
            co_return;
        std::exception_ptr failure;
        try {
            co_await async::sleep(clock, pollInterval, poll.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
        // Comes before the failure is looked at, because reporting it would write to members.
        if (!*alive)
            co_return;
        if (failure) {
            if (!mindmapviewmodel_detail::isCancellation(failure))
                reportFailure(failure);
            co_return;
        }
        // The sleep may end normally although a stop was requested in the meantime; this saves a
        // useless fetch.
        if (poll.stop_requested())
            co_return;

        // Numbered after the sleep, so a refresh started during the wait gets the lower number and
        // this read counts as the later one.
        const quint64 request = ++m_nextRequest;
        std::optional<CanvasPrinciplesResponse> response;
        try {
            response = co_await m_repository.fetchPrinciples(m_notebookID, false, poll.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive)
            co_return;
        // The first failed read ends the poll without a retry. The in-progress flag keeps its
        // value, so a later call can take the polling up again.
        if (failure) {
            if (!mindmapviewmodel_detail::isCancellation(failure))
                reportFailure(failure);
            co_return;
        }
        // Only an accepted reply clears the message; an overtaken one says nothing about the
        // current state.
        if (applyIfNewest(*response, request))
            setErrorMessage(std::nullopt);
        // Overtaken replies count towards the limit as well. With a limit of 3 the poll would end
        // after the third read, even if the server still reported processing.
        if (++reads >= maximumPollReads)
            co_return;
    }
}

void FirstPrinciplesMindMapViewModel::reportFailure(const std::exception_ptr& error)
{
    const TovanFailurePresentation presentation(error, failureSubject());
    setErrorMessage(presentation.title + QStringLiteral(". ") + presentation.message);
}

// For example, if request 4 has been applied and the reply to request 3 arrives late, 3 <= 4 and
// it is dropped. Returns whether the reply was used.
bool FirstPrinciplesMindMapViewModel::applyIfNewest(const CanvasPrinciplesResponse& response, quint64 request)
{
    // A read that was overtaken by a later request's reply (a slow "processing" read after the
    // generation's answer) would empty the map and the notebook's learning record.
    if (request <= m_appliedRequest)
        return false;
    m_appliedRequest = request;
    apply(response);
    // The parent hears only of accepted replies, and only after this model has taken them over.
    if (m_updateParent)
        m_updateParent(response);
    return true;
}

void FirstPrinciplesMindMapViewModel::apply(const CanvasPrinciplesResponse& response)
{
    // The topics go first because they rebuild the tree that pruned() reads below; the layout
    // comes after the pruning because it uses the collapsed and focused ids.
    setTopics(response.principles);
    setEvidence(response.evidence);
    setEvents(response.principleEvents);
    // A reply without projections clears the old ones, and evidenceProjection() then derives its
    // result from the events.
    setEvidenceProjections(response.evidenceProjections.value_or(QList<CanvasPrincipleEvidenceProjectionRecord>{}));
    setGaps(response.gaps);
    // Any other status text counts as finished and ends the loop in pollWhileProcessing().
    setServerGenerationInProgress(response.generationStatus == QStringLiteral("processing"));
    setPresentation(pruned(m_presentation));
    rebuildLayout();
    schedulePresentationSave();
}

// Drops ids the current tree no longer supports and leaves the viewport alone. A collapsed node
// that has lost its children stays in the set as long as it exists.
MindMapPresentationState FirstPrinciplesMindMapViewModel::pruned(MindMapPresentationState state) const
{
    QSet<QUuid> kept;
    for (const QUuid& id : std::as_const(state.collapsedNodeIDs))
        if (m_tree.contains(id))
            kept.insert(id);
    state.collapsedNodeIDs = std::move(kept);
    // A focused node must still have a child.
    if (state.focusedBranchID && !m_tree.hasChildren(*state.focusedBranchID))
        state.focusedBranchID.reset();
    if (state.selectedNodeID && !m_tree.contains(*state.selectedNodeID))
        state.selectedNodeID.reset();
    return state;
}

// --- layout

void FirstPrinciplesMindMapViewModel::rebuildLayout(std::optional<CenterTarget> target)
{
    // A job started for an earlier state must not overwrite this one, so the counter marks its
    // result as outdated.
    ++m_layoutGeneration;
    // A function started with QtConcurrent::run cannot be cancelled. The old job runs to its end,
    // and cutting the connection is what discards its result.
    if (m_layoutWatcher) {
        m_layoutWatcher->disconnect(this);
        m_layoutWatcher->deleteLater();
        m_layoutWatcher = nullptr;
    }
    // Small maps are laid out before this returns. Larger ones keep showing the old layout until
    // the worker is done, so callers must not count on the new one yet.
    if (m_topics.size() < backgroundLayoutThreshold) {
        setLayout(MindMapLayout::build(m_topics, m_presentation.collapsedNodeIDs, m_presentation.focusedBranchID));
        if (target)
            center(*target);
        return;
    }
    auto* watcher = new QFutureWatcher<MindMapLayout>(this);
    m_layoutWatcher = watcher;
    const quint64 generation = m_layoutGeneration;
    // Connected before setFuture(), so a job that finishes very quickly cannot be missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, target] {
        watcher->deleteLater();
        if (m_layoutWatcher != watcher || generation != m_layoutGeneration)
            return;
        m_layoutWatcher = nullptr;
        setLayout(watcher->result());
        // Centring waits for the new layout, since the node may have moved or may not have had a
        // point in the old one.
        if (target)
            center(*target);
    });
    // The inputs are captured by value, so the worker thread never reads members that the owner's
    // thread may change. The containers share their data, which keeps the copies cheap.
    watcher->setFuture(QtConcurrent::run([topics = m_topics, collapsed = m_presentation.collapsedNodeIDs,
                                          focus = m_presentation.focusedBranchID] {
        return MindMapLayout::build(topics, collapsed, focus);
    }));
}

void FirstPrinciplesMindMapViewModel::center(const CenterTarget& target)
{
    // A null id stands for the first node of the layout. A node that has no point in the layout
    // leaves the viewport as it is.
    const QUuid id = target.id.isNull() ? m_layout.orderedIDs.value(0) : target.id;
    const auto point = m_layout.points.constFind(id);
    if (point == m_layout.points.cend())
        return;
    if (target.onlyWhenOutOfView) {
        // The anchor is the middle of the card's left edge: in view with room for the card's start.
        const QPointF shown = m_viewport.viewPoint(point->anchor);
        // In a view of 800 by 600 the room runs from 0 to 680 across and from 24 to 576 down. A
        // view too small for the margins gives an empty rectangle, which contains no point, so the
        // map is centred.
        const QRectF room(0, 24, std::max(target.size.width() - 120, 0.0), std::max(target.size.height() - 48, 0.0));
        if (room.contains(shown))
            return;
    }
    CanvasViewport next;
    // Centring may zoom in but never out: with a minimum of 0.7, a zoom of 0.5 becomes 0.7 and a
    // zoom of 1.2 stays.
    next.zoom = std::max(m_viewport.zoom, target.minimumZoom);
    // Solves for the offset that puts the scaled anchor at the wanted place. With width 1000,
    // position 0.38, anchor x 200 and zoom 0.7 it is 380 - 140 = 240.
    next.offset = {target.size.width() * target.horizontalPosition - point->anchor.x * next.zoom,
                   target.size.height() * 0.5 - point->anchor.y * next.zoom};
    setViewport(next);
    if (target.selects)
        select(id);
    // The caller's own save may have run before a background layout finished, so the new viewport
    // needs a save of its own.
    schedulePresentationSave();
}

// --- queries

std::optional<CanvasPrinciple> FirstPrinciplesMindMapViewModel::topic(const QUuid& id) const
{
    if (const CanvasPrinciple* found = findTopic(id))
        return *found;
    return std::nullopt;
}

const CanvasPrinciple* FirstPrinciplesMindMapViewModel::findTopic(const QUuid& id) const
{
    // The pointer leads into m_topics and is valid only until the topics are replaced; topic()
    // returns a copy instead.
    const int index = m_tree.indexOf(id);
    return index < 0 ? nullptr : &m_topics[index];
}

std::optional<CanvasLearningGap> FirstPrinciplesMindMapViewModel::gap(const QUuid& principleID) const
{
    const auto it = m_gapByPrinciple.constFind(principleID);
    if (it == m_gapByPrinciple.cend())
        return std::nullopt;
    return m_gaps[*it];
}

PrincipleEvidenceProjection FirstPrinciplesMindMapViewModel::evidenceProjection(const QUuid& principleID,
                                                                                const QDateTime& now) const
{
    // A supplied record is preferred. If there is none, or it yields no projection from the known
    // events, the result is derived from the principle's own events, which may be an empty list.
    const auto record = m_recordByPrinciple.constFind(principleID);
    if (record != m_recordByPrinciple.cend())
        if (auto projection = m_evidenceProjections[*record].principleEvidenceProjections(m_eventsByID))
            return *projection;
    return principleEvidence::derive(m_eventsByPrinciple.value(principleID), now, principleEvidence::fadingAfterDays);
}

QList<CanvasPrinciple> FirstPrinciplesMindMapViewModel::children(const QUuid& id) const
{
    QList<CanvasPrinciple> out;
    const QList<int>& indices = m_tree.childIndices(id);
    out.reserve(indices.size());
    for (int i : indices)
        out.append(m_topics[i]);
    // Sorted by position, then by case-sensitive title; the stable sort leaves full ties in the
    // order the tree gave them.
    std::stable_sort(out.begin(), out.end(), [](const CanvasPrinciple& a, const CanvasPrinciple& b) {
        if (a.position != b.position)
            return a.position < b.position;
        return QString::compare(a.title, b.title, Qt::CaseSensitive) < 0;
    });
    return out;
}

qsizetype FirstPrinciplesMindMapViewModel::hiddenDescendantCount(const QUuid& id) const
{
    // Looks only at the node's own state: an open node inside a collapsed branch reports 0.
    return m_presentation.collapsedNodeIDs.contains(id) ? m_tree.descendantCount(id) : 0;
}

bool FirstPrinciplesMindMapViewModel::allBranchesCollapsed() const
{
    const QList<QUuid>& parents = m_tree.parentIDs();
    // all_of is true for an empty range, so without this check a map with no branches would count
    // as fully collapsed.
    if (parents.isEmpty())
        return false;
    return std::all_of(parents.cbegin(), parents.cend(),
                       [&](const QUuid& id) { return m_presentation.collapsedNodeIDs.contains(id); });
}

const QList<QUuid>& FirstPrinciplesMindMapViewModel::searchResultIDs() const
{
    // The results are computed on first use and kept until the topics or the search text change.
    // The returned reference is valid only that long.
    if (m_searchResults)
        return *m_searchResults;
    // Filled before the query is checked, so a blank search is cached as an empty result too.
    m_searchResults.emplace();
    const QString query = text::fold(text::trimmed(m_searchText));
    if (query.isEmpty())
        return *m_searchResults;
    struct Candidate {
        int rank;
        const CanvasPrinciple* principle;
    };
    // The folded texts do not depend on the query, so typing another letter reuses them. They run
    // parallel to m_topics and are dropped with it.
    if (!m_foldedTopics || m_foldedTopics->size() != m_topics.size()) {
        m_foldedTopics.emplace();
        m_foldedTopics->reserve(m_topics.size());
        for (const CanvasPrinciple& p : std::as_const(m_topics))
            m_foldedTopics->append({text::fold(p.title), text::fold(p.reason)});
    }
    QList<Candidate> candidates;
    for (qsizetype i = 0; i < m_topics.size(); ++i) {
        const FoldedTopic& folded = (*m_foldedTopics)[i];
        const QString& title = folded.title;
        // The first match decides. For the folded query "force", the title "force" ranks 0, "force
        // field" 1, "net force" 2, and a match in the reason alone 3.
        int rank;
        if (title == query)
            rank = 0;
        else if (title.startsWith(query))
            rank = 1;
        else if (title.contains(query))
            rank = 2;
        else if (folded.reason.contains(query))
            rank = 3;
        else
            continue;
        candidates.append({rank, &m_topics[i]});
    }
    // Within a rank the map's own position decides, then the title in localized order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.principle->position != b.principle->position)
            return a.principle->position < b.principle->position;
        return text::localizedStandardCompare(a.principle->title, b.principle->title) < 0;
    });
    m_searchResults->reserve(candidates.size());
    for (const Candidate& c : std::as_const(candidates))
        m_searchResults->append(c.principle->id);
    return *m_searchResults;
}

// --- tree state

void FirstPrinciplesMindMapViewModel::toggleCollapsed(const QUuid& id, bool includingDescendants)
{
    // Without includingDescendants the nodes below keep their own state, so opening a branch again
    // shows its inner branches as they were left.
    const QSet<QUuid> descendants = m_tree.descendantIDs(id);
    MindMapPresentationState next = m_presentation;
    if (!next.collapsedNodeIDs.contains(id)) {
        next.collapsedNodeIDs.insert(id);
        if (includingDescendants)
            next.collapsedNodeIDs.unite(descendants);
    } else {
        next.collapsedNodeIDs.remove(id);
        if (includingDescendants)
            next.collapsedNodeIDs.subtract(descendants);
    }
    setPresentation(std::move(next));
    rebuildLayout();
    schedulePresentationSave();
}

void FirstPrinciplesMindMapViewModel::expandAll()
{
    // Focus and selection are kept; only the collapsed set is emptied.
    MindMapPresentationState next = m_presentation;
    next.collapsedNodeIDs.clear();
    setPresentation(std::move(next));
    rebuildLayout();
    schedulePresentationSave();
}

void FirstPrinciplesMindMapViewModel::collapseAll(QSizeF viewSize)
{
    MindMapPresentationState next = m_presentation;
    const QList<QUuid>& parents = m_tree.parentIDs();
    next.collapsedNodeIDs = QSet<QUuid>(parents.cbegin(), parents.cend());
    setPresentation(std::move(next));
    // An empty view size gives nothing to centre in, so the layout is rebuilt without a target.
    // Otherwise the null id makes center() take the first node, and the minimum zoom of 0 keeps
    // the current zoom. A view 700 wide places it at 350, one 1000 wide at 380.
    std::optional<CenterTarget> root;
    if (!viewSize.isEmpty())
        root = CenterTarget{{}, viewSize, 0, viewSize.width() < 760 ? 0.5 : 0.38, true, false};
    rebuildLayout(root);
    schedulePresentationSave();
}

void FirstPrinciplesMindMapViewModel::focusBranch(const QUuid& id, QSizeF viewSize)
{
    // A leaf cannot be focused; pruned() would remove such a focus with the next reply anyway.
    if (!m_tree.hasChildren(id))
        return;
    MindMapPresentationState next = m_presentation;
    next.focusedBranchID = id;
    next.selectedNodeID = id;
    setPresentation(std::move(next));
    rebuildLayout(CenterTarget{id, viewSize, 0.7, 0.5});
    schedulePresentationSave();
}

void FirstPrinciplesMindMapViewModel::clearFocus()
{
    // No target is passed to the rebuild, so the viewport and the selection stay as they are.
    MindMapPresentationState next = m_presentation;
    next.focusedBranchID.reset();
    setPresentation(std::move(next));
    rebuildLayout();
    schedulePresentationSave();
}

void FirstPrinciplesMindMapViewModel::select(std::optional<QUuid> id)
{
    // The id is not checked against the tree. The layout does not depend on the selection, so no
    // rebuild is needed.
    MindMapPresentationState next = m_presentation;
    next.selectedNodeID = id;
    setPresentation(std::move(next));
    schedulePresentationSave();
}

void FirstPrinciplesMindMapViewModel::reveal(const QUuid& id, QSizeF viewSize)
{
    if (!m_tree.contains(id))
        return;
    MindMapPresentationState next = m_presentation;
    // Opens the branches above the node so that it gets a place in the layout; its own collapsed
    // state is not changed.
    next.collapsedNodeIDs.subtract(m_tree.ancestorIDs(id));
    // The focus is dropped only when it would hide the node, that is when the node is neither the
    // focused one nor below it.
    if (next.focusedBranchID && *next.focusedBranchID != id && !m_tree.descendantIDs(*next.focusedBranchID).contains(id))
        next.focusedBranchID.reset();
    next.selectedNodeID = id;
    setPresentation(std::move(next));
    rebuildLayout(CenterTarget{id, viewSize, 0.82, viewSize.width() < 760 ? 0.5 : 0.38});
    schedulePresentationSave();
}

// --- viewport

void FirstPrinciplesMindMapViewModel::fit(QSizeF viewSize, const QList<QRectF>& keepClear)
{
    const double w = viewSize.width();
    const double h = viewSize.height();
    CanvasViewport next;
    if (m_layout.points.isEmpty()) {
        // Puts the map's origin in the middle of the view: 400, 300 for a view of 800 by 600.
        next.offset = {w / 2, h / 2};
        next.zoom = 1;
        // An empty map is not fitted yet: the first concepts still get their fit.
        if (m_viewport != next) {
            m_viewport = next;
            Q_EMIT viewportChanged();
        }
    } else {
        setViewport(mindMapFit::clearOf(m_layout, viewSize, keepClear));
    }
    schedulePresentationSave();
}

void FirstPrinciplesMindMapViewModel::resetView(QSizeF viewSize)
{
    if (!m_layout.orderedIDs.isEmpty()) {
        const auto point = m_layout.points.constFind(m_layout.orderedIDs.first());
        if (point != m_layout.points.cend()) {
            CanvasViewport next;
            // At zoom 1 the first node's anchor lands 116 from the left edge and at half height:
            // an anchor x of 40 gives an offset of 76.
            next.offset = {116 - point->anchor.x, viewSize.height() / 2 - point->anchor.y};
            next.zoom = 1;
            setViewport(next);
            schedulePresentationSave();
            return;
        }
    }
    // With no node to show, the member is written directly, as in fit(), so the viewport is not
    // marked as established. No save is scheduled here.
    CanvasViewport next;
    next.offset = {viewSize.width() / 2, viewSize.height() / 2};
    next.zoom = 1;
    if (m_viewport != next) {
        m_viewport = next;
        Q_EMIT viewportChanged();
    }
}

// --- persistence

void FirstPrinciplesMindMapViewModel::schedulePresentationSave()
{
    // Restarting the timer turns a burst of changes into a single save, made after the last of
    // them.
    m_persistenceTimer.cancel();
    m_persistenceTimer = m_clock.schedule(presentationSaveDelay, [this] { persistPresentationNow(); });
}

void FirstPrinciplesMindMapViewModel::persistPresentationNow()
{
    // A direct call also replaces the waiting save, which would otherwise write the same state a
    // second time.
    m_persistenceTimer.cancel();
    // Before the viewport was restored, fitted or moved, the live one is only the placeholder at the
    // origin; storing it would keep the map from ever being fitted.
    if (m_viewportEstablished) {
        // Viewport changes reach the presentation only here, so m_presentation.viewport can lag
        // behind m_viewport between saves. If the numbers differ, presentationChanged is emitted.
        MindMapPresentationState next = m_presentation;
        next.viewport = MindMapStoredViewport{m_viewport.offset.x, m_viewport.offset.y, m_viewport.zoom};
        setPresentation(std::move(next));
    }
    m_store.save(m_presentation, m_accountID, m_notebookID);
}

} // namespace tovan
