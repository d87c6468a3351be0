#pragma once

#include "assessments/model/WorkspaceQuizBuilderConfiguration.h"
#include "assessments/model/WorkspaceQuizzesPhase.h"
#include "backend/caches/QuizRestorationStore.h"
#include "backend/caches/WorkspaceQuizSnapshotCache.h"
#include "backend/repositories/WorkspaceQuizRepository.h"
#include "contracts/assessments/QuizAttemptSession.h"
#include "contracts/assessments/QuizGapAction.h"
#include "contracts/assessments/WorkspaceQuizSnapshot.h"
#include "foundation/Async.h"
#include "foundation/ContinuousClock.h"
#include "foundation/UnsentTextStore.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tovan {

class BackgroundActivityManager;

// The assessments of one workspace for the signed-in account, behind the workspace's Quizzes tab:
// the saved-assessment overview (fetched, with a cached copy for when the backend cannot be reached),
// the builder's choices and generation, the attempt on screen and which screen of the tab shows,
// remembered per account and workspace so the tab reopens it. Main thread only.
//
// Every observed field has its own signal, sent only when the value really changes (the drafts map
// notifies on every store); `changed()` follows each of them. The asynchronous operations run in
// their caller's task and never throw unless they say so; a reply whose request token is no longer
// current changes nothing.
class WorkspaceQuizzesModel : public QObject {
    Q_OBJECT
public:
    using ExploreGap = std::function<void(const QuizGapAction&)>;
    // Why the latest finish of the open attempt did not end in a graded session.
    enum class FinishFailure { request, gradingFailed, gradingTimedOut };
    using WallClock = std::function<QDateTime()>;

    struct Dependencies {
        const WorkspaceQuizRepository& repository;
        const WorkspaceQuizSnapshotCache& snapshotCache;
        const QuizRestorationStore& restorationStore;
        BackgroundActivityManager& backgroundActivities;
        ContinuousClock& clock;
        WallClock now = {}; // the current time; the system clock when empty
        // Where the typed answers the service has not taken wait when the attempt is left (the
        // service ended the session, the learner ended it or left the screen), and come back from
        // when it opens again; none keeps nothing.
        UnsentTextStore* unsentText = nullptr;
    };

    static const QString overviewFailureSubject; // "assessments"
    static const QString generationActivityPrefix; // "quiz-generation."

    WorkspaceQuizzesModel(QUuid accountID, QUuid workspaceID, Dependencies dependencies, ExploreGap exploreGap,
                          std::optional<QUuid> initialAssessmentID = std::nullopt,
                          std::optional<QUuid> initialAttemptID = std::nullopt, QObject* parent = nullptr);
    ~WorkspaceQuizzesModel() override;

    // ---- Observed state ---------------------------------------------------------------------------
    QUuid accountID() const { return m_accountID; }
    QUuid workspaceID() const { return m_workspaceID; }
    const WorkspaceQuizzesPhase& phase() const { return m_phase; }
    const std::optional<WorkspaceQuizSnapshot>& snapshot() const { return m_snapshot; }
    WorkspaceQuizRoute route() const { return m_route; }
    const std::optional<QuizAttemptSessionResponse>& session() const { return m_session; }
    qint64 currentIndex() const { return m_currentIndex; }
    const QHash<QUuid, QuizResponseResult>& feedbackByItem() const { return m_feedbackByItem; }
    const QuizFeedbackPhase& feedbackPhase() const { return m_feedbackPhase; }
    const QHash<QUuid, LocalQuizDraft>& drafts() const { return m_drafts; }
    PracticeDraftSaveState draftSaveState() const { return m_draftSaveState; }
    const std::optional<QString>& sessionError() const { return m_sessionError; }
    bool lastGenerationReused() const { return m_lastGenerationReused; }
    const std::optional<QUuid>& deepLinkedAssessmentID() const { return m_deepLinkedAssessmentID; }
    const WorkspaceQuizBuilderConfiguration& configuration() const { return m_configuration; }
    const std::optional<qint64>& finishConfirmationUnansweredCount() const { return m_finishConfirmationUnansweredCount; }
    QUuid snapshotRequestID() const { return m_snapshotRequestID; }
    QUuid sessionRequestID() const { return m_sessionRequestID; }
    QUuid generationRequestID() const { return m_generationRequestID; }
    const std::optional<QDateTime>& timerServerNow() const { return m_timerServerNow; }
    const std::optional<QDateTime>& timerReceivedAt() const { return m_timerReceivedAt; }
    bool autoFinishStarted() const { return m_autoFinishStarted; }
    // True while a finish of the open attempt runs (its save, its request or its poll).
    bool isFinishing() const;
    // Set when a finish of the open attempt failed; cleared when the next one starts or a session
    // is applied.
    const std::optional<FinishFailure>& lastFinishFailure() const { return m_lastFinishFailure; }
    // The wall-clock time the countdown is read against.
    QDateTime now() const;
    const std::optional<QUuid>& initialAssessmentID() const { return m_initialAssessmentID; }
    const std::optional<QUuid>& initialAttemptID() const { return m_initialAttemptID; }

    const WorkspaceQuizRepository& repository() const { return m_repository; }
    const WorkspaceQuizSnapshotCache& snapshotCache() const { return m_snapshotCache; }
    const QuizRestorationStore& restorationStore() const { return m_restorationStore; }
    BackgroundActivityManager& backgroundActivities() const { return m_backgroundActivities; }
    // The clock the attempt's timers sleep on.
    ContinuousClock& clock() const { return m_clock; }
    // For the session and results screens: explore a missed concept as a new question.
    const ExploreGap& exploreGap() const { return m_exploreGap; }

    // Written by the screens: the builder its choices, the list the deep-linked mark, the practice
    // test its finish confirmation.
    void setConfiguration(const WorkspaceQuizBuilderConfiguration& configuration);
    void setDeepLinkedAssessmentID(std::optional<QUuid> id);
    void setFinishConfirmationUnansweredCount(std::optional<qint64> count);

    // The item at `currentIndex` of the session's items, or none.
    const QuizSessionItem* currentItem() const;

    // ---- Loading ----------------------------------------------------------------------------------
    // When the tab shows: loads when nothing is shown, else only restores a remembered attempt.
    QCoro::Task<void> loadIfNeeded();
    // Fetches the overview; the cached copy appears only when the fetch failed for a reason that
    // leaves it usable and nothing was shown. A newer load cancels this one's fetch; a stop on
    // `stop` ends it without any change.
    QCoro::Task<void> load(bool restoringRoute, std::stop_token stop = {});

    // ---- Opening and restoring --------------------------------------------------------------------
    QCoro::Task<void> open(SavedAssessment assessment);
    QCoro::Task<void> openLatestResult(SavedAssessment assessment);
    // Reads the given attempt, resumes a practice test's active attempt, or starts a new attempt
    // with a new idempotency key. Throws the request's error; the caller sets the text and phase.
    QCoro::Task<void> startAttempt(SavedAssessment assessment, std::optional<QUuid> attemptID);
    // Makes a session the model's state and remembers it for restoration.
    void applySession(const QuizAttemptSessionResponse& session);
    // Asks again, one item after another, for the grades the quiz already holds.
    QCoro::Task<void> restoreImmediateFeedback(QuizAttemptSessionResponse session);
    QCoro::Task<void> restoreRoute();
    // True when the model was built for an assessment; the ids are used once.
    QCoro::Task<bool> openInitialAssessment();
    void saveRestorationState();

    // ---- Builder and generation -------------------------------------------------------------------
    QList<QuizPrincipleChoice> availablePrinciples() const;
    void setScope(std::optional<QUuid> canvasID);
    void togglePrinciple(const QUuid& principleID);
    void toggleItemType(QuizItemType type);
    bool canGenerate() const;
    QCoro::Task<void> generate();

    // ---- Immediate-feedback answering ------------------------------------------------------------
    // The grade of the shown item, if it has one.
    std::optional<QuizResponseResult> currentFeedback() const;
    // Grades that read correct.
    qint64 supportedCount() const;
    // Edit the shown item's answer; a graded answer stays as it was.
    void updateQuizChoice(const QString& choice);
    void updateQuizResponse(const QString& text);
    void goToQuizItem(qint64 index);
    // Sends the shown item's answer (or its skip) for grading, once per item; never throws.
    QCoro::Task<void> checkAnswer(bool skip);
    // The written answers of the attempt on screen that the service holds nothing of yet: a quiz's
    // without a grade, an active practice test's not saved as they stand (with the revision each
    // was typed over).
    QList<UnsentTextStore::Entry> unsentAnswers() const;
    // A check of this item is out under the session on screen (its reply is still to come).
    bool isChecking(const QUuid& itemID) const
    {
        const auto out = m_checksOut.constFind(itemID);
        return out != m_checksOut.constEnd() && *out == m_sessionRequestID;
    }

    // ---- Practice tests ---------------------------------------------------------------------------
    static constexpr std::chrono::milliseconds draftSaveDelay{650};
    static constexpr std::chrono::seconds gradingPollInterval{1};
    static constexpr int gradingPollLimit = 90;

    LocalQuizDraft currentDraft() const;
    qint64 answeredCount() const;
    qint64 unansweredCount() const;
    // Seconds left on the server's clock, carried forward by `now` since it last reported; rounded up.
    std::optional<qint64> remainingSeconds(const QDateTime& now) const;
    // Edit the shown item's draft while the attempt is active, and save it after a pause.
    void updateDraftChoice(const QString& choice);
    void updateDraftResponse(const QString& text);
    // Replaces the pending pause; a save whose pause is over goes on.
    void scheduleDraftSave(QUuid itemID, qint64 position);
    bool hasPendingDraftSave() const { return m_draftDebounceStop.stop_possible() && !m_draftDebounceStop.stop_requested(); }
    // True when nothing needed saving or the save went through. One save runs at a time; a later one
    // waits and names the revision the earlier one brought back.
    QCoro::Task<bool> saveDraft(QUuid itemID, qint64 position);
    QCoro::Task<void> goToPracticeItem(qint64 index);
    QCoro::Task<void> saveAndExit();
    // The learner confirmed finishing with items unanswered.
    void confirmFinish();
    // One finish at a time per attempt; an automatic one runs once.
    QCoro::Task<void> finish(bool automatic);
    // Reads the attempt each second until it is graded, fails grading, or the limit is reached.
    QCoro::Task<void> pollGrading(QUuid quizID, QUuid attemptID, std::stop_token stop = {});
    // Leaves the attempt for the list: stops the pending save and the grading, and reloads the list.
    void returnToList();
    // The last item of an immediate-feedback quiz is graded: the backend records the attempt as
    // completed (so it counts and keeps its result), then the list shows again. A failure stays on
    // the quiz with its message.
    QCoro::Task<void> finishQuiz();

    // ---- Results ----------------------------------------------------------------------------------
    QCoro::Task<void> openResult(QUuid attemptID);
    QCoro::Task<void> retake(QuizRetakeMode mode);

Q_SIGNALS:
    void changed();
    void phaseChanged();
    void snapshotChanged();
    void routeChanged();
    void sessionChanged();
    void currentIndexChanged();
    void feedbackByItemChanged();
    void feedbackPhaseChanged();
    void draftsChanged();
    void draftSaveStateChanged();
    void sessionErrorChanged();
    // Opening a saved assessment (or its latest results) from the list failed with `text`, also
    // put in the session error: the list shows it on that assessment's row.
    void savedAssessmentOpenFailed(const QUuid& assessmentID, const QString& text);
    void lastGenerationReusedChanged();
    void deepLinkedAssessmentIDChanged();
    void configurationChanged();
    void finishConfirmationUnansweredCountChanged();
    void snapshotRequestIDChanged();
    void sessionRequestIDChanged();
    void generationRequestIDChanged();
    void timerServerNowChanged();
    void timerReceivedAtChanged();
    void autoFinishStartedChanged();
    void initialAssessmentIDChanged();
    void initialAttemptIDChanged();
    void finishingChanged();
    void lastFinishFailureChanged();

private:
    template <typename T> void assign(T& field, T value, void (WorkspaceQuizzesModel::*signal)())
    {
        if (field == value)
            return;
        field = std::move(value);
        Q_EMIT(this->*signal)();
        Q_EMIT changed();
    }

    void setPhase(WorkspaceQuizzesPhase phase) { assign(m_phase, std::move(phase), &WorkspaceQuizzesModel::phaseChanged); }
    void setSnapshot(std::optional<WorkspaceQuizSnapshot> snapshot);
    void setRoute(WorkspaceQuizRoute route) { assign(m_route, route, &WorkspaceQuizzesModel::routeChanged); }
    void setSession(std::optional<QuizAttemptSessionResponse> session)
    {
        assign(m_session, std::move(session), &WorkspaceQuizzesModel::sessionChanged);
    }
    void setCurrentIndex(qint64 index) { assign(m_currentIndex, index, &WorkspaceQuizzesModel::currentIndexChanged); }
    void setFeedbackByItem(QHash<QUuid, QuizResponseResult> feedback)
    {
        assign(m_feedbackByItem, std::move(feedback), &WorkspaceQuizzesModel::feedbackByItemChanged);
    }
    void setFeedbackPhase(QuizFeedbackPhase phase)
    {
        assign(m_feedbackPhase, std::move(phase), &WorkspaceQuizzesModel::feedbackPhaseChanged);
    }
    // A stored draft always notifies: the screens redraw the answer being typed from it.
    void setDrafts(QHash<QUuid, LocalQuizDraft> drafts);
    void setDraftSaveState(PracticeDraftSaveState state)
    {
        assign(m_draftSaveState, state, &WorkspaceQuizzesModel::draftSaveStateChanged);
    }
    void setSessionError(std::optional<QString> text)
    {
        assign(m_sessionError, std::move(text), &WorkspaceQuizzesModel::sessionErrorChanged);
    }
    void setLastGenerationReused(bool reused)
    {
        assign(m_lastGenerationReused, reused, &WorkspaceQuizzesModel::lastGenerationReusedChanged);
    }
    void setTimerServerNow(std::optional<QDateTime> at)
    {
        assign(m_timerServerNow, std::move(at), &WorkspaceQuizzesModel::timerServerNowChanged);
    }
    void setTimerReceivedAt(std::optional<QDateTime> at)
    {
        assign(m_timerReceivedAt, std::move(at), &WorkspaceQuizzesModel::timerReceivedAtChanged);
    }
    void setAutoFinishStarted(bool started)
    {
        assign(m_autoFinishStarted, started, &WorkspaceQuizzesModel::autoFinishStartedChanged);
    }
    void setLastFinishFailure(std::optional<FinishFailure> failure)
    {
        assign(m_lastFinishFailure, failure, &WorkspaceQuizzesModel::lastFinishFailureChanged);
    }
    void finishingMayHaveChanged();
    void setInitialAssessmentID(std::optional<QUuid> id)
    {
        assign(m_initialAssessmentID, id, &WorkspaceQuizzesModel::initialAssessmentIDChanged);
    }
    void setInitialAttemptID(std::optional<QUuid> id)
    {
        assign(m_initialAttemptID, id, &WorkspaceQuizzesModel::initialAttemptIDChanged);
    }

    // A fresh session token: every request whose reply becomes the session on screen takes one, and
    // a reply that arrives under an older token is dropped.
    QUuid beginSessionRequest();
    bool isCurrentSession(const QUuid& token) const { return token == m_sessionRequestID; }

    // A failed overview load: the list on screen stays under a notice, unless the failure says the
    // assessments are gone or no longer the account's, which clears the list and its saved copy.
    void applyLoadFailure(const std::exception_ptr& error);
    static bool withdrawsOverview(const std::exception_ptr& error);
    // Clears the overview and its cache entry.
    void clearSnapshot();
    // Answers kept for quizzes that the workspace's whole list no longer holds go with them.
    void discardAnswersOfGoneQuizzes(const WorkspaceQuizSnapshot& snapshot);
    std::optional<SavedAssessment> savedAssessment(const QUuid& id) const;
    // A fetched attempt made the session on screen, its grades restored; false when the token went
    // stale meanwhile (or the model went away).
    QCoro::Task<bool> applyFetchedSession(QuizAttemptSessionResponse session, QUuid token);
    void storeDraft(const QUuid& itemID, LocalQuizDraft draft);
    void editQuizAnswer(const QString& value, bool isChoice);
    void editPracticeDraft(const QString& value, bool isChoice);
    QCoro::Task<void> debouncedDraftSave(QUuid itemID, qint64 position, std::stop_token stop);
    // Gives back the answers typed in this practice test that the server did not take; their items.
    QList<QUuid> restoreUnsavedDrafts(const QuizAttemptSessionResponse& session, QHash<QUuid, LocalQuizDraft>& drafts);
    // Saves those answers one after another while the session stays on screen.
    QCoro::Task<void> saveRestoredDrafts(QList<QUuid> itemIDs, QUuid token);
    void cancelDraftDebounce();
    QCoro::Task<void> runFinish(bool automatic, QUuid quizID, QUuid attemptID, QUuid token, std::stop_token stop);

    const QUuid m_accountID;
    const QUuid m_workspaceID;
    WorkspaceQuizzesPhase m_phase;
    std::optional<WorkspaceQuizSnapshot> m_snapshot;
    WorkspaceQuizRoute m_route = WorkspaceQuizRoute::list;
    std::optional<QuizAttemptSessionResponse> m_session;
    qint64 m_currentIndex = 0;
    QHash<QUuid, QuizResponseResult> m_feedbackByItem;
    QuizFeedbackPhase m_feedbackPhase;
    QHash<QUuid, LocalQuizDraft> m_drafts;
    PracticeDraftSaveState m_draftSaveState = PracticeDraftSaveState::saved;
    std::optional<QString> m_sessionError;
    bool m_lastGenerationReused = false;
    std::optional<QUuid> m_deepLinkedAssessmentID;
    WorkspaceQuizBuilderConfiguration m_configuration;
    std::optional<qint64> m_finishConfirmationUnansweredCount;
    const WorkspaceQuizRepository& m_repository;
    const WorkspaceQuizSnapshotCache& m_snapshotCache;
    const QuizRestorationStore& m_restorationStore;
    BackgroundActivityManager& m_backgroundActivities;
    ContinuousClock& m_clock;
    WallClock m_now;
    UnsentTextStore* m_unsentText;
    ExploreGap m_exploreGap;
    QUuid m_snapshotRequestID = QUuid::createUuid();
    QUuid m_sessionRequestID = QUuid::createUuid();
    QUuid m_generationRequestID = QUuid::createUuid();
    std::optional<QDateTime> m_timerServerNow;
    std::optional<QDateTime> m_timerReceivedAt;
    bool m_autoFinishStarted = false;
    std::optional<FinishFailure> m_lastFinishFailure;
    bool m_finishingShown = false; // isFinishing() as last announced
    std::optional<QUuid> m_initialAssessmentID;
    std::optional<QUuid> m_initialAttemptID;
    // Stops the fetch of the newest load; a newer load or the model's end requests it.
    std::stop_source m_loadStop{std::nostopstate};
    // The pause of the pending draft save (the slot of `draftDebounceTask`).
    std::stop_source m_draftDebounceStop{std::nostopstate};
    // The finishing task, grading poll included (the slot of `gradingPollTask`).
    std::stop_source m_gradingPollStop{std::nostopstate};
    // Fires when the draft save under way ends; the next save waits for it.
    std::shared_ptr<async::Wakeup> m_draftSaveInFlight;
    // Items of the practice test on screen whose draft the server does not hold as it stands.
    QSet<QUuid> m_unsavedDrafts;
    // Item -> session token of a check under way.
    QHash<QUuid, QUuid> m_checksOut;
    // Attempt -> ticket of the finish under way.
    QHash<QUuid, QUuid> m_finishing;
};

} // namespace tovan
