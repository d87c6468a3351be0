// WorkspaceQuizzesModel: a practice test's drafts saved against the server's revision, its
// countdown, finishing with the grading poll, and the way back to the list.

#include "assessments/model/AssessmentFailureMessage.h"
#include "assessments/model/WorkspaceQuizzesModel.h"
#include "backend/RailwayClientError.h"

#include <QPointer>

#include <cmath>

namespace tovan {

namespace {
// Practice answers go from typing to a graded result here. An edit marks its draft unsaved and
// starts a pause, after which saveDraft sends it with the revision the draft holds; moving,
// leaving and finishing cut the pause short and save the current item first. finish enters the
// attempt in m_finishing, then runFinish asks for the grade and, if it is not ready, pollGrading
// fetches until a result, a failed grading or the poll limit. Replies for a session no longer
// current leave the new one alone. returnToList ends all of this and hands unsent text to the
// store.
bool isStaleDraft(const std::exception_ptr& error)
{
    try {
        // The pointer must not be null. saveDraft asks only when no reply came, and then its catch
        // has filled it.
        std::rethrow_exception(error);
    } catch (const RailwayClientError& e) {
        return e.errorCase() == RailwayClientError::Case::server && e.code() == QLatin1String("stale_draft");
    } catch (...) {
    }
    return false;
}
} // namespace

LocalQuizDraft WorkspaceQuizzesModel::currentDraft() const
{
    const QuizSessionItem* item = currentItem();
    return item ? m_drafts.value(item->id) : LocalQuizDraft{};
}

// Text of spaces alone is no answer, while any choice is. With 7 drafts, one of them blank, the
// count is 6.
qint64 WorkspaceQuizzesModel::answeredCount() const
{
    qint64 count = 0;
    for (const LocalQuizDraft& draft : m_drafts)
        count += !draft.responseText.trimmed().isEmpty() || !draft.selectedChoice.isEmpty() ? 1 : 0;
    return count;
}

qint64 WorkspaceQuizzesModel::unansweredCount() const
{
    if (!m_session)
        return 0;
    // Drafts are keyed by item id and are not matched against the items here, so the difference is
    // held at 0 or above. With 10 items and 6 answered it is 4.
    return std::max<qint64>(m_session->items.size() - answeredCount(), 0);
}

// Counts on the server's time: the local clock only measures how long ago that time was received,
// so a local clock set wrong by a constant amount does not matter. Empty when there is no session,
// deadline or server time.
std::optional<qint64> WorkspaceQuizzesModel::remainingSeconds(const QDateTime& now) const
{
    if (!m_session || !m_timerServerNow || !m_timerReceivedAt || !m_session->attempt.deadlineAt)
        return std::nullopt;
    // A local clock set back since the reply would give a negative span; 0 keeps the remaining
    // time from growing.
    const qint64 elapsedMs = std::max<qint64>(m_timerReceivedAt->msecsTo(now), 0);
    const qint64 serverNowMs = m_timerServerNow->toMSecsSinceEpoch() + elapsedMs;
    const qint64 remainingMs = m_session->attempt.deadlineAt->toMSecsSinceEpoch() - serverNowMs;
    if (remainingMs <= 0)
        return 0;
    // Rounds up, so 0 appears only when the deadline is reached. 29500 ms gives 30499 / 1000 = 30,
    // and 1 ms still gives 1.
    return (remainingMs + 999) / 1000;
}

// ---- Editing and saving ------------------------------------------------------------------------------

void WorkspaceQuizzesModel::editPracticeDraft(const QString& value, bool isChoice)
{
    // Once the attempt is no longer active its answers are fixed, and saveDraft would not send
    // them either.
    const QuizSessionItem* item = currentItem();
    if (!item || !m_session || m_session->attempt.status != QuizAttemptStatus::active)
        return;
    const QUuid itemID = item->id;
    // The copy brings along the revision and savedAt of the last save, and the next save has to
    // name that revision.
    LocalQuizDraft draft = m_drafts.value(itemID);
    draft.selectedChoice = isChoice ? value : QString();
    draft.responseText = isChoice ? QString() : value;
    storeDraft(itemID, std::move(draft));
    m_unsavedDrafts.insert(itemID);
    setDraftSaveState(PracticeDraftSaveState::unsaved);
    scheduleDraftSave(itemID, m_currentIndex);
}

void WorkspaceQuizzesModel::updateDraftChoice(const QString& choice) { editPracticeDraft(choice, true); }

void WorkspaceQuizzesModel::updateDraftResponse(const QString& text) { editPracticeDraft(text, false); }

// Ends a pause still running. The source left behind has no stop state, so calling this again with
// nothing pending does no harm.
void WorkspaceQuizzesModel::cancelDraftDebounce()
{
    m_draftDebounceStop.request_stop();
    m_draftDebounceStop = std::stop_source(std::nostopstate);
}

// Each edit restarts the pause, so a burst of typing leads to one save after the last key. A
// pending save of another item would be dropped too, which is why goToPracticeItem saves the item
// it leaves before moving.
void WorkspaceQuizzesModel::scheduleDraftSave(QUuid itemID, qint64 position)
{
    cancelDraftDebounce();
    m_draftDebounceStop = std::stop_source();
    async::detach(debouncedDraftSave(itemID, position, m_draftDebounceStop.get_token()));
}

QCoro::Task<void> WorkspaceQuizzesModel::debouncedDraftSave(QUuid itemID, qint64 position, std::stop_token stop)
{
    QPointer<WorkspaceQuizzesModel> self(this);
    try {
        co_await async::sleep(m_clock, draftSaveDelay, stop);
    } catch (const TaskCancelledError&) {
        co_return;
    }
    // The stop can also be requested after the sleep has ended but before this task runs on, so it
    // is tested again.
    if (!self || stop.stop_requested())
        co_return;
    // Past its pause the save is this task's own: a later edit schedules the next one behind it.
    m_draftDebounceStop = std::stop_source(std::nostopstate);
    (void)co_await saveDraft(itemID, position);
}

// Saves answers given back by applySession one after another, and stops when the session changes.
QCoro::Task<void> WorkspaceQuizzesModel::saveRestoredDrafts(QList<QUuid> itemIDs, QUuid token)
{
    QPointer<WorkspaceQuizzesModel> self(this);
    for (const QUuid& itemID : itemIDs) {
        if (!self || !isCurrentSession(token))
            co_return;
        // A refused save says so and leaves the rest to the learner's next edit or move.
        if (!co_await saveDraft(itemID, m_currentIndex))
            co_return;
    }
}

// Returns true when the answer was stored or there was nothing to save, so callers may go on;
// false means it failed or the session changed. Text typed during the request stays marked
// unsaved, yet the result is still true.
QCoro::Task<bool> WorkspaceQuizzesModel::saveDraft(QUuid itemID, qint64 position)
{
    QPointer<WorkspaceQuizzesModel> self(this);
    const auto nothingToSave = [this, &itemID] {
        return !m_session || !m_drafts.contains(itemID) || m_session->attempt.status != QuizAttemptStatus::active;
    };
    if (nothingToSave())
        co_return true;
    // One save at a time, so this one names the revision the one before it brought back.
    while (m_draftSaveInFlight) {
        // The shared pointer keeps the wakeup alive while this task waits on it. Several tasks may
        // wake from the same one; the first to run starts its save and the others find it in
        // flight and wait again, hence the loop.
        const std::shared_ptr<async::Wakeup> earlier = m_draftSaveInFlight;
        co_await qCoro(earlier.get(), &async::Wakeup::fire);
        if (!self)
            co_return false;
    }
    // Asked again because the session or the draft may have gone during the wait.
    if (nothingToSave())
        co_return true;

    // Token, draft and ids are read after the wait and with no suspension between them, so they
    // belong to one session and hold the newest text and revision.
    const QUuid token = m_sessionRequestID;
    const LocalQuizDraft sent = m_drafts.value(itemID);
    const QUuid quizID = m_session->quiz.id;
    const QUuid attemptID = m_session->attempt.id;
    setPhase(WorkspaceQuizzesPhase::savingDraft());
    setDraftSaveState(PracticeDraftSaveState::saving);
    QuizDraftSaveRequest request;
    request.itemId = itemID;
    request.responseText = sent.responseText;
    request.selectedChoice = sent.selectedChoice;
    request.currentPosition = position;
    request.revision = sent.revision;

    const auto inFlight = std::make_shared<async::Wakeup>();
    m_draftSaveInFlight = inFlight;
    const WorkspaceQuizRepository& repository = m_repository;
    std::optional<QuizDraftSaveResponse> reply;
    std::exception_ptr failure;
    try {
        reply = co_await repository.saveQuizDraft(quizID, attemptID, request);
    } catch (...) {
        failure = std::current_exception();
    }
    // Released before the session test below: a save whose attempt was left must still make way
    // for the next, or the waiting tasks would never go on.
    if (self && m_draftSaveInFlight == inFlight)
        m_draftSaveInFlight.reset();
    // Whoever waits goes next, from the event loop.
    QMetaObject::invokeMethod(inFlight.get(), &async::Wakeup::fire, Qt::QueuedConnection);
    // The attempt this answer belongs to is no longer on screen.
    if (!self || !isCurrentSession(token))
        co_return false;

    if (reply) {
        const auto found = m_drafts.constFind(itemID);
        if (found == m_drafts.constEnd()) {
            setDraftSaveState(PracticeDraftSaveState::unsaved);
            setPhase(WorkspaceQuizzesPhase::loaded());
            co_return true;
        }
        LocalQuizDraft held = *found;
        // Compares with what was sent. If "ab" went out on revision 4 and "abc" is held when
        // revision 5 comes back, "abc" stays, takes revision 5 and remains unsaved.
        const bool unchanged = held.responseText == sent.responseText && held.selectedChoice == sent.selectedChoice;
        // The server's revision is taken even when the learner typed on: the next save must name it.
        held.revision = reply->draft.revision;
        held.savedAt = reply->draft.savedAt;
        storeDraft(itemID, std::move(held));
        if (unchanged) {
            m_unsavedDrafts.remove(itemID);
            setTimerServerNow(reply->serverNow);
            setTimerReceivedAt(now());
            setDraftSaveState(PracticeDraftSaveState::saved);
            setSessionError(std::nullopt);
        } else {
            setDraftSaveState(PracticeDraftSaveState::unsaved);
        }
        setPhase(WorkspaceQuizzesPhase::loaded());
        co_return true;
    }

    // Once its unsaved mark is removed, unsentAnswers no longer lists this text, so it is not
    // brought back over the newer answer. After other failures the mark stays and the text is kept
    // on leaving.
    if (isStaleDraft(failure)) {
        // The answer saved elsewhere is the one a reload shows; this text stays on screen till then.
        m_unsavedDrafts.remove(itemID);
        setDraftSaveState(PracticeDraftSaveState::outOfDate);
        setSessionError(QStringLiteral("A newer answer was saved elsewhere. Reload this practice test before editing."));
    } else {
        setDraftSaveState(PracticeDraftSaveState::failed);
        setSessionError(assessmentFailureMessage(failure, QStringLiteral("Couldn’t save this answer.")));
    }
    setPhase(WorkspaceQuizzesPhase::loaded());
    co_return false;
}

// Saves the item being left, then moves. A failed save keeps the learner on the item with its
// message; an item without a draft needs no request and the move goes ahead.
QCoro::Task<void> WorkspaceQuizzesModel::goToPracticeItem(qint64 index)
{
    if (!m_session || index < 0 || index >= m_session->items.size())
        co_return;
    const QuizSessionItem* item = currentItem();
    if (!item)
        co_return;
    QPointer<WorkspaceQuizzesModel> self(this);
    const QUuid token = m_sessionRequestID;
    cancelDraftDebounce();
    // The server learns where the learner is going.
    const bool saved = co_await saveDraft(item->id, index);
    if (!self || !saved || !isCurrentSession(token))
        co_return;
    setCurrentIndex(index);
    saveRestorationState();
}

QCoro::Task<void> WorkspaceQuizzesModel::saveAndExit()
{
    const QuizSessionItem* item = currentItem();
    if (!item) {
        returnToList();
        co_return;
    }
    QPointer<WorkspaceQuizzesModel> self(this);
    const QUuid token = m_sessionRequestID;
    cancelDraftDebounce();
    // A failed save keeps the test open with its error instead of going back to the list.
    const bool saved = co_await saveDraft(item->id, m_currentIndex);
    if (!self || !saved || !isCurrentSession(token))
        co_return;
    returnToList();
}

// ---- Finishing ---------------------------------------------------------------------------------------

bool WorkspaceQuizzesModel::isFinishing() const { return m_session && m_finishing.contains(m_session->attempt.id); }

// Compares with the value last announced, so listeners hear of a real change only. It has to be
// called after each change to m_finishing or to the session, since isFinishing depends on both.
void WorkspaceQuizzesModel::finishingMayHaveChanged()
{
    const bool finishing = isFinishing();
    if (finishing == m_finishingShown)
        return;
    m_finishingShown = finishing;
    Q_EMIT finishingChanged();
    Q_EMIT changed();
}

void WorkspaceQuizzesModel::confirmFinish()
{
    setFinishConfirmationUnansweredCount(std::nullopt);
    async::detach(finish(false));
}

// Owns the m_finishing entry around runFinish, so every way out of runFinish clears it in one
// place. A finish started by the clock also sets m_autoFinishStarted, which holds off further ones
// until a failure, a new session or the way back to the list resets it.
QCoro::Task<void> WorkspaceQuizzesModel::finish(bool automatic)
{
    if (!m_session || m_route != WorkspaceQuizRoute::practiceTest || m_autoFinishStarted)
        co_return;
    const QUuid quizID = m_session->quiz.id;
    const QUuid attemptID = m_session->attempt.id;
    // A finish of this attempt is under way (its save, its request or its poll).
    if (m_finishing.contains(attemptID))
        co_return;
    if (automatic)
        setAutoFinishStarted(true);

    QPointer<WorkspaceQuizzesModel> self(this);
    // The ticket tells this finish from a later one of the same attempt: returnToList empties
    // m_finishing, and a newer finish may have entered its own ticket, which the cleanup below
    // must leave.
    const QUuid ticket = QUuid::createUuid();
    m_finishing.insert(attemptID, ticket);
    setLastFinishFailure(std::nullopt);
    finishingMayHaveChanged();
    std::stop_source stop;
    // The copy stored in the member shares its state with the local one, so returnToList can stop
    // this run; the previous run is stopped in the same step.
    std::exchange(m_gradingPollStop, stop).request_stop();
    co_await runFinish(automatic, quizID, attemptID, m_sessionRequestID, stop.get_token());
    if (self && m_finishing.value(attemptID) == ticket) {
        m_finishing.remove(attemptID);
        finishingMayHaveChanged();
    }
}

QCoro::Task<void> WorkspaceQuizzesModel::runFinish(bool automatic, QUuid quizID, QUuid attemptID, QUuid token,
                                                   std::stop_token stop)
{
    QPointer<WorkspaceQuizzesModel> self(this);
    // Holds after any wait when the model is gone, the run was stopped or the session changed. The
    // model is tested first because isCurrentSession needs it.
    const auto left = [&] { return !self || stop.stop_requested() || !isCurrentSession(token); };
    const QuizSessionItem* item = currentItem();
    if (item && m_session->attempt.status == QuizAttemptStatus::active) {
        cancelDraftDebounce();
        const bool saved = co_await saveDraft(item->id, m_currentIndex);
        if (left())
            co_return;
        // The clock ran out: what the server holds is graded, the last answer's failure shown.
        if (!saved && !automatic) {
            setLastFinishFailure(FinishFailure::request);
            setAutoFinishStarted(false);
            co_return;
        }
    }

    setPhase(WorkspaceQuizzesPhase::gradingPracticeTest());
    setSessionError(std::nullopt);
    const WorkspaceQuizRepository& repository = m_repository;
    std::optional<QuizFinishResponse> reply;
    std::exception_ptr failure;
    try {
        // Not stopped on leaving: the backend may have taken the finish already.
        reply = co_await repository.finishQuizAttempt(quizID, attemptID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (left())
        co_return;
    // Resetting the automatic mark lets the finish be tried again, by the learner or by the clock.
    if (!reply) {
        setSessionError(assessmentFailureMessage(failure, QStringLiteral("Couldn’t finish this practice test.")));
        setLastFinishFailure(FinishFailure::request);
        setPhase(WorkspaceQuizzesPhase::loaded());
        setAutoFinishStarted(false);
        co_return;
    }
    // The backend may answer with the whole session, which is then shown at once; with the other
    // kind of reply the result has to be fetched by polling.
    if (const auto* session = std::get_if<QuizAttemptSessionResponse>(&*reply)) {
        applySession(*session);
        setPhase(WorkspaceQuizzesPhase::loaded());
        co_return;
    }
    co_await pollGrading(quizID, attemptID, stop);
}

// Waits one interval before each fetch, the first included. A failed fetch shows a message and
// counts as a poll, but does not end the polling.
QCoro::Task<void> WorkspaceQuizzesModel::pollGrading(QUuid quizID, QUuid attemptID, std::stop_token stop)
{
    QPointer<WorkspaceQuizzesModel> self(this);
    const QUuid token = m_sessionRequestID;
    ContinuousClock& clock = m_clock;
    const WorkspaceQuizRepository& repository = m_repository;
    for (int polls = 0;;) {
        if (stop.stop_requested())
            co_return;
        try {
            co_await async::sleep(clock, gradingPollInterval, stop);
        } catch (const TaskCancelledError&) {
            co_return;
        }
        if (!self)
            co_return;
        std::optional<QuizAttemptSessionResponse> fetched;
        std::exception_ptr failure;
        try {
            // The stop token goes along here, since a dropped fetch loses nothing on the server.
            fetched = co_await repository.fetchQuizAttempt(quizID, attemptID, stop);
        } catch (const TaskCancelledError&) {
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || stop.stop_requested() || !isCurrentSession(token))
            co_return;
        // applySession picks the results screen because the session has a result, and resets the
        // automatic mark.
        if (fetched && fetched->result) {
            applySession(*fetched);
            setPhase(WorkspaceQuizzesPhase::loaded());
            co_return;
        }
        if (fetched && fetched->attempt.status == QuizAttemptStatus::gradingFailed) {
            setSessionError(QStringLiteral("Tovan couldn’t grade this test. Your answers are saved; try finishing again."));
            setLastFinishFailure(FinishFailure::gradingFailed);
            setPhase(WorkspaceQuizzesPhase::loaded());
            setAutoFinishStarted(false);
            co_return;
        }
        if (failure)
            setSessionError(assessmentFailureMessage(failure, QStringLiteral("Couldn’t check the grading status.")));
        // Counted after the fetch: with a limit of 3, the third poll without an outcome ends the
        // wait.
        if (++polls >= gradingPollLimit) {
            setSessionError(QStringLiteral(
                "Grading is taking longer than expected. Your answers are saved; reopen this test in a moment."));
            setLastFinishFailure(FinishFailure::gradingTimedOut);
            setPhase(WorkspaceQuizzesPhase::loaded());
            setAutoFinishStarted(false);
            co_return;
        }
    }
}

// Finishing a quiz needs no poll, because its items were graded one by one; success goes straight
// back to the list, where typed but ungraded text is kept.
QCoro::Task<void> WorkspaceQuizzesModel::finishQuiz()
{
    if (!m_session || m_route != WorkspaceQuizRoute::immediateQuiz)
        co_return;
    const QUuid quizID = m_session->quiz.id;
    const QUuid attemptID = m_session->attempt.id;
    if (m_finishing.contains(attemptID))
        co_return;
    QPointer<WorkspaceQuizzesModel> self(this);
    const QUuid ticket = QUuid::createUuid();
    const QUuid token = m_sessionRequestID;
    m_finishing.insert(attemptID, ticket);
    setLastFinishFailure(std::nullopt);
    finishingMayHaveChanged();
    setSessionError(std::nullopt);
    const WorkspaceQuizRepository& repository = m_repository;
    std::exception_ptr failure;
    try {
        co_await repository.finishQuizAttempt(quizID, attemptID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Worked out before the entry is removed below, as removing it would make the ticket
    // comparison fail.
    const bool stillShown = isCurrentSession(token) && m_finishing.value(attemptID) == ticket;
    if (m_finishing.value(attemptID) == ticket) {
        m_finishing.remove(attemptID);
        finishingMayHaveChanged();
    }
    if (!stillShown)
        co_return;
    if (failure) {
        setSessionError(assessmentFailureMessage(failure, QStringLiteral("Couldn’t finish this quiz.")));
        setLastFinishFailure(FinishFailure::request);
        co_return;
    }
    returnToList();
}

void WorkspaceQuizzesModel::returnToList()
{
    // A written answer not graded (or not saved) yet outlives the session left: the attempt opened
    // again shows it.
    if (m_unsentText)
        m_unsentText->keep(m_accountID, unsentAnswers());
    cancelDraftDebounce();
    // Stops a waiting poll at once; the source put in its place has no stop state.
    std::exchange(m_gradingPollStop, std::stop_source(std::nostopstate)).request_stop();
    // A finish stopped here ends at its next check; the same attempt may be finished again.
    m_finishing.clear();
    finishingMayHaveChanged();
    // The returned token is not needed: the call makes the tokens held by requests still out
    // outdated, so their replies cannot bring the old session back.
    beginSessionRequest();
    setRoute(WorkspaceQuizRoute::list);
    setSession(std::nullopt);
    setFeedbackByItem({});
    setDrafts({});
    m_unsavedDrafts.clear();
    setCurrentIndex(0);
    setFeedbackPhase(QuizFeedbackPhase::answering());
    setSessionError(std::nullopt);
    setAutoFinishStarted(false);
    setLastFinishFailure(std::nullopt);
    // Having left on purpose, the learner should find the list next time, and restoreRoute does
    // nothing without a record.
    m_restorationStore.remove(m_accountID, m_workspaceID);
    async::detach(load(false));
}

} // namespace tovan
