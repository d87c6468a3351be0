// WorkspaceQuizzesModel: the builder's choices and the generation of a new assessment, reported on
// a background activity card.

#include "assessments/model/AssessmentFailureMessage.h"
#include "assessments/model/QuizModelError.h"
#include "assessments/model/WorkspaceQuizzesModel.h"
#include "foundation/UuidText.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QPointer>

#include <chrono>

namespace tovan {

// Gives the focus choices for the current scope, in snapshot order. With three principles, two of
// them in canvas A, a scope of A returns those two and an unset scope returns all three.
QList<QuizPrincipleChoice> WorkspaceQuizzesModel::availablePrinciples() const
{
    if (!m_snapshot)
        return {};
    if (!m_configuration.canvasId)
        return m_snapshot->principles;
    QList<QuizPrincipleChoice> scoped;
    for (const QuizPrincipleChoice& principle : m_snapshot->principles)
        if (principle.canvasId == *m_configuration.canvasId)
            scoped.append(principle);
    return scoped;
}

void WorkspaceQuizzesModel::setScope(std::optional<QUuid> canvasID)
{
    // Picking the current scope again returns before the configuration is touched, so the chosen
    // focus survives.
    if (m_configuration.canvasId == canvasID)
        return;
    // Focus chosen under one notebook never carries over to another, nor to all of them.
    WorkspaceQuizBuilderConfiguration next = m_configuration;
    next.canvasId = canvasID;
    setConfiguration(next);
    next.principleIds.clear();
    setConfiguration(next);
}

void WorkspaceQuizzesModel::togglePrinciple(const QUuid& principleID)
{
    WorkspaceQuizBuilderConfiguration next = m_configuration;
    // remove() reports whether the id was in the set, so one call both tests and deletes. Toggling
    // an absent id twice adds it and then takes it out again.
    if (!next.principleIds.remove(principleID))
        next.principleIds.insert(principleID);
    setConfiguration(next);
}

void WorkspaceQuizzesModel::toggleItemType(QuizItemType type)
{
    WorkspaceQuizBuilderConfiguration next = m_configuration;
    if (!next.types.remove(type))
        next.types.insert(type);
    setConfiguration(next);
}

// A validation message means the choices can't be built yet, so its absence is what counts as
// valid. Of the phases, generating alone blocks a new run.
bool WorkspaceQuizzesModel::canGenerate() const
{
    return !quizBuilderValidationMessage(m_configuration, m_snapshot)
           && !m_phase.is(WorkspaceQuizzesPhase::Case::generating);
}

// Asks the repository for an assessment, finds it in the saved list and starts an attempt on it,
// then settles the activity card. The model may be destroyed during each co_await, so self is
// tested after a wait before members are used again.
QCoro::Task<void> WorkspaceQuizzesModel::generate()
{
    using namespace std::chrono_literals;
    if (!canGenerate())
        co_return;
    QPointer<WorkspaceQuizzesModel> self(this);
    // Set before the first wait, so a second call made while the request runs stops at
    // canGenerate().
    setPhase(WorkspaceQuizzesPhase::generating());
    setSessionError(std::nullopt);
    // Marks this run. After a wait, a different m_generationRequestID means another run has taken
    // over, and this one must not write its result or error into the model.
    const QUuid token = QUuid::createUuid();
    assign(m_generationRequestID, token, &WorkspaceQuizzesModel::generationRequestIDChanged);

    // The manager outlives every screen, so the card is settled even if this model goes first.
    QPointer<BackgroundActivityManager> activities(&m_backgroundActivities);
    const BackgroundActivityHandle handle =
        activities->begin(generationActivityPrefix + uuid::upper(m_workspaceID), QStringLiteral("Building assessment…"),
                          QStringLiteral("Building from saved evidence…"), std::nullopt, 650ms);

    const WorkspaceQuizRepository& repository = m_repository;
    // Built before the wait, so later changes to the builder's choices don't alter this request.
    const QuizGenerationRequest request = makeQuizGenerationRequest(m_workspaceID, m_configuration);
    std::exception_ptr failure;
    bool reused = false;
    try {
        const QuizGenerationResponse answer = co_await repository.generateQuiz(request);
        if (!self) {
            // Nothing is left to open it; the assessment waits in the list.
            if (activities)
                activities->dismiss(handle);
            co_return;
        }
        if (m_generationRequestID != token)
            co_return;
        // The local copy lets the card's title describe this run's answer, whatever the model
        // holds by then.
        reused = answer.reused;
        setLastGenerationReused(reused);

        std::optional<SavedAssessment> saved = savedAssessment(answer.quizSetId);
        // A new assessment may not be in the snapshot yet, so the overview is loaded once and
        // searched again; a second miss is treated as a failure.
        if (!saved) {
            co_await load(false);
            if (!self) {
                if (activities)
                    activities->dismiss(handle);
                co_return;
            }
            saved = savedAssessment(answer.quizSetId);
        }
        if (!saved)
            throw QuizModelError::generatedAssessmentMissing();
        co_await startAttempt(*saved, std::nullopt);
    } catch (...) {
        // Keeping the exception lets success and failure share the checks on the model and the
        // manager below.
        failure = std::current_exception();
    }
    // An exception skips the check after the first wait, and startAttempt() is a wait too, so the
    // model is tested again here.
    if (!self) {
        if (activities)
            activities->dismiss(handle);
        co_return;
    }
    if (!activities)
        co_return;

    if (!failure) {
        // A card never presented (all done within the delay) is dismissed unseen by the manager.
        const auto activity = activities->activity(handle);
        if (activity && activity->state == BackgroundActivityState::inProgress)
            activities->finish(handle, BackgroundActivityState::success,
                               reused ? QStringLiteral("Saved assessment opened") : QStringLiteral("Assessment ready"),
                               QStringLiteral("Opening your assessment."), activity->progress);
        co_return;
    }

    if (m_generationRequestID != token)
        co_return;
    const QString text = assessmentFailureMessage(failure, QStringLiteral("Couldn’t build this assessment."));
    // With a snapshot the list stays usable and the text goes to the session error alone; without
    // one the phase carries the text as well.
    setPhase(m_snapshot ? WorkspaceQuizzesPhase::loaded() : WorkspaceQuizzesPhase::failed(text));
    setSessionError(text);
    const auto activity = activities->activity(handle);
    if (activity && activity->state == BackgroundActivityState::inProgress)
        activities->finish(handle, BackgroundActivityState::failure, QStringLiteral("Couldn’t build assessment"), text,
                           activity->progress);
}

} // namespace tovan
