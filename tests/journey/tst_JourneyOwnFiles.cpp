/*
 * Writes a small PDF and a slide deck to disk, uploads them from the canvas and follows them
 * through processing, an answer that cites them, their readers and an exported study guide. It is
 * one long test because the stages build on each other: the ids found after processing identify
 * the citations, the rows of the Sources list and the readers opened from them. The question asked
 * on the canvas matters again at the end, where the guide must not contain it. Waits that may
 * include the conversion of the slides get two minutes.
 */
#include "JourneyRig.h"
#include "JourneySheets.h"

#include "StandinDocuments.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/layer/CanvasExpandedCardOverlay.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "canvas/view/panels/CanvasSourceCompanion.h"
#include "canvas/view/question/CanvasCitationChip.h"
#include "canvas/view/question/QuestionAnswerContent.h"
#include "canvas/view/question/QuestionExpandedContent.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "exports/view/ExportSheetButton.h"
#include "exports/view/StudyGuideExportSheet.h"
#include "platform/office/LibreOfficeConverter.h"
#include "sources/model/SourceUploadModel.h"
#include "sources/model/WorkspaceSourcesModel.h"
#include "sources/model/PDFMarks.h"
#include "sources/view/PowerPointSourceReader.h"
#include "sources/view/SourceDetailView.h"
#include "sources/view/TovanPDFView.h"
#include "sources/view/WorkspaceSourceDetailPresenter.h"
#include "sources/view/WorkspaceSourcePreview.h"
#include "sources/view/list/WorkspaceSourcesTable.h"
#include "sources/view/list/WorkspaceSourcesView.h"
#include "workspaces/view/WorkspaceExperienceView.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

using namespace tovan;
using namespace tovan::journey;

namespace journeyownfiles {

const QString kArea = QStringLiteral("own-files");
// Serves as the file's name, as the title looked up in the canvas's sources and as the text typed
// into the source search, so the title of an uploaded source has to keep the extension.
const QString kPdfName = QStringLiteral("Kidney Lecture.pdf");
const QString kDeckName = QStringLiteral("Kidney Slides.pptx");

// Compares the whole title and returns the first match. It is empty until the source is listed, so
// a wait can poll it as a condition.
std::optional<QUuid> sourceNamed(const NotebookCanvasModel& model, const QString& title)
{
    for (const CanvasSourceSummary& s : model.sources())
        if (s.title == title)
            return s.id;
    return std::nullopt;
}

// The screen shows one section at a time as its content; with another section open the cast gives
// null.
WorkspaceSourcesView* sourcesOf(WorkspaceExperienceView* screen)
{
    return screen ? qobject_cast<WorkspaceSourcesView*>(screen->content()) : nullptr;
}

} // namespace journeyownfiles

class JourneyOwnFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TovanMotionPreference::shared().setOverride(true); }
    // Runs after a skipped or failed test as well, so the shared override is lifted in those cases
    // too.
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // The learner's own PDF and slide deck, made now: added from the canvas, read through "Read
    // source", cited by an answer, and then a study guide of one notebook's saved notes. Before,
    // both files read "Ready" with no passages, no reader and no citations, and the study guide
    // held the canvas's questions instead of the notes.
    void ownFilesAreReadCitedAndTheGuideHoldsTheNotes()
    {
        using namespace journeyownfiles;
        // The slides are read through a LibreOffice conversion. Without it the test is reported as
        // skipped, before anything has been set up.
        if (!LibreOfficeConverter().isAvailable())
            QSKIP("LibreOffice is not installed");
        // Declared before the journey and so destroyed after it: the folder is still there for as
        // long as the application might write an export into it.
        QTemporaryDir folder;
        auto chooser = std::make_shared<JourneyFolderChooser>(folder.path());
        Journey j{kArea};
        // Exports ask this chooser where to go, and it records its answers in chosen, which the
        // end of the test reads. The lambda captures by reference, so the chooser has to outlive
        // the journey; being declared earlier, it does.
        j.adjustSeams = [&](AppEnvironment::Seams& seams) { seams.exportDestinationChooser = chooser; };
        QVERIFY(journeySignedIn(j, QStringLiteral("upload")));
        j.app->window()->resize(980, 680);

        // Two files of the learner's, written as a PDF and a PowerPoint deck would be.
        const QString pdfPath = j.dir.filePath(kPdfName);
        const QString deckPath = j.dir.filePath(kDeckName);
        // The PDF has two pages and the deck four slides, each slide a title with its lines. "How
        // does a nephron filter blood?" is answered on page 2 of the PDF and on slide 3 of the
        // deck, the one titled "Filtration", which is why a citation of slide 3 is expected below.
        for (const auto& [path, bytes] :
             {std::pair{pdfPath, standin::writePdf(kPdfName, {{QStringLiteral("The kidney keeps the blood clean.")},
                                                             {QStringLiteral("Each nephron filters blood through its glomerulus."),
                                                              QStringLiteral("The loop of Henle takes water back.")}})},
              std::pair{deckPath, standin::writeDeck({{QStringLiteral("The kidney"), {QStringLiteral("Two kidneys hold a million nephrons.")}},
                                                      {QStringLiteral("Urine"), {QStringLiteral("The bladder stores urine until it is released.")}},
                                                      {QStringLiteral("Filtration"),
                                                       {QStringLiteral("The glomerulus of a nephron filters blood under pressure.")}},
                                                      {QStringLiteral("Hormones"),
                                                       {QStringLiteral("The kidneys also release hormones that raise the pressure.")}}})}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Compares the number of bytes accepted. The file is closed at the end of each pass,
            // which flushes it before the upload reads it.
            QCOMPARE(file.write(bytes), bytes.size());
        }

        j.openLink(notebookLink());
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        canvas->setSourceUploadPresented(true);
        auto* sheet = qobject_cast<SourceUploadView*>(canvas->sourceUploadSheet());
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        journeyDropFiles(sheet, {QUrl::fromLocalFile(pdfPath), QUrl::fromLocalFile(deckPath)});
        // The text counts the files accepted so far, so waiting for 2 keeps the finish button from
        // being pressed with one file still missing.
        QTRY_COMPARE_WITH_TIMEOUT(sheet->statusText(), QStringLiteral("2 ready to parse"), journeyPatience);
        journeyShotWithSheet(j, sheet, QStringLiteral("files-dropped"));
        QTest::mouseClick(sheet->finishButton(), Qt::LeftButton);
        // Finishing takes the sheet away, so its pointer is not used after this.
        QTRY_VERIFY(!canvas->sourceUploadSheet());

        // Processing reads both (the deck through the slides' conversion) and links them.
        NotebookCanvasModel& model = canvas->model();
        // Both titles must be listed before the ids are taken below, as an empty optional must not
        // be dereferenced.
        QTRY_VERIFY_WITH_TIMEOUT(sourceNamed(model, kPdfName) && sourceNamed(model, kDeckName), 120000);
        const QUuid pdf = *sourceNamed(model, kPdfName);
        const QUuid deck = *sourceNamed(model, kDeckName);
        // Being listed and being linked to the notebook are separate states, so the question is
        // held back until both files are linked.
        QTRY_VERIFY_WITH_TIMEOUT(model.linkedSourceIDs().contains(pdf) && model.linkedSourceIDs().contains(deck), 120000);

        // A question their passages answer: the answer cites both files.
        NotebookCanvasComposerCard* composer = canvas->composer()->card();
        composer->textField()->setFocus();
        QTest::keyClicks(composer->textField(), QStringLiteral("How does a nephron filter blood?"));
        // A click on a disabled button does nothing, so the test waits until the typed text has
        // enabled it.
        QTRY_VERIFY(composer->sendButton()->isEnabled());
        QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
        // Sending selects the new question at once. With nothing selected the id would be null,
        // which the next check catches.
        const QUuid asked = model.selectedQuestionID().value_or(QUuid());
        QVERIFY(!asked.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(model.question(asked) && model.question(asked)->answerStatus == CanvasAnswerStatus::ready, journeyPatience);
        // One source can be cited several times, and a set counts it once: citations of the PDF,
        // the PDF and the deck leave two entries.
        QSet<QUuid> citedSources;
        for (const CanvasCitation& c : model.citationsByQuestion().value(asked))
            citedSources.insert(c.sourceId);
        QVERIFY(citedSources.contains(pdf));
        QVERIFY(citedSources.contains(deck));
        j.shot(QStringLiteral("answer-cites-both"));

        // The deck's chip opens the companion on the cited third slide, in view and marked, as a PDF
        // citation opens on its page. Before, the header said "Slide 3 of 4" over slides 1 and 2.
        QuestionExpandedContent* opened = nullptr;
        // The assignment is part of the condition, so each try fetches the expanded card anew and
        // stops early at null. Comparing the id rules out a card of another question, and the
        // chips are waited for because they may come after the card.
        QTRY_VERIFY((opened = canvas->canvasLayer()->expandedOverlay().content()) && opened->isVisible()
                    && opened->values().question.id == asked && !opened->answerContent()->chips().isEmpty());
        CanvasCitationChip* chip = nullptr;
        for (CanvasCitationChip* candidate : opened->answerContent()->chips())
            if (!chip && candidate->citation().sourceId == deck)
                chip = candidate;
        QVERIFY2(chip, "no chip cites the deck");
        // A copy, so that the citation can still be used once the chip has been clicked and the
        // view has changed.
        const CanvasCitation cited = chip->citation();
        // Citations count slides from 1 while the viewer counts pages from 0, so slide 3 here is
        // page 2 in the checks below.
        QCOMPARE(cited.pageNumber, std::optional<qint64>(3));
        QTest::mouseClick(chip, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(canvas->shownSourceCompanion() && canvas->shownSourceCompanion()->isVisible(), journeyPatience);
        PowerPointSourceReader* slides = nullptr;
        // The reader is searched for on each try. Its slides face is what shows that the deck is
        // ready to view.
        QTRY_VERIFY_WITH_TIMEOUT((slides = canvas->shownSourceCompanion()->findChild<PowerPointSourceReader*>())
                                     && slides->isVisible() && slides->face() == PowerPointSourceReader::Face::slides,
                                 120000);
        TovanPDFView* shown = slides->pdfView();
        QTRY_COMPARE_WITH_TIMEOUT(shown->pageCount(), 4, journeyPatience);
        // The mark's name is built from the citation's id, so a mark left by another citation on
        // the same slide would not count.
        const QString mark = pdfmarks::userName(PDFReaderMarkKind::citation, cited.id);
        // The list is held in a local variable because both iterators must come from the same
        // list.
        const auto markedOn = [shown, &mark](int page) {
            const QList<PDFOverlay> overlays = shown->overlays(page);
            return std::any_of(overlays.cbegin(), overlays.cend(), [&](const PDFOverlay& o) { return o.userName == mark; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(markedOn(2), journeyPatience);
        QTRY_COMPARE(shown->currentPage(), 2);
        // Maps the whole of page 2 into the viewer's coordinates. With true the slide's centre
        // must lie inside the viewport; with false any overlap is enough, which is the looser
        // demand made while the window changes size.
        const auto slideInView = [shown](bool centred) {
            const QRectF slide = shown->viewRect(2, QRectF(QPointF(0, 0), shown->pageSize(2)));
            const QRectF view(shown->viewport()->rect());
            return centred ? view.contains(slide.center()) : view.intersects(slide);
        };
        QVERIFY2(slideInView(true), "the cited slide is not in view");
        // In every window and scheme the cited slide stays in view with its mark.
        j.shotsInEveryWindow(QStringLiteral("deck-citation"), [&] {
            // A failed check here returns from this lambda alone; the test is still recorded as
            // failed.
            QVERIFY(markedOn(2));
            QVERIFY2(slideInView(false), "the cited slide left the view");
        });
        // The pictures were taken in several window sizes, so the size used before is set again.
        j.app->window()->resize(980, 680);

        // Each file through the Sources section, its detail and "Read source".
        j.openLink(QStringLiteral("tovan://workspace/%1?section=Sources").arg(uuid::lower(seeded(kJourneyWorkspace))));
        // Each condition guards the next: the section must exist and show its list before the
        // table is asked for rows.
        WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* s) {
            WorkspaceSourcesView* view = sourcesOf(s);
            return view && view->face() == WorkspaceSourcesView::Face::loadedList && view->table() && !view->table()->rows().isEmpty();
        });
        QVERIFY(screen);
        WorkspaceSourcesView* view = sourcesOf(screen);
        // Each pass opens one file from the list, reads it and returns to the list, pairing the
        // name with the id found after the upload and the kind of reader expected.
        for (const auto& [name, id, body] : {std::tuple{kPdfName, pdf, WorkspaceSourcePreview::Body::pdf},
                                            std::tuple{kDeckName, deck, WorkspaceSourcePreview::Body::slides}}) {
            // Removes the name typed in the previous pass, which the new one would otherwise be
            // added to.
            view->searchField()->clear();
            QTest::keyClicks(view->searchField(), name);
            // Waits for the search to narrow the list to one row, so that first() is the wanted
            // file; the id below confirms it.
            QTRY_COMPARE(view->table()->rows().size(), 1);
            WorkspaceSourceRow* row = view->table()->rows().first();
            QCOMPARE(row->sourceID(), id);
            QTest::mouseClick(row->openButton(), Qt::LeftButton, {}, QPoint(60, row->openButton()->height() / 2));
            SourceDetailView* detail = view->presenter()->detailView();
            QVERIFY(detail);
            QTRY_COMPARE_WITH_TIMEOUT(detail->face(), SourceDetailView::Face::loaded, journeyPatience);
            // Found by its object name, so renaming the object breaks this lookup even if the
            // button looks the same.
            auto* read = detail->findChild<QPushButton*>(QStringLiteral("readSourceButton"));
            // The message names the file, since the same check runs for both.
            QVERIFY2(read, qPrintable(name));
            QTRY_VERIFY(read->isVisible());
            j.shot(body == WorkspaceSourcePreview::Body::pdf ? QStringLiteral("pdf-detail") : QStringLiteral("deck-detail"));
            QTest::mouseClick(read, Qt::LeftButton);
            QTRY_VERIFY(detail->preview() && detail->preview()->isVisible());
            WorkspaceSourcePreview* reader = detail->preview();
            QTRY_COMPARE_WITH_TIMEOUT(reader->body(), body, journeyPatience);
            // The two readers show that they are done in different ways: the PDF by its two pages,
            // the deck by its slides face, with the longer wait in case it has to be converted.
            if (body == WorkspaceSourcePreview::Body::pdf)
                QTRY_COMPARE_WITH_TIMEOUT(reader->pdfPageCount(), 2, journeyPatience);
            else
                QTRY_COMPARE_WITH_TIMEOUT(reader->slidesReader()->face(), PowerPointSourceReader::Face::slides, 120000);
            j.shot(body == WorkspaceSourcePreview::Body::pdf ? QStringLiteral("pdf-read") : QStringLiteral("deck-read"));
            reader->close();
            // The reader has to be gone before the detail is dismissed, and the detail before the
            // next pass, which asks the presenter for the detail view again and must not get this
            // one.
            QTRY_VERIFY(!detail->preview());
            view->presenter()->setPresentedSourceID(std::nullopt);
            QTRY_VERIFY(!view->presenter()->detailView());
        }

        // The study guide of "Energy in the Cell" alone, as Markdown: its saved notes, no others.
        j.openLink(QStringLiteral("tovan://export/%1?kind=study-guide").arg(uuid::lower(seeded(kJourneyWorkspace))));
        StudyGuideExportSheet* guide = nullptr;
        // The sheet is looked for among the application's top-level windows and not inside a
        // screen, and again on each try.
        QTRY_VERIFY_WITH_TIMEOUT((guide = journeyShownTopLevel<StudyGuideExportSheet>()), journeyPatience);
        // Cards are picked by position; the next check confirms that index 1 is Markdown.
        QTest::mouseClick(guide->formatCards()[1], Qt::LeftButton);
        QCOMPARE(guide->selection().format, StudyGuideExportFormat::markdown);
        const QUuid membranes = seeded(QStringLiteral("notebook:Membranes"));
        const QList<ExportNotebookOption>& notebooks = guide->selection().notebooks;
        // Looks the notebook up by id, because its place in the list is not fixed here.
        const auto membranesRow = std::find_if(notebooks.cbegin(), notebooks.cend(),
                                               [&](const ExportNotebookOption& n) { return n.id == membranes; });
        QVERIFY(membranesRow != notebooks.cend());
        // The iterator's distance from the start is the row's index: a notebook in second place
        // gives 1. This relies on the rows standing in the same order as the options.
        QTest::mouseClick(guide->notebookRows()[membranesRow - notebooks.cbegin()], Qt::LeftButton);
        // The notebooks start out selected, so the click took "Membranes" out and left the
        // journey's notebook alone.
        QCOMPARE(guide->selection().selectedNotebookIdsInOrder(), QList<QUuid>{seeded(kJourneyNotebook)});
        journeyShotWithSheet(j, guide, QStringLiteral("guide-sheet"));
        QTRY_VERIFY(guide->isExportEnabled());
        QTest::mouseClick(guide->exportButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->chosen.size(), 1, journeyPatience);
        // The file may exist before anything is in it, so its size is waited for. A new QFileInfo
        // is made on each try and therefore holds no size from an earlier one.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(chooser->chosen[0]).size() > 0, journeyPatience);
        QFile written(chooser->chosen[0]);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(written.readAll());
        for (const char* note : {"The mitochondrion", "Making ATP from glucose", "Why is oxygen needed?", "Without oxygen"})
            QVERIFY2(text.contains(QLatin1String(note)), note);
        QVERIFY(!text.contains(QStringLiteral("What the membrane controls")));
        // This question was asked on the canvas of the exported notebook earlier in this test. Its
        // absence shows that the guide is made from the saved notes and not from the canvas's
        // questions.
        QVERIFY(!text.contains(QStringLiteral("How does a nephron filter blood?")));
        j.shot(QStringLiteral("guide-written"));
    }
};

TOVAN_TEST(JourneyOwnFilesTest)
#include "tst_JourneyOwnFiles.moc"
