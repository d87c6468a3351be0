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
      m_now(std::move(dependencies.now)), m_exploreGap(std::move(exploreGap)),
      m_initialAssessmentID(initialAssessmentID), m_initialAttemptID(initialAttemptID)
{
}

WorkspaceQuizzesModel::~WorkspaceQuizzesModel()
{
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
        // The saved overview is read only when a failure leaves it usable and nothing is shown.
        if (!m_snapshot && keepsCachedSnapshot(failure)) {
            if (std::optional<WorkspaceQuizSnapshot> cached = m_snapshotCache.load(m_accountID, m_workspaceID))
                setSnapshot(*cached);
        }
        applyLoadFailure(failure);
        co_return;
    }

    setSnapshot(*fetched);
    // A refused write is logged by the cache; the entry stays as it was.
    (void)m_snapshotCache.save(*fetched, m_accountID);
    setPhase(WorkspaceQuizzesPhase::loaded());

    const bool handledInitial = co_await openInitialAssessment();
    if (!self || handledInitial)
        co_return;
    if (restoringRoute)
        co_await restoreRoute();
}

void WorkspaceQuizzesModel::clearSnapshot()
{
    setSnapshot(std::nullopt);
    m_snapshotCache.remove(m_accountID, m_workspaceID);
}

void WorkspaceQuizzesModel::applyLoadFailure(const std::exception_ptr& error)
{
    static const QString fallback = QStringLiteral("Couldn’t load assessments.");
    static const QString serverContract =
        QStringLiteral("Update required — this version of Tovan doesn’t support the server data contract.");
    const bool shown = m_snapshot.has_value();
    try {
        std::rethrow_exception(error);
    } catch (const RailwayClientError& e) {
        using C = RailwayClientError::Case;
        switch (e.errorCase()) {
        case C::upgradeRequired:
            clearSnapshot();
            setPhase(WorkspaceQuizzesPhase::failed(serverContract));
            return;
        case C::generationFailed:
            setPhase(shown ? WorkspaceQuizzesPhase::stale(QStringLiteral(
                                 "The AI provider is temporarily unavailable. Showing your saved assessment list."))
                           : WorkspaceQuizzesPhase::failed(QStringLiteral(
                                 "AI provider unavailable. Your saved assessments are safe; try again later.")));
            return;
        case C::server: {
            const QString code = e.code();
            if (code == QLatin1String("not_found") || code == QLatin1String("deleted")) {
                clearSnapshot();
                setPhase(WorkspaceQuizzesPhase::failed(QStringLiteral("These assessments are no longer available.")));
                return;
            }
            if (code == QLatin1String("projection_schema_missing") || code == QLatin1String("assessment_schema_missing")) {
                clearSnapshot();
                setPhase(WorkspaceQuizzesPhase::failed(
                    QStringLiteral("Assessments are unavailable because the required server schema is not deployed.")));
                return;
            }
            if (shown && e.retryable()) {
                setPhase(WorkspaceQuizzesPhase::stale(QStringLiteral(
                    "The assessment service is temporarily unavailable. Showing your saved assessment list.")));
                return;
            }
            const TovanFailurePresentation presentation(e, overviewFailureSubject);
            setPhase(WorkspaceQuizzesPhase::failed(presentation.title + QStringLiteral(". ") + presentation.message));
            return;
        }
        case C::invalidResponse:
            clearSnapshot();
            setPhase(WorkspaceQuizzesPhase::failed(
                QStringLiteral("Assessments returned unsupported data. Try again after updating Tovan.")));
            return;
        case C::unsupportedAssessmentContract:
            clearSnapshot();
            setPhase(WorkspaceQuizzesPhase::failed(
                QStringLiteral("Update required — this version of Tovan doesn’t support the assessment contract.")));
            return;
        case C::unsupportedAPIContract:
        case C::unsupportedProjectionContract:
        case C::unsupportedWorkspaceDeletionContract:
        case C::unsupportedSourceIngestionContract:
        case C::unsupportedQuestionAnswerContract:
        case C::unsupportedLearningRecordContract:
        case C::unsupportedReviewContract:
        case C::unsupportedExportContract:
            clearSnapshot();
            setPhase(WorkspaceQuizzesPhase::failed(serverContract));
            return;
        case C::unauthorized:
        case C::forbidden:
            clearSnapshot();
            setPhase(WorkspaceQuizzesPhase::failed(QStringLiteral("This assessment data is unavailable to your account.")));
            return;
        }
    } catch (const TransportError& e) {
        if (!shown) {
            setPhase(WorkspaceQuizzesPhase::failed(assessmentFailureMessage(e, fallback)));
            return;
        }
        // "Offline" only where the backend could not be reached; a refused certificate or a garbled
        // answer keeps the list too, but says what happened.
        if (keepsCachedSnapshot(e))
            setPhase(WorkspaceQuizzesPhase::stale(QStringLiteral("You’re offline. Showing your saved assessment list.")));
        else
            setPhase(WorkspaceQuizzesPhase::stale(assessmentFailureMessage(e, fallback)));
        return;
    } catch (...) {
    }
    setPhase(WorkspaceQuizzesPhase::failed(assessmentFailureMessage(error, fallback)));
}

} // namespace tovan
