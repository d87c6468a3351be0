// Renders the canvas source companion offscreen into PNGs, light and dark, so its look can be
// checked by eye:
//   bench_render_canvas_companion <folder> [--scale N] [--only name]
// Pictures: a PDF beside the canvas (pop out offered), a text source in the detached window (show
// canvas and return to split offered), and a source still opening.

#include "CompanionSourceRepository.h"
#include "PictureProgram.h"
#include "TestPDF.h"

#include "app/CanvasSourceReaders.h"
#include "canvas/view/panels/CanvasSourceCompanion.h"
#include "sources/model/PDFDocumentLoad.h"
#include "sources/model/SourceReaderSessionCache.h"

#include <QVBoxLayout>

using namespace tovan;

namespace {
namespace rendercompanion_detail {

using tovan::pictures::Picture;

// Builds fixed scenes around a CanvasSourceCompanion and gives them, as named and sized pictures,
// to runPictureProgram. A build function first fills a CompanionScene, the repository's content
// and then the reader made with it, and passes it to place, which puts the panel on the stage and
// ties the scene's life to that stage. Ids made from small numbers join the parts: 1 and 2 are
// both reader sources and entries in the panel's source list. The ColorScheme argument is unused,
// so a scene is built the same way for light and dark.
QUuid sourceOf(int n) { return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// Everything a picture keeps alive until the program ends.
struct CompanionScene {
    // Members are destroyed in reverse order, so the scene lets go of its reader before the cache
    // and the repository that the reader was made with.
    test::CompanionRepository repository;
    SourceReaderSessionCache cache;
    std::shared_ptr<SourceReaderModel> reader;
};
// Holds a scene for as long as its stage lives; made after the companion, so it goes after it.
class SceneHolder : public QObject {
public:
    // The parent owns the holder, so place can drop the pointer it gets from new; the scene is
    // released when the stage deletes its children.
    SceneHolder(std::shared_ptr<CompanionScene> held, QObject* parent) : QObject(parent), scene(std::move(held)) {}
    std::shared_ptr<CompanionScene> scene;
};

// Sets just the fields that the scenes share; buildText adds its sections to the result
// afterwards.
SourceReaderContent contentOf(const QString& title, const QString& mime, const QString& path)
{
    SourceReaderContent c;
    c.contractVersion = QStringLiteral("source-ingestion-v1");
    c.title = title;
    c.mimeType = mime;
    c.storagePath = path;
    return c;
}

CanvasSourceSummary linked(int n, const QString& title)
{
    CanvasSourceSummary s;
    s.id = sourceOf(n);
    s.title = title;
    s.available = true;
    return s;
}

// The scene's reader must be set before this call, because the panel receives it here. The stage
// owns the layout, the panel and the holder, so the returned pointer is good only while the stage
// lives.
CanvasSourceCompanion* place(QWidget* stage, const std::shared_ptr<CompanionScene>& scene, const QUuid& source,
                             bool detached)
{
    CanvasSourceCompanion::Inputs in;
    in.sourceID = source;
    // Source 3, used by buildOpening, has no entry in this list.
    in.sources = {linked(1, QStringLiteral("Light and colour.pdf")), linked(2, QStringLiteral("Notes on waves"))};
    CanvasSourceCompanion::Actions a;
    a.attachContext = [](const SourceReaderSelection&) {};
    a.explainSelection = [](const SourceReaderSelection&) {};
    a.close = [] {};
    // The window actions are filled for one case or the other, never both: a detached panel gets
    // the two ways back, a split one gets the way out.
    if (detached) {
        a.showCanvas = [] {};
        a.returnToSplit = [] {};
    } else {
        a.popOut = [] {};
    }
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* companion = new CanvasSourceCompanion(scene->reader, scene->repository, &CanvasSourceReaders::shared(), in, a, stage);
    layout->addWidget(companion);
    new SceneHolder(scene, stage);
    return companion;
}

void buildPDF(QWidget* stage, ColorScheme)
{
    auto scene = std::make_shared<CompanionScene>();
    const QUuid source = sourceOf(1);
    scene->repository.content = contentOf(QStringLiteral("Light and colour.pdf"), QStringLiteral("application/pdf"),
                                          QStringLiteral("light.pdf"));
    scene->reader = std::make_shared<SourceReaderModel>(source, scene->repository, true, scene->cache);
    const QList<QStringList> pages{{QStringLiteral("Light and the colour of the sky"), QString(),
                                    QStringLiteral("Sunlight is scattered by the molecules of the air."),
                                    QStringLiteral("Shorter wavelengths scatter far more than longer ones,"),
                                    QStringLiteral("which is why the sky looks blue at noon and red at dusk.")},
                                   {QStringLiteral("Second page: measuring scattering.")}};
    // The document is already open in the session, as after a move between split and window.
    scene->reader->pdfSession().document = pdfdocument::open(test::makePDF(pages, QSizeF(520, 420)))->document;
    place(stage, scene, source, false);
}

void buildText(QWidget* stage, ColorScheme)
{
    auto scene = std::make_shared<CompanionScene>();
    const QUuid source = sourceOf(2);
    SourceReaderContent c = contentOf(QStringLiteral("Notes on waves"), QStringLiteral("text/plain"), QStringLiteral("waves.txt"));
    // Each section is a pair of heading and text, added before the content is copied into the
    // repository.
    c.sections = {{QStringLiteral("Waves"), QStringLiteral("A wave carries energy without carrying matter. Its speed "
                                                           "is the product of its frequency and its wavelength.")},
                  {QStringLiteral("Interference"), QStringLiteral("Two waves that meet add up: crest on crest makes "
                                                                  "a higher crest, crest on trough cancels.")}};
    scene->repository.content = c;
    scene->reader = std::make_shared<SourceReaderModel>(source, scene->repository, true, scene->cache);
    place(stage, scene, source, true);
}

void buildOpening(QWidget* stage, ColorScheme)
{
    auto scene = std::make_shared<CompanionScene>();
    const QUuid source = sourceOf(3);
    scene->repository.content = contentOf(QStringLiteral("Slow source"), QStringLiteral("text/plain"), QStringLiteral("slow.txt"));
    scene->reader = std::make_shared<SourceReaderModel>(source, scene->repository, true, scene->cache);
    // Set before the panel is placed, so a load that the panel starts already meets the held
    // content and the picture stays at the opening state.
    scene->repository.holdsContent = true;
    place(stage, scene, source, false);
}

QList<Picture> pictures()
{
    return {{QStringLiteral("companion-pdf"), QSize(620, 600), buildPDF},
            {QStringLiteral("companion-text-detached"), QSize(620, 560), buildText},
            {QStringLiteral("companion-opening"), QSize(620, 560), buildOpening}};
}

} // namespace rendercompanion_detail
} // namespace

// The picture list goes in as a function and is not called here, since its builders make widgets
// and main itself creates no QApplication for them.
int main(int argc, char** argv)
{
    return tovan::pictures::runPictureProgram(argc, argv, "bench_render_canvas_companion", rendercompanion_detail::pictures);
}
