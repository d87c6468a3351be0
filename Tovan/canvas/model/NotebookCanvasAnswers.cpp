// NotebookCanvasModel: question submission, answer streams and re-answers.

#include "canvas/model/NotebookCanvasModel.h"

#include "backend/RailwayClientError.h"
#include "canvas/model/NotebookCanvasModelSupport.h"
#include "foundation/Async.h"
#include "foundation/TextFolding.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <functional>

namespace tovan {

QString NotebookCanvasModel::parentPendingText()
{
    return QStringLiteral("Wait for the parent answer to finish before continuing the branch.");
}
QString NotebookCanvasModel::parentStaleText()
{
    return QStringLiteral("This parent answer uses older context. Re-answer it before continuing the branch.");
}
QString NotebookCanvasModel::parentFailedText()
{
    return QStringLiteral("The parent answer failed. Re-answer it before continuing the branch.");
}

void NotebookCanvasModel::clearComposer()
{
    setComposerText(QString());
    setComposerParentID(std::nullopt);
    setComposerEdgeType(CanvasEdgeType::followup);
    setComposerSourceID(std::nullopt);
    setComposerAnchor(std::nullopt);
    setComposerPrincipleID(std::nullopt);
    setComposerGapID(std::nullopt);
    setComposerAttachments({});
}

std::optional<CanvasSourceSummary> NotebookCanvasModel::composerSource() const
{
    if (!m_composerSourceID)
        return std::nullopt;
    for (const CanvasSourceSummary& s : m_sources)
        if (s.id == *m_composerSourceID)
            return s;
    return std::nullopt;
}

// With attachments but no passage, the result is an otherwise default anchor that only carries the
// attachments.
std::optional<CanvasSourceAnchor> NotebookCanvasModel::requestSourceAnchor() const
{
    if (!m_composerAnchor && m_composerAttachments.isEmpty())
        return std::nullopt;
    CanvasSourceAnchor anchor;
    if (m_composerAnchor) {
        anchor = *m_composerAnchor;
        anchor.attachments.reset(); // the passage's own images are never sent
    }
    if (!m_composerAttachments.isEmpty())
        anchor.attachments = m_composerAttachments;
    return anchor;
}

CanvasQuestionCreateRequest NotebookCanvasModel::buildRequest(const QString& text, const QUuid& key) const
{
    CanvasQuestionCreateRequest r;
    r.canvasId = m_notebookID;
    r.questionText = text;
    r.idempotencyKey = key;
    r.parentId = m_composerParentID;
    // A question without a parent has no edge, so the composer's edge type is left out of the
    // request.
    if (m_composerParentID)
        r.edgeType = m_composerEdgeType;
    r.sourceId = m_composerSourceID;
    r.sourceAnchor = requestSourceAnchor();
    // A principle is sent only together with a gap; one set in the composer without a gap is
    // dropped here.
    if (m_composerGapID)
        r.principleId = m_composerPrincipleID;
    r.gapId = m_composerGapID;
    return r;
}

void NotebookCanvasModel::prepareFollowupComposer()
{
    // The expanded card wins over the selected one; with neither, the parent is empty and the next
    // question starts a tree of its own. Unlike clearComposer, this leaves the composer's source
    // as it is, so a follow-up stays on the same source.
    setComposerParentID(m_expandedQuestionID ? m_expandedQuestionID : m_selectedQuestionID);
    setComposerEdgeType(CanvasEdgeType::followup);
    setComposerPrincipleID(std::nullopt);
    setComposerGapID(std::nullopt);
    setComposerAnchor(std::nullopt);
    setComposerAttachments({});
}

// Undoes what submit showed in advance when the backend never confirmed the question. The
// idempotency key doubles as the id of the optimistic card, so it finds the card and its gap
// context. The draft goes back into the composer, and the request is stored so that an unchanged
// resend can use the same key.
void NotebookCanvasModel::rollBackSubmission(const CanvasQuestionCreateRequest& sent,
                                             const std::optional<CanvasSourceAnchor>& anchor, const QString& error)
{
    const QUuid id = sent.idempotencyKey;
    removeQuestion(id);
    setGapContextEntry(id, std::nullopt);
    setSelectedQuestionID(sent.parentId);
    // The parent may have left the list while the stream ran, so it is expanded only if it is
    // still there.
    setExpandedQuestionID(sent.parentId && indexOfQuestion(*sent.parentId) >= 0 ? sent.parentId : std::nullopt);
    setComposerParentID(sent.parentId);
    setMutationError(error);
    setComposerText(sent.questionText);
    // The anchor comes from the composer as it was at the start, not from the request:
    // requestSourceAnchor has removed the passage's own images there and put the composer's
    // attachments in their place.
    setComposerAnchor(anchor);
    setComposerAttachments(sent.sourceAnchor && sent.sourceAnchor->attachments ? *sent.sourceAnchor->attachments
                                                                                : QList<CanvasQuestionAttachment>{});
    setRetryRequest(sent);
}

// A draft in the composer comes first. Otherwise the text of the question being sent counts as
// unsent until a created event or a confirmed id shows that the backend holds it.
QString NotebookCanvasModel::unsentText() const
{
    if (!text::trimmed(m_composerText).isEmpty())
        return m_composerText;
    if (m_inFlightQuestion && !*m_inFlightQuestion->created && !m_confirmedQuestionIDs.contains(m_inFlightQuestion->id))
        return m_inFlightQuestion->text;
    return {};
}

// Shows the question as a streaming card at once, then reads its answer. On success the composer
// is prepared for a follow-up; on failure the card either keeps the error, if the backend has the
// question, or is rolled back into the composer. The model may go away during the co_await, so
// `alive` is held by value and checked before any member is touched again.
QCoro::Task<void> NotebookCanvasModel::submit()
{
    const Alive alive = m_alive;
    const QString text = text::trimmed(m_composerText);
    if (text.isEmpty() || m_submitting)
        co_return;

    if (m_composerParentID)
        if (const auto parent = question(*m_composerParentID)) {
            // Only a ready parent lets the branch go on; the draft stays in the composer in the
            // other cases. A parent that is not in the list is not checked.
            switch (parent->answerStatus) {
            case CanvasAnswerStatus::ready: break;
            case CanvasAnswerStatus::pending:
            case CanvasAnswerStatus::streaming: setMutationError(parentPendingText()); co_return;
            case CanvasAnswerStatus::stale: setMutationError(parentStaleText()); co_return;
            case CanvasAnswerStatus::error: setMutationError(parentFailedText()); co_return;
            }
        }

    // The key is reused only by a retry identical in every field, so the backend can tell a resend
    // from a new question.
    const QUuid key =
        m_retryRequest && m_retryRequest->questionText == text ? m_retryRequest->idempotencyKey : QUuid::createUuid();
    const CanvasQuestionCreateRequest request = buildRequest(text, key);
    CanvasQuestionCreateRequest sent = request;
    // A matching text alone brings the old key into the request. If the text is the same but, say,
    // the source has changed, the requests differ while the keys agree, so a fresh key replaces
    // the old one.
    if (m_retryRequest && *m_retryRequest == request)
        sent = *m_retryRequest;
    else if (m_retryRequest && m_retryRequest->idempotencyKey == request.idempotencyKey)
        sent.idempotencyKey = QUuid::createUuid();
    const QUuid id = sent.idempotencyKey;
    const std::optional<CanvasSourceAnchor> anchorAtStart = m_composerAnchor;

    CanvasQuestion optimistic;
    optimistic.id = id;
    optimistic.canvasId = m_notebookID;
    optimistic.parentId = sent.parentId;
    optimistic.edgeType = sent.edgeType;
    optimistic.questionText = text;
    optimistic.answerStatus = CanvasAnswerStatus::streaming;
    optimistic.sourceId = sent.sourceId;
    optimistic.sourceAnchor = sent.sourceAnchor;
    optimistic.questionRevision = 1;
    optimistic.createdAt = now();
    optimistic.updatedAt = optimistic.createdAt;
    touchLocal(id);
    questionsWillChange();
    m_questions.append(optimistic);
    Q_EMIT questionsChanged();

    if (sent.gapId && sent.principleId)
        for (const CanvasLearningGap& gap : std::as_const(m_gaps))
            if (gap.id == *sent.gapId) {
                setGapContextEntry(id, CanvasQuestionGapContext{id, gap.id, *sent.principleId, gap.principleTitleSnapshot,
                                                                gap.gapKind, QStringLiteral("exploring")});
                break;
            }
    setStreamingEntry(id, QString());
    setSelectedQuestionID(id);
    setExpandedQuestionID(id);
    setSubmitting(true);
    setMutationError(std::nullopt);
    // The composer is emptied only now that the request and anchorAtStart hold its contents; a
    // rollback restores the draft from those two.
    setComposerText(QString());
    setComposerAttachments({});
    setComposerAnchor(std::nullopt);

    // Shared with the stream reader, which fills it on the created event, and with
    // m_inFlightQuestion, through which unsentText sees the change while this coroutine is
    // suspended.
    auto createdID = std::make_shared<std::optional<QUuid>>();
    m_inFlightQuestion = InFlightQuestion{id, text, createdID};
    std::exception_ptr failure;
    for (;;) {
        // A Try again on a silent answer sends the same request, key and all, as a retry does.
        const auto attempt = std::make_shared<std::stop_source>();
        failure = nullptr;
        try {
            co_await consumeAnswerStream(m_repository.streamQuestion(sent), id, createdID, attempt);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive)
            co_return;
        if (!takeAnswerRetry(*attempt, failure))
            break;
        // The next attempt's text is appended to this entry, so it has to start empty or the
        // answer's beginning would show twice. After a created event the card goes by the
        // backend's id.
        setStreamingEntry(createdID->value_or(id), QString());
    }
    m_inFlightQuestion.reset();

    if (!failure) {
        setRetryRequest(std::nullopt);
        // The new card was expanded above, so unless the learner has moved to another one, the
        // next question continues from it.
        prepareFollowupComposer();
        setSubmitting(false);
        co_return;
    }
    // Any created event means the backend holds the question: the failure belongs on its card,
    // and resending the draft would ask it twice.
    if (m_confirmedQuestionIDs.contains(id) || *createdID) {
        setRetryRequest(std::nullopt);
        recordAnswerFailure(createdID->value_or(id), failure);
    } else {
        rollBackSubmission(sent, anchorAtStart, canvasmodel_detail::describeError(failure));
    }
    setSubmitting(false);
}

namespace {
namespace canvasanswers_detail {

// Counts a stream as in flight for its questions while it is read.
class StreamInFlight {
public:
    StreamInFlight(std::shared_ptr<bool> alive, QHash<QUuid, int>& counts) : m_alive(std::move(alive)), m_counts(counts) {}
    StreamInFlight(const StreamInFlight&) = delete;
    StreamInFlight& operator=(const StreamInFlight&) = delete;
    ~StreamInFlight()
    {
        // The counts belong to the model, so the reference must not be used once the model is
        // gone.
        if (!*m_alive)
            return;
        // An id is removed when its last stream ends, so a key in the hash means that some stream
        // is still being read for it.
        for (const QUuid& id : std::as_const(m_ids))
            if (--m_counts[id] <= 0)
                m_counts.remove(id);
    }
    void add(const QUuid& id)
    {
        // A created event may name the id already added at the start; counting it again would make
        // one stream look like two.
        if (m_ids.contains(id))
            return;
        m_ids.append(id);
        ++m_counts[id];
    }

private:
    std::shared_ptr<bool> m_alive;
    QHash<QUuid, int>& m_counts;
    QList<QUuid> m_ids;
};

} // namespace canvasanswers_detail
} // namespace

void NotebookCanvasModel::setAnswerPatience(std::chrono::milliseconds patience, ContinuousClock* clock)
{
    // A null clock means the system clock. A stream already being read keeps the clock it started
    // with, but uses the new patience the next time its timer is set or comes due.
    m_answerPatience = patience;
    m_answerClock = clock;
}

void NotebookCanvasModel::setAnswerSilent(const QUuid& id, bool silent)
{
    // True only when the state changes: remove reports whether the id was in the set. The stream
    // reader calls this on every event, so the signal must not follow each call.
    if (silent ? !m_silentAnswers.contains(id) : m_silentAnswers.remove(id)) {
        if (silent)
            m_silentAnswers.insert(id);
        Q_EMIT answerSilenceChanged(id);
    }
}

bool NotebookCanvasModel::takeAnswerRetry(const std::stop_source& attempt, const std::exception_ptr& failure)
{
    // The mark ends with its attempt however it ended: an attempt that ended well anyway would
    // leave its address behind for a later one, and that one's failure would be sent again unseen.
    const bool marked = m_attemptsToRetry.remove(&attempt);
    // A marked attempt that still ended without an error has delivered its answer, so it is not
    // sent again.
    return marked && failure;
}

bool NotebookCanvasModel::retrySilentAnswer(const QUuid& id)
{
    const std::shared_ptr<std::stop_source> attempt = m_answerAttempts.value(id);
    if (!attempt || !m_silentAnswers.contains(id))
        return false;
    // The mark has to be in place before the stop: request_stop runs its callbacks at once, and
    // the loop in submit or reanswer looks for the mark when the stopped attempt fails. Without it
    // the stop would be taken for a real failure.
    m_attemptsToRetry.insert(attempt.get());
    attempt->request_stop();
    return true;
}

// Reads one attempt's stream to its end and applies each event to the cards. It returns normally
// only if a completed event came; otherwise it throws, and the caller decides between another
// attempt, a rollback and an error on the card. `createdID` tells submit the backend's id;
// reanswer passes none, as its question already exists. A stop through `attempt` ends the wait for
// the next event.
QCoro::Task<void> NotebookCanvasModel::consumeAnswerStream(RailwayEventStream stream, QUuid questionID,
                                                           std::shared_ptr<std::optional<QUuid>> createdID,
                                                           std::shared_ptr<std::stop_source> attempt)
{
    const Alive alive = m_alive;
    canvasanswers_detail::StreamInFlight inFlight(alive, m_streamsInFlight);
    inFlight.add(questionID);
    if (!attempt)
        attempt = std::make_shared<std::stop_source>();
    // The end of the model's lifetime stops the attempt too, so the stream needs to watch only the
    // attempt's token.
    const std::stop_callback relay(lifetime(), [attempt] { attempt->request_stop(); });
    // The id the card shows now: the optimistic one until the backend names its own.
    QUuid shown = questionID;
    m_answerAttempts.insert(questionID, attempt);
    const auto leave = qScopeGuard([this, alive, attempt, &shown] {
        if (!*alive)
            return;
        setAnswerSilent(shown, false);
        // Removed by value, not by id: this attempt may be registered under both the optimistic
        // and the backend's id, and an entry that a newer attempt has taken over must stay.
        m_answerAttempts.removeIf([&](const auto& entry) { return entry.value() == attempt; });
    });
    ContinuousClock& clock = m_answerClock ? *m_answerClock : ContinuousClock::system();
    // The answer has gone silent once no event came for the patience. One timer watches for that
    // and moves on when it comes due after an event: one set and cancelled per event cost two
    // system calls an event, most of what a small delta cost.
    ContinuousClock::Duration lastEvent = clock.now();
    ClockTimer patience;
    std::function<void()> watchSilence;
    watchSilence = [this, alive, &clock, &lastEvent, &patience, &shown, &watchSilence] {
        // The delay counts from the last event, not from now. With a patience of 20 s, a timer set
        // at 0 s and a last event at 5 s, it comes due at 20 s, finds only 15 s of quiet and is
        // set again for the remaining 5 s.
        patience = clock.schedule(lastEvent + m_answerPatience - clock.now(), [this, alive, &clock, &lastEvent, &shown,
                                                                               &watchSilence] {
            if (!*alive)
                return;
            if (clock.now() - lastEvent >= m_answerPatience)
                setAnswerSilent(shown, true);
            else
                watchSilence();
        });
    };
    watchSilence();
    bool completed = false;
    // Events that came in together are taken one after another without a return to the event
    // loop; a peer that sends them faster than the cards follow would otherwise hold the window.
    QElapsedTimer busy;
    busy.start();
    for (;;) {
        if (busy.elapsed() >= streamTurnLimit.count()) {
            co_await async::sleep(std::chrono::milliseconds(0), lifetime());
            if (!*alive)
                throw TaskCancelledError();
            busy.restart();
        }
        std::optional<CanvasStreamEvent> event = co_await stream.next(attempt->get_token());
        if (!*alive)
            throw TaskCancelledError();
        lastEvent = clock.now();
        setAnswerSilent(shown, false);
        if (!event)
            break;
        // The timer is not set again after it has marked the answer silent, so the first event
        // after a silence has to restart the watch.
        if (!patience.isPending())
            watchSilence();
        if (const auto* created = event->as<CanvasStreamEvent::Created>()) {
            const CanvasQuestion& q = created->question;
            inFlight.add(q.id);
            // Set as soon as the event arrives, so that a failure later in the stream goes on the
            // card and not back into the draft.
            if (createdID)
                *createdID = q.id;
            shown = q.id;
            m_answerAttempts.insert(q.id, attempt);
            insertConfirmed(q.id);
            touchLocal(q.id);
            // When the backend names another id, everything kept under the optimistic one moves
            // over: the gap context, the expanded card and the composer's parent. The optimistic
            // card is removed before the real one is added, so the question does not appear twice.
            if (q.id != questionID) {
                if (const auto it = m_questionGapContextsByQuestion.constFind(questionID);
                    it != m_questionGapContextsByQuestion.cend()) {
                    // Copied before the entries change, because changing the hash can invalidate
                    // the iterator.
                    CanvasQuestionGapContext moved = *it;
                    moved.questionId = q.id;
                    setGapContextEntry(questionID, std::nullopt);
                    setGapContextEntry(q.id, moved);
                }
                removeQuestion(questionID);
                if (m_expandedQuestionID == questionID)
                    setExpandedQuestionID(q.id);
                if (m_composerParentID == questionID)
                    setComposerParentID(q.id);
            }
            upsertQuestion(q);
            setSelectedQuestionID(q.id);
            // Read before the old entry is cleared, so text that came in ahead of the created
            // event is kept.
            const QString streamed = m_streamingText.value(questionID);
            if (q.id != questionID)
                setStreamingEntry(questionID, std::nullopt);
            setStreamingEntry(q.id, streamed);
        } else if (const auto* delta = event->as<CanvasStreamEvent::Delta>()) {
            // Appended in place: one entry signal, no copy of the map.
            QString& streamed = m_streamingText[delta->questionID];
            // Past the limit further text is dropped from the preview only; the completed event
            // brings the question that replaces it.
            if (streamed.size() < maximumStreamedPreviewCharacters) {
                // At least 1 here, so `room - 1` is a valid index. With room for 10 units and a
                // high surrogate as the tenth, 11 are taken, which puts the preview one unit over
                // the limit.
                qsizetype room = maximumStreamedPreviewCharacters - streamed.size();
                // A pair cut at the limit is kept whole.
                if (room < delta->text.size() && delta->text.at(room - 1).isHighSurrogate())
                    ++room;
                streamed.append(QStringView(delta->text).left(room));
                Q_EMIT streamingTextEntryChanged(delta->questionID);
            }
        } else if (const auto* followups = event->as<CanvasStreamEvent::Followups>()) {
            touchLocal(followups->questionID);
            setFollowupsEntry(followups->questionID, followups->prompts);
        } else if (const auto* done = event->as<CanvasStreamEvent::Completed>()) {
            const QUuid id = done->question.id;
            upsertQuestion(done->question);
            // The preview goes only after the finished question is in place, so the card is not
            // left without text in between.
            setStreamingEntry(id, std::nullopt);
            setFollowupsEntry(id, done->followups);
            setCitationsEntry(id, done->citations);
            setQuestionErrorEntry(id, std::nullopt);
            completed = true;
        }
    }
    // A stream that just ends counts as failed, even if text has arrived: without the completed
    // event the answer may be cut short.
    if (!completed)
        throw RailwayClientError::invalidResponse();
}

void NotebookCanvasModel::recordAnswerFailure(const QUuid& id, const std::exception_ptr& error)
{
    setQuestionErrorEntry(id, canvasmodel_detail::describeError(error));
    // A cut answer keeps the text that came before the cut: the learner has been reading it.
    if (!canvasmodel_detail::isAnswerCut(error) || text::trimmed(m_streamingText.value(id)).isEmpty())
        setStreamingEntry(id, std::nullopt);
    markAnswerFailed(id);
}

// Gets a new answer for an existing question. Unless the answer is ready, the snapshot is checked
// first, and a stream starts only if that finds nothing. If either step fails, the snapshot is
// checked once more before the error goes on the card. One request per question runs at a time; a
// newer one replaces it only while it is checking the snapshot.
QCoro::Task<void> NotebookCanvasModel::reanswer(QUuid id)
{
    const Alive alive = m_alive;
    const std::optional<CanvasQuestion> local = question(id);
    // While the answer streams a request does nothing, unless the stream has gone silent: then it
    // is asked again.
    if (local && local->answerStatus == CanvasAnswerStatus::streaming)
        retrySilentAnswer(id);
    if (!local || local->answerStatus == CanvasAnswerStatus::streaming)
        co_return;
    if (m_answerRequests.contains(id)) {
        // Only a check of the snapshot gives way; a stream in flight is the answer coming.
        const auto waiting = m_answerChecks.constFind(id);
        if (waiting == m_answerChecks.cend())
            co_return;
        (*waiting)->request_stop();
    }
    insertAnswerRequest(id);
    // While it only checks the snapshot, this attempt is stopped by a newer request for the
    // question, and by the model going.
    auto check = std::make_shared<std::stop_source>();
    m_answerChecks.insert(id, check);
    const std::stop_callback relay(lifetime(), [check] { check->request_stop(); });
    // A newer request puts its own check under this id, which is how the older one learns that it
    // was replaced. The older one then leaves without removing the request entry, since that now
    // stands for the newer request.
    const auto supersededOrGone = [this, alive, id, check] { return !*alive || m_answerChecks.value(id) != check; };

    bool answered = false;
    std::exception_ptr failure;
    // A ready answer skips this check, which would only find the answer already shown, and goes
    // straight to a new stream.
    if (local->answerStatus != CanvasAnswerStatus::ready) {
        // The backend may have finished the answer already; that spares a new generation.
        std::stop_token wait = check->get_token();
        try {
            answered = co_await reconcileAnswer(id, std::nullopt, std::move(wait));
        } catch (...) {
            failure = std::current_exception();
        }
        if (supersededOrGone())
            co_return;
    }
    bool streamed = false;
    // A failed check starts no stream; its error goes to the handling below.
    if (!answered && !failure) {
        // With the check entry gone while the request entry stays, a further request for this
        // question returns early instead of taking over the stream.
        m_answerChecks.remove(id);
        streamed = true;
        markAnswerStreaming(id);
        setStreamingEntry(id, QString());
        setQuestionErrorEntry(id, std::nullopt);
        for (;;) {
            const auto attempt = std::make_shared<std::stop_source>();
            failure = nullptr;
            try {
                co_await consumeAnswerStream(m_repository.streamAnswer(id, false), id, {}, attempt);
                answered = true;
            } catch (...) {
                failure = std::current_exception();
            }
            if (!*alive)
                co_return;
            if (!takeAnswerRetry(*attempt, failure))
                break;
            setStreamingEntry(id, QString());
        }
    }
    if (failure) {
        // A cancelled attempt is recorded without asking the backend again.
        if (canvasmodel_detail::isCancellation(failure)) {
            recordAnswerFailure(id, failure);
        } else {
            bool reconciled = false;
            // Without a stream the card still offers Try again: this check gives way as well.
            std::stop_token wait = streamed ? lifetime() : check->get_token();
            try {
                // The backend may have finished although the stream broke. Passing `local` keeps
                // the earlier ready answer from being taken for the new one.
                reconciled = co_await reconcileAnswer(id, local, std::move(wait));
            } catch (...) {
                // The first error is the one the learner needs to see.
            }
            if (!*alive || (!streamed && supersededOrGone()))
                co_return;
            if (!reconciled)
                recordAnswerFailure(id, failure);
        }
    }
    // The entry is removed only if it is still this attempt's own; after a stream it is already
    // gone.
    if (m_answerChecks.value(id) == check)
        m_answerChecks.remove(id);
    removeAnswerRequest(id);
}

// Takes over the backend's answer if the snapshot has one, and returns whether it did. The answer
// must be ready and not blank, and must differ in revision from `local` if that was ready too. A
// failed fetch throws, which callers must keep apart from false, meaning that there is no usable
// answer yet.
QCoro::Task<bool> NotebookCanvasModel::reconcileAnswer(QUuid id, std::optional<CanvasQuestion> local,
                                                      std::stop_token stop)
{
    const Alive alive = m_alive;
    // Chosen before the co_await: g++ 12 mishandles a conditional's temporaries inside one.
    std::stop_token wait = stop.stop_possible() ? stop : lifetime();
    const NotebookCanvasSnapshot snapshot = co_await m_repository.fetchSnapshot(m_notebookID, std::move(wait));
    if (!*alive)
        throw TaskCancelledError();
    const auto remote = std::find_if(snapshot.questions.cbegin(), snapshot.questions.cend(),
                                     [&](const CanvasQuestion& q) { return q.id == id; });
    if (remote == snapshot.questions.cend() || remote->answerStatus != CanvasAnswerStatus::ready)
        co_return false;
    if (!remote->answerText || text::trimmed(*remote->answerText).isEmpty())
        co_return false;
    // With a local ready answer at revision 3, a snapshot at 3 is the old answer and gives false;
    // one at 4 is accepted.
    if (local && local->answerStatus == CanvasAnswerStatus::ready && local->answerRevision == remote->answerRevision)
        co_return false;

    // Nothing is changed before this point, so a false result leaves the card as it was.
    upsertQuestion(*remote);
    QList<CanvasCitation> citations;
    for (const CanvasCitation& c : snapshot.citations)
        if (c.questionId == id)
            citations.append(c);
    setCitationsEntry(id, citations);
    // Stays empty when the snapshot has no record for the question, which then clears the prompts
    // of the earlier answer.
    QStringList prompts;
    for (const CanvasFollowupRecord& record : snapshot.followups)
        if (record.questionId == id) {
            prompts = record.prompts;
            break;
        }
    setFollowupsEntry(id, prompts);
    setStreamingEntry(id, std::nullopt);
    setQuestionErrorEntry(id, std::nullopt);
    co_return true;
}

} // namespace tovan
