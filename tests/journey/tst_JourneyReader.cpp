#include "JourneyRig.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "canvas/view/layer/CanvasExpandedCardOverlay.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "canvas/view/panels/CanvasSourceCompanion.h"
#include "canvas/view/question/CanvasCitationChip.h"
#include "canvas/view/question/QuestionAnswerContent.h"
#include "canvas/view/question/QuestionExpandedContent.h"
#include "sources/view/PDFSourceReader.h"
#include "sources/view/SourceTextReader.h"
#include "sources/view/TovanPDFView.h"
#include "sources/view/reader/SourceFileSwitcher.h"
#include "sources/view/reader/SourceReaderBar.h"
#include "sources/view/reader/SourceReaderContentArea.h"
#include "sources/view/reader/SourceReaderHeader.h"
#include "sources/view/reader/SourceReaderView.h"
#include "sources/view/reader/SourceStudyToolsSplit.h"

#include <QLabel>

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
        QTRY_VERIFY_WITH_TIMEOUT(!model.submitting(), 10000);
        QuestionExpandedContent* opened = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((opened = canvas->canvasLayer()->expandedOverlay().content()) && opened->isVisible() &&
                                     !opened->answerContent()->chips().isEmpty(),
                                 10000);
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
                                 10000);
        QCOMPARE(reader->header()->titleLabel()->toolTip(), QStringLiteral("Cell Biology Primer"));
        PDFSourceReader* pdf = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((pdf = reader->contentArea()->pdfReader()) && pdf->pdfView()->pageCount() == 3, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pdf->pdfView()->currentPage(), int(page) - 1, 10000);
        QTRY_COMPARE(reader->readerBar()->positionLabel()->text(), QStringLiteral("Page %1 of 3").arg(page));
        QTRY_COMPARE(reader->readerBar()->tab(SourceReaderSidebarMode::annotations)->countText().value_or(QString()), QStringLiteral("2"));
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
                                 10000);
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
};

TOVAN_TEST(JourneyReaderTest)

} // namespace journeyreader

#include "tst_JourneyReader.moc"
