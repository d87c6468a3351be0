#include "JourneyRig.h"
#include "JourneySheets.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "sources/model/SourceUploadModel.h"
#include "sources/view/SourceUploadParts.h"
#include "sources/view/SourceUploadView.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>

using namespace tovan;
using namespace tovan::journey;

namespace journeysources {

const QString kArea = QStringLiteral("sources");

// A fresh run `run` on the journey's notebook with its "Add sources" sheet open; null when the
// canvas or the sheet does not come.
SourceUploadView* addSourcesSheet(Journey& j, const QString& run, NotebookCanvasView** canvasOut)
{
    if (!journeySignedIn(j, run))
        return nullptr;
    j.openLink(notebookLink());
    NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
        [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
    if (!canvas)
        return nullptr;
    *canvasOut = canvas;
    canvas->setSourceUploadPresented(true);
    return qobject_cast<SourceUploadView*>(canvas->sourceUploadSheet());
}

const CanvasSourceSummary* sourceNamed(const NotebookCanvasModel& model, const QString& title)
{
    for (const CanvasSourceSummary& s : model.sources())
        if (s.title == title)
            return &s;
    return nullptr;
}

} // namespace journeysources

class JourneySourcesTest : public QObject {
    Q_OBJECT

private slots:
    // Canvas → "Add sources" → a dropped file and a link → Finish → the new sources processed and
    // linked to the notebook, one open beside the canvas.
    void addingSourcesFromTheCanvas()
    {
        using namespace journeysources;
        Journey j(kArea);
        QVERIFY(journeySignedIn(j, QStringLiteral("add-sources")));
        j.openLink(notebookLink());
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        j.shot(QStringLiteral("canvas"));

        // The canvas's "Add sources" sheet (the source pane's add action and the sources mode lead here).
        canvas->setSourceUploadPresented(true);
        auto* sheet = qobject_cast<SourceUploadView*>(canvas->sourceUploadSheet());
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->statusText(), QStringLiteral("Drop files to get started"));
        journeyShotWithSheet(j, sheet, QStringLiteral("sheet"));

        QFile notes(j.dir.filePath(QStringLiteral("Mitochondria notes.md")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("# Mitochondria\n\nThe mitochondrion makes most of the cell's ATP.\n");
        notes.close();
        journeyDropFiles(sheet, {QUrl::fromLocalFile(notes.fileName())});
        QTRY_COMPARE_WITH_TIMEOUT(sheet->statusText(), QStringLiteral("1 ready to parse"), journeyPatience);
        journeyShotWithSheet(j, sheet, QStringLiteral("file-dropped"));

        sheet->linkField()->setFocus();
        QTest::keyClicks(sheet->linkField(), QStringLiteral("example.com/cell-respiration"));
        QTest::keyClick(sheet->linkField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(sheet->statusText(), QStringLiteral("2 ready to parse"), journeyPatience);
        QVERIFY(sheet->isVisible()); // Return in the field added the link, it did not finish
        journeyShotWithSheet(j, sheet, QStringLiteral("link-added"));
        const QList<SourceProcessingInput> inputs = sheet->model()->processingInputs();
        QCOMPARE(inputs.size(), 2);

        QTest::mouseClick(sheet->finishButton(), Qt::LeftButton);
        QTRY_VERIFY(!canvas->sourceUploadSheet());
        QVERIFY(!canvas->sourceUploadPresented());

        // Processing links both to the notebook, and the notebook reloads with them.
        NotebookCanvasModel& model = canvas->model();
        QTRY_VERIFY_WITH_TIMEOUT(sourceNamed(model, QStringLiteral("Mitochondria notes.md")), journeyPatience);
        for (const SourceProcessingInput& input : inputs)
            QTRY_VERIFY_WITH_TIMEOUT(model.linkedSourceIDs().contains(input.id), journeyPatience);
        j.shot(QStringLiteral("processed"));

        model.setSelectedCompanionSourceID(sourceNamed(model, QStringLiteral("Mitochondria notes.md"))->id);
        QTRY_VERIFY_WITH_TIMEOUT(canvas->currentWorkspaceMode() == CanvasWorkspaceMode::sources, journeyPatience);
        QTest::qWait(300);
        j.shot(QStringLiteral("companion"));
    }

    // A refused upload keeps its row with the reason, and Retry sends it again.
    void aRefusedFileKeepsItsRow()
    {
        using namespace journeysources;
        Journey j(kArea);
        NotebookCanvasView* canvas = nullptr;
        SourceUploadView* sheet = addSourcesSheet(j, QStringLiteral("refused"), &canvas);
        QVERIFY(sheet);
        QFile big(j.dir.filePath(QStringLiteral("refuse-413 scans.pdf")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        big.write("%PDF-1.4\n");
        big.close();
        QFile slides(j.dir.filePath(QStringLiteral("slides.key")));
        QVERIFY(slides.open(QIODevice::WriteOnly));
        slides.write("key");
        slides.close();
        journeyDropFiles(sheet, {QUrl::fromLocalFile(big.fileName()), QUrl::fromLocalFile(slides.fileName())});
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->rows().isEmpty()
                                     && sheet->rows().first()->candidate().state == SourceUploadState::error,
                                 journeyPatience);
        QCOMPARE(sheet->rows().size(), 1);
        QVERIFY(!sheet->rows().first()->statusText().isEmpty());
        QCOMPARE(sheet->validationLabel()->text(), QStringLiteral("Accepted files: PDF, PowerPoint, TXT, and Markdown."));
        QVERIFY(sheet->rows().first()->retryButton()->isVisible());
        journeyShotWithSheet(j, sheet, QStringLiteral("refused"));
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!canvas->sourceUploadSheet());
    }

    // What went wrong is what the sheet says: a file gone before it could be read says so (not
    // "Accepted files…"), and an upload whose answer the stand-in cuts says the connection was
    // lost (not that the learner is offline).
    void aVanishedFileAndACutUploadSayWhatHappened()
    {
        using namespace journeysources;
        Journey j(kArea);
        NotebookCanvasView* canvas = nullptr;
        SourceUploadView* sheet = addSourcesSheet(j, QStringLiteral("what-happened"), &canvas);
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());

        const QString gone = j.dir.filePath(QStringLiteral("Chapter 3.pdf")); // dropped, then moved away
        journeyDropFiles(sheet, {QUrl::fromLocalFile(gone)});
        QTRY_COMPARE(sheet->validationLabel()->text(),
                     QString::fromUtf8("The file “Chapter 3.pdf” couldn’t be opened because there is no such file."));
        QVERIFY(sheet->rows().isEmpty());
        journeyShotWithSheet(j, sheet, QStringLiteral("vanished"));

        QFile notes(j.dir.filePath(QStringLiteral("Cut notes.md")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("# Cut\n\nThe answer to this upload is cut short.\n");
        notes.close();
        standin::RouteFault cut;
        cut.cutAfterBytes = 20;
        QVERIFY(j.server.failNext(QStringLiteral("POST /v1/workspaces/{id}/sources"), cut));
        journeyDropFiles(sheet, {QUrl::fromLocalFile(notes.fileName())});
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->rows().isEmpty()
                                     && sheet->rows().first()->candidate().state == SourceUploadState::error,
                                 journeyPatience);
        QCOMPARE(sheet->rows().first()->statusText(), QStringLiteral("The network connection was lost."));
        QVERIFY(sheet->rows().first()->retryButton()->isVisible());
        QVERIFY(sheet->validationLabel()->text().isEmpty() || !sheet->validationLabel()->isVisible());
        journeyShotWithSheet(j, sheet, QStringLiteral("cut-upload"));
        // Retry sends the same operation again; the stand-in made the source the first time.
        QTest::mouseClick(sheet->rows().first()->retryButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sheet->rows().first()->candidate().state, SourceUploadState::uploaded, journeyPatience);
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!canvas->sourceUploadSheet());
    }
};

TOVAN_TEST(JourneySourcesTest)
#include "tst_JourneySources.moc"
