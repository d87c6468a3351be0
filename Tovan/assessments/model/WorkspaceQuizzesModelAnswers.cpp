// WorkspaceQuizzesModel: answering an immediate-feedback quiz item by item, and what the results
// screen does: opening an earlier result and starting a retake.

#include "assessments/model/AssessmentFailureMessage.h"
#include "assessments/model/WorkspaceQuizzesModel.h"

#include <QPointer>

namespace tovan {

// Answers to an immediate-feedback quiz are edited as drafts, checked one item at a time and shown
// with the grade that comes back; the results side fetches another attempt or starts a retake of
// the one shown. checkAnswer sends the current item's draft and puts its grade into
// m_feedbackByItem, which then locks the item against edits and sets the feedback phase when
// goToQuizItem comes back to it. The network calls here hold a session token across the wait and
// drop a reply whose session is no longer current. unsentAnswers gathers typed text that leaving
// would lose.
std::optional<QuizResponseResult> WorkspaceQuizzesModel::currentFeedback() const
{
    const QuizSessionItem* item = currentItem();
    if (!item)
        return std::nullopt;
    const auto found = m_feedbackByItem.constFind(item->id);
    if (found == m_feedbackByItem.constEnd())
        return std::nullopt;
    return *found;
}

// Counted afresh from the grades held: an item not graded yet is absent from the map, and a result
// other than correct adds 0.
qint64 WorkspaceQuizzesModel::supportedCount() const
{
    qint64 count = 0;
    for (const QuizResponseResult& result : m_feedbackByItem)
        count += result.result == QuizResult::correct ? 1 : 0;
    return count;
}

void WorkspaceQuizzesModel::storeDraft(const QUuid& itemID, LocalQuizDraft draft)
{
    // Notifies on every store, so the map is changed in place rather than copied.
    m_drafts.insert(itemID, std::move(draft));
    Q_EMIT draftsChanged();
    Q_EMIT changed();
}

// Does nothing without a current item or once that item is graded, so the answer on screen stays
// the one its grade was given for.
void WorkspaceQuizzesModel::editQuizAnswer(const QString& value, bool isChoice)
{
    const QuizSessionItem* item = currentItem();
    if (!item || m_feedbackByItem.contains(item->id))
        return;
    // Starting from the stored draft keeps its revision and savedAt; choice and text exclude each
    // other, so setting one empties the other.
    LocalQuizDraft draft = m_drafts.value(item->id);
    draft.selectedChoice = isChoice ? value : QString();
    draft.responseText = isChoice ? QString() : value;
    storeDraft(item->id, std::move(draft));
}

void WorkspaceQuizzesModel::updateQuizChoice(const QString& choice) { editQuizAnswer(choice, true); }

void WorkspaceQuizzesModel::updateQuizResponse(const QString& text) { editQuizAnswer(text, false); }

// An index outside the items is ignored, not clamped: with 5 items, 0 to 4 move and 5 does
// nothing.
void WorkspaceQuizzesModel::goToQuizItem(qint64 index)
{
    if (!m_session || index < 0 || index >= m_session->items.size())
        return;
    setCurrentIndex(index);
    const auto found = m_feedbackByItem.constFind(m_session->items.at(index).id);
    setFeedbackPhase(found != m_feedbackByItem.constEnd() ? QuizFeedbackPhase::graded(*found)
                                                          : QuizFeedbackPhase::answering());
    saveRestorationState();
}

// Sends the current item's answer, or a skip, for grading. An item already graded or with a check
// out in this session is left alone.
QCoro::Task<void> WorkspaceQuizzesModel::checkAnswer(bool skip)
{
    const QuizSessionItem* current = currentItem();
    if (!m_session || !current)
        co_return;
    // The id is copied because the item pointer must not be used after the co_await: the session
    // may have been replaced by then.
    const QUuid itemID = current->id;
    if (m_feedbackByItem.contains(itemID))
        co_return;
    // The same item's check is out already: its answer is the one being graded.
    const QUuid token = m_sessionRequestID;
    // An entry counts only with this session's token, so a check left over from an earlier session
    // does not block a new one.
    const auto out = m_checksOut.constFind(itemID);
    if (out != m_checksOut.constEnd() && *out == token)
        co_return;

    // A copy, so the request stays as it was even if the stored draft changes.
    const LocalQuizDraft draft = m_drafts.value(itemID);
    if (m_feedbackPhase.kind == QuizFeedbackPhase::Case::answering || m_feedbackPhase.kind == QuizFeedbackPhase::Case::failed)
        setFeedbackPhase(QuizFeedbackPhase::submitting());
    setPhase(WorkspaceQuizzesPhase::submittingAnswer());
    setSessionError(std::nullopt);

    QuizResponseRequest request;
    request.attemptId = m_session->attempt.id;
    request.itemId = itemID;
    request.response = draft.responseText;
    request.selectedChoice = draft.selectedChoice;
    request.skip = skip;
    const QUuid quizID = m_session->quiz.id;
    // Entered before the wait, so a second call for this item during the request returns early.
    m_checksOut.insert(itemID, token);

    QPointer<WorkspaceQuizzesModel> self(this);
    const WorkspaceQuizRepository& repository = m_repository;
    std::optional<QuizResponseResult> result;
    std::exception_ptr failure;
    try {
        result = co_await repository.submitQuizResponse(quizID, request);
    } catch (...) {
        failure = std::current_exception();
    }
    // The model may have been destroyed during the wait; no member may be touched before this
    // test.
    if (!self)
        co_return;
    // A later session may have put its own token under this item, and that entry has to stay. This
    // runs before the session test so that an outdated check still clears its own entry.
    if (m_checksOut.value(itemID) == token)
        m_checksOut.remove(itemID);
    // The learner left this attempt meanwhile: its grade belongs to nothing on screen.
    if (!isCurrentSession(token))
        co_return;

    const QuizSessionItem* shown = currentItem();
    const bool stillShown = shown && shown->id == itemID;
    if (result) {
        QHash<QUuid, QuizResponseResult> feedback = m_feedbackByItem;
        feedback.insert(itemID, *result);
        setFeedbackByItem(std::move(feedback));
        // A move during the check already set the phase of the item now shown.
        if (stillShown)
            setFeedbackPhase(QuizFeedbackPhase::graded(*result));
    } else {
        const QString text = assessmentFailureMessage(failure, QStringLiteral("Couldn’t check that answer."));
        if (stillShown)
            setFeedbackPhase(QuizFeedbackPhase::failed(text));
        setSessionError(text);
    }
    // The phase belongs to the whole model, so it leaves submittingAnswer on success and failure
    // alike, even when another item is now shown.
    setPhase(WorkspaceQuizzesPhase::loaded());
}

// Lists written answers that exist only on this side; returnToList hands them to the store. It
// reads the session, drafts, grades and unsaved marks, so it must run before those are cleared. An
// answer given as a choice has empty text and is not listed.
QList<UnsentTextStore::Entry> WorkspaceQuizzesModel::unsentAnswers() const
{
    QList<UnsentTextStore::Entry> entries;
    if (!m_session)
        return entries;
    const bool quiz = m_session->attempt.mode == QuizDeliveryMode::quiz;
    // A practice test's saved drafts come back from the server; once it is no longer active they
    // cannot change.
    if (!quiz && (m_session->attempt.status != QuizAttemptStatus::active || m_session->result))
        return entries;
    for (const QuizSessionItem& item : m_session->items) {
        const auto draft = m_drafts.constFind(item.id);
        if (draft == m_drafts.constEnd() || draft->responseText.isEmpty())
            continue;
        // A quiz answer is listed until it is graded, a practice answer while its id is in
        // m_unsavedDrafts. Of three typed quiz answers with one graded, two are listed.
        if (quiz ? m_feedbackByItem.contains(item.id) : !m_unsavedDrafts.contains(item.id))
            continue;
        // A practice entry carries the revision it was typed on, which restoreUnsavedDrafts puts
        // back so that the next save names it.
        UnsentTextStore::Entry entry = quiz ? UnsentTextStore::Entry{{UnsentTextStore::Place::quizAnswer, item.id},
                                                                     draft->responseText}
                                            : UnsentTextStore::Entry{{UnsentTextStore::Place::practiceAnswer, item.id},
                                                                     draft->responseText, draft->revision};
        // So that it goes with its quiz or its workspace, as the backend names them.
        entry.workspace = m_session->quiz.workspaceId;
        entry.quiz = m_session->quiz.id;
        entries.append(std::move(entry));
    }
    return entries;
}

// ---- Results ---------------------------------------------------------------------------------------

QCoro::Task<void> WorkspaceQuizzesModel::openResult(QUuid attemptID)
{
    if (!m_session)
        co_return;
    QPointer<WorkspaceQuizzesModel> self(this);
    // Read before the wait, since m_session may hold another quiz or nothing afterwards.
    const QUuid quizID = m_session->quiz.id;
    setPhase(WorkspaceQuizzesPhase::startingAttempt());
    const QUuid token = beginSessionRequest();
    const WorkspaceQuizRepository& repository = m_repository;
    std::optional<QuizAttemptSessionResponse> reply;
    std::exception_ptr failure;
    try {
        reply = co_await repository.fetchQuizAttempt(quizID, attemptID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrentSession(token))
        co_return;
    if (reply) {
        // applyFetchedSession can itself wait while quiz grades are restored, and returns false if
        // another session request came in between; that request then sets the phase.
        if (co_await applyFetchedSession(std::move(*reply), token) && self)
            setPhase(WorkspaceQuizzesPhase::loaded());
        co_return;
    }
    // m_session was not touched, so the results shown before stay on screen with this message.
    setSessionError(assessmentFailureMessage(failure, QStringLiteral("Couldn’t open that saved result.")));
    setPhase(WorkspaceQuizzesPhase::loaded());
}

// Needs a session with a result; without one there is nothing to retake and no request goes out.
QCoro::Task<void> WorkspaceQuizzesModel::retake(QuizRetakeMode mode)
{
    if (!m_session || !m_session->result)
        co_return;
    QPointer<WorkspaceQuizzesModel> self(this);
    const QUuid quizID = m_session->quiz.id;
    // The attempt of the result shown, which may differ from the session's own attempt.
    const QUuid resultAttemptID = m_session->result->attemptId;
    setPhase(WorkspaceQuizzesPhase::startingAttempt());
    setSessionError(std::nullopt);
    QuizRetakeRequest request;
    request.mode = mode;
    // A new key for every call makes a later retake a request of its own.
    request.idempotencyKey = QUuid::createUuid();
    const QUuid token = beginSessionRequest();
    const WorkspaceQuizRepository& repository = m_repository;
    std::optional<QuizAttemptSessionResponse> reply;
    std::exception_ptr failure;
    try {
        reply = co_await repository.retakeQuizAttempt(quizID, resultAttemptID, request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrentSession(token))
        co_return;
    if (reply) {
        if (co_await applyFetchedSession(std::move(*reply), token) && self)
            setPhase(WorkspaceQuizzesPhase::loaded());
        co_return;
    }
    setSessionError(assessmentFailureMessage(failure, QStringLiteral("Couldn’t start that retake.")));
    setPhase(WorkspaceQuizzesPhase::loaded());
}

} // namespace tovan
