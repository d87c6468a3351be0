/*
 * Holds the state of one open notebook and emits signals as it changes. load and refresh fetch a
 * snapshot under a ticket taken before the request; applySnapshotReply drops a reply older than
 * the last applied one, and applySnapshotAt merges the others. Questions with a running stream or
 * a later local change keep what the model holds, which works only where an edit calls touchLocal,
 * as upsertQuestion and the three mark methods do. Coroutines copy m_alive before they wait and
 * test it afterwards, since the model may be destroyed meanwhile. The composer's draft goes
 * through an UnsentTextStore once keepUnsentTextIn has set one.
 */
#include "canvas/model/NotebookCanvasModel.h"

#include "backend/TovanFailurePresentation.h"
#include "canvas/model/NotebookCanvasModelSupport.h"
#include "contracts/canvas/CanvasFollowupBackfillResponse.h"
#include "foundation/TextFolding.h"
#include "foundation/UnsentTextStore.h"

#include <algorithm>

namespace tovan {

namespace {
namespace canvasmodelcore_detail {

// A streaming answer the backend has not touched for this long is held as failed.
constexpr qint64 staleStreamingMs = 120'000;

QString snapshotFailureText(const TovanFailurePresentation& presentation)
{
    // Title "Offline" and message "Try later" give "Offline. Try later", so a title that already
    // ends in a full stop would show two.
    return presentation.title + QStringLiteral(". ") + presentation.message;
}

QString snapshotFailureText(const std::exception_ptr& error)
{
    return snapshotFailureText(TovanFailurePresentation(error, QStringLiteral("this notebook")));
}

using GapContextMap = QHash<QUuid, CanvasQuestionGapContext>;
using CitationMap = QHash<QUuid, QList<CanvasCitation>>;
using FollowupMap = QHash<QUuid, QStringList>;
using TextMap = QHash<QUuid, QString>;

QString arrangementKey(const std::optional<QUuid>& focused)
{
    // An upper-case UUID holds only hex digits and hyphens, so no focused question's key can
    // collide with the lower-case word.
    return focused ? focused->toString(QUuid::WithoutBraces).toUpper() : QStringLiteral("overview");
}

} // namespace canvasmodelcore_detail
} // namespace

QString NotebookCanvasModel::rawValue(InsightMode mode)
{
    // There is no default case, so a compiler can point out a mode added without a name. A value
    // outside the enum falls through to the null string below.
    switch (mode) {
    case InsightMode::notes: return QStringLiteral("Notes");
    case InsightMode::flashcards: return QStringLiteral("Flashcards");
    case InsightMode::principles: return QStringLiteral("Principles");
    }
    return {};
}

// Construction fetches nothing; the content comes with load. The two request ids start as fresh
// UUIDs because their setters ignore an equal value: asking for the same place again is announced
// only if it carries a new id.
NotebookCanvasModel::NotebookCanvasModel(QUuid notebookID, std::optional<QUuid> initialQuestionID,
                                         std::optional<QUuid> initialPrincipleID,
                                         NotebookCanvasRepository& repository, WallClock now, QObject* parent)
    : QObject(parent), m_notebookID(notebookID), m_initialQuestionID(initialQuestionID),
      m_initialPrincipleID(initialPrincipleID), m_repository(repository), m_now(std::move(now)),
      m_sourceNavigationRequestID(QUuid::createUuid()), m_questionFocusRequestID(QUuid::createUuid())
{
}

NotebookCanvasModel::~NotebookCanvasModel()
{
    // Home, a link, another section or the closed window: the draft waits for the notebook's return.
    if (m_unsentTextStore)
        m_unsentTextStore->keep(m_unsentTextAccount, unsentEntries());
    // Operations resumed by the stop below find the model gone before they touch it.
    *m_alive = false;
    // The stop comes last because it may resume waiting operations at once. With m_alive still
    // true, a resumed load would set state and emit signals on a model that is being destroyed.
    m_lifetime.request_stop();
}

// Gives the store the draft as it is at the moment of the call, even when the text is empty. Once
// m_notebookGone is set the list is empty, which covers both the watch callback and the
// destructor. Until a snapshot has brought the notebook, the entry keeps its default workspace.
QList<UnsentTextStore::Entry> NotebookCanvasModel::unsentEntries() const
{
    if (m_notebookGone)
        return {};
    UnsentTextStore::Entry entry{{UnsentTextStore::Place::composer, m_notebookID}, unsentText()};
    // Its own, as the backend sent it: a link may name another workspace than the notebook's.
    if (m_notebook)
        entry.workspace = m_notebook->workspaceId;
    return {entry};
}

// The store is held as a plain pointer and used again in the destructor, so it must outlive the
// model. Held text is put back before the signals are connected, so restoring it does not count as
// a new edit. Call this once per model: a second call would connect the lambda again and report a
// change twice.
void NotebookCanvasModel::keepUnsentTextIn(UnsentTextStore& store, const QUuid& account)
{
    m_unsentTextStore = &store;
    m_unsentTextAccount = account;
    const UnsentTextStore::Key key{UnsentTextStore::Place::composer, m_notebookID};
    // Something typed since is newer; the held text stays held.
    if (text::trimmed(m_composerText).isEmpty())
        if (std::optional<QString> text = store.take(account, key))
            setComposerText(std::move(*text));
    store.watch(this, account, [this] { return unsentEntries(); });
    // Typed, cleared, sent or taken by the backend: the draft on disk follows within moments, so a
    // crash loses at most those.
    const auto changed = [this] { m_unsentTextStore->liveTextChanged(m_unsentTextAccount); };
    connect(this, &NotebookCanvasModel::composerTextChanged, this, changed);
    connect(this, &NotebookCanvasModel::confirmedQuestionIDsChanged, this, changed);
}

// Without a supplied clock the system's UTC time is used. The same clock stamps
// markAnswerStreaming and measures the age of a stream in applySnapshotAt, so the two stay
// comparable.
QDateTime NotebookCanvasModel::now() const { return m_now ? m_now() : QDateTime::currentDateTimeUtc(); }

std::optional<QString> NotebookCanvasModel::failureText() const
{
    if (const auto* failed = std::get_if<Failed>(&m_state))
        return failed->message;
    return std::nullopt;
}

// Unlike the setters below, this announces even an equal state, so a second load started while one
// is waiting emits stateChanged again.
void NotebookCanvasModel::setState(State state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

// Stores and announces only a different value.
#define TOVAN_CANVAS_MODEL_SETTER(Type, Setter, member, signal)                                                      \
    void NotebookCanvasModel::Setter(Type value)                                                                     \
    {                                                                                                                \
        if (member == value)                                                                                         \
            return;                                                                                                  \
        member = std::move(value);                                                                                   \
        Q_EMIT signal();                                                                                             \
    }

// The member is written before the signal, so a slot already reads the new value, and the equality
// test ends loops in which a slot sets the same value back. Map types go in through the aliases
// above because the preprocessor would split QHash<QUuid, QString> at its comma into two macro
// arguments.
TOVAN_CANVAS_MODEL_SETTER(std::optional<CanvasWorkspaceSummary>, setWorkspace, m_workspace, workspaceChanged)
TOVAN_CANVAS_MODEL_SETTER(std::optional<CanvasNotebookSummary>, setNotebook, m_notebook, notebookChanged)
TOVAN_CANVAS_MODEL_SETTER(QList<CanvasSourceSummary>, setSources, m_sources, sourcesChanged)
TOVAN_CANVAS_MODEL_SETTER(QSet<QUuid>, setLinkedSourceIDs, m_linkedSourceIDs, linkedSourceIDsChanged)
TOVAN_CANVAS_MODEL_SETTER(QList<CanvasNoteBlock>, setNotes, m_notes, notesChanged)
TOVAN_CANVAS_MODEL_SETTER(QList<CanvasNoteEvidence>, setNoteEvidence, m_noteEvidence, noteEvidenceChanged)
TOVAN_CANVAS_MODEL_SETTER(QList<CanvasPrinciple>, setPrinciples, m_principles, principlesChanged)
TOVAN_CANVAS_MODEL_SETTER(QList<CanvasPrincipleEvidence>, setPrincipleEvidence, m_principleEvidence,
                          principleEvidenceChanged)
TOVAN_CANVAS_MODEL_SETTER(QList<CanvasPrincipleEvent>, setPrincipleEvents, m_principleEvents, principleEventsChanged)
TOVAN_CANVAS_MODEL_SETTER(QList<CanvasPrincipleEvidenceProjectionRecord>, setPrincipleEvidenceProjections,
                          m_principleEvidenceProjections, principleEvidenceProjectionsChanged)
TOVAN_CANVAS_MODEL_SETTER(QList<CanvasLearningGap>, setGaps, m_gaps, gapsChanged)
TOVAN_CANVAS_MODEL_SETTER(canvasmodelcore_detail::GapContextMap, setQuestionGapContextsByQuestion,
                          m_questionGapContextsByQuestion, questionGapContextsByQuestionChanged)
TOVAN_CANVAS_MODEL_SETTER(canvasmodelcore_detail::CitationMap, setCitationsByQuestion, m_citationsByQuestion,
                          citationsByQuestionChanged)
TOVAN_CANVAS_MODEL_SETTER(canvasmodelcore_detail::FollowupMap, setFollowupsByQuestion, m_followupsByQuestion,
                          followupsByQuestionChanged)
TOVAN_CANVAS_MODEL_SETTER(canvasmodelcore_detail::TextMap, setStreamingText, m_streamingText, streamingTextChanged)
TOVAN_CANVAS_MODEL_SETTER(canvasmodelcore_detail::TextMap, setQuestionErrors, m_questionErrors, questionErrorsChanged)
TOVAN_CANVAS_MODEL_SETTER(std::optional<QString>, setMutationError, m_mutationError, mutationErrorChanged)
TOVAN_CANVAS_MODEL_SETTER(bool, setSubmitting, m_submitting, submittingChanged)
TOVAN_CANVAS_MODEL_SETTER(QSet<QUuid>, setConfirmedQuestionIDs, m_confirmedQuestionIDs, confirmedQuestionIDsChanged)
TOVAN_CANVAS_MODEL_SETTER(std::optional<CanvasQuestionCreateRequest>, setRetryRequest, m_retryRequest,
                          retryRequestChanged)
TOVAN_CANVAS_MODEL_SETTER(QSet<QUuid>, setAnswerRequests, m_answerRequests, answerRequestsChanged)
TOVAN_CANVAS_MODEL_SETTER(std::optional<QUuid>, setSelectedQuestionID, m_selectedQuestionID, selectedQuestionIDChanged)
TOVAN_CANVAS_MODEL_SETTER(std::optional<QUuid>, setExpandedQuestionID, m_expandedQuestionID, expandedQuestionIDChanged)
TOVAN_CANVAS_MODEL_SETTER(QString, setSearchText, m_searchText, searchTextChanged)
TOVAN_CANVAS_MODEL_SETTER(QString, setComposerText, m_composerText, composerTextChanged)
TOVAN_CANVAS_MODEL_SETTER(std::optional<QUuid>, setComposerParentID, m_composerParentID, composerParentIDChanged)
TOVAN_CANVAS_MODEL_SETTER(CanvasEdgeType, setComposerEdgeType, m_composerEdgeType, composerEdgeTypeChanged)
TOVAN_CANVAS_MODEL_SETTER(std::optional<QUuid>, setComposerSourceID, m_composerSourceID, composerSourceIDChanged)
TOVAN_CANVAS_MODEL_SETTER(std::optional<CanvasSourceAnchor>, setComposerAnchor, m_composerAnchor, composerAnchorChanged)
TOVAN_CANVAS_MODEL_SETTER(std::optional<QUuid>, setComposerPrincipleID, m_composerPrincipleID,
                          composerPrincipleIDChanged)
TOVAN_CANVAS_MODEL_SETTER(std::optional<QUuid>, setComposerGapID, m_composerGapID, composerGapIDChanged)
TOVAN_CANVAS_MODEL_SETTER(QList<CanvasQuestionAttachment>, setComposerAttachments, m_composerAttachments,
                          composerAttachmentsChanged)
TOVAN_CANVAS_MODEL_SETTER(int, setComposerFocusRequest, m_composerFocusRequest, composerFocusRequestChanged)
TOVAN_CANVAS_MODEL_SETTER(InsightMode, setInsightMode, m_insightMode, insightModeChanged)
TOVAN_CANVAS_MODEL_SETTER(bool, setInsightsVisible, m_insightsVisible, insightsVisibleChanged)
TOVAN_CANVAS_MODEL_SETTER(bool, setMindMapVisible, m_mindMapVisible, mindMapVisibleChanged)
TOVAN_CANVAS_MODEL_SETTER(std::optional<CanvasCitation>, setSelectedCitation, m_selectedCitation,
                          selectedCitationChanged)
TOVAN_CANVAS_MODEL_SETTER(std::optional<QUuid>, setSelectedSourceQuestionID, m_selectedSourceQuestionID,
                          selectedSourceQuestionIDChanged)
TOVAN_CANVAS_MODEL_SETTER(QUuid, setSourceNavigationRequestID, m_sourceNavigationRequestID,
                          sourceNavigationRequestIDChanged)
TOVAN_CANVAS_MODEL_SETTER(std::optional<QUuid>, setSelectedCompanionSourceID, m_selectedCompanionSourceID,
                          selectedCompanionSourceIDChanged)
TOVAN_CANVAS_MODEL_SETTER(QUuid, setQuestionFocusRequestID, m_questionFocusRequestID, questionFocusRequestIDChanged)

#undef TOVAN_CANVAS_MODEL_SETTER

void NotebookCanvasModel::setQuestions(QList<CanvasQuestion> value)
{
    // Written by hand rather than by the macro because questionsWillChange has to run before the
    // list is replaced, and only when it really differs.
    if (m_questions == value)
        return;
    questionsWillChange();
    m_questions = std::move(value);
    Q_EMIT questionsChanged();
}

// --- entry changes

namespace {
namespace canvasmodelcore_detail {
// Returns whether the map changed, so callers signal only then. No value means removal: storing
// "a" over "a" gives false, "b" over "a" gives true, and removing an absent id gives false. An
// empty list or string is still a value and is stored, not removed.
template <typename Map, typename Value> bool setEntry(Map& map, const QUuid& id, std::optional<Value> value)
{
    if (value) {
        const auto it = map.constFind(id);
        if (it != map.cend() && *it == *value)
            return false;
        map.insert(id, std::move(*value));
        return true;
    }
    return map.remove(id) > 0;
}
} // namespace canvasmodelcore_detail
} // namespace

// The entry setters edit the map in place and emit a signal that carries the question's id, while
// the whole-map setters emit a different signal without one. A listener that needs every change to
// these maps must connect to both.
void NotebookCanvasModel::setGapContextEntry(const QUuid& id, std::optional<CanvasQuestionGapContext> value)
{
    if (canvasmodelcore_detail::setEntry(m_questionGapContextsByQuestion, id, std::move(value)))
        Q_EMIT questionGapContextChanged(id);
}

void NotebookCanvasModel::setCitationsEntry(const QUuid& id, std::optional<QList<CanvasCitation>> value)
{
    if (canvasmodelcore_detail::setEntry(m_citationsByQuestion, id, std::move(value)))
        Q_EMIT citationsChanged(id);
}

void NotebookCanvasModel::setFollowupsEntry(const QUuid& id, std::optional<QStringList> value)
{
    if (canvasmodelcore_detail::setEntry(m_followupsByQuestion, id, std::move(value)))
        Q_EMIT followupsChanged(id);
}

void NotebookCanvasModel::setStreamingEntry(const QUuid& id, std::optional<QString> value)
{
    if (canvasmodelcore_detail::setEntry(m_streamingText, id, std::move(value)))
        Q_EMIT streamingTextEntryChanged(id);
}

void NotebookCanvasModel::setQuestionErrorEntry(const QUuid& id, std::optional<QString> value)
{
    if (canvasmodelcore_detail::setEntry(m_questionErrors, id, std::move(value)))
        Q_EMIT questionErrorChanged(id);
}

// Edits the set in place but emits the same signal as setAnswerRequests, so listeners need only
// the one. Repeated ids stay silent, and removeAnswerRequest mirrors this.
void NotebookCanvasModel::insertAnswerRequest(const QUuid& id)
{
    if (m_answerRequests.contains(id))
        return;
    m_answerRequests.insert(id);
    Q_EMIT answerRequestsChanged();
}

void NotebookCanvasModel::removeAnswerRequest(const QUuid& id)
{
    if (m_answerRequests.remove(id))
        Q_EMIT answerRequestsChanged();
}

// After keepUnsentTextIn this signal also tells the store that the live text changed, so
// confirming a question brings the held draft up to date.
void NotebookCanvasModel::insertConfirmed(const QUuid& id)
{
    if (m_confirmedQuestionIDs.contains(id))
        return;
    m_confirmedQuestionIDs.insert(id);
    Q_EMIT confirmedQuestionIDsChanged();
}

// --- loading

QCoro::Task<void> NotebookCanvasModel::load()
{
    // The copy lives in the coroutine's own frame, so it can still be read after the wait when the
    // model, and m_alive with it, is gone.
    const Alive alive = m_alive;
    setState(Loading{});
    const SnapshotTicket ticket = beginSnapshot();
    // Try Again while a load still waits starts another: only the newest one decides.
    const quint64 generation = ++m_loads;
    // The exception is carried out of the handler so that the check below covers a failed wait
    // too: a destroyed model or an overtaken load must not report its failure. With two loads
    // running, the first holds generation 1 while m_loads is 2, and leaves without touching the
    // state.
    std::exception_ptr failure;
    try {
        const NotebookCanvasSnapshot snapshot = co_await m_repository.fetchSnapshot(m_notebookID, lifetime());
        if (!*alive || generation != m_loads)
            co_return;
        // The result is not needed here. If the reply is dropped, a newer snapshot has already
        // been applied, and the state may still become Loaded.
        applySnapshotReply(snapshot, ticket);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || generation != m_loads)
        co_return;
    if (failure) {
        const TovanFailurePresentation presentation(failure, QStringLiteral("this notebook"));
        // Gone for good (not a connection or a service that may come back): its draft could reach
        // nothing any more, so it is kept neither on disk nor when the learner leaves.
        if (presentation.kind == TovanFailureKind::deleted && m_unsentTextStore && !m_notebookGone) {
            // Set before the store is told, because unsentEntries returns nothing from here on and
            // the store must not pick the draft up again. The flag also keeps repeated failures
            // from discarding twice.
            m_notebookGone = true;
            m_unsentTextStore->discardNotebooks(m_unsentTextAccount, {m_notebookID});
            m_unsentTextStore->liveTextChanged(m_unsentTextAccount);
        }
        setState(Failed{canvasmodelcore_detail::snapshotFailureText(presentation), presentation.kind,
                        presentation.retryable});
        co_return;
    }
    setState(Loaded{});
    setMutationError(std::nullopt);
    // There after all (Try Again answered): what the composer holds is kept again.
    if (std::exchange(m_notebookGone, false) && m_unsentTextStore)
        m_unsentTextStore->liveTextChanged(m_unsentTextAccount);

    // Runs after the snapshot is applied because the id is looked up in m_questions; an id the
    // notebook lacks is ignored. A question already selected is left alone, so Try Again does not
    // move the learner. The composer is set up to ask a follow-up to the opened question.
    if (!m_selectedQuestionID && m_initialQuestionID && indexOfQuestion(*m_initialQuestionID) >= 0) {
        setSelectedQuestionID(m_initialQuestionID);
        setExpandedQuestionID(m_initialQuestionID);
        setComposerParentID(m_initialQuestionID);
        setComposerEdgeType(CanvasEdgeType::followup);
    }
    // The mind map opens only if the requested principle is among those now held.
    if (m_initialPrincipleID
        && std::any_of(m_principles.cbegin(), m_principles.cend(),
                       [&](const CanvasPrinciple& p) { return p.id == *m_initialPrincipleID; }))
        setMindMapVisible(true);
}

// Leaves the state as it is, so the content on screen stays while this waits and even if it fails;
// the failure goes to the mutation error instead. It needs no generation test as in load, since
// the ticket alone decides which reply is applied. Success clears a mutation error left by
// something else as well.
QCoro::Task<void> NotebookCanvasModel::refresh()
{
    const Alive alive = m_alive;
    const SnapshotTicket ticket = beginSnapshot();
    std::exception_ptr failure;
    try {
        const NotebookCanvasSnapshot snapshot = co_await m_repository.fetchSnapshot(m_notebookID, lifetime());
        if (!*alive)
            co_return;
        applySnapshotReply(snapshot, ticket);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure)
        setMutationError(canvasmodelcore_detail::snapshotFailureText(failure));
    else
        setMutationError(std::nullopt);
}

// Returns how many the backend reports as remaining. A failure or a destroyed model also gives 0,
// so a caller that repeats until 0 stops in those cases, but cannot read 0 as proof that the work
// is done.
QCoro::Task<qint64> NotebookCanvasModel::backfillFollowups()
{
    const Alive alive = m_alive;
    try {
        const CanvasFollowupBackfillResponse reply = co_await m_repository.generateFollowups(m_notebookID, lifetime());
        if (!*alive)
            co_return 0;
        for (const CanvasFollowupBackfillItem& item : reply.followups)
            setFollowupsEntry(item.questionId, item.prompts);
        co_return reply.remaining;
    } catch (...) {
    }
    co_return 0;
}

bool NotebookCanvasModel::applySnapshotReply(const NotebookCanvasSnapshot& snapshot, const SnapshotTicket& ticket)
{
    // Replies can arrive out of order; one requested before the last applied one is older news.
    if (ticket.number < m_lastAppliedSnapshot)
        return false;
    // If tickets 4 and 5 are out and 5 answers first, this becomes 5 and the reply to 4 is dropped
    // by the test above.
    m_lastAppliedSnapshot = ticket.number;
    applySnapshotAt(snapshot, ticket.localSequence);
    return true;
}

// Without a ticket there is no point in time to compare local changes with, so only questions with
// a running stream keep their local data. The last applied number stays as it was.
void NotebookCanvasModel::applySnapshot(const NotebookCanvasSnapshot& snapshot)
{
    applySnapshotAt(snapshot, std::nullopt);
}

// The comparison is strict: with a ticket at sequence 7, a change numbered 7 is already covered by
// the snapshot and one numbered 8 is newer. A question with no recorded change is never newer.
bool NotebookCanvasModel::changedLocallySince(const QUuid& id, quint64 sequence) const
{
    const auto it = m_localChanges.constFind(id);
    return it != m_localChanges.cend() && *it > sequence;
}

void NotebookCanvasModel::applySnapshotAt(const NotebookCanvasSnapshot& snapshot, std::optional<quint64> localSequence)
{
    // Questions whose answer is streaming here, or that changed here after the snapshot was asked
    // for, are newer here than in the snapshot: they keep what the model holds for them.
    auto isLocalNewer = [&](const QUuid& id) {
        return m_streamsInFlight.value(id) > 0 || (localSequence && changedLocallySince(id, *localSequence));
    };

    setWorkspace(snapshot.workspace);
    setNotebook(snapshot.notebook);

    // Decides once whether a row-by-row merge is needed at all, so the usual refresh can take the
    // cheap path.
    const bool anyLocalNewer =
        std::any_of(m_streamsInFlight.cbegin(), m_streamsInFlight.cend(), [](int streams) { return streams > 0; }) ||
        (localSequence &&
         std::any_of(m_localChanges.cbegin(), m_localChanges.cend(), [&](quint64 at) { return at > *localSequence; }));
    // A stream last updated exactly 120,000 ms ago still counts as running; at 120,001 ms it is
    // stale. A time ahead of this clock gives a negative age and is not stale.
    const auto staleStream = [this](const CanvasQuestion& q) {
        return q.answerStatus == CanvasAnswerStatus::streaming && q.updatedAt.msecsTo(now()) > canvasmodelcore_detail::staleStreamingMs;
    };
    QList<CanvasQuestion> questions;
    if (!anyLocalNewer) {
        // Nothing here is newer: the snapshot's list is shared, not copied (50,000 questions took
        // a tenth of a second to copy), and only a stale stream's row is written.
        questions = snapshot.questions;
        // Reading through std::as_const keeps the list shared. The first write through
        // questions[i] detaches it, so the copy is paid for only when a stale row exists.
        for (qsizetype i = 0; i < questions.size(); ++i)
            if (staleStream(std::as_const(questions).at(i)))
                questions[i].answerStatus = CanvasAnswerStatus::error;
    } else {
        questions.reserve(snapshot.questions.size());
        QSet<QUuid> inSnapshot;
        for (CanvasQuestion q : snapshot.questions) {
            // Recorded before the row is chosen, so the loop after this one does not append the
            // same question again.
            inSnapshot.insert(q.id);
            if (isLocalNewer(q.id)) {
                // A question can count as newer without being in the list any more; then the
                // snapshot's row is used. A local row that is kept skips the stale test.
                if (const qsizetype i = indexOfQuestion(q.id); i >= 0) {
                    questions.append(m_questions.at(i));
                    continue;
                }
            }
            if (staleStream(q))
                q.answerStatus = CanvasAnswerStatus::error;
            questions.append(std::move(q));
        }
        // Questions the snapshot lacks survive only if they are newer here. With A and B in the
        // snapshot and B, C and D held, where B and C changed since, the result is A, the local B,
        // then C; D is dropped.
        for (const CanvasQuestion& local : std::as_const(m_questions))
            if (!inSnapshot.contains(local.id) && isLocalNewer(local.id)) {
                inSnapshot.insert(local.id);
                questions.append(local);
            }
    }
    setQuestions(std::move(questions));

    setSources(snapshot.workspaceSources);
    setLinkedSourceIDs(QSet<QUuid>(snapshot.linkedSourceIds.cbegin(), snapshot.linkedSourceIds.cend()));
    setNotes(snapshot.notes);
    setNoteEvidence(snapshot.noteEvidence);
    setPrinciples(snapshot.principles);
    setPrincipleEvidence(snapshot.principleEvidence);
    setPrincipleEvents(snapshot.principleEvents);
    // An absent list becomes an empty one, so projections from an earlier snapshot do not linger.
    setPrincipleEvidenceProjections(snapshot.evidenceProjections.value_or(QList<CanvasPrincipleEvidenceProjectionRecord>{}));
    setGaps(snapshot.gaps);

    // A later context for the same question wins, so the snapshot's own beat those derived from gaps.
    QHash<QUuid, CanvasQuestionGapContext> contexts;
    for (const CanvasLearningGap& gap : snapshot.gaps)
        if (auto context = CanvasQuestionGapContext::fromGap(gap))
            contexts.insert(context->questionId, *context);
    if (snapshot.questionGapContexts)
        for (const CanvasQuestionGapContext& context : *snapshot.questionGapContexts)
            contexts.insert(context.questionId, context);

    QHash<QUuid, QList<CanvasCitation>> citations = groupCitationsByQuestion(snapshot.citations);
    QHash<QUuid, QStringList> followups;
    // If a question has several records, the last one wins, because insert replaces the earlier
    // entry.
    for (const CanvasFollowupRecord& record : snapshot.followups)
        followups.insert(record.questionId, record.prompts);

    // What the model holds for its newer questions stays.
    auto keepLocal = [&](auto& next, const auto& held) {
        // Local entries replace the snapshot's for newer questions. Where the model holds nothing
        // for such a question, the snapshot's entry stays.
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            if (isLocalNewer(it.key()))
                next.insert(it.key(), it.value());
    };
    keepLocal(contexts, m_questionGapContextsByQuestion);
    keepLocal(citations, m_citationsByQuestion);
    keepLocal(followups, m_followupsByQuestion);

    // The maps are set only after merging, so listeners never see a newer question's entry
    // replaced by the snapshot's and then put back.
    setQuestionGapContextsByQuestion(std::move(contexts));
    setCitationsByQuestion(std::move(citations));
    setFollowupsByQuestion(std::move(followups));
}

// Citations keep their incoming order within a question. A question without citations gets no key,
// so look it up with a default.
QHash<QUuid, QList<CanvasCitation>> NotebookCanvasModel::groupCitationsByQuestion(const QList<CanvasCitation>& citations)
{
    QHash<QUuid, QList<CanvasCitation>> grouped;
    for (const CanvasCitation& c : citations)
        grouped[c.questionId].append(c);
    return grouped;
}

// --- questions

qsizetype NotebookCanvasModel::indexOfQuestion(const QUuid& id) const
{
    // A linear scan that returns the first match. The index holds only until the list next
    // changes, so use it at once.
    for (qsizetype i = 0; i < m_questions.size(); ++i)
        if (m_questions.at(i).id == id)
            return i;
    return -1;
}

std::optional<CanvasQuestion> NotebookCanvasModel::question(const QUuid& id) const
{
    const qsizetype i = indexOfQuestion(id);
    if (i < 0)
        return std::nullopt;
    return m_questions.at(i);
}

// The index must be valid, as callers ensure through indexOfQuestion. Only this row's signal is
// emitted, not questionsChanged, and an equal row emits nothing.
void NotebookCanvasModel::replaceQuestionAt(qsizetype index, const CanvasQuestion& question)
{
    if (m_questions.at(index) == question)
        return;
    questionsWillChange();
    m_questions[index] = question;
    Q_EMIT questionChanged(question.id);
}

// touchLocal comes first and runs even if the row turns out equal, so a snapshot requested earlier
// cannot replace this question. An unknown id is appended at the end and announced as a change of
// the whole list.
void NotebookCanvasModel::upsertQuestion(const CanvasQuestion& question)
{
    touchLocal(question.id);
    if (const qsizetype i = indexOfQuestion(question.id); i >= 0) {
        replaceQuestionAt(i, question);
        return;
    }
    questionsWillChange();
    m_questions.append(question);
    Q_EMIT questionsChanged();
}

// An unknown id emits nothing.
void NotebookCanvasModel::removeQuestion(const QUuid& id)
{
    const qsizetype removed = m_questions.removeIf([&](const CanvasQuestion& q) { return q.id == id; });
    if (removed == 0)
        return;
    questionsWillChange();
    Q_EMIT questionsChanged();
}

// An earlier answer stays readable and is marked stale; without one the question shows an error.
// The test is whether an answer is present, so an empty one still counts.
void NotebookCanvasModel::markAnswerFailed(const QUuid& id)
{
    const qsizetype i = indexOfQuestion(id);
    if (i < 0)
        return;
    touchLocal(id);
    CanvasQuestion q = m_questions.at(i);
    q.answerStatus = q.answerText ? CanvasAnswerStatus::stale : CanvasAnswerStatus::error;
    replaceQuestionAt(i, q);
}

void NotebookCanvasModel::markAnswerStreaming(const QUuid& id)
{
    const qsizetype i = indexOfQuestion(id);
    if (i < 0)
        return;
    touchLocal(id);
    CanvasQuestion q = m_questions.at(i);
    q.answerStatus = CanvasAnswerStatus::streaming;
    // The age test for stale streams counts from updatedAt, so starting again must renew it or an
    // old question would look abandoned at once.
    q.updatedAt = now();
    replaceQuestionAt(i, q);
}

// Without an answer the status stays as it is. The simpler wording is dropped either way, since it
// must not outlive the answer it was based on.
void NotebookCanvasModel::markAnswerStale(const QUuid& id)
{
    const qsizetype i = indexOfQuestion(id);
    if (i < 0)
        return;
    touchLocal(id);
    CanvasQuestion q = m_questions.at(i);
    if (q.answerText)
        q.answerStatus = CanvasAnswerStatus::stale;
    q.simplerAnswerText.reset();
    replaceQuestionAt(i, q);
}

// The key names only the focus, not the questions, so a cached arrangement is valid only while
// m_questions stays unchanged.
CanvasLayoutAlgorithm::Arrangement NotebookCanvasModel::arrangement(std::optional<QUuid> focusedOn)
{
    const QString key = canvasmodelcore_detail::arrangementKey(focusedOn);
    if (const auto it = m_cachedArrangements.constFind(key); it != m_cachedArrangements.cend())
        return *it;
    CanvasLayoutAlgorithm::Arrangement result = CanvasLayoutAlgorithm::arrange(m_questions, focusedOn, true);
    // Holds at most two arrangements, enough to switch between the overview and one focus. With
    // the overview and A cached, asking for B clears both and leaves only B.
    if (m_cachedArrangements.size() >= 2)
        m_cachedArrangements.clear();
    m_cachedArrangements.insert(key, result);
    return result;
}

} // namespace tovan
