// Renders the mind-map screen offscreen into PNGs, light and dark, so its look can be checked by eye:
//   bench_render_mindmap <folder> [--scale N] [--only name]
// The map with three branches, a collapsed concept, a selected card, a search hit and a gap, at
// 1600 × 1000 and 800 × 600; each state card (loading, building, failed, empty); the error banner
// over a map and the focus banner; the hover card with and without a gap, the toolbar with a caption
// bubble, and the search panel with results and with none.

#include "OfflineCanvasRepository.h"
#include "PictureProgram.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "foundation/Async.h"
#include "foundation/UserDefaults.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "mindmap/view/FirstPrinciplesMindMapScreen.h"
#include "mindmap/view/MindMapToolbar.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace tovan;

namespace mindmappictures {

// Zero-pads n into the last UUID group, so pictureID(7) ends in 000000000007 and names the same
// concept wherever it is used. Concepts take 1 to 11, the notebook 800, the account 801 and the
// gap 900.
QUuid pictureID(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// The one fixed "now" of these pictures. The gap's date is counted back from it and the screen's
// clock returns it, so the two stay in step.
const QDateTime& pictureNow()
{
    static const QDateTime t(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    return t;
}

// The title doubles as the reason, and nullopt as parent makes the concept a root. Position is the
// place among the children of one parent.
CanvasPrinciple pictureConcept(int n, std::optional<int> parent, const QString& title, int position)
{
    CanvasPrinciple p;
    p.id = pictureID(n);
    if (parent)
        p.parentId = pictureID(*parent);
    p.title = title;
    p.reason = title;
    p.position = position;
    return p;
}

// One root, concept 1, with the three branches 2, 3 and 4. The deepest path is 1, 2, 6, 11, four
// levels. The same map serves as the repository's answer and as the data put into the notebook
// beforehand, so both agree on IDs.
CanvasPrinciplesResponse pictureMap()
{
    CanvasPrinciplesResponse r;
    r.contractVersion = QStringLiteral("learning-records-v1");
    r.principles = {
        pictureConcept(1, std::nullopt, QStringLiteral("Cells turn food into usable energy"), 0),
        pictureConcept(2, 1, QStringLiteral("Glucose is broken down in stages"), 0),
        pictureConcept(3, 1, QStringLiteral("Mitochondria make most of the cell's ATP"), 1),
        pictureConcept(4, 1, QStringLiteral("ATP is the cell's energy currency"), 2),
        pictureConcept(5, 2, QStringLiteral("Glycolysis splits glucose in the cytoplasm"), 0),
        pictureConcept(6, 2, QStringLiteral("Pyruvate enters the citric acid cycle"), 1),
        pictureConcept(7, 3, QStringLiteral("The electron transport chain builds a proton gradient"), 0),
        pictureConcept(8, 3, QStringLiteral("ATP synthase turns the gradient into ATP"), 1),
        pictureConcept(9, 4, QStringLiteral("Breaking a phosphate bond releases energy"), 0),
        pictureConcept(10, 4, QStringLiteral("Cells recharge ADP continuously"), 1),
        pictureConcept(11, 6, QStringLiteral("The cycle releases carbon dioxide"), 0),
    };
    // Concepts 6, 7, 9, 10 and 11 are left out, so the map also shows cards without a recorded
    // state.
    const QList<std::pair<int, PrincipleEvidenceState>> states{
        {1, PrincipleEvidenceState::encountered}, {2, PrincipleEvidenceState::encountered},
        {3, PrincipleEvidenceState::demonstrated}, {4, PrincipleEvidenceState::fading},
        {5, PrincipleEvidenceState::practiced},   {8, PrincipleEvidenceState::practiced}};
    QList<CanvasPrincipleEvidenceProjectionRecord> records;
    for (const auto& [n, state] : states) {
        CanvasPrincipleEvidenceProjectionRecord record;
        record.principleTopicId = pictureID(n);
        record.state = state;
        records.append(record);
    }
    r.evidenceProjections = records;
    // The only gap sits on concept 7, which is why the hover scene with a gap points at 7 and the
    // plain one at 3. Two days before the fixed time gives 27 February 2026.
    CanvasLearningGap gap;
    gap.id = pictureID(900);
    gap.principleTopicId = pictureID(7);
    gap.principleTopicIdSnapshot = pictureID(7);
    gap.status = QStringLiteral("open");
    gap.reason = QStringLiteral("Explain where the gradient comes from");
    gap.detectedAt = pictureNow().addDays(-2);
    r.gaps = {gap};
    return r;
}

// What a principles request answers in a picture.
enum class Answer { map, failure, never, building, nothing };

// Replaces the principles request alone; other requests keep the behaviour of the offline base
// class. The answer is fixed at construction, so a repeated request gets the same kind of reply.
class PictureRepository final : public pictures::OfflineCanvasRepository {
public:
    explicit PictureRepository(Answer answer) : m_answer(answer) { }
    // Not a coroutine itself: it picks a helper and returns that helper's task. Both ID and flag
    // are ignored, as one repository serves one picture.
    QCoro::Task<CanvasPrinciplesResponse> fetchPrinciples(QUuid, bool, std::stop_token stop) const override
    {
        switch (m_answer) {
        case Answer::map: return ready(pictureMap());
        case Answer::failure: return unavailable<CanvasPrinciplesResponse>();
        case Answer::never: return neverAnswering(stop);
        case Answer::nothing: {
            CanvasPrinciplesResponse r;
            r.contractVersion = QStringLiteral("learning-records-v1");
            r.evidenceProjections = QList<CanvasPrincipleEvidenceProjectionRecord>{};
            return ready(r);
        }
        // Like the "nothing" answer this one has no concepts. The generation status is what tells
        // a map still being built from an empty one.
        case Answer::building: {
            CanvasPrinciplesResponse r = pictureMap();
            r.principles.clear();
            r.gaps.clear();
            r.evidenceProjections = QList<CanvasPrincipleEvidenceProjectionRecord>{};
            r.generationStatus = QStringLiteral("processing");
            return ready(r);
        }
        }
        // Reached only if m_answer holds a value outside the enum, since each case above returns.
        return unavailable<CanvasPrinciplesResponse>();
    }

private:
    // Takes the response by value, so the coroutine owns a copy and doesn't depend on the caller's
    // local, which is gone by the time the task may run.
    static QCoro::Task<CanvasPrinciplesResponse> ready(CanvasPrinciplesResponse r) { co_return r; }
    static QCoro::Task<CanvasPrinciplesResponse> neverAnswering(std::stop_token stop)
    {
        // Keeps the request open so the loading state lasts. The token is checked between sleeps
        // of one second, and the task can end by an exception but never with a response.
        while (!stop.stop_requested())
            co_await async::sleep(std::chrono::milliseconds(1000), stop);
        throw TaskCancelledError();
    }
    Answer m_answer;
};

// A defaults file of its own per picture, so no stored presentation carries over.
UserDefaults* pictureDefaults(QObject* stage)
{
    // The directory is shared and removed at program exit, while the counter gives d1.ini, d2.ini
    // and so on, one file per call.
    static QTemporaryDir dir;
    static int made = 0;
    auto* defaults = new UserDefaults(dir.filePath(QStringLiteral("d%1.ini").arg(++made)));
    // The defaults object is freed with the stage. A QWidget deletes its children before destroyed
    // is emitted, so the screen that uses the defaults is already gone by then.
    QObject::connect(stage, &QObject::destroyed, [defaults] { delete defaults; });
    return defaults;
}

// The order matters: mindMapScreen gives a map to hoverPlain and to whatever follows it. A new
// scene without a map must go before hoverPlain, and one with a map placed there must be named in
// that test.
enum class Scene { map, loading, building, failed, empty, errorBanner, focused, hoverPlain, hoverGap, caption, searchResults, searchNone };

// The screen on a stage with a notebook model that already holds the map (or nothing).
void mindMapScreen(QWidget* stage, Scene scene)
{
    const bool withMap = scene == Scene::map || scene == Scene::errorBanner || scene == Scene::focused
        || scene >= Scene::hoverPlain;
    // The failed and errorBanner scenes get the same failing answer. They differ only in withMap:
    // with no map there is just the failure to show, with one the error appears over existing
    // content.
    const Answer answer = scene == Scene::loading                            ? Answer::never
                          : scene == Scene::building                         ? Answer::building
                          : scene == Scene::failed || scene == Scene::errorBanner ? Answer::failure
                          : scene == Scene::empty                            ? Answer::nothing
                                                                             : Answer::map;
    auto* repository = new PictureRepository(answer);
    auto* notebook = new NotebookCanvasModel(pictureID(800), std::nullopt, std::nullopt, *repository);
    // The notebook was built on a reference to the repository, so it is deleted first. The screen,
    // a child of the stage, has gone before either.
    QObject::connect(stage, &QObject::destroyed, [repository, notebook] {
        delete notebook;
        delete repository;
    });
    // Has to happen before the screen is created, so that it starts with the map in place.
    if (withMap)
        notebook->applyPrinciples(pictureMap());
    FirstPrinciplesMindMapScreen::Inputs in;
    in.accountID = pictureID(801);
    in.notebookModel = notebook;
    in.defaults = pictureDefaults(stage);
    auto* screen = new FirstPrinciplesMindMapScreen(std::move(in), stage);
    screen->setNow([] { return pictureNow(); });
    // stageScene receives nothing but the stage, so the scene travels on the screen as an int
    // property and is cast back there.
    screen->setProperty("mindMapScene", int(scene));
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
}

// Brings the built screen into the state its picture shows. It works through the view model and
// the screen's own calls, in steps separated by waits that let the event loop run.
void stageScene(QWidget* stage)
{
    auto* screen = stage->findChild<FirstPrinciplesMindMapScreen*>();
    if (!screen)
        return;
    // Layout and the repository's answer need the event loop. Without this wait the screen's size,
    // used for fitting below, might not be final.
    QTest::qWait(150);
    FirstPrinciplesMindMapViewModel& model = screen->model();
    switch (Scene(screen->property("mindMapScene").toInt())) {
    case Scene::map:
        // The three marks fall in different branches: concept 4 hides its children 9 and 10,
        // concept 3 is selected, and the search text occurs in concept 5 below 2. Fitting comes
        // last, so it works on the map after the collapse.
        model.toggleCollapsed(pictureID(4), false);
        model.select(pictureID(3));
        model.setSearchText(QStringLiteral("glycolysis"));
        model.fit(QSizeF(screen->size()));
        break;
    case Scene::focused:
        // Branch 2 holds concepts 5, 6 and 11.
        model.focusBranch(pictureID(2), QSizeF(screen->size()));
        break;
    case Scene::hoverPlain:
    case Scene::hoverGap:
        model.fit(QSizeF(screen->size()));
        // Lets the event loop deal with the fit before the hover is set, so the card belongs to
        // the fitted map.
        QTest::qWait(50);
        screen->setHoveredNodeID(pictureID(Scene(screen->property("mindMapScene").toInt()) == Scene::hoverGap ? 7 : 3));
        break;
    case Scene::caption: {
        model.fit(QSizeF(screen->size()));
        // No real pointer enters the tile offscreen, so the event is made by hand. sendEvent
        // delivers it before returning, which is why it can live on the stack.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(screen->toolbar()->tile(mindMapToolbar::fitControl), &enter);
        break;
    }
    case Scene::searchResults:
    case Scene::searchNone:
        model.fit(QSizeF(screen->size()));
        screen->showSearch();
        // The runner clears the focus before the grab, which would close the search.
        screen->toolbar()->searchField()->removeEventFilter(screen->toolbar());
        // Both texts are chosen against the titles in pictureMap: "a" occurs in all eleven,
        // "thermodynamics" in none.
        model.setSearchText(Scene(screen->property("mindMapScene").toInt()) == Scene::searchNone
                                ? QStringLiteral("thermodynamics")
                                : QStringLiteral("a"));
        break;
    // The loading, building, failed, empty and error banner scenes follow from the repository's
    // answer and the prefilled map, so they need only the waits.
    default:
        break;
    }
    // Gives the last changes time to be laid out and painted before the picture is taken.
    QTest::qWait(250);
}

} // namespace mindmappictures

int main(int argc, char** argv)
{
    using namespace mindmappictures;
    using tovan::pictures::Picture;
    const auto pictures = [] {
        QList<Picture> list;
        const auto add = [&list](const QString& name, QSize size, Scene scene) {
            // The scene is captured by value, because the builder runs long after this call to add
            // has returned.
            list.append({name, size, [scene](QWidget* stage, ColorScheme) { mindMapScreen(stage, scene); }});
        };
        // Scenes listed at two sizes share one setup, so the name has to tell them apart; the
        // smaller one carries a suffix.
        add(QStringLiteral("mindmap-map"), QSize(1600, 1000), Scene::map);
        add(QStringLiteral("mindmap-map-small"), QSize(800, 600), Scene::map);
        add(QStringLiteral("mindmap-state-loading"), QSize(1600, 1000), Scene::loading);
        add(QStringLiteral("mindmap-state-building"), QSize(800, 600), Scene::building);
        add(QStringLiteral("mindmap-state-failed"), QSize(800, 600), Scene::failed);
        add(QStringLiteral("mindmap-state-failed-large"), QSize(1600, 1000), Scene::failed);
        add(QStringLiteral("mindmap-state-empty"), QSize(800, 600), Scene::empty);
        add(QStringLiteral("mindmap-error-banner"), QSize(1600, 1000), Scene::errorBanner);
        add(QStringLiteral("mindmap-error-banner-small"), QSize(800, 600), Scene::errorBanner);
        add(QStringLiteral("mindmap-focus-banner"), QSize(1600, 1000), Scene::focused);
        add(QStringLiteral("mindmap-hover-card"), QSize(1600, 1000), Scene::hoverPlain);
        add(QStringLiteral("mindmap-hover-card-small"), QSize(800, 600), Scene::hoverPlain);
        add(QStringLiteral("mindmap-hover-card-gap"), QSize(1600, 1000), Scene::hoverGap);
        add(QStringLiteral("mindmap-hover-card-gap-small"), QSize(800, 600), Scene::hoverGap);
        add(QStringLiteral("mindmap-toolbar-caption"), QSize(1600, 1000), Scene::caption);
        add(QStringLiteral("mindmap-search-results"), QSize(1600, 1000), Scene::searchResults);
        add(QStringLiteral("mindmap-search-results-small"), QSize(800, 600), Scene::searchResults);
        add(QStringLiteral("mindmap-search-none"), QSize(800, 600), Scene::searchNone);
        return list;
    };
    tovan::pictures::PictureRun run;
    run.prepare = [] { TovanMotionPreference::shared().setOverride(true); };
    // The builder only creates the screen; staging is left to this hook, as it needs a stage that
    // is already built and an event loop to wait in.
    run.settle = [](QWidget* stage) { stageScene(stage); };
    return tovan::pictures::runPictureProgram(argc, argv, "bench_render_mindmap", pictures, run);
}
