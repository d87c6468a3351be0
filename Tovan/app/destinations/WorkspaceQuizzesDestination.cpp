/*
 * Shows one workspace's quizzes through a single model whose route decides which screen is on
 * display. The constructor builds the model, subscribes to its route changes and shows the first
 * route itself; later ones arrive through the signal. All the screens work on that same model, so
 * switching between them replaces the widget and not the model. The ready callback waits for the
 * first show event.
 */
#include "app/destinations/WorkspaceQuizzesDestination.h"

#include "app/WorkspaceListNavigator.h"
#include "app/destinations/DestinationScreens.h"
#include "app/destinations/WorkspaceNameHeader.h"
#include "assessments/view/PracticeTestResultsView.h"
#include "assessments/view/PracticeTestSessionView.h"
#include "assessments/view/QuizSessionView.h"
#include "assessments/view/WorkspaceQuizzesView.h"
#include "foundation/ContinuousClock.h"

#include <QVBoxLayout>

namespace tovan {


WorkspaceQuizzesScreen::WorkspaceQuizzesScreen(Setup setup, QWidget* parent)
    : QWidget(parent), m_setup(std::move(setup)), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("workspaceQuizzesScreen"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    const WorkspaceQuizzesDestinationServices& s = m_setup.services;
    // Only the clock has a fallback. The other four services are dereferenced just below, so they
    // must be set before the screen is made.
    ContinuousClock& clock = s.clock ? *s.clock : ContinuousClock::system();
    m_model = new WorkspaceQuizzesModel(
        m_setup.accountID, m_setup.workspaceID,
        WorkspaceQuizzesModel::Dependencies{*s.repository, *s.snapshotCache, *s.restorationStore, *s.backgroundActivities, clock},
        m_setup.exploreGap, m_setup.assessmentID, m_setup.attemptID, this);
    connect(m_model, &WorkspaceQuizzesModel::routeChanged, this, &WorkspaceQuizzesScreen::showRoute);
    // The connection reports only later changes, so the starting route has to be shown by hand.
    showRoute();
}

// The base class deletes the remaining children, the model among them, only after this body has
// run.
WorkspaceQuizzesScreen::~WorkspaceQuizzesScreen()
{
    // The screens read the model: they go before it.
    delete m_current;
}

QWidget* WorkspaceQuizzesScreen::makeHeader() { return makeWorkspaceNameHeader(m_setup.workspaceName, QMargins(32, 20, 32, 0), QStringLiteral("quizzesSectionHeader")); }

void WorkspaceQuizzesScreen::showRoute()
{
    const WorkspaceQuizRoute route = m_model->route();
    // m_shownRoute starts as list, so a first route of list would match before anything was built;
    // the other two conditions rule that out.
    if (m_built && route == m_shownRoute && m_current)
        return;
    if (m_current) {
        // The old screen leaves the layout and is hidden at once, but it is destroyed only when
        // control is back in the event loop, because the route change may have started in one of
        // its own handlers.
        m_layout->removeWidget(m_current);
        m_current->hide();
        m_current->deleteLater();
    }
    m_built = true;
    m_shownRoute = route;
    QWidget* screen = nullptr;
    // Each route value needs a case here: screen starts as null and is used straight after the
    // switch.
    switch (route) {
    case WorkspaceQuizRoute::list: screen = new WorkspaceQuizzesView(makeHeader(), m_model, this); break;
    case WorkspaceQuizRoute::immediateQuiz: screen = new QuizSessionView(m_model, this); break;
    case WorkspaceQuizRoute::practiceTest: screen = new PracticeTestSessionView(m_model, m_setup.services.clock, this); break;
    case WorkspaceQuizRoute::results: screen = new PracticeTestResultsView(m_model, this); break;
    }
    m_current = screen;
    m_layout->addWidget(screen);
    screen->show();
}

void WorkspaceQuizzesScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Emptied before the call, so hiding and showing the section again does not run it a second
    // time.
    if (auto onReady = std::exchange(m_setup.onReady, {}))
        onReady();
}

QWidget* workspaceQuizzesScreen(const DestinationScreenRequest& request)
{
    const auto& workspace = std::get<WorkspaceExperienceArguments>(request.arguments);
    WorkspaceQuizzesScreen::Setup setup;
    setup.accountID = request.navigator.account().userID;
    setup.workspaceID = workspace.workspaceID;
    setup.workspaceName = workspace.workspaceName.isEmpty() ? request.workspaceName(workspace.workspaceID)
                                                            : workspace.workspaceName;
    setup.assessmentID = workspace.assessmentID;
    setup.attemptID = workspace.attemptID;
    setup.services = request.services.quizzes;
    // Uses the resolved name, so it must come after the fallback above has filled it in.
    setup.exploreGap = request.navigator.exploreQuizGapAction(workspace.workspaceID, setup.workspaceName);
    setup.onReady = request.navigator.readyAction(request.destination());
    return new WorkspaceQuizzesScreen(std::move(setup), request.parent);
}

} // namespace tovan
