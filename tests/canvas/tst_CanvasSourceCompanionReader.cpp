/*
 * Runs the companion with the application's real reading pane, from loading a text source to
 * clicking in its selection bar. The rig gives the repository's content to a reader model, shows
 * the panel and reaches the pane through the companion's body. Content has to be set before make,
 * because showing the panel starts the load. The load finishes through the event loop, so the
 * tests wait for the pane's face to change before they look inside it.
 */
#include "CompanionSourceRepository.h"
#include "CanvasFixtures.h"
#include "ManualClock.h"
#include "TestRegistry.h"

#include "app/CanvasSourceReaders.h"
#include "canvas/view/panels/CanvasSourceCompanion.h"
#include "sources/model/SourceReaderSessionCache.h"
#include "sources/view/PDFSourceReader.h"
#include "sources/view/reader/SourceReaderContentArea.h"
#include "sources/view/reader/SourceReaderHeader.h"
#include "sources/view/reader/SourceReaderView.h"
#include "sources/view/SourceSelectionToolbar.h"
#include "sources/view/SourceTextReader.h"
#include "sources/view/TovanPDFView.h"

#include <QLabel>
#include "ui-kit/ContentUnavailableView.h"
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>

namespace tovan::canvassourcecompanionreader_test {

const QUuid kReaderSource = test::uuidN(31);

// One section of plain text is enough to make the pane choose its readable text view. The source
// id must be the one the reader model is created with.
SourceReaderContent textContent()
{
    SourceReaderContent c;
    c.contractVersion = QStringLiteral("source-ingestion-v1");
    c.sourceID = kReaderSource;
    c.title = QStringLiteral("Notes on light");
    c.storagePath = QStringLiteral("notes/light.txt");
    c.mimeType = QStringLiteral("text/plain");
    c.sections = {{QStringLiteral("Scattering"), QStringLiteral("Sunlight is scattered by the molecules of the air.")}};
    return c;
}

// A companion over a real reader model and the application's reader pane.
struct ReaderCompanionRig {
    test::CompanionRepository repository;
    SourceReaderSessionCache cache;
    test::ManualClock clock;
    std::shared_ptr<SourceReaderModel> reader;
    std::unique_ptr<CanvasSourceCompanion> companion;
    QStringList calls;

    // Creates a new model on each call, so unlike a rebuilt panel over a shared model nothing
    // carries over. The draft flag goes in with the first inputs, which means the bar already has
    // its wording when the pane loads.
    CanvasSourceCompanion& make(bool draft = false)
    {
        reader = std::make_shared<SourceReaderModel>(kReaderSource, repository, true, cache, clock);
        CanvasSourceCompanion::Inputs in;
        in.sourceID = kReaderSource;
        in.hasActiveQuestionDraft = draft;
        CanvasSourceCompanion::Actions a;
        a.attachContext = [this](const SourceReaderSelection& s) { calls << QStringLiteral("attach ") + s.text; };
        a.explainSelection = [this](const SourceReaderSelection& s) { calls << QStringLiteral("explain ") + s.text; };
        a.close = [] {};
        companion = std::make_unique<CanvasSourceCompanion>(reader, repository, &CanvasSourceReaders::shared(), in, a);
        companion->resize(620, 520);
        companion->show();
        settle();
        return *companion;
    }
    SourceReaderView* view() const
    {
        // The cast gives null when the body is of another type, so a test checks view() once
        // before it relies on it.
        auto* body = qobject_cast<CanvasSourceReaderViewBody*>(companion->readerBody());
        return body ? body->view() : nullptr;
    }
    static void settle() { test::GatedSourceRepository::settle(); }
};


class CanvasSourceCompanionReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsTheSharedModelWhenShown()
    {
        ReaderCompanionRig rig;
        rig.repository.content = textContent();
        rig.make();
        QVERIFY(rig.view());
        // QTRY_COMPARE keeps the event loop running until the load has finished or the wait times
        // out, where a plain comparison could see the pane still loading.
        QTRY_COMPARE(rig.view()->face(), SourceReaderView::Face::loaded);
        QCOMPARE(rig.view()->contentArea()->choice(), sourcereaderscreen::ContentChoice::readable);
        QVERIFY(rig.reader->loadedContent());
        // The reading screen draws the header; the companion's own stays hidden.
        QVERIFY(rig.companion->titleLabel()->isHidden() || !rig.companion->titleLabel()->isVisible());
        QCOMPARE(rig.view()->header()->titleLabel()->text(), QStringLiteral("Notes on light"));
        QCOMPARE(rig.view()->header()->titleLabel()->toolTip(), QStringLiteral("Notes on light"));
    }

    // The repository is given no content, so the load fails. The pane must then show a message of
    // its own, and the header keeps its opening text because no title ever arrived.
    void aFailedLoadShowsTheReadersMessage()
    {
        ReaderCompanionRig rig;
        rig.make();
        QTRY_COMPARE(rig.view()->face(), SourceReaderView::Face::failed);
        QVERIFY(!rig.view()->failurePanel()->description().isEmpty());
        QCOMPARE(rig.view()->header()->titleLabel()->text(), QStringLiteral("Opening source…"));
    }

    // The draft flag changes the wording of the button and nothing else: both rows expect the
    // click to end in the same attach call.
    void theTextSelectionBarAsksOrAddsThroughAttachContext_data()
    {
        QTest::addColumn<bool>("draft");
        QTest::addColumn<QString>("title");
        QTest::newRow("no draft") << false << QStringLiteral("Ask a question");
        QTest::newRow("a draft being written") << true << QStringLiteral("Add to question");
    }
    void theTextSelectionBarAsksOrAddsThroughAttachContext()
    {
        QFETCH(bool, draft);
        QFETCH(QString, title);
        ReaderCompanionRig rig;
        rig.repository.content = textContent();
        rig.make(draft);
        QTRY_COMPARE(rig.view()->face(), SourceReaderView::Face::loaded);
        SourceTextReader* text = rig.view()->contentArea()->textReader();
        QVERIFY(text);
        const QString body = text->textView()->toPlainText();
        // Offsets in the plain text match positions in the document, since each paragraph break
        // counts as one character in both. The found index can therefore be used directly for the
        // cursor.
        const qsizetype at = body.indexOf(QStringLiteral("scattered by"));
        QVERIFY(at >= 0);
        QTextCursor c(text->textView()->document());
        c.setPosition(int(at));
        // "scattered by" is 12 characters long, and KeepAnchor leaves the anchor at the start, so
        // exactly this phrase is selected.
        c.setPosition(int(at + 12), QTextCursor::KeepAnchor);
        text->textView()->setTextCursor(c);
        rig.settle();
        SourceSelectionToolbar* bar = text->toolbar();
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->title(SourceSelectionToolbar::Action::question), title);
        QVERIFY(bar->actions().contains(SourceSelectionToolbar::Action::explain));
        // The button is reached by position: the click goes to the bar itself, at the centre of
        // the rectangle it reports for the question action. The bar has to be visible first, hence
        // the wait above.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->buttonRect(SourceSelectionToolbar::Action::question).center().toPoint());
        QTRY_COMPARE(rig.calls, QStringList{QStringLiteral("attach scattered by")});
    }
};

TOVAN_TEST(CanvasSourceCompanionReaderTest)

} // namespace tovan::canvassourcecompanionreader_test

#include "tst_CanvasSourceCompanionReader.moc"
