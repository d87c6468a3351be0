#include "assessments/model/WorkspaceQuizzesModel.h"

#include "assessments/model/AssessmentFailureMessage.h"
#include "backend/RailwayClientError.h"
#include "backend/TovanFailurePresentation.h"
#include "foundation/TovanError.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QPointer>

namespace tovan {

const QString WorkspaceQuizzesModel::overviewFailureSubject = QStringLiteral("assessments");
const QString WorkspaceQuizzesModel::generationActivityPrefix = QStringLiteral("quiz-generation.");

WorkspaceQuizzesModel::WorkspaceQuizzesModel(QUuid accountID, QUuid workspaceID, Dependencies dependencies,
                                             ExploreGap exploreGap, std::optional<QUuid> initialAssessmentID,
                                             std::optional<QUuid> initialAttemptID, QObject* parent)
    : QObject(parent), m_accountID(accountID), m_workspaceID(workspaceID), m_repository(dependencies.repository),
      m_snapshotCache(dependencies.snapshotCache), m_restorationStore(dependencies.restorationStore),
      m_backgroundActivities(dependencies.backgroundActivities), m_clock(dependencies.clock),
      m_now(std::move(dependencies.now)), m_unsentText(dependencies.unsentText), m_exploreGap(std::move(exploreGap)),
      m_initialAssessmentID(initialAssessmentID), m_initialAttemptID(initialAttemptID)
{
    if (m_unsentText) {
        m_unsentText->watch(this, m_accountID, [this] { return unsentAnswers(); });
        // Typed, checked or saved: the answers on disk follow within moments, so a crash loses at
        // most those.
        const auto answersChanged = [this] { m_unsentText->liveTextChanged(m_accountID); };
        connect(this, &WorkspaceQuizzesModel::draftsChanged, this, answersChanged);
        connect(this, &WorkspaceQuizzesModel::feedbackByItemChanged, this, answersChanged);
        connect(this, &WorkspaceQuizzesModel::draftSaveStateChanged, this, answersChanged);
        connect(this, &WorkspaceQuizzesModel::sessionChanged, this, answersChanged);
    }
}

WorkspaceQuizzesModel::~WorkspaceQuizzesModel()
{
    // The screen went another way than the session's own (Home, a link, the window closed): what
    // was typed and not taken comes back when the attempt opens again, as after "End session".
    if (m_unsentText)
        m_unsentText->keep(m_accountID, unsentAnswers());
    // Their replies could only be dropped now; a draft save already sent still ends by itself.
    m_loadStop.request_stop();
    m_draftDebounceStop.request_stop();
    m_gradingPollStop.request_stop();
}

QDateTime WorkspaceQuizzesModel::now() const { return m_now ? m_now() : QDateTime::currentDateTimeUtc(); }

void WorkspaceQuizzesModel::setConfiguration(const WorkspaceQuizBuilderConfiguration& configuration)
{
    assign(m_configuration, configuration, &WorkspaceQuizzesModel::configurationChanged);
}

void WorkspaceQuizzesModel::setDeepLinkedAssessmentID(std::optional<QUuid> id)
{
    assign(m_deepLinkedAssessmentID, id, &WorkspaceQuizzesModel::deepLinkedAssessmentIDChanged);
}

void WorkspaceQuizzesModel::setFinishConfirmationUnansweredCount(std::optional<qint64> count)
{
    assign(m_finishConfirmationUnansweredCount, count, &WorkspaceQuizzesModel::finishConfirmationUnansweredCountChanged);
}

void WorkspaceQuizzesModel::setSnapshot(std::optional<WorkspaceQuizSnapshot> snapshot)
{
    if (!quizSnapshotDiffers(m_snapshot, snapshot))
        return;
    m_snapshot = std::move(snapshot);
    Q_EMIT snapshotChanged();
    Q_EMIT changed();
}

void WorkspaceQuizzesModel::setDrafts(QHash<QUuid, LocalQuizDraft> drafts)
{
    m_drafts = std::move(drafts);
    Q_EMIT draftsChanged();
    Q_EMIT changed();
}

QUuid WorkspaceQuizzesModel::beginSessionRequest()
{
    const QUuid token = QUuid::createUuid();
    assign(m_sessionRequestID, token, &WorkspaceQuizzesModel::sessionRequestIDChanged);
    return token;
}

const QuizSessionItem* WorkspaceQuizzesModel::currentItem() const
{
    if (!m_session || m_currentIndex < 0 || m_currentIndex >= m_session->items.size())
        return nullptr;
    return &m_session->items.at(m_currentIndex);
}

std::optional<SavedAssessment> WorkspaceQuizzesModel::savedAssessment(const QUuid& id) const
{
    if (!m_snapshot)
        return std::nullopt;
    for (const SavedAssessment& assessment : m_snapshot->savedAssessments)
        if (assessment.id == id)
            return assessment;
    return std::nullopt;
}

// ---- Loading ---------------------------------------------------------------------------------------

QCoro::Task<void> WorkspaceQuizzesModel::loadIfNeeded()
{
    if (!m_snapshot)
        co_await load(true);
    else
        co_await restoreRoute();
}

QCoro::Task<void> WorkspaceQuizzesModel::load(bool restoringRoute, std::stop_token stop)
{
    QPointer<WorkspaceQuizzesModel> self(this);
    const QUuid requestID = QUuid::createUuid();
    assign(m_snapshotRequestID, requestID, &WorkspaceQuizzesModel::snapshotRequestIDChanged);

    // The token moved first, so the superseded fetch, even when it ends inside its cancellation,
    // finds itself stale.
    std::stop_source fetchStop;
    std::exchange(m_loadStop, fetchStop).request_stop();
    std::stop_callback relay(stop, [fetchStop]() mutable { fetchStop.request_stop(); });

    setPhase(m_snapshot ? WorkspaceQuizzesPhase::refreshing() : WorkspaceQuizzesPhase::loading());

    const WorkspaceQuizRepository& repository = m_repository;
    std::optional<WorkspaceQuizSnapshot> fetched;
    std::exception_ptr failure;
    try {
        fetched = co_await repository.fetchWorkspaceQuizzes(m_workspaceID, fetchStop.get_token());
    } catch (const TaskCancelledError&) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_snapshotRequestID != requestID)
        co_return;

    if (failure) {
        // What the learner saw stays: the list on screen or, on a new visit, the saved one, unless
        // the failure says the assessments are gone or no longer the account's.
        if (!m_snapshot && !withdrawsOverview(failure)) {
            if (std::optional<WorkspaceQuizSnapshot> cached = m_snapshotCache.load(m_accountID, m_workspaceID))
                setSnapshot(*cached);
        }
        applyLoadFailure(failure);
        co_return;
    }

    setSnapshot(*fetched);
    discardAnswersOfGoneQuizzes(*fetched);
    // A refused write is logged by the cache; the entry stays as it was.
    (void)m_snapshotCache.save(*fetched, m_accountID);
    setPhase(WorkspaceQuizzesPhase::loaded());

    const bool handledInitial = co_await openInitialAssessment();
    if (!self || handledInitial)
        co_return;
    if (restoringRoute)
        co_await restoreRoute();
}

void WorkspaceQuizzesModel::discardAnswersOfGoneQuizzes(const WorkspaceQuizSnapshot& snapshot)
{
    // Judged only on the whole list: a quiz left off a shortened one may still exist.
    if (!m_unsentText || snapshot.savedAssessments.size() < snapshot.totalSavedAssessmentCount)
        return;
    QSet<QUuid> listed;
    for (const SavedAssessment& assessment : snapshot.savedAssessments)
        listed.insert(assessment.id);
    const QUuid workspace = m_workspaceID;
    m_unsentText->discard(m_accountID, [&](const UnsentTextStore::Entry& e) {
        return e.key.place != UnsentTextStore::Place::composer && e.workspace == workspace && !e.quiz.isNull()
            && !listed.contains(e.quiz);
    });
}

void WorkspaceQuizzesModel::clearSnapshot()
{
    setSnapshot(std::nullopt);
    m_snapshotCache.remove(m_accountID, m_workspaceID);
}

namespace {
namespace quizzesload_detail {

// How a failed overview load reads: the notice over a list that stays, the text of the failure
// screen when there is no list, and whether the list (and its saved copy) must go.
struct LoadFailure {
    QString notice;
    QString alone;
    bool withdraws = false;
};

LoadFailure both(const QString& text) { return {text, text, false}; }

bool isGoneCode(const QString& code) { return code == QLatin1String("not_found") || code == QLatin1String("deleted"); }

LoadFailure loadFailure(const std::exception_ptr& error, const QString& subject)
{
    static const QString fallback = QStringLiteral("Couldn’t load assessments.");
    static const QString serverContract =
        QStringLiteral("Update required — this version of Tovan doesn’t support the server data contract.");
    try {
        std::rethrow_exception(error);
    } catch (const RailwayClientError& e) {
        using C = RailwayClientError::Case;
        switch (e.errorCase()) {
        case C::upgradeRequired: return both(serverContract);
        case C::generationFailed:
            return {QStringLiteral("The AI provider is temporarily unavailable. Showing your saved assessment list."),
                    QStringLiteral("AI provider unavailable. Your saved assessments are safe; try again later."), false};
        case C::server: {
            const QString code = e.code();
            if (isGoneCode(code))
                return {{}, QStringLiteral("These assessments are no longer available."), true};
            if (code == QLatin1String("projection_schema_missing") || code == QLatin1String("assessment_schema_missing"))
                return both(QStringLiteral("Assessments are unavailable because the required server schema is not deployed."));
            const TovanFailurePresentation presentation(e, subject);
            const QString text = presentation.title + QStringLiteral(". ") + presentation.message;
            if (e.retryable())
                return {QStringLiteral("The assessment service is temporarily unavailable. Showing your saved assessment list."),
                        text, false};
            return both(text);
        }
        case C::invalidResponse: return both(QStringLiteral("Assessments returned unsupported data. Try again after updating Tovan."));
        case C::unsupportedAssessmentContract:
            return both(QStringLiteral("Update required — this version of Tovan doesn’t support the assessment contract."));
        case C::unsupportedAPIContract:
        case C::unsupportedProjectionContract:
        case C::unsupportedWorkspaceDeletionContract:
        case C::unsupportedSourceIngestionContract:
        case C::unsupportedQuestionAnswerContract:
        case C::unsupportedLearningRecordContract:
        case C::unsupportedReviewContract:
        case C::unsupportedExportContract: return both(serverContract);
        case C::unauthorized:
        case C::forbidden: return {{}, QStringLiteral("This assessment data is unavailable to your account."), true};
        }
    } catch (const TransportError& e) {
        // "Offline" only where the backend could not be reached; a refused certificate or a garbled
        // answer keeps the list too, but says what happened.
        const QString text = assessmentFailureMessage(e, fallback);
        return {keepsCachedSnapshot(e) ? QStringLiteral("You’re offline. Showing your saved assessment list.") : text, text,
                false};
    } catch (...) {
    }
    return both(assessmentFailureMessage(error, fallback));
}

} // namespace quizzesload_detail
} // namespace

bool WorkspaceQuizzesModel::withdrawsOverview(const std::exception_ptr& error)
{
    return quizzesload_detail::loadFailure(error, overviewFailureSubject).withdraws;
}

void WorkspaceQuizzesModel::applyLoadFailure(const std::exception_ptr& error)
{
    const quizzesload_detail::LoadFailure failure = quizzesload_detail::loadFailure(error, overviewFailureSubject);
    if (failure.withdraws) {
        clearSnapshot();
        setPhase(WorkspaceQuizzesPhase::failed(failure.alone));
        return;
    }
    // Whatever else went wrong, the list on screen stays and the failure is a notice over it.
    setPhase(m_snapshot ? WorkspaceQuizzesPhase::stale(failure.notice) : WorkspaceQuizzesPhase::failed(failure.alone));
}

} // namespace tovan
