// Renders the notebook screen's two splits offscreen into PNGs, light and dark, so their look can be
// checked by eye: the learning record beside the thread of a question (its handle hovered), the
// same split with nothing selected (the empty state under the composer), and a text source beside
// the thread of a question asked from it (its handle in a drag); and, at three window sizes, both
// splits scrolled to the end of a longer thread with the docked switcher's fan open.
//   bench_render_notebook_splits <folder> [--scale N] [--only name]
// Each picture is written as <folder>/<name>-light.png and <name>-dark.png.

#include "CompanionSourceRepository.h"
#include "NotebookScreenPictures.h"
#include "OfflineCanvasRepository.h"

#include "app/CanvasSourceReaders.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/panels/DetachedSourceWindow.h"
#include "canvas/view/workspace/CanvasPaneSplit.h"
#include "canvas/view/workspace/CanvasSplitHandle.h"
#include "canvas/view/workspace/CanvasThreadPane.h"
#include "sources/model/SourceReaderSessionCache.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace tovan;

namespace notebooksplitspictures {

using tovan::pictures::OfflineCanvasRepository;
using tovan::pictures::Picture;

// Questions, notes, the source, the workspace and the account all draw their ids from this one
// series of numbers, so a number stands for one thing only.
QUuid splitsSampleID(int n) { return pictures::notebookPictureID(n); }

// Used for the source's own id, for the questions asked from it and for the scenes that open it.
// It has to stay clear of the other numbers in use: questions 1 to 7, notes 10 to 12, and 800, 850
// and 900.
const int kSplitsSource = 31;

// Parent and source are independent of each other: question 3 has only a parent, question 2 only a
// source, and question 6 has both.
CanvasQuestion splitsSampleQuestion(int n, const QString& text, const QString& answer, std::optional<int> parent = {},
                                    std::optional<int> source = {})
{
    CanvasQuestion q;
    q.id = splitsSampleID(n);
    q.canvasId = splitsSampleID(900);
    q.questionText = text;
    q.answerStatus = CanvasAnswerStatus::ready;
    q.answerText = answer;
    // A parent always comes with the follow-up edge type. Without one both fields keep their
    // defaults and the question starts a thread.
    if (parent) {
        q.parentId = splitsSampleID(*parent);
        q.edgeType = CanvasEdgeType::followup;
    }
    if (source)
        q.sourceId = splitsSampleID(*source);
    // n is the minute as well, so it has to lie within 0 to 59. Question 3 is created at 09:03,
    // after its parent at 09:01.
    q.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, n), QTimeZone::utc());
    q.updatedAt = q.createdAt;
    return q;
}

// The position is given apart from n, as the ids start at 10 while the positions count from 0.
CanvasNoteBlock splitsSampleNote(int n, qint64 position, const QString& kind, const QString& title, const QString& body)
{
    CanvasNoteBlock block;
    block.id = splitsSampleID(n);
    block.canvasId = splitsSampleID(900);
    block.kind = kind;
    block.title = title;
    block.bodyMarkdown = body;
    block.position = position;
    return block;
}

class SplitsPictureRepository final : public OfflineCanvasRepository {
public:
    // The flag is fixed when the repository is made, so one screen gets the same questions on each
    // fetch.
    explicit SplitsPictureRepository(bool longThread = false) : m_longThread(longThread) {}

    // Fills the whole notebook at once, without waiting. The ids used here have to agree with
    // those in splitsScreen and stageSplitScene, which select by number.
    QCoro::Task<NotebookCanvasSnapshot> fetchSnapshot(QUuid canvasID, std::stop_token) const override
    {
        NotebookCanvasSnapshot snapshot;
        snapshot.notebook.id = canvasID;
        snapshot.notebook.title = QStringLiteral("Light and colour");
        snapshot.workspace.id = splitsSampleID(800);
        snapshot.workspace.name = QStringLiteral("Physics");
        // Questions 3 and 4 are follow-ups of question 1. Question 2 starts a thread of its own
        // and is the one asked from the source. Question 5 stands alone.
        snapshot.questions = {
            splitsSampleQuestion(1, QStringLiteral("Why is the sky blue?"),
                                 QStringLiteral("Sunlight is scattered by the molecules of the air, and the shorter "
                                                "blue wavelengths are scattered far more than the red ones, so blue "
                                                "light reaches the eye from every part of the sky.")),
            splitsSampleQuestion(2, QStringLiteral("What does the chapter say about wavelength?"),
                                 QStringLiteral("It says that a wave's speed is the product of its frequency and its "
                                                "wavelength, so for light in air a shorter wavelength means a higher "
                                                "frequency."),
                                 std::nullopt, kSplitsSource),
            splitsSampleQuestion(3, QStringLiteral("Why are sunsets red?"),
                                 QStringLiteral("At sunset the light crosses much more air before it reaches you. "
                                                "Most of the blue is scattered away on the way, and what is left is "
                                                "the red and orange end of the spectrum."),
                                 1),
            splitsSampleQuestion(4, QStringLiteral("Is the ocean blue for the same reason?"),
                                 QStringLiteral("Partly: water absorbs red light a little, so deep water looks blue "
                                                "even under a grey sky."),
                                 1),
            splitsSampleQuestion(5, QStringLiteral("How do prisms split light?"), QStringLiteral("By refraction.")),
        };
        // Adds two follow-ups to question 2, so its thread grows from one question to three and
        // gives the end-of-thread pictures more to scroll. Both carry the source as well.
        if (m_longThread) {
            snapshot.questions << splitsSampleQuestion(6, QStringLiteral("How are frequency and energy related?"),
                                                       QStringLiteral("A photon's energy is Planck's constant times "
                                                                      "its frequency."),
                                                       2, kSplitsSource)
                               << splitsSampleQuestion(7, QStringLiteral("Does the speed of light change in water?"),
                                                       QStringLiteral("Yes: it drops to about three quarters of its "
                                                                      "speed in vacuum."),
                                                       2, kSplitsSource);
        }
        // The workspace id has to equal the snapshot's own, 800, for the source to belong to this
        // workspace.
        CanvasSourceSummary source;
        source.id = splitsSampleID(kSplitsSource);
        source.workspaceId = splitsSampleID(800);
        source.title = QStringLiteral("Notes on waves");
        source.mimeType = QStringLiteral("text/plain");
        source.available = true;
        // The source is entered twice: in full among the workspace's sources, and by id among
        // those linked to the notebook.
        snapshot.workspaceSources = {source};
        snapshot.linkedSourceIds = {source.id};
        // One overview and two sections, with positions 0, 1 and 2 in the order they are listed.
        snapshot.notes = {
            splitsSampleNote(10, 0, QStringLiteral("overview"), QStringLiteral("Bird's eye view"),
                             QStringLiteral("Light from the sun is **scattered** by the air; short wavelengths "
                                            "scatter most.")),
            splitsSampleNote(11, 1, QStringLiteral("section"), QStringLiteral("Scattering of sunlight"),
                             QStringLiteral("Intensity grows as the fourth power of frequency, so blue light is "
                                            "scattered about five times more than red.")),
            splitsSampleNote(12, 2, QStringLiteral("section"), QStringLiteral("Sunsets"),
                             QStringLiteral("The longer path through the air at dusk leaves the red end.")),
        };
        co_return snapshot;
    }

private:
    bool m_longThread;
};

// What a picture does to the loaded screen.
enum class SplitScene { learningRecord, learningRecordEmpty, source, sourceThreadEnd, learningThreadEnd };

// Picks the repository's variant for a scene. A new scene that needs questions 6 and 7 has to be
// added here, or its notebook will lack them.
bool splitSceneHasLongThread(SplitScene scene)
{
    return scene == SplitScene::sourceThreadEnd || scene == SplitScene::learningThreadEnd;
}

// What the source pane reads, kept for as long as the stage.
class SplitsSceneHolder : public QObject {
public:
    // The members have their initialisers, so the repository already exists when this body writes
    // into it.
    explicit SplitsSceneHolder(QObject* parent) : QObject(parent)
    {
        SourceReaderContent content;
        content.contractVersion = QStringLiteral("source-ingestion-v1");
        // Title and type repeat those of the source in the snapshot, so the reader and the
        // notebook describe the same text.
        content.title = QStringLiteral("Notes on waves");
        content.mimeType = QStringLiteral("text/plain");
        content.storagePath = QStringLiteral("waves.txt");
        content.sections = {
            {QStringLiteral("Waves"), QStringLiteral("A wave carries energy without carrying matter. Its speed is the "
                                                     "product of its frequency and its wavelength.")},
            {QStringLiteral("Interference"), QStringLiteral("Two waves that meet add up: crest on crest makes a higher "
                                                            "crest, crest on trough cancels.")},
            {QStringLiteral("Colour"), QStringLiteral("The colour of light is its wavelength as the eye reads it: about "
                                                      "700 nm for red and 450 nm for blue.")}};
        // Assigned last, once the three sections are filled in.
        sources->content = content;
    }
    // The setup takes a share of this repository, but only the addresses of the cache and the
    // controller. The holder therefore has to live at least as long as the view. Members go in
    // reverse order: controller, cache, then this share of the repository.
    std::shared_ptr<test::CompanionRepository> sources = std::make_shared<test::CompanionRepository>();
    SourceReaderSessionCache cache;
    DetachedSourceWindow controller;
};

// Builds the screen with the source reader wired in and returns before the notebook has loaded.
// What the picture shows is set up later by stageSplitScene.
void splitsScreen(QWidget* stage, SplitScene scene)
{
    // Parented after the screen, so it goes after the screen's readers.
    auto* held = new SplitsSceneHolder(nullptr);
    // The scene decides here how many questions load: five, or seven for the two end-of-thread
    // scenes.
    auto repository = std::make_shared<SplitsPictureRepository>(splitSceneHasLongThread(scene));
    NotebookCanvasView::Setup setup;
    setup.model = std::make_unique<NotebookCanvasModel>(splitsSampleID(900), std::nullopt, std::nullopt, *repository);
    setup.repository = repository;
    setup.accountID = splitsSampleID(850);
    setup.accountName = QStringLiteral("ada");
    setup.sourceRepository = held->sources;
    setup.defaults = &pictures::notebookPictureDefaults();
    // A bare address into the holder, as is the cache's below. Neither keeps its object alive.
    setup.detachedSource = &held->controller;
    setup.sourceReaders = &CanvasSourceReaders::shared();
    setup.readerCache = &held->cache;
    auto* view = new NotebookCanvasView(std::move(setup), stage);
    // Qt deletes children in the order they were added, and the view is already the stage's child.
    // Had the holder been given the stage in its constructor, its cache and controller would go
    // first, while the view still had their addresses.
    held->setParent(stage);
    // The way the scene reaches stageSplitScene, which is given the view and nothing else.
    view->setProperty("splitScene", int(scene));
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
}

// Delivers the event at once, so it can live on the stack. The local point is given in the
// target's coordinates and the global one is derived from it, so the two agree.
void sendSplitsMouse(QWidget* target, QEvent::Type type, QPointF local, Qt::MouseButtons buttons)
{
    // Qt keeps the button that caused an event apart from the buttons held down. A move is caused
    // by none, so it reports NoButton even while the left button is held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// The thread scrolled to its end, and the docked switcher's fan open over it.
void stageThreadEnd(NotebookCanvasView* view, CanvasPaneSplit* split)
{
    // The model has just been changed. Pending events are handled first, so the split can react
    // before its thread pane is asked for.
    QCoreApplication::processEvents();
    CanvasThreadPane* pane = split->threadPane();
    // Brings the pane up to date now, and the second round of events lets the new content be laid
    // out before it is scrolled.
    pane->refresh();
    QCoreApplication::processEvents();
    // With no panel there is nothing to scroll, and the fan is still opened.
    if (QuestionThreadPanel* panel = pane->panel()) {
        // Again once the answer's text has its final height.
        const auto toEnd = [panel] { panel->verticalScrollBar()->setValue(panel->verticalScrollBar()->maximum()); };
        // The maximum is read anew on each call, so the later call follows a range that has grown
        // since this one.
        toEnd();
        // Fires only if the event loop is still being run 250 ms from now, so the drawing has to
        // wait longer than that. With the panel as context, the call is dropped if the panel has
        // gone by then.
        QTimer::singleShot(250, panel, toEnd);
    }
    view->setCompactSwitcherExpanded(true);
}

// Runs on a loaded screen. Each case selects a question, or none, before it opens a split, and the
// cases that touch a handle or a pane let events run in between.
void stageSplitScene(NotebookCanvasView* view)
{
    NotebookCanvasModel& model = view->model();
    switch (SplitScene(view->property("splitScene").toInt())) {
    case SplitScene::learningRecord: {
        // The suggested follow-ups are stored under question 3, the same one selected next. Under
        // another id they would not belong to the thread on show.
        model.setFollowupsByQuestion({{splitsSampleID(3), {QStringLiteral("Why is the sun itself yellow?"),
                                                           QStringLiteral("Do sunsets look different on Mars?")}}});
        model.setSelectedQuestionID(splitsSampleID(3));
        model.setInsightsVisible(true);
        // Opening the split changes the layout. Handling events first gives the handle its place
        // before its centre is measured.
        QCoreApplication::processEvents();
        CanvasSplitHandle* handle = view->learningRecordSplit()->handle();
        const QPointF inside = QRectF(handle->rect()).center();
        // Offscreen no pointer enters the handle, so the hover comes from an enter event sent by
        // hand to its centre. No leave event follows, so it lasts until the drawing.
        QEnterEvent enter(inside, handle->mapToGlobal(inside), handle->mapToGlobal(inside));
        QCoreApplication::sendEvent(handle, &enter);
        break;
    }
    case SplitScene::learningRecordEmpty:
        // Cleared outright, so the empty state does not depend on what the loaded screen may have
        // selected.
        model.setSelectedQuestionID(std::nullopt);
        model.setInsightsVisible(true);
        break;
    case SplitScene::source: {
        // Question 2 is the one asked from the source opened on the next line, so thread and
        // source belong together.
        model.setSelectedQuestionID(splitsSampleID(2));
        model.setSelectedCompanionSourceID(splitsSampleID(kSplitsSource));
        QCoreApplication::processEvents();
        // A drag under way, at the divider's place.
        CanvasSplitHandle* handle = view->sourceWorkspaceSplit()->handle();
        // A press with no move and no release: the handle is still held when the picture is drawn,
        // and the divider has not been moved.
        sendSplitsMouse(handle, QEvent::MouseButtonPress, QRectF(handle->rect()).center(), Qt::LeftButton);
        break;
    }
    // Both scenes show the same thread, that of question 2, and differ only in the split that
    // opens beside it.
    case SplitScene::sourceThreadEnd:
    case SplitScene::learningThreadEnd: {
        const bool source = SplitScene(view->property("splitScene").toInt()) == SplitScene::sourceThreadEnd;
        // Three suggestions for question 2, which add to what the thread has to show.
        model.setFollowupsByQuestion({{splitsSampleID(2), {QStringLiteral("What sets the frequency of a wave?"),
                                                           QStringLiteral("Why does a shorter wavelength mean more energy?"),
                                                           QStringLiteral("How is wavelength measured?")}}});
        model.setSelectedQuestionID(splitsSampleID(2));
        if (source)
            model.setSelectedCompanionSourceID(splitsSampleID(kSplitsSource));
        else
            model.setInsightsVisible(true);
        // The split passed on has to be the one just opened, as its thread pane is the one
        // scrolled.
        stageThreadEnd(view, source ? view->sourceWorkspaceSplit() : view->learningRecordSplit());
        break;
    }
    }
}

// Gives nine pictures: three at one size, then two scenes at each of three sizes.
QList<Picture> splitsPictures()
{
    QList<Picture> pictures{
        {QStringLiteral("notebook-learning-split"), QSize(1200, 760),
         [](QWidget* stage, ColorScheme) { splitsScreen(stage, SplitScene::learningRecord); }},
        {QStringLiteral("notebook-learning-split-empty"), QSize(1200, 760),
         [](QWidget* stage, ColorScheme) { splitsScreen(stage, SplitScene::learningRecordEmpty); }},
        {QStringLiteral("notebook-source-split"), QSize(1200, 760),
         [](QWidget* stage, ColorScheme) { splitsScreen(stage, SplitScene::source); }},
    };
    // From roomy to narrow, so the splits and the open fan can be checked as space runs out.
    for (const QSize size : {QSize(1600, 1000), QSize(1100, 800), QSize(800, 600)}) {
        // The size is part of the name, as in notebook-source-split-end-800x600. Without it the
        // pictures of one scene would all be written to the same file.
        const QString at = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        pictures << Picture{QStringLiteral("notebook-source-split-end") + at, size,
                            [](QWidget* stage, ColorScheme) { splitsScreen(stage, SplitScene::sourceThreadEnd); }}
                 << Picture{QStringLiteral("notebook-learning-split-end") + at, size,
                            [](QWidget* stage, ColorScheme) { splitsScreen(stage, SplitScene::learningThreadEnd); }};
    }
    return pictures;
}

} // namespace notebooksplitspictures

// Joins the two halves of a picture: the list, whose builders create the screens, and
// stageSplitScene, which sets up each one afterwards from its stored scene.
int main(int argc, char** argv)
{
    return pictures::runPictureProgram(argc, argv, "bench_render_notebook_splits", notebooksplitspictures::splitsPictures,
                                       pictures::notebookScreenRun(notebooksplitspictures::stageSplitScene, 400));
}
