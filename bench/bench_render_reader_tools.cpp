// Renders the reading screen's study-tools sidebar offscreen into PNGs, light and dark, at 1600 × 1000
// and 800 × 600, so its look can be checked by eye:
//   bench_render_reader_tools <folder> [--scale N] [--only name]
// Pictures: search results with the query marked, highlights with the menu open on one card and the
// comment editor on another, the questions and the citations lists, and each mode's empty state.

#include "../tests/sources/FakeSourceRepository.h"
#include "ManualClock.h"
#include "PictureProgram.h"

#include "sources/model/SourceReaderSessionCache.h"
#include "sources/view/reader/SourceHighlightsPanel.h"
#include "sources/view/reader/SourceReaderSidebar.h"
#include "sources/view/reader/SourceReaderView.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QVBoxLayout>

using namespace tovan;

namespace {
namespace rendertools_detail {

using tovan::pictures::Picture;

// Gives the same id for the same number, so records can refer to each other by number: idOf(1)
// ends in 000000000001. The source is 1, the notebook 2, highlights 11 to 15, questions 21 to 23
// and citations 31 and 32; keep new ranges apart from these.
QUuid idOf(int n) { return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// Everything one picture's model is built from, kept together so that it lives in one place.
// Members are destroyed in reverse order, so the scene lets go of its model before the clock, the
// cache and the repository; keep the model last.
struct ToolsScene {
    test::FakeSourceRepository repository;
    SourceReaderSessionCache cache;
    // Stands still until settle() advances it, so delays in the model do not pass by waiting
    // alone.
    test::ManualClock clock;
    std::shared_ptr<SourceReaderModel> model;
};
// Ties the scene to the stage: as a child object it is deleted with the stage and then gives up
// its share of the scene. It also lets settle(), which receives only the stage, get back to the
// clock.
class SceneHolder : public QObject {
public:
    SceneHolder(std::shared_ptr<ToolsScene> held, QObject* parent) : QObject(parent), scene(std::move(held))
    {
        // The class has no Q_OBJECT macro, so Qt cannot find it by type. settle() looks for this
        // name instead, and the two strings must stay equal.
        setObjectName(QStringLiteral("toolsScene"));
    }
    std::shared_ptr<ToolsScene> scene;
};

// The text is chosen for the search pictures: "light" occurs as a word of its own, inside
// "Sunlight" and "lights", and in capitals, while "ultraviolet" must not occur, or the picture
// without results would have some.
SourceReaderContent content()
{
    SourceReaderContent c;
    c.contractVersion = QStringLiteral("source-ingestion-v1");
    c.sourceID = idOf(1);
    c.title = QStringLiteral("Notes on light");
    c.mimeType = QStringLiteral("text/plain");
    c.storagePath = QStringLiteral("ws/light.txt");
    c.sections = {{QStringLiteral("Scattering"), QStringLiteral("Sunlight is scattered by the molecules of the air. Shorter "
                                                                "wavelengths scatter far more than longer ones, so blue light "
                                                                "reaches us from every part of the sky.")},
                  {QStringLiteral("Sunsets"), QStringLiteral("At sunset, light crosses much more air; the blue is scattered "
                                                             "away and the red and orange light remains.")},
                  {QStringLiteral("Café lights"), QStringLiteral("The Café on the corner keeps warm LIGHT bulbs: light of a low "
                                                                 "colour temperature looks yellow.")}};
    return c;
}

// One highlight in each of five colours, with and without a comment. settle() picks entries 1 and
// 3 by position, so inserting or reordering rows changes which cards show the menu and the editor.
QList<SourceAnnotation> highlights()
{
    const QList<std::tuple<SourceAnnotationColor, QString, QString>> rows{
        {SourceAnnotationColor::yellow, QStringLiteral("Sunlight is scattered by the molecules of the air."), QString()},
        {SourceAnnotationColor::pink, QStringLiteral("Shorter wavelengths scatter far more than longer ones."),
         QStringLiteral("This is why the sky is blue.")},
        {SourceAnnotationColor::blue, QStringLiteral("blue light reaches us from every part of the sky"), QString()},
        {SourceAnnotationColor::purple, QStringLiteral("At sunset, light crosses much more air"), QStringLiteral("Compare with noon.")},
        {SourceAnnotationColor::orange, QStringLiteral("the red and orange light remains"), QString()}};
    QList<SourceAnnotation> out;
    int n = 10;
    for (const auto& [color, text, comment] : rows) {
        SourceAnnotation a;
        a.id = idOf(++n);
        a.sourceID = idOf(1);
        // The number was already raised for the id, so it runs from 11 to 15 here: the first three
        // highlights are on page 1, the last two on page 2.
        a.pageNumber = n < 14 ? 1 : 2;
        a.selectedText = text;
        a.color = color;
        if (!comment.isEmpty())
            a.comment = comment;
        // Each highlight is one second younger than the one before, so sorting by time gives a
        // definite order.
        a.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + n, Qt::UTC);
        out.append(a);
    }
    return out;
}

// Covers three answer states: ready, still streaming, and no status. The last also has no quote,
// so the list shows a question without one.
QList<SourceQuestionAnchor> questions()
{
    QList<SourceQuestionAnchor> out;
    const QList<std::tuple<QString, QString, std::optional<CanvasAnswerStatus>>> rows{
        {QStringLiteral("Why is the sky blue rather than violet?"), QStringLiteral("Shorter wavelengths scatter far more than longer ones."),
         CanvasAnswerStatus::ready},
        {QStringLiteral("What changes at sunset?"), QStringLiteral("At sunset, light crosses much more air"), CanvasAnswerStatus::streaming},
        {QStringLiteral("Does colour temperature explain the café's light?"), QString(), std::nullopt}};
    int n = 20;
    for (const auto& [text, quote, status] : rows) {
        SourceQuestionAnchor q;
        q.questionID = idOf(++n);
        q.notebookID = idOf(2);
        q.sourceID = idOf(1);
        q.questionText = text;
        q.quoteText = quote;
        // The number is 23 for the third row only, which puts that question in another section
        // than the first two.
        q.locator.sectionLabel = n == 23 ? QStringLiteral("Café lights") : QStringLiteral("Scattering");
        q.answerStatus = status;
        out.append(q);
    }
    return out;
}

QList<SourceAnswerCitation> citations()
{
    QList<SourceAnswerCitation> out;
    const QList<std::pair<QString, QString>> rows{
        {QStringLiteral("Sunlight is scattered by the molecules of the air."), QStringLiteral("Why is the sky blue rather than violet?")},
        {QStringLiteral("the blue is scattered away and the red and orange light remains."), QStringLiteral("What changes at sunset?")}};
    int n = 30;
    for (const auto& [quote, question] : rows) {
        SourceAnswerCitation c;
        c.id = idOf(++n);
        // Leads back to the question the citation answers: 31 - 10 is 21 and 32 - 10 is 22, the
        // first two ids from questions(). The question text in the rows repeats theirs, so change
        // both places together.
        c.questionID = idOf(n - 10);
        c.notebookID = idOf(2);
        c.questionText = question;
        c.sourceID = idOf(1);
        // Gives pages 1 and 2. A third row would land on page 3.
        c.pageNumber = n - 30;
        c.quoteText = quote;
        out.append(c);
    }
    return out;
}

enum class Setup { search, searchHint, searchNone, highlights, highlightsEmpty, questions, questionsEmpty, citations, citationsEmpty };

// Several setups share a mode, since the empty and filled pictures differ in their data or query
// and not in the sidebar's mode. The switch has no default, so a compiler can warn when a new
// setup is not handled.
SourceReaderSidebarMode modeOf(Setup setup)
{
    switch (setup) {
    case Setup::search:
    case Setup::searchHint:
    case Setup::searchNone: return SourceReaderSidebarMode::search;
    case Setup::highlights:
    case Setup::highlightsEmpty: return SourceReaderSidebarMode::annotations;
    case Setup::questions:
    case Setup::questionsEmpty: return SourceReaderSidebarMode::questions;
    case Setup::citations:
    case Setup::citationsEmpty: return SourceReaderSidebarMode::citations;
    }
    // Reached only by a value outside the enum, which is possible in principle because settle()
    // casts the setup back from an int.
    return SourceReaderSidebarMode::search;
}

void build(QWidget* stage, Setup setup)
{
    auto scene = std::make_shared<ToolsScene>();
    // The answers are put in place before the model and the view exist, so a load started by
    // either finds them.
    scene->repository.content.answer = content();
    scene->repository.signedURL.answer = QUrl(QStringLiteral("https://files.example/light"));
    // The search setups are not counted as empty: they have the full data, and their bare look
    // comes from a missing query or one without a match.
    const bool empty = setup == Setup::highlightsEmpty || setup == Setup::questionsEmpty || setup == Setup::citationsEmpty;
    if (!empty) {
        scene->repository.annotations.answer = highlights();
        scene->repository.questions.answer = questions();
        scene->repository.citations.answer = citations();
    }
    scene->model = std::make_shared<SourceReaderModel>(idOf(1), scene->repository, true, scene->cache, scene->clock);
    SourceReaderViewInputs in;
    // The callbacks do nothing, as a picture has nowhere to go to, but they are set so that the
    // view has something to call.
    in.openQuestion = [](QUuid, QUuid) {};
    in.closeAction = [] {};
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new SourceReaderView(scene->model, in, stage);
    layout->addWidget(view);
    // Comes after the view on purpose. Qt deletes children in the order they were added, so the
    // view goes first and the scene it works on is still there while it does.
    new SceneHolder(scene, stage);
    // The picture program passes only the stage to settle(), so the setup travels on the view as a
    // dynamic property, stored as an int.
    view->setProperty("renderSetup", int(setup));
}

// Brings the built view into the state its picture shows. This is done here and not in build()
// because the steps below read loaded lists, which need the event loop to have run.
void settle(QWidget* stage)
{
    auto* view = stage->findChild<SourceReaderView*>();
    // Gives the loads time to finish; the at() and first() calls further down need the lists to be
    // filled.
    QTest::qWait(200);
    // The search by name returns a plain QObject, and the cast relies on the name being given to
    // SceneHolder alone.
    auto* holder = static_cast<SceneHolder*>(stage->findChild<QObject*>(QStringLiteral("toolsScene")));
    if (!view || !holder)
        return;
    const auto setup = Setup(view->property("renderSetup").toInt());
    SourceReaderModel& model = view->model();
    model.setActiveSidebar(modeOf(setup));
    view->updatePresentation([](SourceReaderPresentation& s) { s.readerSidebarFraction = 0.4; });
    if (setup == Setup::search || setup == Setup::searchNone) {
        model.setSearchQuery(setup == Setup::search ? QStringLiteral("light") : QStringLiteral("ultraviolet"));
        // The search starts only after a delay on the model's clock, which is a manual one.
        // Without this step the query would be set but no results would come, however long the
        // real wait.
        holder->scene->clock.advance(SourceReaderModel::searchDelay);
    }
    if (setup == Setup::highlights) {
        // The second highlight gets the focus and, further down, the menu; the fourth gets the
        // comment editor. So the list must hold at least four entries.
        model.focusAnnotation(model.annotations().at(1));
        view->updatePresentation([&](SourceReaderPresentation& s) {
            // Draft text for the editor, longer than the comment stored with that highlight. The
            // stored one is not changed.
            s.annotationComment = QStringLiteral("Compare with noon, when the sun is high.");
            s.editingAnnotationID = model.annotations().at(3).id;
            s.hoveredAnnotationMenuItem = QStringLiteral("color-blue");
        });
        QTest::qWait(100);
        // The menu opens in an update of its own, after the event loop has run for 100 ms, so the
        // cards have had time to be laid out before it is placed.
        view->updatePresentation([&](SourceReaderPresentation& s) { s.annotationMenuPresentedID = model.annotations().at(1).id; });
    }
    if (setup == Setup::questions)
        model.focusQuestion(model.questions().first());
    // Shows the hover look without a mouse, by setting the id of the second citation as the
    // hovered one.
    if (setup == Setup::citations)
        view->updatePresentation([&](SourceReaderPresentation& s) { s.hoveredCitationID = model.citations().at(1).id; });
    // A last, longer wait for all setups, so that the changes made above are laid out and painted.
    QTest::qWait(500);
}

// Nine setups in two sizes make 18 pictures, named by setup and size, as in
// tools-questions-800x600.
QList<Picture> pictures()
{
    QList<Picture> out;
    const QList<std::pair<QString, Setup>> setups{
        {QStringLiteral("tools-search-results"), Setup::search},      {QStringLiteral("tools-search-hint"), Setup::searchHint},
        {QStringLiteral("tools-search-none"), Setup::searchNone},     {QStringLiteral("tools-highlights-menu"), Setup::highlights},
        {QStringLiteral("tools-highlights-empty"), Setup::highlightsEmpty}, {QStringLiteral("tools-questions"), Setup::questions},
        {QStringLiteral("tools-questions-empty"), Setup::questionsEmpty},   {QStringLiteral("tools-citations"), Setup::citations},
        {QStringLiteral("tools-citations-empty"), Setup::citationsEmpty}};
    // The setup is copied into each function with an initialiser, because a structured binding
    // cannot be captured by plain name before C++20 and the functions run after the loop has
    // ended.
    for (const auto& [name, setup] : setups)
        for (const QSize size : {QSize(1600, 1000), QSize(800, 600)})
            out.append({QStringLiteral("%1-%2x%3").arg(name).arg(size.width()).arg(size.height()), size,
                        [setup = setup](QWidget* stage, ColorScheme) { build(stage, setup); }});
    return out;
}

} // namespace rendertools_detail
} // namespace

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    run.prepare = [] {
        TovanMotionPreference::shared().setOverride(true);
        // The menu draws inside the window, so the picture holds it.
        TovanDropdownMenuButton::setPanelHostingOverride(TovanDropdownMenuButton::PanelHosting::windowOverlay);
    };
    // The same function serves all the pictures and reads from the stage which one it has.
    run.settle = rendertools_detail::settle;
    return tovan::pictures::runPictureProgram(argc, argv, "bench_render_reader_tools", rendertools_detail::pictures, run);
}
