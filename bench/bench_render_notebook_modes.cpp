// Renders the notebook screen's failure card and its docked mode menu offscreen into PNGs, light
// and dark, so their look can be checked by eye:
//   bench_render_notebook_modes <folder> [--scale N] [--only name]
// Each picture is written as <folder>/<name>-light.png and <name>-dark.png.

#include "NotebookScreenPictures.h"
#include "OfflineCanvasRepository.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/modes/CanvasComposerMenuTargets.h"
#include "canvas/view/modes/CanvasComposerModeControl.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/BackgroundActivityPanel.h"

#include <QTimeZone>
#include <QVBoxLayout>

using namespace tovan;

namespace notebookmodespictures {

using tovan::pictures::OfflineCanvasRepository;
using tovan::pictures::Picture;

// The scenes count on equal numbers giving equal ids: stageScene names question 1 by calling this
// again.
QUuid modesSampleID(int n) { return pictures::notebookPictureID(n); }

// The status is a parameter because one picture needs a question whose answer is stale. No parent
// is set, so these questions are all roots.
CanvasQuestion modesSampleQuestion(int n, const QString& text, CanvasAnswerStatus status)
{
    CanvasQuestion q;
    q.id = modesSampleID(n);
    q.canvasId = modesSampleID(900);
    q.questionText = text;
    q.answerStatus = status;
    q.answerText = QStringLiteral("An answer.");
    // n doubles as the minute and has to stay within 0 to 59. The fixed UTC time keeps the
    // pictures alike from run to run.
    q.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, n), QTimeZone::utc());
    q.updatedAt = q.createdAt;
    return q;
}

class ModesPictureRepository final : public OfflineCanvasRepository {
public:
    // Nothing is awaited, so there is no wait to cancel and the stop token goes unnamed.
    QCoro::Task<NotebookCanvasSnapshot> fetchSnapshot(QUuid canvasID, std::stop_token) const override
    {
        NotebookCanvasSnapshot snapshot;
        snapshot.notebook.id = canvasID;
        snapshot.notebook.title = QStringLiteral("Light and colour");
        snapshot.workspace.name = QStringLiteral("Physics");
        // Question 1 is the one stale answer, and the staleParent scene makes it the composer's
        // parent.
        snapshot.questions = {
            modesSampleQuestion(1, QStringLiteral("Why is the sky blue?"), CanvasAnswerStatus::stale),
            modesSampleQuestion(2, QStringLiteral("What makes a rainbow?"), CanvasAnswerStatus::ready),
            modesSampleQuestion(3, QStringLiteral("How do prisms split light?"), CanvasAnswerStatus::ready)};
        co_return snapshot;
    }
};

// What a picture does to the loaded screen.
enum class Scene { staleParent, plainFailure, menuOpen };

// The screen inside a stage that carries the window's activity cards, as the signed-in root does.
void modesScreen(QWidget* stage, Scene scene)
{
    // Made before the view because the setup and the panel below both need it. The stage is its
    // parent and deletes it.
    auto* activities = new BackgroundActivityManager(std::nullopt, std::nullopt, ContinuousClock::system(), stage);
    auto repository = std::make_shared<ModesPictureRepository>();
    NotebookCanvasView::Setup setup;
    setup.model = std::make_unique<NotebookCanvasModel>(modesSampleID(900), std::nullopt, std::nullopt, *repository);
    setup.repository = repository;
    setup.accountID = modesSampleID(800);
    setup.accountName = QStringLiteral("ada");
    setup.backgroundActivities = activities;
    setup.defaults = &pictures::notebookPictureDefaults();
    auto* view = new NotebookCanvasView(std::move(setup), stage);
    // Kept on the view because stageScene runs later and is given nothing but the view.
    view->setProperty("modesScene", int(scene));
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // The panel is left out of the layout, so it takes no room from the screen. Created last, it
    // is stacked above the view.
    new BackgroundActivityPanel(activities, stage);
}

// Every scene starts from the same framed overview, which needs the canvas area to have its final
// size. The model is changed after that.
void stageScene(NotebookCanvasView* view)
{
    NotebookCanvasModel& model = view->model();
    view->showNotebookOverview(false, QSizeF(view->canvasArea()->size()));
    switch (Scene(view->property("modesScene").toInt())) {
    // The parent is set before the error, so it is already in place when the error is announced.
    // The plainFailure scene sets an error without a parent, and the two pictures show the
    // difference.
    case Scene::staleParent:
        model.setComposerParentID(modesSampleID(1));
        model.setMutationError(QStringLiteral("The parent answer is out of date."));
        break;
    case Scene::plainFailure:
        model.setMutationError(QStringLiteral("Couldn’t refresh this notebook. Check your connection and try again."));
        break;
    case Scene::menuOpen:
        // The insights are shown and the switcher expanded before the menu is asked for its
        // target.
        model.setInsightsVisible(true);
        view->setCompactSwitcherExpanded(true);
        // Without a target for this mode the picture is still drawn, just with no hover.
        if (auto* target = view->composerModeControl()->menu()->modeTarget(CanvasWorkspaceMode::sources))
            target->setHovered(true);
        break;
    }
}

// All three share one size, so the cards and the menu can be compared at the same scale.
QList<Picture> modesPictures()
{
    return {
        {QStringLiteral("notebook-mutation-card"), QSize(1000, 640),
         [](QWidget* stage, ColorScheme) { modesScreen(stage, Scene::staleParent); }},
        {QStringLiteral("notebook-mutation-card-plain"), QSize(1000, 640),
         [](QWidget* stage, ColorScheme) { modesScreen(stage, Scene::plainFailure); }},
        {QStringLiteral("notebook-mode-menu"), QSize(1000, 640),
         [](QWidget* stage, ColorScheme) { modesScreen(stage, Scene::menuOpen); }},
    };
}

} // namespace notebookmodespictures

// stageScene goes in as a function because it needs a finished view, whose property tells it which
// scene to set up.
int main(int argc, char** argv)
{
    return pictures::runPictureProgram(argc, argv, "bench_render_notebook_modes", notebookmodespictures::modesPictures,
                                       pictures::notebookScreenRun(notebookmodespictures::stageScene, 300));
}
