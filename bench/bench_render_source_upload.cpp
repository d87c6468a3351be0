// Renders the "Add sources" sheet offscreen into PNGs, light and dark, for checking its look by eye:
//   bench_render_source_upload <folder> [--scale N] [--only name]
// Pictures, each over a wide and a small window: empty, a drag over the drop zone, a file
// uploading, a failed row with the validation message, and ready sources; and five sources with a
// refusal, the sheet hung from a window of 800 × 600, 980 × 680 and 1600 × 1000 as the app hangs it.

#include "PictureProgram.h"

#include "../tests/sources/FakeSourceRepository.h"

#include "foundation/Async.h"
#include "sources/model/SourceUploadModel.h"
#include "sources/view/SourceUploadParts.h"
#include "sources/view/SourceUploadView.h"
#include "ui-kit/TovanPalette.h"

#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>

using namespace tovan;

namespace {

using pictures::Picture;

const QUuid workspace = QUuid::fromString(QStringLiteral("0a0b0c0d-1111-4222-8333-444455556666"));

// The directory is made on the first call and, being static, removed at normal exit. The files
// written into it therefore stay on disk while uploads that were not waited for may still read
// them.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QUrl file(const QString& name, qint64 size = 2048)
{
    // The same name gives the same path, so the wide and small pictures reuse one file. WriteOnly
    // empties it first, and resize then gives it the wanted length without any content being
    // written. The URL is built before the file closes at the end of the function.
    QFile f(folder().filePath(name));
    f.open(QIODevice::WriteOnly);
    f.resize(size);
    return QUrl::fromLocalFile(f.fileName());
}

// The window behind the sheet, dimmed as under a modal sheet.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The palette colour goes down first and a black veil of alpha 40 out of 255, about 16 %, over
    // it. In the other order the opaque fill would hide the veil.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), TovanPalette::color(SemanticColor::textBackground));
        painter.fillRect(rect(), QColor(0, 0, 0, 40));
    }
};

SourceUploadView* sheetOn(QWidget* stage, const std::function<void(SourceUploadModel&, test::FakeSourceRepository&)>& setUp)
{
    // Both outlive the picture: the program ends soon after.
    auto* repository = new test::FakeSourceRepository;
    // The deleter does nothing, so the repository stays alive whatever happens to the shared
    // pointers, and the raw pointer handed to setUp stays good.
    auto shared = std::shared_ptr<test::FakeSourceRepository>(repository, [](auto*) {});
    auto model = SourceUploadModel::make(workspace, shared, nullptr);
    auto* backdrop = new Backdrop(stage);
    // No layout manages the backdrop or the sheet: both are placed once, from the size the stage
    // has now.
    backdrop->setGeometry(stage->rect());
    auto* sheet = new SourceUploadView(model, [](const QList<SourceProcessingInput>&) {});
    // Qt::Widget makes the sheet a plain child drawn inside the stage instead of a window of its
    // own. Becoming a child after the backdrop, it is stacked above it.
    sheet->setParent(stage, Qt::Widget);
    // The state is set up before the events run and the sheet is fitted, so the size measured
    // below counts the rows that setUp brought in. Fitting first would leave the sheet at the size
    // of its empty state.
    setUp(*model, *repository);
    QCoreApplication::processEvents();
    sheet->adjustSize();
    const QSize size = sheet->size();
    // Centred across; down by a quarter of the spare height, kept within 0 to 64. On a stage 1000
    // high a sheet of 500 would get 125 and so stands at 64; on one 600 high it stands at 25; a
    // sheet of 700 there gives -25 and so stands at 0.
    sheet->move((stage->width() - size.width()) / 2, std::min(64, std::max(0, (stage->height() - size.height()) / 4)));
    return sheet;
}

// Runs the task to its end by turning the event loop here, so the caller can rely on the files
// having been dealt with. Failure sets the flag too, otherwise an error would keep the loop
// turning. A task that never ends would do the same, so the uploading picture, which calls hold()
// first, uses async::detach instead.
void addAndWait(SourceUploadModel& model, QList<QUrl> urls)
{
    bool done = false;
    QObject owner;
    async::start(&owner, model.addFiles(std::move(urls)), [&] { done = true; }, [&](std::exception_ptr) { done = true; });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

QList<Picture> pictureList()
{
    QList<Picture> list;
    const QList<std::pair<QString, QSize>> sizes{{QStringLiteral("wide"), QSize(1600, 1000)},
                                                 {QStringLiteral("small"), QSize(800, 600)}};
    for (const auto& [suffix, size] : sizes) {
        list.append({QStringLiteral("empty-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         sheetOn(stage, [](SourceUploadModel&, test::FakeSourceRepository&) {});
                     }});
        list.append({QStringLiteral("drop-targeted-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         SourceUploadView* sheet = sheetOn(stage, [](SourceUploadModel&, test::FakeSourceRepository&) {});
                         // The event keeps only a pointer to the data and does not own it, so the
                         // data has to live at least until sendEvent returns.
                         auto* data = new QMimeData;
                         data->setUrls({file(QStringLiteral("Cell Biology Primer.pdf"))});
                         QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
                         // Sent straight to the drop zone, with no leave or drop after it, so the
                         // zone is still in its dragged-over state when the picture is taken.
                         QCoreApplication::sendEvent(sheet->dropZone(), &enter);
                     }});
        list.append({QStringLiteral("uploading-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         sheetOn(stage, [](SourceUploadModel& model, test::FakeSourceRepository& repository) {
                             // The holds are in place before addFiles starts the uploads; set
                             // later, they could miss them.
                             repository.uploads.hold();
                             repository.uploads.hold();
                             async::detach(model.addFiles({file(QStringLiteral("Cell Biology Primer.pdf")),
                                                           file(QStringLiteral("Lecture 4 — Membranes.pptx"))}));
                         });
                     }});
        list.append({QStringLiteral("error-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         sheetOn(stage, [](SourceUploadModel& model, test::FakeSourceRepository& repository) {
                             // The failure is arranged before the files are added, and addAndWait
                             // returns only once their outcome is known.
                             repository.uploads.failWith(TovanError(QStringLiteral("That file is too large to upload.")));
                             addAndWait(model, {file(QStringLiteral("Lab Notes: Yeast Respiration.txt")),
                                                file(QStringLiteral("Keynote slides.key"))});
                         });
                     }});
        list.append({QStringLiteral("ready-") + suffix, size, [](QWidget* stage, ColorScheme) {
                         sheetOn(stage, [](SourceUploadModel& model, test::FakeSourceRepository& repository) {
                             // Waiting here puts both files in place before the link is added. The
                             // link itself is detached and gets its turn in the processEvents call
                             // of sheetOn.
                             addAndWait(model, {file(QStringLiteral("Cell Biology Primer.pdf")),
                                                file(QStringLiteral("Membranes and Transport.md"))});
                             // The title has to be set before addURL, whose lookup is answered
                             // from it.
                             repository.links.answer.title = QStringLiteral("Cellular respiration explained");
                             model.setUrlText(QStringLiteral("youtube.com/watch?v=4Bs0qUB3BHQ"));
                             async::detach(model.addURL());
                         });
                     }});
    }
    for (const QSize size : {QSize(800, 600), QSize(980, 680), QSize(1600, 1000)})
        list.append({QStringLiteral("five-sources-%1x%2").arg(size.width()).arg(size.height()), size,
                     [](QWidget* stage, ColorScheme) {
                         auto* backdrop = new Backdrop(stage);
                         backdrop->setGeometry(stage->rect());
                         // The sheet takes its place from the stage's window, so the window is
                         // shown before the sheet opens.
                         stage->show();
                         auto* repository = new test::FakeSourceRepository;
                         auto shared = std::shared_ptr<test::FakeSourceRepository>(repository, [](auto*) {});
                         auto model = SourceUploadModel::make(workspace, shared, nullptr);
                         // Hung from the stage's window, placed and fitted as over the app's window.
                         auto* sheet = new SourceUploadView(model, [](const QList<SourceProcessingInput>&) {}, stage);
                         sheet->open();
                         addAndWait(*model, {file(QStringLiteral("Cell Biology Primer.pdf")),
                                             file(QStringLiteral("Lecture 4 — Membranes.pptx")),
                                             file(QStringLiteral("Membranes and Transport.md")),
                                             file(QStringLiteral("Lab Notes: Yeast Respiration.txt")),
                                             file(QStringLiteral("Glossary.txt"))});
                         // A separate call, made once the five files are done, so the sixth meets
                         // a sheet that already holds five.
                         addAndWait(*model, {file(QStringLiteral("Keynote slides.key"))});
                         // A few turns of the event loop let late updates and layout requests
                         // finish before the sheet is grabbed.
                         for (int i = 0; i < 4; ++i)
                             QCoreApplication::processEvents();
                         // A window of its own: drawn into the stage where it stands.
                         auto* shown = new QLabel(stage);
                         shown->setPixmap(sheet->grab());
                         // Both windows' geometries are in screen coordinates, so the difference
                         // is the place inside the stage: a sheet at (400, 114) over a stage at
                         // (100, 50) is drawn at (300, 64).
                         shown->setGeometry(QRect(sheet->geometry().topLeft() - stage->geometry().topLeft(), sheet->size()));
                         shown->show();
                         // The pixmap already holds the sheet's look, so the real window can go.
                         sheet->hide();
                     }});
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    return pictures::runPictureProgram(argc, argv, "bench_render_source_upload", pictureList);
}
