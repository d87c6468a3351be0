// Renders the source reading screen offscreen into PNGs, light and dark, at the two window sizes the
// house checks (1600 × 1000 and 800 × 600), so its look can be checked by eye:
//   bench_render_source_reader <folder> [--scale N] [--only name]
// Pictures: loading, a failed load with "Try Again", a PDF with a reader error, the file switcher
// open, a text source with the study tools open, a web page's "Readable source" header, the
// compact bar of a narrow PDF, and, at 1600 × 1000, 980 × 680 and 800 × 600, a PDF searched, its
// search cleared, and a passage highlighted from the selection bar and recoloured blue in the list.

#include "CompanionSourceRepository.h"
#include "PictureProgram.h"
#include "TestPDF.h"

#include "sources/model/SourceReaderSessionCache.h"
#include "sources/view/PDFSourceReader.h"
#include "sources/view/SourceSelectionToolbar.h"
#include "sources/view/TovanPDFView.h"
#include "sources/view/reader/SourceReaderView.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace tovan;

namespace {
namespace renderreader_detail {

using tovan::pictures::Picture;

// Pads the number with zeros to the 12 digits of a UUID's last group, so 3 ends in 000000000003.
// Equal numbers give equal IDs, which is how the content, the model and the source lists refer to
// the same source.
QUuid sourceOf(int n) { return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// Takes a highlight's new colour or comment, as the service does.
class RecolouringRepository : public test::CompanionRepository {
public:
    // Changes the stored highlight in place, so later reads of the list see it too, and returns a
    // copy. An unknown ID ends in an error carried by the task.
    QCoro::Task<SourceAnnotation> updateSourceAnnotation(QUuid, QUuid annotationID, std::optional<SourceAnnotationColor> color,
                                                         std::optional<QString> comment, std::stop_token) const override
    {
        for (SourceAnnotation& a : created)
            if (a.id == annotationID) {
                // An absent colour or comment means "leave it as it is": the recolouring in settle
                // passes no comment, so the highlight keeps the one it has.
                if (color)
                    a.color = *color;
                if (comment)
                    a.comment = comment;
                co_return a;
            }
        throw TovanError(QStringLiteral("No such highlight."));
    }
};

// The model is built on the repository and the cache, so it is declared last: members are
// destroyed in reverse order, and the scene lets go of the model first.
struct ReaderScene {
    RecolouringRepository repository;
    SourceReaderSessionCache cache;
    std::shared_ptr<SourceReaderModel> model;
};
// Ties a scene's lifetime to a QObject parent: when the stage deletes its children, this holder
// goes and drops its share of the scene.
class SceneHolder : public QObject {
public:
    SceneHolder(std::shared_ptr<ReaderScene> held, QObject* parent) : QObject(parent), scene(std::move(held)) {}
    std::shared_ptr<ReaderScene> scene;
};

// Writes the PDF on the first call and returns the same file afterwards. The static folder lasts
// until the program exits, so every picture can share it.
QUrl pdfFile()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("light.pdf"));
    if (!QFile::exists(path)) {
        // Scoped to this block, so the file is closed and its bytes are written out before the URL
        // is returned.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(test::makePDF({{QStringLiteral("Light and the colour of the sky"), QString(),
                                QStringLiteral("Sunlight is scattered by the molecules of the air."),
                                QStringLiteral("Shorter wavelengths scatter far more than longer ones.")},
                               {QStringLiteral("Second page: measuring scattering.")},
                               {QStringLiteral("Third page: sunsets.")}}));
    }
    return QUrl::fromLocalFile(path);
}

// The ID is fixed to source 1, the one that build opens. All samples share the same two sections,
// so the differences between pictures come from the title, type, path and setup.
SourceReaderContent contentOf(const QString& title, const QString& mime, const QString& path)
{
    SourceReaderContent c;
    c.contractVersion = QStringLiteral("source-ingestion-v1");
    c.sourceID = sourceOf(1);
    c.title = title;
    c.mimeType = mime;
    c.storagePath = path;
    c.sections = {{QStringLiteral("Waves"), QStringLiteral("A wave carries energy without carrying matter. Its speed is the "
                                                           "product of its frequency and its wavelength.")},
                  {QStringLiteral("Interference"), QStringLiteral("Two waves that meet add up: crest on crest makes a "
                                                                  "higher crest, crest on trough cancels.")}};
    return c;
}

// An entry for the list of sources already linked, marked as available.
CanvasSourceSummary linked(int n, const QString& title, const QString& mime)
{
    CanvasSourceSummary s;
    s.id = sourceOf(n);
    s.title = title;
    s.mimeType = mime;
    s.available = true;
    return s;
}

// An entry for the wider workspace list. Its numbers, 3 and 4, stay clear of the linked sources 1
// and 2, so no ID appears in both lists.
SourceDirectoryItem workspaceItem(int n, const QString& title, const QString& mime)
{
    SourceDirectoryItem i;
    i.id = sourceOf(n);
    i.title = title;
    i.mimeType = mime;
    i.storagePath = QStringLiteral("ws/") + title;
    return i;
}

// Chooses what build prepares and what settle does afterwards. Loading, failed and readable need
// no step in settle: their look comes from the content and the repository alone.
enum class Setup { loading, failed, pdf, switcher, studyTools, readable, pdfSearch, pdfSearchCleared, pdfHighlighted };

// Puts the real reader on the stage over a scene of its own. Anything that needs loaded content,
// such as a search or a highlight, is left to settle, because the event loop has not run yet at
// this point.
void build(QWidget* stage, Setup setup, std::optional<SourceReaderContent> content)
{
    auto scene = std::make_shared<ReaderScene>();
    scene->repository.content = content;
    // Loading and failed are told apart here: loading sets this flag, while failed leaves it off
    // and has no content to give.
    scene->repository.holdsContent = setup == Setup::loading;
    scene->repository.signedURL = pdfFile();
    scene->model = std::make_shared<SourceReaderModel>(sourceOf(1), scene->repository, true, scene->cache);
    SourceReaderViewInputs in;
    // The first entry has the ID of the open source and takes its title from the content; the
    // failed picture has no content, so a fixed title is used.
    in.sources = {linked(1, content ? content->title : QStringLiteral("Light and colour.pdf"), QStringLiteral("application/pdf")),
                  linked(2, QStringLiteral("Notes on waves"), QStringLiteral("text/plain"))};
    in.workspaceSources = {workspaceItem(3, QStringLiteral("cell_biology--primer.pdf"), QStringLiteral("application/pdf")),
                           workspaceItem(4, QStringLiteral("membranes.md"), QStringLiteral("text/markdown"))};
    // Empty actions stand where the window would supply real ones.
    in.closeAction = [] {};
    in.popOut = [] {};
    in.explainSelection = [](const SourceReaderSelection&) {};
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new SourceReaderView(scene->model, in, stage);
    layout->addWidget(view);
    // Not stored in a variable because the stage owns it as its parent. Without it the repository
    // and the cache would be destroyed when this function returns, while the reader still uses
    // them.
    new SceneHolder(scene, stage);
    // settle receives only the stage, so the setup travels on the view as a number. The property
    // name must match the one read there.
    view->setProperty("renderSetup", int(setup));
}

// Brings the loaded reader into the state its picture shows. The order matters: wait for the load,
// act on the model or the view, then wait again for the result to be painted.
void settle(QWidget* stage)
{
    auto* view = stage->findChild<SourceReaderView*>();
    QTest::qWait(300);
    if (!view)
        return;
    const auto setup = Setup(view->property("renderSetup").toInt());
    // Set after the load, so the message appears over an open document. The compact narrow picture
    // uses this setup too.
    if (setup == Setup::pdf)
        view->model().setReaderError(QStringLiteral("The source could not be refreshed. Tovan is showing the cached copy."));
    if (setup == Setup::switcher)
        view->toggleSourceSwitcher();
    if (setup == Setup::studyTools)
        view->model().setActiveSidebar(SourceReaderSidebarMode::annotations);
    if (setup == Setup::pdfSearch || setup == Setup::pdfSearchCleared) {
        // The sample PDF has this word part on its first two pages, in "scattered", "scatter" and
        // "scattering".
        view->model().setSearchQuery(QStringLiteral("scatter"));
        QTest::qWait(600); // the search pause, the match shown
        // The search is really run before it is cleared, so any mark it left on the page would
        // show in this picture.
        if (setup == Setup::pdfSearchCleared)
            view->model().clearSearch();
    }
    if (setup == Setup::pdfHighlighted) {
        // As the learner does: a drag over a passage, Highlight on the bar, then blue in the list.
        auto* reader = view->findChild<PDFSourceReader*>();
        // A missing reader gives a null page view, which skips the whole highlight step; the
        // picture is still taken, only without a highlight.
        TovanPDFView* pages = reader ? reader->pdfView() : nullptr;
        if (pages && QTest::qWaitFor([pages] { return pages->pageCount() > 0; }, 10000)) {
            // Both ends have y = 72 + 48 + 7 = 127, so the drag is level, from x 72 to 330 on the
            // first page. The points are fixed: moving the text in pdfFile changes what gets
            // selected.
            pages->setCurrentSelection(
                QCoro::waitFor(pages->selectionBetween(0, QPointF(72, 72 + 24 * 2 + 7), 0, QPointF(330, 72 + 24 * 2 + 7))));
            QTest::qWait(300);
            SourceSelectionToolbar* bar = reader->toolbar();
            // Clicks the middle of the button's own rectangle, so the step still finds Highlight
            // if the bar's layout changes.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->buttonRect(SourceSelectionToolbar::Action::highlight).center().toPoint());
            // The highlight is saved asynchronously, so the list may still be empty right after
            // the click. If nothing arrives in 10 seconds, the recolouring below is skipped, as
            // first() needs a non-empty list.
            QTest::qWaitFor([view] { return !view->model().annotations().isEmpty(); }, 10000);
            if (!view->model().annotations().isEmpty())
                QCoro::waitFor(view->model().updateAnnotation(view->model().annotations().first(), SourceAnnotationColor::blue,
                                                              std::nullopt));
        }
    }
    // Also reached by setups without a step of their own, giving late layout and painting time to
    // finish.
    QTest::qWait(600);
}

// Lists 22 pictures: six setups at two sizes, three PDF setups at three sizes, and one compact
// PDF.
QList<Picture> pictures()
{
    const SourceReaderContent pdf = contentOf(QStringLiteral("Light and colour.pdf"), QStringLiteral("application/pdf"),
                                              QStringLiteral("light.pdf"));
    const SourceReaderContent text = contentOf(QStringLiteral("Notes on waves"), QStringLiteral("text/plain"),
                                               QStringLiteral("waves.txt"));
    SourceReaderContent web = contentOf(QStringLiteral("How the sky gets its colour"), QStringLiteral("text/html"),
                                        QStringLiteral("ws/abc-web-sky"));
    // Only the web sample carries a notice and an original address.
    web.notice = QStringLiteral("Images and tables of the page were left out.");
    web.originalURL = QUrl(QStringLiteral("https://example.org/sky"));
    QList<Picture> out;
    const QList<std::tuple<QString, Setup, std::optional<SourceReaderContent>>> setups{
        {QStringLiteral("reader-loading"), Setup::loading, text},
        {QStringLiteral("reader-failed"), Setup::failed, std::nullopt},
        {QStringLiteral("reader-pdf-banner"), Setup::pdf, pdf},
        {QStringLiteral("reader-switcher"), Setup::switcher, text},
        {QStringLiteral("reader-study-tools"), Setup::studyTools, text},
        {QStringLiteral("reader-readable-source"), Setup::readable, web}};
    // The builders run after these loops are over, so they copy the setup and the content. The
    // size goes into the name as well, which keeps names unique, as in "reader-loading-800x600".
    for (const auto& [name, setup, content] : setups)
        for (const QSize size : {QSize(1600, 1000), QSize(800, 600)})
            out.append({QStringLiteral("%1-%2x%3").arg(name).arg(size.width()).arg(size.height()), size,
                        [setup = setup, content = content](QWidget* stage, ColorScheme) { build(stage, setup, content); }});
    // These three always use the PDF sample, since their steps search or mark its pages; the
    // middle size is added for them alone.
    const QList<std::pair<QString, Setup>> pdfSetups{{QStringLiteral("reader-pdf-searched"), Setup::pdfSearch},
                                                     {QStringLiteral("reader-pdf-search-cleared"), Setup::pdfSearchCleared},
                                                     {QStringLiteral("reader-pdf-highlighted-blue"), Setup::pdfHighlighted}};
    for (const auto& [name, setup] : pdfSetups)
        for (const QSize size : {QSize(1600, 1000), QSize(980, 680), QSize(800, 600)})
            out.append({QStringLiteral("%1-%2x%3").arg(name).arg(size.width()).arg(size.height()), size,
                        [setup = setup, pdf](QWidget* stage, ColorScheme) { build(stage, setup, pdf); }});
    // The compact bar of a PDF in a narrow split.
    out.append({QStringLiteral("reader-compact-pdf-560x600"), QSize(560, 600),
                [pdf](QWidget* stage, ColorScheme) { build(stage, Setup::pdf, pdf); }});
    return out;
}

} // namespace renderreader_detail
} // namespace

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    // Overrides the motion preference before any reader is built, so the pictures do not depend on
    // the machine's own setting.
    run.prepare = [] { TovanMotionPreference::shared().setOverride(true); };
    run.settle = renderreader_detail::settle;
    return tovan::pictures::runPictureProgram(argc, argv, "bench_render_source_reader", renderreader_detail::pictures, run);
}
