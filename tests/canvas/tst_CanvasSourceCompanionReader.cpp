#include "CompanionSourceRepository.h"
#include "CanvasFixtures.h"
#include "ManualClock.h"
#include "TestRegistry.h"

#include "app/CanvasSourceReaders.h"
#include "canvas/view/panels/CanvasSourceCompanion.h"
#include "sources/model/SourceReaderSessionCache.h"
#include "sources/view/PDFSourceReader.h"
#include "sources/view/SourceReaderPane.h"
#include "sources/view/SourceSelectionToolbar.h"
#include "sources/view/SourceTextReader.h"
#include "sources/view/TovanPDFView.h"

#include <QLabel>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>

namespace tovan::canvassourcecompanionreader_test {

const QUuid kReaderSource = test::uuidN(31);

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
    SourceReaderPane* pane() const
    {
        auto* body = qobject_cast<CanvasSourceReaderPaneBody*>(companion->readerBody());
        return body ? body->pane() : nullptr;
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
        QVERIFY(rig.pane());
        QTRY_COMPARE(rig.pane()->shown(), SourceReaderPane::Shown::text);
        QVERIFY(rig.reader->loadedContent());
        QCOMPARE(rig.companion->titleLabel()->text(), QStringLiteral("Notes on light"));
        QCOMPARE(rig.companion->titleLabel()->toolTip(), QStringLiteral("Notes on light"));
    }

    void aFailedLoadShowsTheReadersMessage()
    {
        ReaderCompanionRig rig;
        rig.make();
        QTRY_COMPARE(rig.pane()->shown(), SourceReaderPane::Shown::failed);
        QVERIFY(!rig.pane()->statusText().isEmpty());
        QCOMPARE(rig.companion->titleLabel()->text(), QStringLiteral("Opening source…"));
    }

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
        QTRY_COMPARE(rig.pane()->shown(), SourceReaderPane::Shown::text);
        SourceTextReader* text = rig.pane()->textReader();
        const QString body = text->textView()->toPlainText();
        const qsizetype at = body.indexOf(QStringLiteral("scattered by"));
        QVERIFY(at >= 0);
        QTextCursor c(text->textView()->document());
        c.setPosition(int(at));
        c.setPosition(int(at + 12), QTextCursor::KeepAnchor);
        text->textView()->setTextCursor(c);
        rig.settle();
        SourceSelectionToolbar* bar = rig.pane()->textToolbar();
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->title(SourceSelectionToolbar::Action::question), title);
        QVERIFY(bar->actions().contains(SourceSelectionToolbar::Action::explain));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->buttonRect(SourceSelectionToolbar::Action::question).center().toPoint());
        QCOMPARE(rig.calls, QStringList{QStringLiteral("attach scattered by")});
    }
};

TOVAN_TEST(CanvasSourceCompanionReaderTest)

} // namespace tovan::canvassourcecompanionreader_test

#include "tst_CanvasSourceCompanionReader.moc"
