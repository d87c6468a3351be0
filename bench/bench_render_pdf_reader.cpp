// Renders the PDF reader offscreen into PNGs, light and dark, so its look can be checked by eye:
//   bench_render_pdf_reader <folder> [--scale N] [--only name]
// Pictures: a page with every kind of mark (one focused), search matches with the first selected,
// and the selection toolbar with and without Explain, hovered.

#include "PictureProgram.h"
#include "TestPDF.h"

#include "sources/model/PDFDocumentLoad.h"
#include "sources/view/PDFKitView.h"
#include "sources/view/PDFSourceReader.h"
#include "sources/view/SourceSelectionToolbar.h"
#include "sources/view/TovanPDFView.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QMouseEvent>
#include <QTest>

using namespace tovan;

namespace {
namespace pdfreaderpictures {

using tovan::pictures::Picture;

// Draws the PDF reader and its selection toolbar over a small generated document. The reader
// pictures share one opened session and start from baseValue(), then add marks, a search query or
// a missing Explain callback. A text selection is made later, in settle(), which finds the reader
// by an object name that only buildSelection() sets. The toolbar picture needs no reader and
// places its bars straight on the stage.
QList<QStringList> samplePages()
{
    // The marks in buildMarks() quote pieces of these lines word for word, and settle() selects by
    // coordinates, so a change here has to be carried over to both.
    return {{QStringLiteral("Light and the colour of the sky"), QString(),
             QStringLiteral("Sunlight is scattered by the molecules of the air."),
             QStringLiteral("Shorter wavelengths scatter far more than longer ones,"),
             QStringLiteral("which is why the sky looks blue at noon and red at dusk."),
             QStringLiteral("Rayleigh scattering dominates for particles much smaller"),
             QStringLiteral("than the wavelength; Mie scattering takes over for droplets."),
             QStringLiteral("Clouds are white because their droplets scatter all colours."),
             QStringLiteral("The scattered light is also partly polarised."), QString(),
             QStringLiteral("Questions worth asking: why is the sunset red?"),
             QStringLiteral("How does scattering depend on the wavelength?")},
            {QStringLiteral("Second page: measuring scattering in the laboratory.")}};
}

// Everything the pictures share: one document, opened once.
std::shared_ptr<PDFReaderSession> sharedSession()
{
    // The lambda runs on the first call only; later calls return the same session, which lives
    // until exit.
    static std::shared_ptr<PDFReaderSession> session = [] {
        auto s = std::make_shared<PDFReaderSession>();
        s->document = pdfdocument::open(test::makePDF(samplePages(), QSizeF(520, 420)))->document;
        return s;
    }();
    return session;
}

// For example, 5 gives 00000000-0000-4000-8000-000000000005. Marks of different kinds draw from
// the same numbers, so each mark needs a number of its own.
QUuid uuidOf(int n) { return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

PDFSourceReader::Value baseValue()
{
    PDFSourceReader::Value v;
    v.url = QUrl(QStringLiteral("https://files.example/sky.pdf"));
    // A plain pointer with no ownership; the static in sharedSession() keeps the session alive for
    // as long as readers use it.
    v.session = sharedSession().get();
    // A callback that does nothing still counts as set; buildSelection() clears it for the picture
    // without Explain.
    v.explainSelection = [](const SourceReaderSelection&) {};
    return v;
}

SourceAnnotation highlight(int n, const QString& text, SourceAnnotationColor color)
{
    SourceAnnotation a;
    a.id = uuidOf(n);
    // Pages count from 1 here: the quoted texts are on the first page.
    a.pageNumber = 1;
    a.selectedText = text;
    a.color = color;
    return a;
}

// Gives each kind of mark its own line of the page, so no two marks overlap and each colour can be
// judged alone.
void buildMarks(QWidget* stage, ColorScheme)
{
    PDFSourceReader::Value v = baseValue();
    v.annotations = {highlight(1, QStringLiteral("Sunlight is scattered"), SourceAnnotationColor::yellow),
                     highlight(2, QStringLiteral("Rayleigh scattering dominates"), SourceAnnotationColor::pink),
                     highlight(3, QStringLiteral("Clouds are white"), SourceAnnotationColor::blue),
                     highlight(4, QStringLiteral("partly polarised"), SourceAnnotationColor::purple)};
    SourceQuestionAnchor q;
    q.questionID = uuidOf(5);
    q.quoteText = QStringLiteral("why is the sunset red?");
    q.locator.pageNumber = 1;
    v.questions = {q};
    SourceAnswerCitation c;
    c.id = uuidOf(6);
    c.quoteText = QStringLiteral("Shorter wavelengths scatter far more than longer ones");
    c.pageNumber = 1;
    v.citations = {c};
    v.claimHighlights = {{1, QStringLiteral("Mie scattering takes over")}};
    v.contextHighlights = {{1, QStringLiteral("depend on the wavelength")}};
    // Must be the id of a citation in the list above.
    v.focusedCitationID = c.id;
    auto* reader = new PDFSourceReader(v, stage);
    reader->setGeometry(stage->rect());
}

void buildSearch(QWidget* stage, ColorScheme)
{
    PDFSourceReader::Value v = baseValue();
    // This stem occurs on both sample pages, in words such as scattered and scattering, so there
    // are several matches besides the selected one.
    v.query = QStringLiteral("scatter");
    auto* reader = new PDFSourceReader(v, stage);
    reader->setGeometry(stage->rect());
}

void buildSelection(QWidget* stage, ColorScheme, bool explain)
{
    PDFSourceReader::Value v = baseValue();
    if (!explain)
        v.explainSelection = {};
    auto* reader = new PDFSourceReader(v, stage);
    // settle() looks for this name; without it the picture would be taken with no selection.
    reader->setObjectName(QStringLiteral("reader"));
    reader->setGeometry(stage->rect());
}

void buildToolbars(QWidget* stage, ColorScheme)
{
    // Adds one bar to the stage. A hovered bar gets a made-up mouse move to the centre of the
    // button, as no real pointer is over an offscreen widget.
    const auto add = [stage](bool explain, bool draft, std::optional<SourceSelectionToolbar::Action> hover, QPoint at) {
        SourceSelectionToolbar::Configuration c;
        c.hasActiveQuestionDraft = draft;
        c.highlightTint = PDFSourceReader::highlightTint();
        c.saveHighlight = [](SourceAnnotationColor) {};
        c.questionAction = [] {};
        if (explain)
            c.explainAction = [] {};
        auto* bar = new SourceSelectionToolbar(c, stage);
        bar->move(at);
        bar->show();
        if (hover) {
            const QPointF p = bar->buttonRect(*hover).center();
            QMouseEvent move(QEvent::MouseMove, p, bar->mapToGlobal(p), Qt::NoButton, Qt::NoButton, {});
            QApplication::sendEvent(bar, &move);
        }
    };
    // The bars are 60 apart, at 16, 76, 136 and 196, which leaves 64 below the top of the last one
    // in a picture 260 high.
    add(true, false, std::nullopt, QPoint(20, 16));
    add(false, false, SourceSelectionToolbar::Action::highlight, QPoint(20, 76));
    add(true, true, SourceSelectionToolbar::Action::explain, QPoint(20, 136));
    add(true, false, SourceSelectionToolbar::Action::question, QPoint(20, 196));
}

void settle(QWidget* stage)
{
    QTest::qWait(350); // queued load steps and the search pause
    // Null for pictures whose reader has no such name and for the toolbars, which are then done
    // after the first wait.
    if (auto* reader = stage->findChild<PDFSourceReader*>(QStringLiteral("reader"))) {
        TovanPDFView* view = reader->pdfView();
        // Selects from (72, 151) to (300, 175), one 24-unit step further down, so the selection
        // spans more than one line. waitFor runs an event loop until the task has its result.
        const PDFTextSelection s =
            QCoro::waitFor(view->selectionBetween(0, QPointF(72, 72 + 24 * 3 + 7), 0, QPointF(300, 72 + 24 * 4 + 7)));
        view->setCurrentSelection(s);
        QTest::qWait(50);
        stage->grab(); // asks for the tiles in view
        // Ends as soon as no tile is pending, or after ten seconds at the latest, so a slow page
        // delays the picture but cannot hang the run.
        QTest::qWaitFor([view] { return view->pendingTiles() == 0; }, 10000);
    }
}

} // namespace pdfreaderpictures
} // namespace

int main(int argc, char** argv)
{
    using namespace pdfreaderpictures;
    return tovan::pictures::runPictureProgram(
        argc, argv, "bench_render_pdf_reader",
        [] {
            return QList<Picture>{
                {QStringLiteral("pdf-marks"), QSize(560, 520), buildMarks},
                {QStringLiteral("pdf-search"), QSize(560, 520), buildSearch},
                {QStringLiteral("pdf-selection"), QSize(560, 520), [](QWidget* s, ColorScheme c) { buildSelection(s, c, true); }},
                {QStringLiteral("pdf-selection-no-explain"), QSize(560, 520),
                 [](QWidget* s, ColorScheme c) { buildSelection(s, c, false); }},
                {QStringLiteral("pdf-toolbars"), QSize(420, 260), buildToolbars},
            };
        },
        {[] { TovanMotionPreference::shared().setOverride(true); }, settle});
}
