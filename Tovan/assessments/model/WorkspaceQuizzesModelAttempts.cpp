// WorkspaceQuizzesModel: turning a saved assessment into the attempt on screen, and back again when
// the tab is shown anew.

#include "assessments/model/AssessmentFailureMessage.h"
#include "assessments/model/WorkspaceQuizzesModel.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace tovan {

namespace {
Q_LOGGING_CATEGORY(lcQuizzes, "Tovan.Quizzes")

WorkspaceQuizRoute sessionRouteFor(const QuizAttemptSessionResponse& session)
{
    if (session.attempt.mode == QuizDeliveryMode::quiz)
        return WorkspaceQuizRoute::immediateQuiz;
    return session.result ? WorkspaceQuizRoute::results : WorkspaceQuizRoute::practiceTest;
}
} // namespace

QCoro::Task<void> WorkspaceQuizzesModel::startAttempt(SavedAssessment assessment, std::optional<QUuid> attemptID)
{
    QPointer<WorkspaceQuizzesModel> self(this);
    setPhase(WorkspaceQuizzesPhase::startingAttempt());
    setSessionError(std::nullopt);
    const QUuid token = beginSessionRequest();

    const WorkspaceQuizRepository& repository = m_repository;
    std::optional<QuizAttemptSessionResponse> reply;
    if (attemptID) {
        reply = co_await repository.fetchQuizAttempt(assessment.id, *attemptID);
    } else if (assessment.deliveryMode == QuizDeliveryMode::practiceTest && assessment.activeAttemptId) {
        reply = co_await repository.fetchQuizAttempt(assessment.id, *assessment.activeAttemptId);
    } else {
        // An immediate-feedback quiz always starts anew; the backend resumes it by itself.
        QuizAttemptStartRequest request;
        request.mode = assessment.deliveryMode;
        if (assessment.deliveryMode == QuizDeliveryMode::practiceTest)
            request.timeLimitSeconds = assessment.timeLimitSeconds;
        request.idempotencyKey = QUuid::createUuid();
        reply = co_await repository.startQuizAttempt(assessment.id, request);
    }
    if (!self || !isCurrentSession(token))
        co_return;
    if (co_await applyFetchedSession(std::move(*reply), token) && self)
        setPhase(WorkspaceQuizzesPhase::loaded());
}

QCoro::Task<bool> WorkspaceQuizzesModel::applyFetchedSession(QuizAttemptSessionResponse session, QUuid token)
{
    QPointer<WorkspaceQuizzesModel> self(this);
    applySession(session);
    if (session.attempt.mode == QuizDeliveryMode::quiz)
        co_await restoreImmediateFeedback(std::move(session));
    // A newer session request owns the phase now.
    co_return self && isCurrentSession(token);
}

QCoro::Task<void> WorkspaceQuizzesModel::open(SavedAssessment assessment)
{
    QPointer<WorkspaceQuizzesModel> self(this);
    const QUuid id = assessment.id;
    std::exception_ptr failure;
    try {
        co_await startAttempt(std::move(assessment), std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    const QString text = assessmentFailureMessage(failure, QStringLiteral("Couldn’t open that assessment."));
    setSessionError(text);
    setPhase(WorkspaceQuizzesPhase::loaded());
    Q_EMIT savedAssessmentOpenFailed(id, text);
}

QCoro::Task<void> WorkspaceQuizzesModel::openLatestResult(SavedAssessment assessment)
{
    if (!assessment.latestCompletedAttemptId)
        co_return;
    QPointer<WorkspaceQuizzesModel> self(this);
    const QUuid id = assessment.id;
    const QUuid attemptID = *assessment.latestCompletedAttemptId;
    std::exception_ptr failure;
    try {
        co_await startAttempt(std::move(assessment), attemptID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    const QString text = assessmentFailureMessage(failure, QStringLiteral("Couldn’t open those results."));
    setSessionError(text);
    setPhase(WorkspaceQuizzesPhase::loaded());
    Q_EMIT savedAssessmentOpenFailed(id, text);
}

void WorkspaceQuizzesModel::applySession(const QuizAttemptSessionResponse& session)
{
    setSession(session);
    const qint64 last = std::max<qint64>(session.items.size() - 1, 0);
    setCurrentIndex(std::clamp<qint64>(session.attempt.currentPosition, 0, last));
    setTimerServerNow(session.serverNow);
    setTimerReceivedAt(now());
    QHash<QUuid, LocalQuizDraft> drafts;
    drafts.reserve(session.attempt.drafts.size());
    for (const QuizAttemptDraft& draft : session.attempt.drafts) {
        // Two drafts of one item: the newer revision is the one the next save must name.
        const auto existing = drafts.constFind(draft.itemId);
        if (existing != drafts.constEnd() && existing->revision > draft.revision)
            continue;
        drafts.insert(draft.itemId, LocalQuizDraft{draft.responseText, draft.selectedChoice, draft.revision, draft.savedAt});
    }
    // A quiz answer typed in an earlier session (ended by the learner or by the service) and not
    // graded comes back to its item; an item this attempt holds graded keeps its own answer.
    if (m_unsentText && session.attempt.mode == QuizDeliveryMode::quiz)
        for (const QuizSessionItem& item : session.items) {
            const UnsentTextStore::Key key{UnsentTextStore::Place::quizAnswer, item.id};
            const auto graded = [&item](const QuizGradedResponse& r) { return r.itemId == item.id; };
            if (drafts.contains(item.id) || std::any_of(session.gradedResponses.begin(), session.gradedResponses.end(), graded))
                continue;
            if (std::optional<QString> text = m_unsentText->take(m_accountID, key))
                drafts.insert(item.id, LocalQuizDraft{std::move(*text), QString(), 0, std::nullopt});
        }
    const QList<QUuid> unsaved = restoreUnsavedDrafts(session, drafts);
    m_unsavedDrafts = QSet<QUuid>(unsaved.begin(), unsaved.end());
    setDrafts(std::move(drafts));
    setFeedbackByItem({});
    setFeedbackPhase(QuizFeedbackPhase::answering());
    // An answer given back is not on the server yet.
    setDraftSaveState(unsaved.isEmpty() ? PracticeDraftSaveState::saved : PracticeDraftSaveState::unsaved);
    setAutoFinishStarted(false);
    setLastFinishFailure(std::nullopt);
    finishingMayHaveChanged();
    setRoute(sessionRouteFor(session));
    saveRestorationState();
    // Sent once the caller has set its phase; a move or a finish meanwhile saves behind them.
    if (!unsaved.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, unsaved, token = m_sessionRequestID] { async::detach(saveRestoredDrafts(unsaved, token)); },
            Qt::QueuedConnection);
}

QList<QUuid> WorkspaceQuizzesModel::restoreUnsavedDrafts(const QuizAttemptSessionResponse& session,
                                                         QHash<QUuid, LocalQuizDraft>& drafts)
{
    QList<QUuid> restored;
    if (!m_unsentText || session.attempt.mode != QuizDeliveryMode::practiceTest
        || session.attempt.status != QuizAttemptStatus::active || session.result)
        return restored;
    for (const QuizSessionItem& item : session.items) {
        std::optional<UnsentTextStore::Entry> held =
            m_unsentText->takeEntry(m_accountID, {UnsentTextStore::Place::practiceAnswer, item.id});
        if (!held)
            continue;
        const auto stored = drafts.constFind(item.id);
        if (stored != drafts.constEnd() && stored->responseText == held->text && stored->selectedChoice.isEmpty())
            continue; // the server took it after all
        // Over the revision it was typed on: an answer saved elsewhere since is not overwritten,
        // its save is refused as stale and says so.
        const std::optional<QDateTime> savedAt = stored != drafts.constEnd() ? stored->savedAt : std::nullopt;
        drafts.insert(item.id, LocalQuizDraft{std::move(held->text), QString(), held->revision, savedAt});
        restored.append(item.id);
    }
    return restored;
}

QCoro::Task<void> WorkspaceQuizzesModel::restoreImmediateFeedback(QuizAttemptSessionResponse session)
{
    QSet<QUuid> graded;
    for (const QuizGradedResponse& response : session.gradedResponses)
        graded.insert(response.itemId);
    if (graded.isEmpty())
        co_return;

    QPointer<WorkspaceQuizzesModel> self(this);
    // The grades belong to the session on screen now; once another one is asked for, they are not.
    const QUuid token = m_sessionRequestID;
    const WorkspaceQuizRepository& repository = m_repository;
    for (const QuizSessionItem& item : session.items) {
        if (!graded.contains(item.id))
            continue;
        // An empty answer: the backend hands back the grade it stored.
        QuizResponseRequest request;
        request.attemptId = session.attempt.id;
        request.itemId = item.id;
        std::optional<QuizResponseResult> result;
        try {
            result = co_await repository.submitQuizResponse(session.quiz.id, request);
        } catch (...) {
            // That item keeps no feedback.
        }
        if (!self || !isCurrentSession(token))
            co_return;
        if (result) {
            QHash<QUuid, QuizResponseResult> feedback = m_feedbackByItem;
            feedback.insert(item.id, *result);
            setFeedbackByItem(std::move(feedback));
        }
    }
    if (const QuizSessionItem* current = currentItem()) {
        const auto found = m_feedbackByItem.constFind(current->id);
        if (found != m_feedbackByItem.constEnd())
            setFeedbackPhase(QuizFeedbackPhase::graded(*found));
    }
}

QCoro::Task<void> WorkspaceQuizzesModel::restoreRoute()
{
    // A session already on screen is never replaced.
    if (m_route != WorkspaceQuizRoute::list)
        co_return;
    const std::optional<QuizRestorationState> state = m_restorationStore.load(m_accountID, m_workspaceID);
    if (!state || state->route == QuizRestorationState::Route::list || !state->quizSetId || !state->attemptId)
        co_return;
    // An assessment gone from the overview leaves the list showing and the record for a later load.
    if (!savedAssessment(*state->quizSetId))
        co_return;

    QPointer<WorkspaceQuizzesModel> self(this);
    setPhase(WorkspaceQuizzesPhase::startingAttempt());
    const QUuid token = beginSessionRequest();
    const WorkspaceQuizRepository& repository = m_repository;
    std::optional<QuizAttemptSessionResponse> reply;
    try {
        reply = co_await repository.fetchQuizAttempt(*state->quizSetId, *state->attemptId);
    } catch (...) {
    }
    // The learner opened or left something meanwhile: that choice stays, and so does its record.
    if (!self || !isCurrentSession(token))
        co_return;
    if (reply) {
        const bool immediate = reply->attempt.mode == QuizDeliveryMode::quiz;
        if (co_await applyFetchedSession(std::move(*reply), token) && self) {
            // Back where the learner was, its grade shown when it has one.
            if (immediate && state->position)
                goToQuizItem(*state->position);
            setPhase(WorkspaceQuizzesPhase::loaded());
        }
        co_return;
    }
    m_restorationStore.remove(m_accountID, m_workspaceID);
    setRoute(WorkspaceQuizRoute::list);
    setPhase(WorkspaceQuizzesPhase::loaded());
}

QCoro::Task<bool> WorkspaceQuizzesModel::openInitialAssessment()
{
    if (!m_initialAssessmentID)
        co_return false;
    const QUuid assessmentID = *m_initialAssessmentID;
    const std::optional<QUuid> attemptID = m_initialAttemptID;
    // Used once, even when opening fails.
    setInitialAssessmentID(std::nullopt);
    setInitialAttemptID(std::nullopt);

    const std::optional<SavedAssessment> assessment = savedAssessment(assessmentID);
    if (!assessment) {
        setSessionError(QStringLiteral("That saved assessment is no longer available."));
        setPhase(WorkspaceQuizzesPhase::loaded());
        co_return true;
    }
    if (!attemptID) {
        setDeepLinkedAssessmentID(assessmentID);
        setPhase(WorkspaceQuizzesPhase::loaded());
        co_return true;
    }

    QPointer<WorkspaceQuizzesModel> self(this);
    setPhase(WorkspaceQuizzesPhase::startingAttempt());
    const QUuid token = beginSessionRequest();
    const WorkspaceQuizRepository& repository = m_repository;
    std::optional<QuizAttemptSessionResponse> reply;
    std::exception_ptr failure;
    try {
        reply = co_await repository.fetchQuizAttempt(assessmentID, *attemptID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrentSession(token))
        co_return true;
    if (reply) {
        if (co_await applyFetchedSession(std::move(*reply), token) && self)
            setPhase(WorkspaceQuizzesPhase::loaded());
        co_return true;
    }
    setSessionError(assessmentFailureMessage(failure, QStringLiteral("Couldn’t open that saved attempt.")));
    setRoute(WorkspaceQuizRoute::list);
    setPhase(WorkspaceQuizzesPhase::loaded());
    co_return true;
}

void WorkspaceQuizzesModel::saveRestorationState()
{
    if (!m_session)
        return;
    QuizRestorationState state;
    state.accountId = m_accountID;
    state.workspaceId = m_workspaceID;
    state.quizSetId = m_session->quiz.id;
    state.attemptId = m_session->attempt.id;
    state.route = quizRoute::toStored(m_route);
    state.savedAt = now();
    if (m_route == WorkspaceQuizRoute::immediateQuiz)
        state.position = m_currentIndex;
    // Nothing to show the learner: every later save writes the whole record again.
    if (!m_restorationStore.save(state))
        qCWarning(lcQuizzes) << "The open assessment was not remembered; the next save tries again";
}

} // namespace tovan
