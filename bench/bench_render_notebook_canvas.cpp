// Renders the notebook screen offscreen into PNGs, light and dark, so its look can be checked by eye:
//   bench_render_notebook_canvas <folder> [--scale N] [--only name]
// Each picture is written as <folder>/<name>-light.png and <name>-dark.png.

#include "OfflineCanvasRepository.h"
#include "PictureProgram.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/card/CanvasNodeCard.h"
#include "canvas/view/toolbar/CanvasToolbar.h"
#include "canvas/view/toolbar/CanvasToolbarButton.h"
#include "foundation/Async.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace tovan;

namespace {
namespace notebookcanvaspictures {

using tovan::pictures::OfflineCanvasRepository;
using tovan::pictures::Picture;

// Pads n with zeros to twelve decimal digits, so 6 ends in 000000000006. Equal numbers give equal
// ids, which is how parents, the notebook and the opened card are referred to. n must not be
// negative: a minus sign makes the text unreadable as an id, and QUuid would then be null.
QUuid sampleID(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// The number n sets both the id and the creation time, so each question in a notebook needs its
// own.
CanvasQuestion sampleQuestion(int n, const QString& text, std::optional<int> parent = std::nullopt)
{
    CanvasQuestion q;
    q.id = sampleID(n);
    q.canvasId = sampleID(900);
    q.questionText = text;
    q.answerStatus = CanvasAnswerStatus::ready;
    q.answerText = QStringLiteral("An answer.");
    // The parent and the edge type are set together. Without a parent both keep their defaults and
    // the question is a root.
    if (parent) {
        q.parentId = sampleID(*parent);
        q.edgeType = CanvasEdgeType::followup;
    }
    // n is also the minute, so it has to stay within 0 to 59: question 4 is created at 09:04. The
    // fixed date in UTC keeps the order and the pictures independent of the machine's clock and
    // time zone.
    q.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, n), QTimeZone::utc());
    q.updatedAt = q.createdAt;
    return q;
}

// Loads never, fails at once, or loads a small notebook.
class PictureCanvasRepository final : public OfflineCanvasRepository {
public:
    enum class Reply { never, failure, notebook };
    explicit PictureCanvasRepository(Reply reply) : m_reply(reply) { }

    // Each reply takes its own way through this coroutine: a long wait, a throw, or a filled
    // snapshot.
    QCoro::Task<NotebookCanvasSnapshot> fetchSnapshot(QUuid canvasID, std::stop_token stop) const override
    {
        // The copy lives in the coroutine's frame, so the code after the wait need not reach back
        // into the repository.
        const Reply reply = m_reply;
        // An hour is far longer than the 250 ms the settle step waits, so the screen is still
        // loading when it is drawn. Should the wait run out, the next test throws.
        if (reply == Reply::never)
            co_await async::sleep(std::chrono::hours(1), stop);
        // Thrown inside the coroutine, so the error reaches whoever awaits the task and not the
        // caller that merely creates it.
        if (reply != Reply::notebook)
            throw TransportError(TransportError::Kind::notConnectedToInternet);
        NotebookCanvasSnapshot snapshot;
        // Echoes the id that was asked for. notebookScreen asks for 900, the same notebook that
        // sampleQuestion writes into its questions.
        snapshot.notebook.id = canvasID;
        snapshot.notebook.title = QStringLiteral("Light and colour");
        snapshot.workspace.name = QStringLiteral("Physics");
        // Questions 4 and 6 are follow-ups of question 1, the others are roots. The wording
        // matters to the search pictures: "blue" stands in questions 1 and 5 only, and "quantum"
        // in none.
        snapshot.questions = {sampleQuestion(1, QStringLiteral("Why is the sky blue?")),
                              sampleQuestion(2, QStringLiteral("What makes a rainbow?")),
                              sampleQuestion(3, QStringLiteral("How do prisms split light?")),
                              sampleQuestion(4, QStringLiteral("Why are sunsets red?"), 1),
                              sampleQuestion(5, QStringLiteral("Is the ocean blue for the same reason?")),
                              sampleQuestion(6, QStringLiteral("What is Rayleigh scattering?"), 1)};
        co_return snapshot;
    }
private:
    Reply m_reply;
};

// One settings file in a temporary folder serves all the pictures, so the user's own settings are
// left alone.
UserDefaults& pictureDefaults()
{
    // The folder has to be declared before the settings: statics are destroyed in reverse order,
    // so the folder is still there when the settings go, and is removed after them.
    static QTemporaryDir dir;
    static UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    return defaults;
}

// Builds the screen and lets it fill the stage. The load is not awaited here, so callers get a
// view whose notebook may not have arrived yet.
NotebookCanvasView* notebookScreen(QWidget* stage, PictureCanvasRepository::Reply reply)
{
    auto repository = std::make_shared<PictureCanvasRepository>(reply);
    NotebookCanvasView::Setup setup;
    setup.model = std::make_unique<NotebookCanvasModel>(sampleID(900), std::nullopt, std::nullopt, *repository);
    // The local pointer ends with this function, so the setup carries its own share of the
    // repository that the model was built on.
    setup.repository = repository;
    setup.accountID = sampleID(800);
    setup.accountName = QStringLiteral("ada");
    setup.defaults = &pictureDefaults();
    auto* view = new NotebookCanvasView(std::move(setup), stage);
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return view;
}

// What a picture does to the loaded overview.
enum class Scene { overview, hoveredButton, searchResults, searchEmpty };

// The scene can be applied only after the notebook has loaded, so it is left on the view as a
// property for showOverview to read. The settle step is given just the stage and has no other way
// to know the scene.
NotebookCanvasView* notebookScreen(QWidget* stage, Scene scene)
{
    NotebookCanvasView* view = notebookScreen(stage, PictureCanvasRepository::Reply::notebook);
    view->setProperty("toolbarScene", int(scene));
    return view;
}

// The overview framed as the toolbar's "Go to notebook center" frames it, then the picture's scene.
void showOverview(NotebookCanvasView* view)
{
    // Framing uses the area's present size, so this has to run after the layout has sized the
    // view.
    QWidget* area = view->canvasArea();
    view->showNotebookOverview(false, QSizeF(area->size()));
    // Screens built without a scene have no such property. The missing value converts to 0, which
    // is Scene::overview, so overview has to stay the first enumerator.
    switch (Scene(view->property("toolbarScene").toInt())) {
    case Scene::overview:
        break;
    case Scene::hoveredButton:
        view->canvasToolbar()->autoArrangeButton()->setHovered(true);
        break;
    // Opened without the field's focus: the program clears the focus before it draws, and the
    // search closes when its field loses it.
    case Scene::searchResults:
        view->setCanvasSearchVisible(true);
        view->model().setSearchText(QStringLiteral("blue"));
        break;
    case Scene::searchEmpty:
        view->setCanvasSearchVisible(true);
        view->model().setSearchText(QStringLiteral("quantum"));
        break;
    }
}

// The loading and failed pictures never reach the loaded content, so the settle step draws them as
// they stand. The others are framed by showOverview, except the opened card.
QList<Picture> pictures()
{
    return {
        {QStringLiteral("notebook-loading"), QSize(900, 560),
         [](QWidget* stage, ColorScheme) { notebookScreen(stage, PictureCanvasRepository::Reply::never); }},
        {QStringLiteral("notebook-failed"), QSize(900, 560),
         [](QWidget* stage, ColorScheme) { notebookScreen(stage, PictureCanvasRepository::Reply::failure); }},
        {QStringLiteral("notebook-overview"), QSize(1200, 760),
         [](QWidget* stage, ColorScheme) { notebookScreen(stage, PictureCanvasRepository::Reply::notebook); }},
        // The toolbar with the pointer over "Auto-arrange all nodes".
        {QStringLiteral("notebook-toolbar-hover"), QSize(1200, 760),
         [](QWidget* stage, ColorScheme) { notebookScreen(stage, Scene::hoveredButton); }},
        // The search under the toolbar: two matches, then none.
        {QStringLiteral("notebook-search-results"), QSize(1200, 760),
         [](QWidget* stage, ColorScheme) { notebookScreen(stage, Scene::searchResults); }},
        {QStringLiteral("notebook-search-empty"), QSize(1200, 760),
         [](QWidget* stage, ColorScheme) { notebookScreen(stage, Scene::searchEmpty); }},
        // A card opened by a click once the notebook has loaded: its content over the canvas, the
        // composer below it.
        {QStringLiteral("notebook-opened-card"), QSize(1200, 800),
         [](QWidget* stage, ColorScheme) {
             NotebookCanvasView* view = notebookScreen(stage, PictureCanvasRepository::Reply::notebook);
             NotebookCanvasModel* model = &view->model();
             // The queued connection runs the lambda from the event loop, after the model has
             // finished announcing the change, so a card is not opened in the middle of an update.
             // With the view as context, the lambda is dropped once the view is gone.
             QObject::connect(
                 model, &NotebookCanvasModel::questionsChanged, view,
                 [model] {
                     // The signal may come before there are questions, or again after the card is
                     // open. The two tests open question 6 just when there is something to open
                     // and nothing is open yet.
                     if (!model->questions().isEmpty() && !model->expandedQuestionID())
                         CanvasNodeCard::selectQuestion(*model, sampleID(6));
                 },
                 Qt::QueuedConnection);
         }},
    };
}

} // namespace notebookcanvaspictures
} // namespace

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    run.prepare = [] {
        TovanMotionPreference::shared().setOverride(true);
        // Pins the shared clock to one value, so what is drawn from it looks the same in each run.
        TovanAnimationClock::shared().setTimeOverride(1.3);
    };
    // Waits for the load, applies the scene, then waits again for its effects.
    run.settle = [](QWidget* stage) {
        // qWait keeps the event loop running, which the load, the queued signals and the layout
        // need. A plain sleep would hold them all up.
        QTest::qWait(150);
        auto* view = stage->findChild<NotebookCanvasView*>();
        // The content test leaves out the loading and failed screens. The last test leaves out the
        // opened card, so the overview is not framed over it.
        if (view && view->content() == NotebookCanvasView::Content::loaded && !view->model().expandedQuestionID())
            notebookcanvaspictures::showOverview(view);
        QTest::qWait(100);
    };
    return pictures::runPictureProgram(argc, argv, "bench_render_notebook_canvas", notebookcanvaspictures::pictures, run);
}
