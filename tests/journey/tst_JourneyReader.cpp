#include "JourneyPictures.h"
#include "JourneyRig.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "canvas/view/layer/CanvasExpandedCardOverlay.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "canvas/view/panels/CanvasSourceCompanion.h"
#include "canvas/view/panels/DetachedSourceWindow.h"
#include "canvas/view/question/CanvasCitationChip.h"
#include "canvas/view/question/QuestionAnswerContent.h"
#include "canvas/view/question/QuestionExpandedContent.h"
#include "sources/view/PDFSourceReader.h"
#include "sources/view/PowerPointSourceReader.h"
#include "sources/view/SourceSelectionToolbar.h"
#include "sources/view/SourceTextReader.h"
#include "sources/view/TovanPDFView.h"
#include "sources/view/reader/SourceFileSwitcher.h"
#include "sources/view/reader/SourceReaderBar.h"
#include "sources/view/reader/SourceReaderContentArea.h"
#include "sources/view/reader/SourceReaderErrorBanner.h"
#include "sources/view/reader/SourceHighlightsPanel.h"
#include "sources/view/reader/SourceQuestionsPanels.h"
#include "sources/view/reader/SourceReaderHeader.h"
#include "sources/view/reader/SourceReaderSidebar.h"
#include "sources/view/reader/SourceReaderView.h"
#include "sources/view/reader/SourceStudyToolsSplit.h"

#include "ui-kit/TovanDropdownMenuButton.h"

#include <QLabel>
#include <QMainWindow>
#include <QScopeGuard>
#include <QMenu>
#include <QDialog>
#include <QMenuBar>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace tovan;
using namespace tovan::journey;

namespace journeyreader {

const QString kArea = QStringLiteral("reader");

// The reading screen of the companion shown now, once it shows `source`.
SourceReaderView* shownReader(NotebookCanvasView* canvas, const QUuid& source)
{
    CanvasSourceCompanion* companion = canvas->shownSourceCompanion();
    if (!companion || !companion->isVisible() || companion->inputs().sourceID != source)
        return nullptr;
    auto* view = companion->findChild<SourceReaderView*>();
    return view && view->isVisible() ? view : nullptr;
}

// The page that takes the most of the PDF view's height now.
int fullestPage(const TovanPDFView* view)
{
    const QRectF shown(view->viewport()->rect());
    int fullest = -1;
    double most = 0;
    for (int page = 0; page < view->pageCount(); ++page) {
        const double height = view->viewRect(page, QRectF(QPointF(), view->pageSize(page))).intersected(shown).height();
        if (height > most) {
            most = height;
            fullest = page;
        }
    }
    return fullest;
}

// Whether the reader bar counts the page that fills most of the PDF view.
bool countsTheFullestPage(SourceReaderView* reader, const TovanPDFView* view)
{
    return reader->readerBar()->positionLabel()->text()
        == QStringLiteral("Page %1 of %2").arg(fullestPage(view) + 1).arg(view->pageCount());
}

// Whether the reader bar's controls stand apart from each other, each wholly inside the bar.
bool barControlsApart(const SourceReaderBar* bar)
{
    QList<QWidget*> shown;
    for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            shown << w;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (!bar->rect().contains(shown[i]->geometry()))
            return false;
        for (qsizetype k = i + 1; k < shown.size(); ++k)
            if (shown[i]->geometry().intersects(shown[k]->geometry()))
                return false;
    }
    return true;
}

// The stored highlight with `id`, if the reader's model still holds it.
std::optional<SourceAnnotation> storedHighlight(const SourceReaderView* reader, const QUuid& id)
{
    for (const SourceAnnotation& a : reader->model().annotations())
        if (a.id == id)
            return a;
    return std::nullopt;
}

// The card of a highlight, scrolled into the list's view first as the learner would.
HighlightRow* highlightRow(SourceHighlightsPanel* panel, const QUuid& id)
{
    panel->list()->column()->centreOn(id.toString(QUuid::WithoutBraces), 0);
    return panel->row(id);
}

// The notebook's canvas with the primer PDF open beside it.
struct PrimerOpened {
    NotebookCanvasView* canvas = nullptr;
    SourceReaderView* reader = nullptr;
    PDFSourceReader* pdf = nullptr;
};

// The Week 1 deck of the sources table, linked to the journey's notebook
// (tools/standin/seed/README.md).
const QUuid kLinkedDeck = QUuid::fromString(QStringLiteral("5eed0023-0000-4000-8000-000000000002"));

// Storage no longer holds the file of `source`: its signed link answers "Object not found".
void dropStoredFile(Journey& j, const QUuid& source)
{
    for (standin::Source& s : j.server.store().sources)
        if (s.id == source)
            s.bytes.clear();
}

// Signs in as run `run` at 1600 × 1000 and opens the primer in the notebook's companion.
void openPrimer(Journey& j, const QString& run, PrimerOpened& opened)
{
    QVERIFY(journeySignedIn(j, run));
    j.app->window()->resize(1600, 1000);
    j.openLink(notebookLink());
    opened.canvas = j.waitForScreen<NotebookCanvasView>(
        [](NotebookCanvasView* view) { return view->content() == NotebookCanvasView::Content::loaded; });
    QVERIFY(opened.canvas);
    const QUuid primer = seeded(QStringLiteral("source:primer"));
    opened.canvas->model().setSelectedCompanionSourceID(primer);
    QTRY_VERIFY_WITH_TIMEOUT((opened.reader = shownReader(opened.canvas, primer))
                                 && opened.reader->face() == SourceReaderView::Face::loaded,
                             journeyPatience);
    QTRY_VERIFY_WITH_TIMEOUT((opened.pdf = opened.reader->contentArea()->pdfReader()) && opened.pdf->pdfView()->pageCount() == 3,
                             journeyPatience);
}

class JourneyReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // A citation chip opens the reading screen at the cited page; the learner switches file through
    // the switcher, widens the study tools and leaves them with Escape.
    void aCitationOpensTheReaderAtItsPage()
    {
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("citation")));
        j.app->window()->resize(1600, 1000);
        j.openLink(notebookLink());
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* view) { return view->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        NotebookCanvasModel& model = canvas->model();

        // Ask, and wait for the answer's chips.
        NotebookCanvasComposerCard* composer = canvas->composer()->card();
        composer->textField()->setFocus();
        QTest::keyClicks(composer->textField(), QStringLiteral("Why does the cell need oxygen to make ATP?"));
        QVERIFY(composer->sendButton()->isEnabled());
        QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
        const QUuid id = model.selectedQuestionID().value_or(QUuid());
        QVERIFY(!id.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!model.submitting(), journeyPatience);
        QuestionExpandedContent* opened = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((opened = canvas->canvasLayer()->expandedOverlay().content()) && opened->isVisible() &&
                                     !opened->answerContent()->chips().isEmpty(),
                                 journeyPatience);
        const QUuid primer = seeded(QStringLiteral("source:primer"));
        CanvasCitationChip* chip = nullptr;
        for (CanvasCitationChip* candidate : opened->answerContent()->chips())
            if (!chip && candidate->citation().sourceId == primer && candidate->citation().pageNumber)
                chip = candidate;
        QVERIFY2(chip, "no chip cites the PDF");
        const qint64 page = *chip->citation().pageNumber;
        QTest::mouseClick(chip, Qt::LeftButton);

        // The reading screen shows the cited page, with the seeded highlights and question counted.
        SourceReaderView* reader = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((reader = shownReader(canvas, primer)) && reader->face() == SourceReaderView::Face::loaded,
                                 journeyPatience);
        QCOMPARE(reader->header()->titleLabel()->toolTip(), QStringLiteral("Cell Biology Primer"));
        PDFSourceReader* pdf = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((pdf = reader->contentArea()->pdfReader()) && pdf->pdfView()->pageCount() == 3, journeyPatience);
        QTRY_COMPARE_WITH_TIMEOUT(pdf->pdfView()->currentPage(), int(page) - 1, journeyPatience);
        QTRY_COMPARE(reader->readerBar()->positionLabel()->text(), QStringLiteral("Page %1 of 3").arg(page));
        QTRY_COMPARE(reader->readerBar()->tab(SourceReaderSidebarMode::annotations)->countText().value_or(QString()), QStringLiteral("30"));
        QVERIFY(reader->model().questions().size() >= 1);
        j.shot(QStringLiteral("cited-page"));

        // Switch file: the switcher lists the notebook's files and the unlinked Markdown source.
        QTest::mouseClick(reader->header()->switchButton(), Qt::LeftButton);
        QVERIFY(reader->fileSwitcher()->isVisible());
        const QStringList texts = reader->fileSwitcher()->panel()->shownTexts();
        QVERIFY2(texts.contains(QStringLiteral("ADD FROM WORKSPACE")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY2(texts.contains(QStringLiteral("Membranes and Transport")), qPrintable(texts.join(QLatin1Char('|'))));
        j.shot(QStringLiteral("switcher"));
        const QUuid lab = seeded(QStringLiteral("source:lab"));
        SourceFileRow* labRow = nullptr;
        for (SourceFileRow* row : reader->fileSwitcher()->panel()->rows())
            if (row->sourceID() == lab)
                labRow = row;
        QVERIFY2(labRow, "the lab notes are not listed");
        QTest::mouseClick(labRow, Qt::LeftButton);
        SourceReaderView* labReader = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((labReader = shownReader(canvas, lab)) && labReader->face() == SourceReaderView::Face::loaded,
                                 journeyPatience);
        QTRY_VERIFY(labReader->contentArea()->textReader() && labReader->contentArea()->textReader()->isVisible());
        j.shot(QStringLiteral("switched-file"));

        // Open the highlights and drag the split wider.
        QTest::mouseClick(labReader->readerBar()->tab(SourceReaderSidebarMode::annotations), Qt::LeftButton);
        QCOMPARE(labReader->model().activeSidebar(), std::optional(SourceReaderSidebarMode::annotations));
        StudySplitHandle* handle = labReader->split()->handle();
        QTRY_VERIFY(handle->isVisible());
        const double before = labReader->presentation().readerSidebarFraction;
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(80, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(80, 0));
        QVERIFY(labReader->presentation().readerSidebarFraction > before);
        QVERIFY(!labReader->presentation().readerSidebarHandleActive);
        // The pane keeps the split's limits at the width the window gives the reader.
        const double W = labReader->split()->width();
        QCOMPARE(labReader->split()->paneWidth(),
                 sourcereaderscreen::studyToolsWidth(W, labReader->presentation().readerSidebarFraction));
        QVERIFY(labReader->split()->contentArea()->width() >= std::min(349.0, W - 1));
        j.shot(QStringLiteral("split-dragged"));

        // Escape closes the study tools; the canvas is back in the learner's hands.
        labReader->setFocus();
        QTest::keyClick(labReader, Qt::Key_Escape);
        QVERIFY(!labReader->model().activeSidebar());
        QVERIFY(!labReader->split()->handle()->isVisible());
        canvas->canvasLayer()->setFocus();
        QTRY_VERIFY(canvas->canvasLayer()->hasFocus());
        j.shot(QStringLiteral("back-to-canvas"));
    }

    // The switcher stays whole while a question typed beside it is sent and answered, and a click
    // beside the reader (the composer) closes it.
    void theFileSwitcherStaysWholeBesideTheCanvas()
    {
        Journey j{kArea};
        PrimerOpened opened;
        openPrimer(j, QStringLiteral("switcher-beside"), opened);
        if (QTest::currentTestFailed())
            return;
        SourceReaderView* reader = opened.reader;
        NotebookCanvasModel& model = opened.canvas->model();
        NotebookCanvasComposerCard* composer = opened.canvas->composer()->card();
        QTest::mouseClick(reader->header()->switchButton(), Qt::LeftButton);
        QVERIFY(reader->fileSwitcher()->isVisible());
        composer->textField()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(composer->textField()->hasFocus());
        QTest::keyClicks(composer->textField(), QStringLiteral("Why does the cell need oxygen?"));
        QVERIFY(reader->fileSwitcher()->isVisible());
        const QRect panel = reader->fileSwitcher()->panelRect();
        QVERIFY(panel.height() > 100);
        j.shot(QStringLiteral("switcher-open"));

        // Sent with Return while the switcher is open (the keyboard stayed in the composer): the
        // answer's question and citations reach the reader.
        const qsizetype asked = model.questions().size();
        QTest::keyClick(composer->textField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(model.questions().size() > asked && !model.submitting(), journeyPatience);
        QCOMPARE(shownReader(opened.canvas, seeded(QStringLiteral("source:primer"))), reader);
        QVERIFY(reader->fileSwitcher()->isVisible());
        QCOMPARE(reader->fileSwitcher()->panelRect(), panel);
        j.shot(QStringLiteral("switcher-after-answer"));

        // A click on the composer beside the reader closes it.
        QTest::mouseClick(composer->textField(), Qt::LeftButton);
        QVERIFY(!reader->presentation().sourceSwitcherPresented);
        QVERIFY(!reader->fileSwitcher()->isVisible());
        j.shot(QStringLiteral("switcher-closed"));
    }

    // The reader bar counts the page that fills the reader: in a narrowed window, and once the
    // reader is popped out into a window of its own, at its size and narrowed. The app then ends
    // with the reader still popped out.
    void thePageCountedIsThePageShown()
    {
        Journey j{kArea};
        PrimerOpened opened;
        openPrimer(j, QStringLiteral("pages"), opened);
        if (QTest::currentTestFailed())
            return;
        auto [canvas, reader, pdf] = opened;
        const QUuid primer = seeded(QStringLiteral("source:primer"));
        TovanPDFView* view = pdf->pdfView();

        // The second page, stepped to.
        view->goToPage(1);
        QTRY_COMPARE(reader->readerBar()->positionLabel()->text(), QStringLiteral("Page 2 of 3"));
        QCOMPARE(fullestPage(view), 1);
        QVERIFY(barControlsApart(reader->readerBar()));
        QTRY_VERIFY_WITH_TIMEOUT(view->renderCount() > 0 && view->pendingTiles() == 0, journeyPatience);
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("second-page"));

        // A narrow window.
        j.app->window()->resize(800, 600);
        Journey::settleLayout();
        QTRY_VERIFY(countsTheFullestPage(reader, view));
        QVERIFY(barControlsApart(reader->readerBar()));
        QVERIFY(reader->readerBar()->positionLabel()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(view->pendingTiles() == 0, journeyPatience);
        j.shot(QStringLiteral("narrow-window"));

        // Popped out, the reader keeps its place in a window of its own.
        j.app->window()->resize(1600, 1000);
        Journey::settleLayout();
        view->goToPage(1);
        QTRY_COMPARE(reader->readerBar()->positionLabel()->text(), QStringLiteral("Page 2 of 3"));
        QTest::mouseClick(reader->header()->popOutButton(), Qt::LeftButton);
        DetachedSourceWindow* detached = canvas->detachedSource();
        QVERIFY(detached);
        QTRY_VERIFY(detached->window() && detached->window()->isVisible() && detached->presentedSourceID() == primer);
        QWidget* window = detached->window();
        SourceReaderView* out = nullptr;
        PDFSourceReader* outPDF = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((out = window->findChild<SourceReaderView*>()) && out->face() == SourceReaderView::Face::loaded
                                     && (outPDF = out->contentArea()->pdfReader()) && outPDF->pdfView()->pageCount() == 3,
                                 journeyPatience);
        TovanPDFView* outView = outPDF->pdfView();
        Journey::settleLayout();
        QTRY_VERIFY(countsTheFullestPage(out, outView));
        QCOMPARE(fullestPage(outView), 1);
        QVERIFY(barControlsApart(out->readerBar()));
        QTRY_VERIFY_WITH_TIMEOUT(outView->pendingTiles() == 0, journeyPatience);
        j.shot(QStringLiteral("popped-out"), window);

        // The popped-out window, narrowed.
        window->resize(800, 600);
        Journey::settleLayout();
        QTRY_VERIFY(countsTheFullestPage(out, outView));
        QVERIFY(barControlsApart(out->readerBar()));
        QTRY_VERIFY_WITH_TIMEOUT(outView->pendingTiles() == 0, journeyPatience);
        j.shot(QStringLiteral("popped-out-narrow"), window);
    }

    // Tovan ends with every kind of window of its own open: the reader popped out with the keyboard
    // in it, and besides it the upload sheet over the main window and the File menu open. Hiding
    // the main window brings the reader back, and the reader's focused "show canvas" button goes:
    // the keyboard's ring, still a child of the main window, followed the focus into the reader's
    // window and was deleted under Qt's walk over the main window's children (a use of freed
    // memory, a crash at quit now and then). Nothing of Tovan's windows outlives it.
    void quittingWithEveryKindOfWindowOpenEndsCleanly_data()
    {
        QTest::addColumn<bool>("sheetAndMenu");
        QTest::newRow("reader with the keyboard") << false;
        QTest::newRow("reader, sheet and menu") << true;
    }
    void quittingWithEveryKindOfWindowOpenEndsCleanly()
    {
        QFETCH(bool, sheetAndMenu);
        Journey j{kArea};
        PrimerOpened opened;
        openPrimer(j, sheetAndMenu ? QStringLiteral("quit-all") : QStringLiteral("quit-reader"), opened);
        if (QTest::currentTestFailed())
            return;
        auto [canvas, reader, pdf] = opened;
        const QUuid primer = seeded(QStringLiteral("source:primer"));
        // The ring drawn in the main window once (a control reached with Tab), then the reader
        // popped out by a click.
        QToolButton* popOut = reader->header()->popOutButton();
        popOut->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(j.app->window()->findChild<QWidget*>(QStringLiteral("keyboardFocusRing")));
        QTest::mouseClick(popOut, Qt::LeftButton);
        const QPointer<DetachedSourceWindow> detached = canvas->detachedSource();
        QVERIFY(detached);
        QTRY_VERIFY(detached->window() && detached->window()->isVisible() && detached->presentedSourceID() == primer);
        const QPointer<QWidget> window = detached->window();
        SourceReaderView* out = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((out = window->findChild<SourceReaderView*>()) && out->face() == SourceReaderView::Face::loaded,
                                 journeyPatience);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QToolButton* showCanvas = out->header()->showCanvasButton();
        QTRY_VERIFY(showCanvas->isVisible());
        showCanvas->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(showCanvas->hasFocus());

        QPointer<QDialog> sheet;
        QPointer<QMenu> menu;
        if (sheetAndMenu) {
            canvas->setSourceUploadPresented(true);
            QTRY_VERIFY((sheet = canvas->sourceUploadSheet()) && sheet->isVisible());
            menu = j.app->window()->menuBar()->findChild<QMenu*>();
            QVERIFY(menu);
            menu->popup(j.app->window()->mapToGlobal(QPoint(40, 40)));
            QTRY_VERIFY(menu->isVisible());
        }
        j.shot(sheetAndMenu ? QStringLiteral("all-open") : QStringLiteral("reader-open"));

        j.environment = nullptr;
        j.app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
        QVERIFY(!sheet);
        QVERIFY(!menu);
        // The readers' reads (their marks may be read as they go) end with them, each woken from
        // the event loop: none is left for the application's end, which drops what would wake it.
        QTRY_COMPARE(PDFRemoteDocument::waitingAskers(), 0);
    }

    // A PDF and a slide deck whose files storage no longer holds: each says, in its banner and in
    // the words of the failure texts, that the file isn't available. The PDF asks for no new link
    // (none would reach the file) and opened again says the same, never "Try reopening the file";
    // the deck shows its outline under the slide notice instead of a blank white slide. Before,
    // the PDF said the link had expired and the deck showed a blank slide without a word.
    void aFileThatIsNotStoredSaysSo()
    {
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("not-stored")));
        const QUuid primer = seeded(QStringLiteral("source:primer"));
        dropStoredFile(j, primer);
        dropStoredFile(j, kLinkedDeck);
        j.openLink(notebookLink());
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* view) { return view->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        const QString unavailable = QString::fromUtf8("File unavailable. The file of this source isn’t available.");
        SourceReaderView* reader = nullptr;
        const auto open = [&](const QUuid& source) {
            canvas->model().setSelectedCompanionSourceID(source);
            QTRY_VERIFY_WITH_TIMEOUT((reader = shownReader(canvas, source)) && reader->face() == SourceReaderView::Face::loaded,
                                     journeyPatience);
        };

        open(primer);
        QTRY_COMPARE_WITH_TIMEOUT(reader->model().readerError(), std::optional<QString>(unavailable), journeyPatience);
        QCOMPARE(reader->model().signedURLRetryCount(), 0); // no forced renewal
        QVERIFY(reader->banner()->isVisible());
        QCOMPARE(reader->banner()->message(), unavailable);
        QVERIFY(j.routeSettled());
        shotEverywhere(j, QStringLiteral("pdf"), [&] { QVERIFY(reader->banner()->isVisible()); });

        // Opened again (another file, then back): the same words, and still no new link.
        open(kLinkedDeck);
        const QString outline = QString::fromUtf8("Showing the outline because the slide preview could not be loaded: ") + unavailable;
        QTRY_COMPARE_WITH_TIMEOUT(reader->model().readerError(), std::optional<QString>(outline), journeyPatience);
        SourceReaderContentArea* area = reader->contentArea();
        QVERIFY(!area->slidesReader() || !area->slidesReader()->isVisible());
        QVERIFY(area->slideNotice() && area->slideNotice()->isVisible());
        QCOMPARE(reader->banner()->message(), outline);
        shotEverywhere(j, QStringLiteral("deck"), [&] { QVERIFY(area->slideNotice()->isVisible()); });

        open(primer);
        QTRY_COMPARE_WITH_TIMEOUT(reader->model().readerError(), std::optional<QString>(unavailable), journeyPatience);
        QCOMPARE(reader->model().signedURLRetryCount(), 0);
        j.shot(QStringLiteral("pdf-again"));
    }

    // In the companion's reader the learner highlights a passage through the selection toolbar,
    // recolours it, comments on it and deletes it, each answered by the stand-in; then opens a
    // question from the Questions tab back on the canvas.
    void theStudyToolsWorkThroughTheStandin()
    {
        // The highlight menu draws inside the window, so its picture holds it.
        TovanDropdownMenuButton::setPanelHostingOverride(TovanDropdownMenuButton::PanelHosting::windowOverlay);
        const auto restore = qScopeGuard([] { TovanDropdownMenuButton::setPanelHostingOverride(std::nullopt); });
        Journey j{kArea};
        PrimerOpened opened;
        openPrimer(j, QStringLiteral("tools"), opened);
        if (QTest::currentTestFailed())
            return;
        auto [canvas, reader, pdf] = opened;
        QTRY_COMPARE(reader->readerBar()->positionLabel()->text(), QStringLiteral("Page 1 of 3"));
        auto* sidebar = qobject_cast<SourceReaderSidebar*>(reader->sidebar());
        QVERIFY(sidebar);

        // The seeded highlights, listed.
        QTest::mouseClick(reader->readerBar()->tab(SourceReaderSidebarMode::annotations), Qt::LeftButton);
        SourceHighlightsPanel* highlights = sidebar->highlightsPanel();
        QTRY_COMPARE(highlights->headerText(), QStringLiteral("30 highlights in this file"));
        // The page's text comes from the PDF helper after the marks: the picture waits for it, and for
        // the route's loading pill to go.
        QTRY_VERIFY_WITH_TIMEOUT(pdf->pdfView()->renderCount() > 0 && pdf->pdfView()->pendingTiles() == 0, journeyPatience);
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("highlights"));

        // Select a passage on the first page and highlight it.
        pdf->pdfView()->setCurrentSelection(QCoro::waitFor(pdf->pdfView()->selectionForRange(0, 0, 29)));
        QTRY_VERIFY(pdf->isToolbarShown());
        QCOMPARE(pdf->selection()->text, QStringLiteral("The cell is the smallest unit"));
        SourceSelectionToolbar* bar = pdf->toolbar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->buttonRect(SourceSelectionToolbar::Action::highlight).center().toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(highlights->headerText(), QStringLiteral("31 highlights in this file"), journeyPatience);
        // The card shows at once under a provisional id; the highlight is the learner's to change
        // once the backend has stored it and the model carries the stored id.
        QUuid created;
        // A structured binding is captured through its own name (clang 14 cannot capture one).
        const auto storedID = [&, reader = reader] {
            for (const SourceAnnotation& a : reader->model().annotations())
                if (a.selectedText == QStringLiteral("The cell is the smallest unit"))
                    for (const standin::Annotation& s : j.server.store().annotations)
                        if (s.id == a.id)
                            return a.id;
            return QUuid();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!(created = storedID()).isNull(), journeyPatience);
        j.shot(QStringLiteral("highlighted"));

        // Change its colour from the card's menu.
        HighlightRow* row = highlightRow(highlights, created);
        QVERIFY(row);
        QTest::mouseClick(row->card()->menuButton(), Qt::LeftButton);
        QTRY_VERIFY(highlights->menu());
        j.shot(QStringLiteral("menu"));
        QAbstractButton* purple = nullptr;
        for (QAbstractButton* swatch : highlights->menu()->swatches())
            if (swatch->objectName() == QStringLiteral("color-purple"))
                purple = swatch;
        QVERIFY(purple);
        QTest::mouseClick(purple, Qt::LeftButton);
        QTRY_VERIFY(!highlights->menu());
        QTRY_COMPARE_WITH_TIMEOUT(storedHighlight(reader, created)->color, SourceAnnotationColor::purple, journeyPatience);
        QVERIFY(!reader->model().readerError());
        j.shot(QStringLiteral("recoloured"));

        // Add a comment.
        row = highlightRow(highlights, created);
        QTest::mouseClick(row->card()->menuButton(), Qt::LeftButton);
        QTRY_VERIFY(highlights->menu());
        QTest::mouseClick(highlights->menu()->editButton(), Qt::LeftButton);
        QTRY_VERIFY((row = highlights->row(created)) && row->editor());
        row->editor()->field()->setFocus();
        QTest::keyClicks(row->editor()->field(), QStringLiteral("The unit every organism is built from."));
        j.shot(QStringLiteral("editor"));
        QTest::mouseClick(row->editor()->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(storedHighlight(reader, created)->comment.value_or(QString()),
                                  QStringLiteral("The unit every organism is built from."), journeyPatience);
        QTRY_COMPARE(highlights->row(created)->card()->commentText(), QStringLiteral("The unit every organism is built from."));
        QVERIFY(!reader->model().readerError());
        j.shot(QStringLiteral("commented"));

        // Delete it from the card's context menu.
        row = highlightRow(highlights, created);
        row->card()->contextMenuRequested(row->card()->mapToGlobal(QPoint(20, 20)));
        QTRY_VERIFY(highlights->contextMenu());
        highlights->contextMenu()->actions().first()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(highlights->headerText(), QStringLiteral("30 highlights in this file"), journeyPatience);
        QVERIFY(!storedHighlight(reader, created));
        QVERIFY(!reader->model().readerError());
        j.shot(QStringLiteral("deleted"));

        // The citations the seeded answers make on the primer.
        QTest::mouseClick(reader->readerBar()->tab(SourceReaderSidebarMode::citations), Qt::LeftButton);
        QTRY_VERIFY(sidebar->currentPanel() == sidebar->citationsPanel());
        j.shot(QStringLiteral("citations"));

        // A question asked from the file opens on the canvas.
        QTest::mouseClick(reader->readerBar()->tab(SourceReaderSidebarMode::questions), Qt::LeftButton);
        SourceQuestionsPanel* questions = sidebar->questionsPanel();
        QTRY_COMPARE(questions->headerText(), QStringLiteral("2 questions asked from this file"));
        j.shot(QStringLiteral("questions"));
        auto* card = qobject_cast<QuestionCard*>(questions->builtCards().first());
        QVERIFY(card);
        const QUuid question = card->question().questionID;
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(30, 20));
        QTRY_COMPARE_WITH_TIMEOUT(canvas->model().selectedQuestionID(), std::optional(question), journeyPatience);
        j.shot(QStringLiteral("question-on-canvas"));
    }
};

TOVAN_TEST(JourneyReaderTest)

} // namespace journeyreader

#include "tst_JourneyReader.moc"
