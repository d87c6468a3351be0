// Renders the workspace source preview offscreen into PNGs, light and dark, so its look can be
// checked by eye: a PDF with its page and zoom bar, a Markdown text, a PowerPoint deck shown as its
// outline with the notice, and a source that failed to open.
//   bench_render_source_preview <folder> [--scale N] [--only name]

#include "PictureProgram.h"
#include "TestPDF.h"

#include "backend/repositories/SourceRepository.h"
#include "foundation/TovanError.h"
#include "sources/model/SourceReaderSessionCache.h"
#include "sources/view/WorkspaceSourcePreview.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {
namespace sourcepreviewpictures {

using tovan::pictures::Picture;

// A repository that answers the two reads a preview makes with what the picture needs.
class PictureSourceRepository final : public tovan::SourceRepository {
public:
    // Set by the builder before the sheet is made. Leaving it empty is how the failed picture gets
    // its error.
    std::optional<tovan::SourceReaderContent> content; // absent: the read fails
    // Only the PDF picture sets this; asking for the link in any other picture ends in an error.
    std::optional<QUrl> signedURL;                    // absent: the read fails

    // Ignores the ID and the stop token and answers with a copy of the same content. As this is a
    // coroutine, the throw is kept in the returned task and reaches the caller when it awaits, as
    // a failed request would.
    QCoro::Task<tovan::SourceReaderContent> fetchSourceContent(QUuid, std::stop_token) const override
    {
        if (!content)
            throw tovan::TransportError(tovan::TransportError::Kind::cannotConnectToHost);
        co_return *content;
    }
    QCoro::Task<QUrl> fetchSignedSourceURL(QUuid, std::stop_token) const override
    {
        if (!signedURL)
            throw tovan::TovanError(QStringLiteral("The file link could not be made."));
        co_return *signedURL;
    }
    // This and the overrides below exist because the interface requires them. They are not
    // coroutines themselves: each passes on a task from a helper that carries the error, so an
    // unexpected call fails at the await and not at the call.
    QCoro::Task<QList<tovan::SourceAnnotation>> fetchSourceAnnotations(QUuid, std::stop_token) const override { return unused<QList<tovan::SourceAnnotation>>(); }
    QCoro::Task<QList<tovan::SourceQuestionAnchor>> fetchSourceQuestions(QUuid, std::stop_token) const override { return unused<QList<tovan::SourceQuestionAnchor>>(); }
    QCoro::Task<QList<tovan::SourceAnswerCitation>> fetchSourceCitations(QUuid, std::stop_token) const override { return unused<QList<tovan::SourceAnswerCitation>>(); }
    QCoro::Task<tovan::SourceAnnotation> createSourceAnnotation(QUuid, qint64, QString, tovan::SourceAnnotationColor, std::optional<tovan::SourceAnnotationLocator>, std::stop_token) const override { return unused<tovan::SourceAnnotation>(); }
    QCoro::Task<tovan::SourceAnnotation> updateSourceAnnotation(QUuid, QUuid, std::optional<tovan::SourceAnnotationColor>, std::optional<QString>, std::stop_token) const override { return unused<tovan::SourceAnnotation>(); }
    QCoro::Task<void> deleteSourceAnnotation(QUuid, QUuid, std::stop_token) const override { return unusedVoid(); }
    QCoro::Task<tovan::SourceDirectorySnapshot> fetchWorkspaceSources(QUuid, std::stop_token) const override { return unused<tovan::SourceDirectorySnapshot>(); }
    QCoro::Task<tovan::SourceDirectoryItem> uploadSourceFile(QByteArray, QString, QString, QUuid, QUuid, std::stop_token) const override { return unused<tovan::SourceDirectoryItem>(); }
    QCoro::Task<tovan::SourceDirectoryItem> importSourceURL(QString, QUuid, QUuid, std::stop_token) const override { return unused<tovan::SourceDirectoryItem>(); }
    QCoro::Task<tovan::SourceProcessingResponse> processSource(QUuid, bool, std::stop_token) const override { return unused<tovan::SourceProcessingResponse>(); }
    QCoro::Task<QList<QUuid>> deleteSources(QList<QUuid>, std::stop_token) const override { return unused<QList<QUuid>>(); }
    QCoro::Task<tovan::SourceDetail> fetchSourceDetail(QUuid, std::stop_token) const override { return unused<tovan::SourceDetail>(); }
    QCoro::Task<void> linkSourceToNotebook(QUuid, QUuid, std::stop_token) const override { return unusedVoid(); }
    QCoro::Task<void> unlinkSourceFromNotebook(QUuid, QUuid, std::stop_token) const override { return unusedVoid(); }
    QCoro::Task<QList<tovan::SourcePrinciple>> generateTopicPrinciples(QUuid, QUuid, std::stop_token) const override { return unused<QList<tovan::SourcePrinciple>>(); }
    QCoro::Task<tovan::SourceNotebookSummary> createTopicNotebook(QUuid, QUuid, std::stop_token) const override { return unused<tovan::SourceNotebookSummary>(); }

private:
    // The co_return after the throw is never reached, but it is what makes this function a
    // coroutine. Without it the exception would leave the call directly and not through the task.
    // It also requires T to be default-constructible.
    template <typename T> static QCoro::Task<T> unused()
    {
        throw tovan::TovanError(QStringLiteral("not used by the preview"));
        co_return T{};
    }
    // The same for tasks without a result, which finish with a bare co_return.
    static QCoro::Task<void> unusedVoid()
    {
        throw tovan::TovanError(QStringLiteral("not used by the preview"));
        co_return;
    }
};

// Used both for the content and for the sheet that asks for it, so the two name the same source.
const QUuid kPictureSource = QUuid::fromString(QStringLiteral("{bbbbbbbb-0000-4000-8000-00000000c0de}"));

// Title and type are the only things that vary. The title also ends the storage path, so its
// extension carries over: "Cell walls.pdf" gives "ws/Cell walls.pdf".
tovan::SourceReaderContent pictureContent(const QString& title, const QString& mime)
{
    tovan::SourceReaderContent c;
    c.sourceID = kPictureSource;
    c.title = title;
    c.storagePath = QStringLiteral("ws/") + title;
    c.mimeType = mime;
    c.originalURL = QUrl(QStringLiteral("https://example.com/biology/cells"));
    // The first section mixes two heading levels, paragraphs and a line indented by four spaces,
    // which Markdown treats as code; the second is plain prose. One sample thus covers several
    // text styles.
    c.sections = {
        {QStringLiteral("Plant cells"),
         QStringLiteral("# Plant cells\n"
                        "Every plant cell is enclosed by a cell wall made mostly of cellulose. The wall keeps the "
                        "cell's shape and stops it from bursting when water flows in.\n"
                        "## Inside the wall\n"
                        "Chloroplasts capture light; the large central vacuole stores water and keeps the cell firm.\n"
                        "    cell.wall = cellulose + pectin\n")},
        {QStringLiteral("Methods"),
         QStringLiteral("We stained onion cells with iodine and measured the cell wall thickness twice.")},
    };
    return c;
}

// All that a sheet depends on, kept in one object so that a single shared pointer can hold it.
// Members are destroyed in reverse order, so the repository and the cache go before the folder.
struct PictureFixture {
    // Deletes its files when destroyed, so the fixture has to outlive any reading of the PDF
    // written into it.
    QTemporaryDir dir;
    tovan::SourceReaderSessionCache cache;
    PictureSourceRepository repository;
};

// Builds the sheet inside the stage, as the window would show it.
void placeSheet(QWidget* stage, std::shared_ptr<PictureFixture> fixture)
{
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    tovan::WorkspaceSourcePreview::Services services;
    // The cache is passed as a bare pointer, which keeps nothing alive; the sheet relies on the
    // fixture captured by the connection below.
    services.cache = &fixture->cache;
    auto* sheet = new tovan::WorkspaceSourcePreview(kPictureSource, fixture->repository, stage, services);
    // Replaces the window type with that of a plain child widget, so the sheet is drawn inside the
    // stage and not as a window of its own.
    sheet->setWindowFlags(Qt::Widget);
    // Clears any explicit minimum size, so that the stage's 760 by 620 decides how large the sheet
    // is.
    sheet->setMinimumSize(0, 0);
    // The fixture lives as long as the sheet.
    QObject::connect(sheet, &QObject::destroyed, [fixture] {});
    layout->addWidget(sheet);
}

// Each builder makes a new fixture every time it runs, so no cached session or file passes from
// one picture to the next.
QList<Picture> previewPictures()
{
    QList<Picture> list;
    list.append({QStringLiteral("source-preview-pdf"), {760, 620}, [](QWidget* stage, tovan::ColorScheme) {
                     auto fixture = std::make_shared<PictureFixture>();
                     fixture->repository.content = pictureContent(QStringLiteral("Cell walls.pdf"), QStringLiteral("application/pdf"));
                     const QString path = fixture->dir.filePath(QStringLiteral("cells.pdf"));
                     QFile file(path);
                     if (file.open(QIODevice::WriteOnly))
                         file.write(tovan::test::makePDF({{QStringLiteral("Cell walls"), QString(),
                                                           QStringLiteral("Every plant cell is enclosed by a cell wall."),
                                                           QStringLiteral("The wall is made mostly of cellulose.")},
                                                          {QStringLiteral("Second page")},
                                                          {QStringLiteral("Third page")}}));
                     // Closing writes out the buffered bytes before the path is handed on; a
                     // reader could otherwise meet a file that is cut short.
                     file.close();
                     // A local file URL takes the place of a signed link, so the PDF is read from
                     // disk without any network.
                     fixture->repository.signedURL = QUrl::fromLocalFile(path);
                     placeSheet(stage, fixture);
                 }});
    list.append({QStringLiteral("source-preview-text"), {760, 620}, [](QWidget* stage, tovan::ColorScheme) {
                     auto fixture = std::make_shared<PictureFixture>();
                     // No signed link is set here, so this picture has only the sections of the
                     // content to show.
                     fixture->repository.content = pictureContent(QStringLiteral("Plant cells.md"), QStringLiteral("text/markdown"));
                     placeSheet(stage, fixture);
                 }});
    list.append({QStringLiteral("source-preview-powerpoint-outline"), {760, 620}, [](QWidget* stage, tovan::ColorScheme) {
                     auto fixture = std::make_shared<PictureFixture>();
                     auto c = pictureContent(QStringLiteral("Cells lecture.pptx"),
                                             QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation"));
                     // Unlike the PDF and Markdown samples, this one has no original address, and
                     // like the Markdown sample it has no signed link either. The change is made
                     // on a local copy before the repository receives it.
                     c.originalURL.reset();
                     fixture->repository.content = c;
                     placeSheet(stage, fixture);
                 }});
    list.append({QStringLiteral("source-preview-failed"), {760, 620}, [](QWidget* stage, tovan::ColorScheme) {
                     // An untouched fixture has neither content nor link, so the first read of the
                     // content throws the cannot-connect error.
                     placeSheet(stage, std::make_shared<PictureFixture>());
                 }});
    return list;
}

} // namespace sourcepreviewpictures
} // namespace

int main(int argc, char** argv)
{
    tovan::pictures::PictureRun run;
    // Runs once a stage is built, and has to keep the event loop turning so that loading and
    // layout can go on. The extra wait asks for more than one page, which the three-page sample
    // meets; a sample cut to a single page would use up the whole 5 seconds. The result is
    // ignored, so a timeout delays the picture but does not stop it.
    run.settle = [](QWidget* stage) {
        // Gives every picture, including the failed one, time to leave its loading state before
        // the body is looked at.
        QTest::qWait(800);
        // A PDF reports its page count once its document is open, which a busy machine delays.
        if (auto* sheet = stage->findChild<tovan::WorkspaceSourcePreview*>();
            sheet && sheet->body() == tovan::WorkspaceSourcePreview::Body::pdf)
            (void)QTest::qWaitFor([sheet] { return sheet->pdfPageCount() > 1; }, 5000);
    };
    return tovan::pictures::runPictureProgram(argc, argv, "bench_render_source_preview",
                                              sourcepreviewpictures::previewPictures, run);
}
