/*
 * Drives a complete SourceReaderView in a shown window over a real model, with a scripted
 * repository and a hand-moved clock in place of the network and of time. A test fills its Rig's
 * repository answers and inputs first, calls make() to build and show the screen, waits for the
 * face it needs, and then acts through clicks, keys, presentation changes or model calls. What the
 * screen reports to its host lands as text in the Rig's list of calls, which the tests compare
 * whole or by its last entry. Work that ends in a later turn of the event loop is reached with
 * QTRY macros or settle(), while checks made straight after an action show that it took effect at
 * once.
 */
#include "AnnouncementLog.h"
#include "AnimationDriving.h"
#include "FakeSourceRepository.h"
#include "ManualClock.h"
#include "TestPDF.h"
#include "TestRegistry.h"

#include "sources/view/PDFSourceReader.h"
#include "sources/view/SourceTextReader.h"
#include "sources/view/TovanPDFView.h"
#include "sources/view/reader/SourceFileSwitcher.h"
#include "sources/view/reader/SourceReaderBar.h"
#include "sources/view/reader/SourceReaderContentArea.h"
#include "sources/view/reader/SourceReaderErrorBanner.h"
#include "sources/view/reader/SourceReaderHeader.h"
#include "sources/view/reader/SourceReaderKindTile.h"
#include "sources/view/reader/SourceReaderView.h"
#include "sources/view/reader/SourceStudyToolsSplit.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace sourcereaderviewtest {
using namespace tovan;
using namespace tovan::test;
using Face = SourceReaderView::Face;
using Mode = SourceReaderSidebarMode;

// The id of the source that the model opens. linked() and workspaceItem() give this id to entry 0,
// so 0 means the file now on screen.
const QUuid kSource = QUuid::fromString(QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002"));
// Pads n to twelve decimal digits, so idOf(5) ends in 000000000005. Different small numbers give
// different ids, and none can equal kSource, which starts with B.
QUuid idOf(int n) { return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// Several tests lean on this wording: two sections give "Section 1 of 2", "light" occurs in both
// sections and gives the arrow test at least two results, and "Blue light" and "molecules of the
// air" are used as selected passages. Check those before changing the text.
SourceReaderContent textContent(const QString& title = QStringLiteral("Notes on light"))
{
    SourceReaderContent c;
    c.contractVersion = QStringLiteral("source-ingestion-v1");
    c.sourceID = kSource;
    c.title = title;
    c.storagePath = QStringLiteral("ws/notes.txt");
    c.mimeType = QStringLiteral("text/plain");
    c.sections = {{QStringLiteral("Scattering"), QStringLiteral("Sunlight is scattered by the molecules of the air.")},
                  {QStringLiteral("Colour"), QStringLiteral("Blue light scatters the most.")}};
    return c;
}

// Only the title, type and path differ from the text source; the sections stay. To show pages, a
// test must also give the repository a link to a real file, usually one from writePDF().
SourceReaderContent pdfContent()
{
    SourceReaderContent c = textContent(QStringLiteral("Sky.pdf"));
    c.mimeType = QStringLiteral("application/pdf");
    c.storagePath = QStringLiteral("ws/sky.pdf");
    return c;
}

// The creation time is fixed and the same for all highlights, so no result can depend on when a
// test runs or on one highlight being newer than another.
SourceAnnotation highlight(int n, SourceAnnotationColor color, const QString& text, std::optional<QString> comment = {})
{
    SourceAnnotation a;
    a.id = idOf(n);
    a.sourceID = kSource;
    a.pageNumber = 1;
    a.selectedText = text;
    a.color = color;
    a.comment = comment;
    a.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    return a;
}

SourceReaderSelection passage(const QString& text)
{
    SourceReaderSelection s;
    s.pageNumber = 1;
    s.text = text;
    return s;
}

CanvasSourceSummary linked(int n, const QString& title, const QString& mime = QStringLiteral("text/plain"))
{
    CanvasSourceSummary s;
    s.id = n == 0 ? kSource : idOf(n);
    s.title = title;
    s.mimeType = mime;
    return s;
}

// The type is PDF while linked() defaults to plain text, so a file row's kind tells which of the
// two lists it came from.
SourceDirectoryItem workspaceItem(int n, const QString& title)
{
    SourceDirectoryItem i;
    i.id = n == 0 ? kSource : idOf(n);
    i.title = title;
    i.mimeType = QStringLiteral("application/pdf");
    i.storagePath = QStringLiteral("ws/f.pdf");
    return i;
}

// Takes several passes because handling one event may post another. It doesn't wait for time to
// pass, so a timer not yet due stays pending; where the number of turns isn't known, the tests use
// QTRY macros instead.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A screen over a real model and a scripted repository, recording what it hands back.
struct Rig {
    // The order of the members matters. The repository, cache and clock stand before the model
    // that is built with them, and the window comes after it, so destruction in reverse order
    // takes the window first, then the model, then what the model works with.
    FakeSourceRepository repo;
    SourceReaderSessionCache cache;
    ManualClock clock;
    std::shared_ptr<SourceReaderModel> model;
    SourceReaderViewInputs inputs;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent and child relation. After window.reset() this
    // pointer, and any reference returned by make(), no longer points to a live screen.
    SourceReaderView* view = nullptr;
    QStringList calls;
    QTemporaryDir dir;

    Rig()
    {
        // Reduce motion is on by default, so widths, tints and the tab pill reach their end value
        // at once and can be compared without waiting. A test about animation has to set its own
        // override after building the Rig, or this line would replace it.
        TovanMotionPreference::shared().setOverride(true);
        // Default replies for a source that opens without trouble. Tests change them, or hold or
        // fail them, before make(), because showing the screen starts the load.
        repo.content.answer = textContent();
        repo.signedURL.answer = QUrl(QStringLiteral("https://files.example/source?sig=1"));
        model = std::make_shared<SourceReaderModel>(kSource, repo, true, cache, clock);
        // The callbacks capture this, so a Rig has to stay where it was built.
        inputs.closeAction = [this] { calls << QStringLiteral("close"); };
        // Written as "open", then the notebook, then the question; the expected strings in the
        // tests follow the same order.
        inputs.openQuestion = [this](QUuid notebook, QUuid question) {
            calls << QStringLiteral("open %1 %2").arg(notebook.toString(QUuid::WithoutBraces), question.toString(QUuid::WithoutBraces));
        };
        inputs.askQuestion = [this](const SourceReaderSelection& s) { calls << QStringLiteral("ask ") + s.text; };
        inputs.addToQuestion = [this](const SourceReaderSelection& s) { calls << QStringLiteral("add ") + s.text; };
        inputs.highlightSaved = [this](const SourceReaderSelection& s, QUuid id) {
            calls << QStringLiteral("saved %1 %2").arg(s.text, id.toString(QUuid::WithoutBraces));
        };
        inputs.selectSource = [this](QUuid id) { calls << QStringLiteral("select ") + id.toString(QUuid::WithoutBraces); };
        inputs.linkSource = [this](QUuid id) { calls << QStringLiteral("link ") + id.toString(QUuid::WithoutBraces); };
        // Returning true tells the caller that the link was opened; the address is only written
        // down and no browser starts.
        inputs.linkOpener = [this](const QUrl& url) {
            calls << QStringLiteral("opened ") + url.toString();
            return true;
        };
    }
    ~Rig()
    {
        // A load still waiting for held content ends before the screen goes, or its frame is never resumed.
        repo.content.failHeld();
        settle();
        // The preference is shared by the whole process, so the override is taken back here to
        // keep it from reaching the next test. It goes after settle(), so the last events still
        // run under this Rig's setting.
        TovanMotionPreference::shared().setOverride(std::nullopt);
    }

    // The screen in a window beside a plain field, so focus can sit outside it.
    SourceReaderView& make(QSize size = QSize(900, 700))
    {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        // Without margins the view is exactly as wide as the window, so a test can ask for a width
        // and then measure the view against it.
        column->setContentsMargins(0, 0, 0, 0);
        auto* outside = new QLineEdit(window.get());
        outside->setObjectName(QStringLiteral("outside"));
        column->addWidget(outside);
        // The inputs need to be complete by now. Tests that change them afterwards build a second
        // set and pass it to setInputs().
        view = new SourceReaderView(model, inputs, window.get());
        column->addWidget(view, 1);
        window->resize(size);
        window->show();
        // Lets the layout and the first turns of the load run, but doesn't promise that the load
        // is over. Callers that need the content wait for Face::loaded themselves.
        settle();
        return *view;
    }
    // Writes one line of text on each page and returns a local file address, which tests hand out
    // as the signed link so the PDF opens without a network. The file name is fixed, so a second
    // call on the same Rig replaces the first file. It is closed before returning, so that all
    // bytes are written when the reader opens it.
    QUrl writePDF(int pages)
    {
        QList<QStringList> content;
        for (int i = 1; i <= pages; ++i)
            content << QStringList{QStringLiteral("Page %1 of the sky.").arg(i)};
        QFile f(dir.filePath(QStringLiteral("sky.pdf")));
        f.open(QIODevice::WriteOnly);
        f.write(makePDF(content));
        f.close();
        return QUrl::fromLocalFile(f.fileName());
    }
    QLineEdit* outside() const { return window->findChild<QLineEdit*>(QStringLiteral("outside")); }
};


// Each test body builds its own Rig on the stack, so no repository, model or window is carried
// over. Q_OBJECT in a .cpp file needs the .moc included at the end.
class SourceReaderViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadingFaceBeforeTheContent()
    {
        Rig rig;
        // Holding before make() keeps the load open, so the loading face stands still until
        // succeed() is called below.
        auto held = rig.repo.content.hold();
        rig.inputs.sources = {linked(0, QStringLiteral("slides.pdf"), QStringLiteral("application/pdf"))};
        SourceReaderView& view = rig.make();
        QCOMPARE(view.face(), Face::loading);
        QCOMPARE(view.loadingText(), QStringLiteral("Loading source…"));
        QVERIFY(!view.readerBar()->isVisible());
        QCOMPARE(view.header()->titleLabel()->text(), QStringLiteral("Opening source…"));
        // The placeholder title has no tooltip; the tooltip appears together with the real title.
        QCOMPARE(view.header()->titleLabel()->toolTip(), QString());
        QCOMPARE(view.header()->kindTile()->kind(), SourceKind::pdf); // from the linked entry
        held->succeed(textContent());
        QTRY_COMPARE(view.face(), Face::loaded);
        QVERIFY(view.readerBar()->isVisible());
        QCOMPARE(view.header()->titleLabel()->text(), QStringLiteral("Notes on light"));
        QCOMPARE(view.header()->titleLabel()->toolTip(), QStringLiteral("Notes on light"));
        // The linked entry called the file a PDF, but the loaded content says text/plain, and the
        // content's own type wins once it is there.
        QCOMPARE(view.header()->kindTile()->kind(), SourceKind::text);
    }

    void aSourceMissingFromTheLinkedFilesShowsTheTextIcon()
    {
        Rig rig;
        // The handle isn't kept because the load is never meant to finish here; the Rig's
        // destructor fails it. Entry 7 below is a PDF with another id, so its kind must not be
        // taken for the open source.
        rig.repo.content.hold();
        rig.inputs.sources = {linked(7, QStringLiteral("other.pdf"), QStringLiteral("application/pdf"))};
        SourceReaderView& view = rig.make();
        QCOMPARE(view.header()->kindTile()->kind(), SourceKind::text);
    }

    void badRepliesShowTheFailureFace_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("undecodable reply") << 0;
        QTest::newRow("HTTP error") << 1;
        QTest::newRow("connection lost") << 2;
    }
    void badRepliesShowTheFailureFace()
    {
        QFETCH(int, kind);
        Rig rig;
        // Three different families of error, from reading the reply, from the server and from the
        // connection, have to end in the same face.
        if (kind == 0)
            rig.repo.content.failWith(DecodingError(DecodingError::Kind::typeMismatch, QStringLiteral("sections"), QStringLiteral("expected an array")));
        else if (kind == 1)
            rig.repo.content.failWith(RailwayClientError::server(QStringLiteral("internal"), QStringLiteral("Broken"), true));
        else
            rig.repo.content.failWith(TransportError(TransportError::Kind::networkConnectionLost));
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::failed);
        QCOMPARE(view.failurePanel()->title(), QStringLiteral("Couldn’t open source"));
        QVERIFY(!view.failurePanel()->description().isEmpty());
        QCOMPARE(view.failurePanel()->actionButton()->text(), QStringLiteral("Try Again"));
        // A failed opening keeps the placeholder title and is shown in the panel alone: the banner
        // stays hidden and the host hears nothing.
        QCOMPARE(view.header()->titleLabel()->text(), QStringLiteral("Opening source…"));
        QVERIFY(!view.banner()->isVisible());
        QVERIFY(rig.calls.isEmpty());
    }

    // The failure face appears while focus stays where it was: it is told as it appears, once, and
    // again for each Try Again that fails once more.
    void eachFailureToOpenIsTold()
    {
        Rig rig;
        rig.repo.content.failWith(TransportError(TransportError::Kind::notConnectedToInternet));
        // Made before the screen so that the announcement of the very first failure is caught.
        AnnouncementLog said;
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::failed);
        const QString told = view.failurePanel()->toldText();
        QVERIFY(told.startsWith(QStringLiteral("Couldn’t open source. ")));
        QTRY_COMPARE(said.texts().count(told), 1);
        // The wait above proves that the message was spoken; turning the loop further and counting
        // again proves that no second one follows.
        settle();
        QCOMPARE(said.texts().count(told), 1);
        // Counting starts at 2 because the first failure has already been told once, so press
        // equals the total expected after that click.
        for (int press = 2; press <= 3; ++press) {
            QTest::mouseClick(view.failurePanel()->actionButton(), Qt::LeftButton);
            QTRY_COMPARE(view.face(), Face::failed);
            QTRY_COMPARE(said.texts().count(told), press);
            settle();
            QCOMPARE(said.texts().count(told), press);
        }
    }

    void tryAgainStartsALoadEachTime()
    {
        Rig rig;
        rig.repo.content.failWith(TransportError(TransportError::Kind::notConnectedToInternet));
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::failed);
        const int before = rig.repo.content.calls;
        // Each press loads again; the screen never retries on its own.
        QTest::mouseClick(view.failurePanel()->actionButton(), Qt::LeftButton);
        // The face is already failed before the click, so waiting for the face alone would pass at
        // once. The growing number of calls shows that a new load began.
        QTRY_COMPARE(rig.repo.content.calls, before + 1);
        QTRY_COMPARE(view.face(), Face::failed);
        QTest::mouseClick(view.failurePanel()->actionButton(), Qt::LeftButton);
        QTRY_COMPARE(rig.repo.content.calls, before + 2);
        QTRY_COMPARE(view.face(), Face::failed);
        settle();
        QCOMPARE(rig.repo.content.calls, before + 2);
        // A press that finds the source there shows it.
        rig.repo.content.answerError = nullptr;
        // The error set by failWith() stays for later calls, as the repeated failures above show.
        // It therefore has to be cleared as well as an answer given before a press can succeed.
        rig.repo.content.answer = textContent();
        QTest::mouseClick(view.failurePanel()->actionButton(), Qt::LeftButton);
        QTRY_COMPARE(view.face(), Face::loaded);
    }

    void theBannerShowsOverEveryFace_data()
    {
        QTest::addColumn<int>("face");
        QTest::newRow("loading") << int(Face::loading);
        QTest::newRow("failed") << int(Face::failed);
        QTest::newRow("loaded") << int(Face::loaded);
    }
    void theBannerShowsOverEveryFace()
    {
        QFETCH(int, face);
        // Each face is reached through the repository: a held reply stays on loading, a failing
        // one ends in failed, and the default answer ends in loaded.
        Rig rig;
        if (face == int(Face::loading))
            rig.repo.content.hold();
        if (face == int(Face::failed))
            rig.repo.content.failWith(TransportError(TransportError::Kind::timedOut));
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(int(view.face()), face);
        // Backend text is shown as typed, never as markup.
        test::AnnouncementLog said;
        // The log starts after the face has been reached, and its whole list is compared below, so
        // any other announcement in that span would fail the test too.
        rig.model->setReaderError(QStringLiteral("<b>The source</b> could not be refreshed."));
        settle();
        QVERIFY(view.banner()->isVisible());
        // The banner says itself as it appears.
        QCOMPARE(said.texts(), QStringList{QStringLiteral("<b>The source</b> could not be refreshed.")});
        QCOMPARE(view.banner()->shownText(), QStringLiteral("<b>The source</b> could not be refreshed."));
        // Dismissing clears the error in the model, and the banner follows the model. It isn't
        // merely hidden, so the same path can show the next error.
        QTest::mouseClick(view.banner()->dismissButton(), Qt::LeftButton);
        QVERIFY(!rig.model->readerError());
        QVERIFY(!view.banner()->isVisible());
        rig.model->setReaderError(QStringLiteral("Another failure."));
        // Checked without turning the event loop: setting the error has to show the banner at
        // once.
        QVERIFY(view.banner()->isVisible());
        QCOMPARE(view.banner()->message(), QStringLiteral("Another failure."));
        QCOMPARE(said.texts().last(), QStringLiteral("Another failure."));
    }

    void aLongBannerMessageTakesTwoLines()
    {
        Rig rig;
        SourceReaderView& view = rig.make(QSize(600, 700));
        QTRY_COMPARE(view.face(), Face::loaded);
        // Eight copies make about 400 characters, far more than two lines hold at a width of 600,
        // so the second line has to be cut with an ellipsis.
        rig.model->setReaderError(QString(QStringLiteral("The source link expired and could not be refreshed. ")).repeated(8));
        settle();
        const QStringList lines = view.banner()->shownText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QStringLiteral("…")));
        QVERIFY(view.banner()->height() >= 36);
    }

    void escapeClosesOneThingAtATime()
    {
        Rig rig;
        rig.inputs.sources = {linked(0, QStringLiteral("Notes"))};
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        // Everything Escape can close is opened together. The presses below then pin the order:
        // the file switcher, the highlight's menu, the search text, the sidebar. Each check also
        // shows that the next item in line is still there.
        rig.model->setActiveSidebar(Mode::search);
        rig.model->setSearchQuery(QStringLiteral("light"));
        view.updatePresentation([](SourceReaderPresentation& s) {
            s.annotationMenuPresentedID = idOf(4);
            s.sourceSwitcherPresented = true;
        });
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(!view.presentation().sourceSwitcherPresented);
        QCOMPARE(view.presentation().annotationMenuPresentedID, std::optional<QUuid>(idOf(4)));
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(!view.presentation().annotationMenuPresentedID);
        QCOMPARE(rig.model->searchQuery(), QStringLiteral("light"));
        QTest::keyClick(&view, Qt::Key_Escape);
        QCOMPARE(rig.model->searchQuery(), QString());
        QCOMPARE(rig.model->activeSidebar(), std::optional<Mode>(Mode::search));
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(!rig.model->activeSidebar());
        // With nothing left to close, a fifth press changes nothing, and the empty list of calls
        // shows that Escape doesn't close the screen itself.
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(!rig.model->activeSidebar());
        QVERIFY(rig.calls.isEmpty());
    }

    void arrowsMoveTheSearchSelectionOnlyInSearch_data()
    {
        QTest::addColumn<std::optional<Mode>>("mode");
        QTest::addColumn<bool>("moves");
        QTest::newRow("search") << std::optional<Mode>(Mode::search) << true;
        QTest::newRow("highlights") << std::optional<Mode>(Mode::annotations) << false;
        QTest::newRow("no sidebar") << std::optional<Mode>() << false;
    }
    void arrowsMoveTheSearchSelectionOnlyInSearch()
    {
        QFETCH(std::optional<Mode>, mode);
        QFETCH(bool, moves);
        Rig rig;
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        rig.model->setSearchQuery(QStringLiteral("light"));
        // The search waits on the clock after typing, so moving the clock 300 ms on starts it
        // without real waiting. The results may still need some turns of the event loop, hence the
        // QTRY that follows.
        rig.clock.advance(std::chrono::milliseconds(300));
        QTRY_VERIFY(rig.model->searchResults().size() >= 2);
        // Set only after the search has finished, so all three rows have the same results and
        // differ in nothing but the open sidebar. Two results or more are needed, or Down would
        // have nowhere to go.
        rig.model->setActiveSidebar(mode);
        settle();
        const auto before = rig.model->selectedSearchResultIndex();
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Down);
        // Compares whether the selection moved with whether it should have, so the rows for the
        // other modes check that Down leaves it alone. Up is tried only where Down moved, and must
        // lead back to the starting index.
        QCOMPARE(rig.model->selectedSearchResultIndex() != before, moves);
        if (moves) {
            QTest::keyClick(&view, Qt::Key_Up);
            QCOMPARE(rig.model->selectedSearchResultIndex(), before);
        }
    }

    void shortcutsActOnlyWithFocusInside_data()
    {
        QTest::addColumn<bool>("inside");
        QTest::newRow("focus in the reader") << true;
        QTest::newRow("focus beside it") << false;
    }
    void shortcutsActOnlyWithFocusInside()
    {
        QFETCH(bool, inside);
        Rig rig;
        // A PDF is needed because a text source has no zoom, and the zoom keys would then do
        // nothing in either row.
        rig.repo.content.answer = pdfContent();
        rig.repo.signedURL.answer = rig.writePDF(2);
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        QWidget* target = inside ? static_cast<QWidget*>(&view) : rig.outside();
        target->setFocus();
        // Focus comes only after the window system has activated the window, so it is waited for;
        // a key sent earlier would test something else.
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(rig.model->activeSidebar() == Mode::search, inside);
        QCOMPARE(view.presentation().searchFocused, inside);
        // Each zoom key moves by 10: Plus gives 110, Equal, the same key without Shift on many
        // keyboards, gives 120, and Minus goes back to 110. With focus beside the reader the value
        // stays at 100 throughout.
        QTest::keyClick(target, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(rig.model->zoomPercent(), inside ? 110 : 100);
        QTest::keyClick(target, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(rig.model->zoomPercent(), inside ? 120 : 100);
        QTest::keyClick(target, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(rig.model->zoomPercent(), inside ? 110 : 100);
    }

    void zoomCommandsHoldTheBoundsAndSkipOtherKinds()
    {
        Rig rig;
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        view.zoom(+1);
        QCOMPARE(rig.model->zoomPercent(), 100); // a text source has no zoom
        QVERIFY(!view.banner()->isVisible());

        Rig pdf;
        pdf.repo.content.answer = pdfContent();
        pdf.repo.signedURL.answer = pdf.writePDF(1);
        SourceReaderView& pv = pdf.make();
        QTRY_COMPARE(pv.face(), Face::loaded);
        // The range runs from 50 to 250, and a step at either end leaves the value where it is.
        pdf.model->setZoomPercent(250);
        pv.zoom(+1);
        QCOMPARE(pdf.model->zoomPercent(), 250);
        pdf.model->setZoomPercent(50);
        pv.zoom(-1);
        QCOMPARE(pdf.model->zoomPercent(), 50);
        // A step from 55 would give 45, so it is cut to the lower bound of 50. The value thus
        // stops at the bound; the step isn't refused.
        pdf.model->setZoomPercent(55);
        QTest::mouseClick(pv.readerBar()->zoomOutButton(), Qt::LeftButton);
        QCOMPARE(pdf.model->zoomPercent(), 50);
    }

    // In the source pane of a small window a PDF's bar keeps its zoom buttons: the zoom's value and
    // divider give way, then the room between the controls, never the buttons; nothing overlaps.
    void aNarrowPaneKeepsTheZoomButtons_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("zoomValue");
        QTest::newRow("source pane at 800") << 360 << false;
        QTest::newRow("source pane at 980") << 520 << true;
        QTest::newRow("wide") << 900 << true;
    }
    void aNarrowPaneKeepsTheZoomButtons()
    {
        QFETCH(int, width);
        QFETCH(bool, zoomValue);
        Rig pdf;
        // The study tools add their tabs to the bar, which makes this the tightest case for the
        // space left to the zoom controls.
        pdf.inputs.showsStudyTools = true; // as the canvas's companion shows it
        pdf.repo.content.answer = pdfContent();
        pdf.repo.signedURL.answer = pdf.writePDF(3);
        SourceReaderView& view = pdf.make(QSize(width, 600));
        QTRY_COMPARE(view.face(), Face::loaded);
        SourceReaderBar* bar = view.readerBar();
        // The position label is waited for because the bar isn't complete as soon as the content
        // has loaded.
        QTRY_VERIFY(bar->positionLabel()->isVisible());
        QVERIFY(bar->zoomOutButton()->isVisible());
        QVERIFY(bar->zoomInButton()->isVisible());
        // Only direct children are gathered, since geometry() is relative to the parent and can be
        // compared with the bar's rectangle or with one another only on that level. A nested child
        // would also seem to overlap its own container.
        QList<QWidget*> shown;
        for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                shown << w;
        // The zoom value is recognised as a visible label ending in "%". It must be gone at 360
        // and present at 520 and 900.
        QCOMPARE(std::any_of(shown.cbegin(), shown.cend(),
                             [](QWidget* w) { return qobject_cast<QLabel*>(w) && static_cast<QLabel*>(w)->text().endsWith(u'%'); }),
                 zoomValue);
        // Starting k at i + 1 takes each pair once and keeps a control from being compared with
        // itself.
        for (qsizetype i = 0; i < shown.size(); ++i) {
            QVERIFY(bar->rect().contains(shown[i]->geometry()));
            for (qsizetype k = i + 1; k < shown.size(); ++k)
                QVERIFY2(!shown[i]->geometry().intersects(shown[k]->geometry()),
                         qPrintable(shown[i]->objectName() + QStringLiteral(" and ") + shown[k]->objectName()));
        }
        QTest::mouseClick(bar->zoomInButton(), Qt::LeftButton);
        QCOMPARE(pdf.model->zoomPercent(), 110);
    }

    void searchKeepsItsQueryAndAsksForFocus()
    {
        Rig rig;
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        rig.model->setActiveSidebar(Mode::questions);
        // The spy must exist before searchSource() is called, because the request is already
        // counted straight after the call, without an event loop turn.
        QSignalSpy focus(&view, &SourceReaderView::searchFocusRequested);
        view.searchSource();
        QCOMPARE(rig.model->activeSidebar(), std::optional<Mode>(Mode::search));
        QCOMPARE(focus.count(), 1);
        rig.model->setSearchQuery(QStringLiteral("blue"));
        // Calling it again while search is open leaves the sidebar open and the query as it was,
        // and asks for focus once more. That differs from a click on the search tab, which closes
        // an open search.
        view.searchSource();
        QCOMPARE(rig.model->searchQuery(), QStringLiteral("blue"));
        QCOMPARE(rig.model->activeSidebar(), std::optional<Mode>(Mode::search));
        QCOMPARE(focus.count(), 2);
    }

    void theSearchTabAsksForFocusOnTheNextTurn()
    {
        Rig rig;
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        QSignalSpy focus(&view, &SourceReaderView::searchFocusRequested);
        QTest::mouseClick(view.readerBar()->tab(Mode::search), Qt::LeftButton);
        QCOMPARE(rig.model->activeSidebar(), std::optional<Mode>(Mode::search));
        // The mode changes within the click, but the focus request must not have been sent yet; it
        // is expected in a later turn of the event loop.
        QCOMPARE(focus.count(), 0);
        QTRY_COMPARE(focus.count(), 1);
        // Clicking the open mode closes it and asks for nothing.
        QTest::mouseClick(view.readerBar()->tab(Mode::search), Qt::LeftButton);
        QVERIFY(!rig.model->activeSidebar());
        settle();
        QCOMPARE(focus.count(), 1);
    }

    void typingResetsTheListedResults()
    {
        Rig rig;
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        // 15 stands for a list that has been extended twice from its starting 5. Any change of the
        // query has to bring it back to 5.
        view.updatePresentation([](SourceReaderPresentation& s) { s.visibleSearchResultCount = 15; });
        rig.model->setSearchQuery(QStringLiteral("l"));
        // The clock hasn't moved, so the reset comes from the typing itself and not from new
        // results. Clearing the query below resets the list in the same way.
        QCOMPARE(view.presentation().visibleSearchResultCount, 5);
        view.updatePresentation([](SourceReaderPresentation& s) { s.visibleSearchResultCount = 15; });
        rig.model->setSearchQuery(QString());
        QCOMPARE(view.presentation().visibleSearchResultCount, 5);
    }

    void tabCountsAndStudyTools_data()
    {
        QTest::addColumn<bool>("tools");
        QTest::newRow("with study tools") << true;
        QTest::newRow("search only") << false;
    }
    void tabCountsAndStudyTools()
    {
        QFETCH(bool, tools);
        Rig rig;
        rig.inputs.showsStudyTools = tools;
        // One green and one pink highlight, because green is treated differently: the tab counts
        // only the pink one, while the text reader still receives both.
        rig.repo.annotations.answer = {highlight(1, SourceAnnotationColor::green, QStringLiteral("Sunlight")),
                                       highlight(2, SourceAnnotationColor::pink, QStringLiteral("Blue light"))};
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        SourceReaderBar* bar = view.readerBar();
        QVERIFY(bar->tab(Mode::search));
        // Before a search the tab has no count at all, which isn't the same as a count of 0; the
        // questions tab does show "0" when there are none.
        QVERIFY(!bar->tab(Mode::search)->countText());
        // Without study tools tab() returns null for these modes, so the pointer must be tested
        // before use. Search is there in both rows.
        QCOMPARE(bool(bar->tab(Mode::annotations)), tools);
        QCOMPARE(bool(bar->tab(Mode::questions)), tools);
        if (tools) {
            QCOMPARE(bar->tab(Mode::annotations)->countText().value_or(QString()), QStringLiteral("1"));
            QCOMPARE(bar->tab(Mode::questions)->countText().value_or(QString()), QStringLiteral("0"));
        }
        // The text reader marks nothing without the study tools.
        QCOMPARE(view.contentArea()->textReader()->inputs().annotations.size(), tools ? 2 : 0);
        QCOMPARE(view.contentArea()->textReader()->inputs().allowsHighlighting, tools);
        rig.model->setSearchQuery(QStringLiteral("light"));
        rig.clock.advance(std::chrono::milliseconds(300));
        QTRY_VERIFY(!rig.model->searchResults().isEmpty());
        // The count appears once results exist, in the row without study tools as well.
        QCOMPARE(bar->tab(Mode::search)->countText().value_or(QString()), QString::number(rig.model->searchResults().size()));
    }

    void thePillFollowsHoverElseTheOpenMode()
    {
        Rig rig;
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        SourceReaderBar* bar = view.readerBar();
        // No open mode and no hover means no pill, expressed as a null rectangle.
        QVERIFY(bar->pillRect().isNull());
        rig.model->setActiveSidebar(Mode::questions);
        QCOMPARE(bar->pillRect(), QRectF(bar->tab(Mode::questions)->geometry()));
        // Hovering Citations while Questions is open moves the pill to Citations; ending the hover
        // takes it back to Questions. The open mode itself doesn't change.
        view.updatePresentation([](SourceReaderPresentation& s) { s.hoveredReaderMode = Mode::citations; });
        QCOMPARE(bar->pillRect(), QRectF(bar->tab(Mode::citations)->geometry())); // reduce motion: no slide
        view.updatePresentation([](SourceReaderPresentation& s) { s.hoveredReaderMode.reset(); });
        QCOMPARE(bar->pillRect(), QRectF(bar->tab(Mode::questions)->geometry()));
        rig.model->setActiveSidebar(std::nullopt);
        QVERIFY(bar->pillRect().isNull());
    }

    void aNarrowPDFBarIsCompact()
    {
        Rig rig;
        rig.repo.content.answer = pdfContent();
        rig.repo.signedURL.answer = rig.writePDF(3);
        SourceReaderView& view = rig.make(QSize(650, 700));
        QTRY_COMPARE(view.face(), Face::loaded);
        QVERIFY(view.readerBar()->isCompact());
        QCOMPARE(view.readerBar()->tab(Mode::search)->size(), QSize(34, 34));
        // The page count comes from the opened document and can arrive after the loaded face, so
        // it is waited for before the label is read.
        QTRY_COMPARE(view.presentation().pdfPageCount, 3);
        QCOMPARE(view.readerBar()->positionLabel()->text(), QStringLiteral("Page 1 of 3"));
        // On page 1 there is nothing before, so the button is disabled; Next then moves the
        // model's page to 2.
        QVERIFY(!view.readerBar()->previousButton()->isEnabled());
        QTest::mouseClick(view.readerBar()->nextButton(), Qt::LeftButton);
        QCOMPARE(rig.model->selectedPage(), 2);
        // Every control stays inside the bar.
        for (QWidget* w : view.readerBar()->findChildren<QWidget*>())
            if (w->isVisible() && w->parentWidget() == view.readerBar())
                QVERIFY2(view.readerBar()->rect().contains(w->geometry()), qPrintable(w->metaObject()->className()));

        // At the same width of 650 a text source's bar keeps its full form, so the compact form
        // depends on the kind of source as well as on the width.
        Rig text;
        SourceReaderView& tv = text.make(QSize(650, 700));
        QTRY_COMPARE(tv.face(), Face::loaded);
        QVERIFY(!tv.readerBar()->isCompact());
        QCOMPARE(tv.readerBar()->positionLabel()->text(), QStringLiteral("Section 1 of 2"));
    }

    void windowControlsFollowTheCallbacks_data()
    {
        QTest::addColumn<bool>("popOut");
        QTest::addColumn<bool>("detached");
        QTest::addColumn<int>("width");
        QTest::newRow("beside the canvas") << true << false << 520;
        QTest::newRow("detached window") << false << true << 520;
        // The source pane of an 800-point window.
        QTest::newRow("narrow pane beside the canvas") << true << false << 360;
        QTest::newRow("narrow detached window") << false << true << 360;
    }
    void windowControlsFollowTheCallbacks()
    {
        QFETCH(bool, popOut);
        QFETCH(bool, detached);
        QFETCH(int, width);
        // The callbacks are set before make(), and the header shows a button for each one that
        // exists: popOut alone beside the canvas, showCanvas and returnToSplit in a detached
        // window.
        Rig rig;
        if (popOut)
            rig.inputs.popOut = [&rig] { rig.calls << QStringLiteral("popOut"); };
        if (detached) {
            rig.inputs.showCanvas = [&rig] { rig.calls << QStringLiteral("showCanvas"); };
            rig.inputs.returnToSplit = [&rig] { rig.calls << QStringLiteral("returnToSplit"); };
        }
        // The narrowest widths still fit every control.
        SourceReaderView& view = rig.make(QSize(width, 600));
        // Confirms that the window really took the requested width. If a minimum size had widened
        // it, the fit checks below would pass for a width nobody asked about.
        QCOMPARE(view.width(), width);
        SourceReaderHeader* header = view.header();
        QCOMPARE(header->popOutButton()->isVisible(), popOut);
        QCOMPARE(header->showCanvasButton()->isVisible(), detached);
        QCOMPARE(header->returnToSplitButton()->isVisible(), detached);
        QVERIFY(header->switchButton()->isVisible());
        QVERIFY(header->closeButton()->isVisible());
        // Hidden buttons are skipped because their geometry says nothing about the layout on
        // screen.
        for (QWidget* b : {static_cast<QWidget*>(header->popOutButton()), static_cast<QWidget*>(header->showCanvasButton()),
                           static_cast<QWidget*>(header->returnToSplitButton()),
                           static_cast<QWidget*>(header->switchButton()), static_cast<QWidget*>(header->closeButton())})
            if (b->isVisible())
                QVERIFY(header->rect().contains(b->geometry()));
        // The caption has to end before the first button on its right, so a narrow header may
        // shorten it but not push it under the controls.
        QVERIFY(header->caption()->geometry().right() < header->switchButton()->geometry().left());
        QVERIFY(header->titleLabel()->geometry().right() <= header->width());
        QVERIFY(!header->switchButton()->isEnabled()); // no files anywhere
        QTest::mouseClick(header->closeButton(), Qt::LeftButton);
        QCOMPARE(rig.calls.last(), QStringLiteral("close"));
    }

    // The title is cut only when it cannot fit the row; the space after it gives way first.
    void titleKeepsItsWordsInANarrowReader_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("whole");
        const QString longTitle = QStringLiteral("Cellular respiration lecture notes, all three stages with worked examples");
        QTest::newRow("beside the canvas at 800") << 360 << QStringLiteral("Cellular Respiration Lecture") << true;
        QTest::newRow("wide reader") << 1200 << longTitle << true;
        QTest::newRow("long title, narrow reader") << 360 << longTitle << false;
    }
    void titleKeepsItsWordsInANarrowReader()
    {
        QFETCH(int, width);
        QFETCH(QString, title);
        QFETCH(bool, whole);
        Rig rig;
        rig.repo.content.answer = textContent(title);
        SourceReaderView& view = rig.make(QSize(width, 600));
        QTRY_COMPARE(view.face(), Face::loaded);
        QLabel* label = view.header()->titleLabel();
        // The tooltip carries the complete title whether or not the label had to cut it.
        QCOMPARE(label->toolTip(), title);
        QCOMPARE(label->text() == title, whole);
        // The row leaves 16 on its right, so at a width of 360 the label may reach 344 at most. A
        // cut title must also reach beyond 360 - 16 - 60 = 284, which shows that it used the room
        // it had before it was shortened.
        QVERIFY(label->geometry().right() <= width - 16);
        if (!whole) // cut at the row's end, not 180 before it
            QVERIFY(label->geometry().right() > width - 16 - 60);
    }

    void withoutCloseActionTheButtonDismisses()
    {
        Rig rig;
        // The Rig sets a close action by default; it has to be removed for the button to fall back
        // to dismiss.
        rig.inputs.closeAction = nullptr;
        rig.inputs.dismiss = [&rig] { rig.calls << QStringLiteral("dismiss"); };
        SourceReaderView& view = rig.make();
        QTest::mouseClick(view.header()->closeButton(), Qt::LeftButton);
        QCOMPARE(rig.calls, QStringList{QStringLiteral("dismiss")});
    }

    void theSwitcherBackdropOnlyClosesIt()
    {
        Rig rig;
        rig.inputs.workspaceSources = {workspaceItem(3, QStringLiteral("cell_biology--notes.pdf"))};
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        SourceReaderHeader* header = view.header();
        QVERIFY(header->switchButton()->isEnabled()); // workspace files alone enable it
        QTest::mouseClick(header->switchButton(), Qt::LeftButton);
        QVERIFY(view.presentation().sourceSwitcherPresented);
        QVERIFY(view.fileSwitcher()->isVisible());
        // A click on the close button while open lands on the backdrop: only the switcher closes.
        const QPoint onClose = header->closeButton()->mapTo(&view, header->closeButton()->rect().center());
        // The point was mapped into the view's coordinates and is used in the switcher's, which
        // holds because the switcher covers the view from its top left corner. The same spot on
        // the header's button closes the screen once the switcher is gone, as the next click
        // shows.
        QTest::mouseClick(view.fileSwitcher(), Qt::LeftButton, {}, onClose);
        QVERIFY(!view.presentation().sourceSwitcherPresented);
        QVERIFY(rig.calls.isEmpty());
        QTest::mouseClick(header->closeButton(), Qt::LeftButton);
        QCOMPARE(rig.calls, QStringList{QStringLiteral("close")});
        // The switch button toggles, and the switcher's hovered row goes with it.
        QTest::mouseClick(header->switchButton(), Qt::LeftButton);
        // Stands for a pointer over a row. Closing has to clear this id too, or the next opening
        // would start with a row still tinted.
        view.updatePresentation([](SourceReaderPresentation& s) { s.hoveredSourceSwitcherID = idOf(3); });
        view.toggleSourceSwitcher();
        QVERIFY(!view.presentation().sourceSwitcherPresented);
        QVERIFY(!view.presentation().hoveredSourceSwitcherID);
    }

    // Beside the screen (the canvas, the thread, the composer) a press closes the switcher and
    // goes on to what it landed on.
    void aPressOutsideTheScreenClosesTheSwitcher()
    {
        Rig rig;
        rig.inputs.sources = {linked(0, QStringLiteral("Notes on light"))};
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        view.toggleSourceSwitcher();
        QVERIFY(view.fileSwitcher()->isVisible());
        auto* outside = rig.window->findChild<QLineEdit*>(QStringLiteral("outside"));
        // A press beside the screen both closes the switcher and gives the field its focus, while
        // a press on the backdrop inside the screen is used up by closing.
        QTest::mouseClick(outside, Qt::LeftButton);
        QVERIFY(!view.presentation().sourceSwitcherPresented);
        QVERIFY(!view.fileSwitcher()->isVisible());
        QTRY_VERIFY(outside->hasFocus());
        QVERIFY(rig.calls.isEmpty());
    }

    // New inputs while the switcher is open (a question sent beside it) leave its panel whole:
    // the rows made again are laid out before the panel takes its size.
    void theOpenSwitcherKeepsItsSizeWhenInputsChange()
    {
        Rig rig;
        rig.inputs.sources = {linked(0, QStringLiteral("Notes on light")), linked(5, QStringLiteral("Second file"))};
        rig.inputs.workspaceSources = {workspaceItem(6, QStringLiteral("third.pdf"))};
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        view.toggleSourceSwitcher();
        const QRect before = view.fileSwitcher()->panelRect();
        // Makes sure that the panel had a real size for its three rows before the comparison, so
        // two collapsed rectangles can't pass as equal.
        QVERIFY(before.height() > 3 * 40);
        SourceQuestionAnchor asked;
        asked.questionID = idOf(20);
        asked.notebookID = idOf(21);
        asked.sourceID = kSource;
        asked.questionText = QStringLiteral("Why is the sky blue?");
        // A copy with one more question and the same files. The rows may be made again, but their
        // number and the panel's size must not change.
        SourceReaderViewInputs next = rig.inputs;
        next.supplementalQuestions = {asked};
        view.setInputs(next);
        // Compared straight after setInputs(), so the size has to be right within the call and not
        // one turn later; the check is repeated after settle() to catch a late change.
        QCOMPARE(view.fileSwitcher()->panelRect(), before);
        for (SourceFileRow* row : view.fileSwitcher()->panel()->rows())
            QVERIFY(row->isVisible());
        settle();
        QCOMPARE(view.fileSwitcher()->panelRect(), before);
    }

    void filesPanelLists_data()
    {
        QTest::addColumn<int>("linkedCount");
        QTest::addColumn<int>("workspaceCount");
        QTest::addColumn<QStringList>("texts");
        // Titles are shown without their extension and with underscores as spaces, so "file_1.pdf"
        // is expected as "file 1". With nothing linked, a sentence takes the place of the rows.
        QTest::newRow("nothing linked") << 0 << 2
                                        << QStringList{"IN THIS NOTEBOOK", "No files are linked to this notebook yet.",
                                                       "ADD FROM WORKSPACE", "file 1", "file 2"};
        QTest::newRow("eight unlinked: the first five")
            << 1 << 9
            << QStringList{"IN THIS NOTEBOOK", "Notes on light", "ADD FROM WORKSPACE", "file 2", "file 3", "file 4",
                           "file 5", "file 6"};
        // The one workspace file is the linked one, so nothing is left to add and the second
        // heading goes as well.
        QTest::newRow("everything linked") << 1 << 1 << QStringList{"IN THIS NOTEBOOK", "Notes on light"};
    }
    void filesPanelLists()
    {
        QFETCH(int, linkedCount);
        QFETCH(int, workspaceCount);
        QFETCH(QStringList, texts);
        Rig rig;
        if (linkedCount)
            rig.inputs.sources = {linked(0, QStringLiteral("Notes on light"))};
        // When a file is linked, workspace entry 1 gets the same id and has to be left out of the
        // second list. Of nine entries eight remain, and the first five are shown: file 2 to file
        // 6.
        for (int n = 1; n <= workspaceCount; ++n)
            rig.inputs.workspaceSources << workspaceItem(n == 1 && linkedCount ? 0 : n, QStringLiteral("file_%1.pdf").arg(n));
        SourceReaderView& view = rig.make();
        // The lists come from the inputs, so the panel can be opened without waiting for the
        // content to load.
        view.toggleSourceSwitcher();
        QCOMPARE(view.fileSwitcher()->panel()->shownTexts(), texts);
        // The panel sits below the switch button, inside the screen.
        QVERIFY(view.rect().contains(view.fileSwitcher()->panelRect()));
    }

    void fileRowsCloseTheSwitcherFirst()
    {
        Rig rig;
        rig.inputs.sources = {linked(0, QStringLiteral("Notes on light")), linked(5, QStringLiteral("Second file"))};
        rig.inputs.workspaceSources = {workspaceItem(6, QStringLiteral("third.pdf"))};
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        // Asks for the rows again at each use, because the panel can make them anew between
        // openings and a kept pointer might be dead.
        const auto rowsNow = [&view] { return view.fileSwitcher()->panel()->rows(); };
        view.toggleSourceSwitcher();
        QCOMPARE(rowsNow().size(), 3);
        // Rows run through the notebook's files first and the workspace's after them: 0 is the
        // open file, 1 another linked file, 2 a file not yet linked. The three clicks below end in
        // nothing, select and link.
        QVERIFY(rowsNow()[0]->isCurrent());
        QVERIFY(!rowsNow()[1]->isCurrent());
        QCOMPARE(rowsNow()[2]->kind(), SourceKind::pdf);
        // The current file only closes the panel.
        QTest::mouseClick(rowsNow()[0], Qt::LeftButton);
        QVERIFY(!view.presentation().sourceSwitcherPresented);
        QVERIFY(rig.calls.isEmpty());
        view.toggleSourceSwitcher();
        QTest::mouseClick(rowsNow()[1], Qt::LeftButton);
        QVERIFY(!view.presentation().sourceSwitcherPresented);
        QCOMPARE(rig.calls, QStringList{QStringLiteral("select ") + idOf(5).toString(QUuid::WithoutBraces)});
        view.toggleSourceSwitcher();
        QTest::mouseClick(rowsNow()[2], Qt::LeftButton);
        QCOMPARE(rig.calls.last(), QStringLiteral("link ") + idOf(6).toString(QUuid::WithoutBraces));
    }

    // A file row's hover tint comes in and goes over an ease-out of 0.12 s; under reduce motion at once.
    void fileRowHoverEases_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }
    void fileRowHoverEases()
    {
        QFETCH(bool, reduceMotion);
        Rig rig;
        // Replaces the reduce motion setting that the Rig's constructor has just made; the Rig's
        // destructor clears it again.
        TovanMotionPreference::shared().setOverride(reduceMotion);
        rig.inputs.sources = {linked(0, QStringLiteral("Notes on light")), linked(5, QStringLiteral("Second file"))};
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        view.toggleSourceSwitcher();
        // Index 1 is "Second file", whose id is the one set as hovered below.
        SourceFileRow* row = view.fileSwitcher()->panel()->rows()[1];
        QCOMPARE(row->hoverProgress(), 0.0);
        view.updatePresentation([](SourceReaderPresentation& s) { s.hoveredSourceSwitcherID = idOf(5); });
        QVERIFY(row->isHovered());
        const QList<QVariantAnimation*> running = runningAnimations(row);
        // Under reduce motion there must be no running animation at all, and the tint jumps to its
        // end value.
        QCOMPARE(running.size(), reduceMotion ? 0 : 1);
        if (!reduceMotion) {
            QCOMPARE(running.first()->duration(), 120);
            QCOMPARE(running.first()->easingCurve().type(), QEasingCurve::OutCubic);
            // The animation is held and finished by hand, so both ends of the fade can be checked
            // without depending on how fast the test runs.
            holdAnimationsAtStart(row);
            QCOMPARE(row->hoverProgress(), 0.0);
            finishAnimations(row);
        }
        QCOMPARE(row->hoverProgress(), 1.0);
        view.updatePresentation([](SourceReaderPresentation& s) { s.hoveredSourceSwitcherID.reset(); });
        if (!reduceMotion) {
            // Going out starts from the full tint, so at the start of the animation the progress
            // is still 1, and it reaches 0 at the end.
            holdAnimationsAtStart(row);
            QCOMPARE(row->hoverProgress(), 1.0);
            finishAnimations(row);
        }
        QCOMPARE(row->hoverProgress(), 0.0);
    }

    void supplementalQuestionsMergeWhileShown()
    {
        Rig rig;
        // Keeping the content back shows that the questions don't wait for it.
        auto held = rig.repo.content.hold();
        SourceQuestionAnchor q;
        q.questionID = idOf(20);
        q.notebookID = idOf(21);
        q.sourceID = kSource;
        q.questionText = QStringLiteral("Why is the sky blue?");
        rig.inputs.supplementalQuestions = {q};
        SourceReaderView& view = rig.make();
        QCOMPARE(rig.model->questions().size(), 1); // merged before the load
        SourceQuestionAnchor second = q;
        second.questionID = idOf(22);
        SourceReaderViewInputs next = rig.inputs;
        // The first question is sent again beside the new one. The total must be 2 and not 3, so
        // merging goes by question id and doesn't simply append.
        next.supplementalQuestions = {q, second};
        view.setInputs(next);
        QCOMPARE(rig.model->questions().size(), 2); // at once, while still loading
        held->succeed(textContent());
        QTRY_COMPARE(view.face(), Face::loaded);
        QCOMPARE(rig.model->questions().size(), 2); // merged again after the load
    }

    void theModelIsTakenOnce()
    {
        Rig rig;
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        SourceReaderModel* first = &view.model();
        // Neither new inputs nor hiding and showing the window may replace the model or start
        // another load, so the address and the number of content calls stay as they were.
        view.setInputs(rig.inputs);
        QCOMPARE(&view.model(), first);
        QCOMPARE(rig.repo.content.calls, 1);
        rig.window->hide();
        rig.window->show();
        settle();
        QCOMPARE(rig.repo.content.calls, 1); // shown again: no second load
    }

    void savingAMatchedPassageOpensItsMenu()
    {
        Rig rig;
        rig.repo.annotations.answer = {highlight(2, SourceAnnotationColor::pink, QStringLiteral("Blue light"),
                                                 QStringLiteral("Remember this"))};
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        // The menu is already open for the very highlight that will be matched. It has to be
        // closed first, since setting the same id again would be no change.
        view.updatePresentation([](SourceReaderPresentation& s) { s.annotationMenuPresentedID = idOf(2); });
        // The passage differs from the saved "Blue light" in case and in the number of spaces and
        // still counts as the same. The existing highlight is opened with its comment, and yellow
        // isn't used to create a second one.
        view.contentArea()->readerSaveHighlight(passage(QStringLiteral("blue  light")), SourceAnnotationColor::yellow);
        QCOMPARE(rig.model->activeSidebar(), std::optional<Mode>(Mode::annotations));
        QCOMPARE(rig.model->focusedAnnotationID(), std::optional<QUuid>(idOf(2)));
        QCOMPARE(view.presentation().annotationComment, QStringLiteral("Remember this"));
        QVERIFY(!view.presentation().annotationMenuPresentedID); // closed, then reopened next turn
        QTRY_COMPARE(view.presentation().annotationMenuPresentedID, std::optional<QUuid>(idOf(2)));
        QVERIFY(rig.repo.createCalls.isEmpty());

        // Second case: no highlight has this text, so one is created. The sidebar is closed first
        // to show that saving opens it by itself, before the repository has been asked to create
        // anything.
        rig.model->setActiveSidebar(std::nullopt);
        rig.repo.created.answer = highlight(9, SourceAnnotationColor::yellow, QStringLiteral("molecules of the air"));
        view.contentArea()->readerSaveHighlight(passage(QStringLiteral("molecules of the air")), SourceAnnotationColor::yellow);
        QCOMPARE(rig.model->activeSidebar(), std::optional<Mode>(Mode::annotations));
        QTRY_COMPARE(rig.repo.createCalls.size(), 1);
        settle();
        QVERIFY(rig.calls.isEmpty()); // a plain highlight reports nothing
    }

    void marksRouteByKind()
    {
        Rig rig;
        rig.repo.annotations.answer = {highlight(1, SourceAnnotationColor::green, QStringLiteral("Sunlight")),
                                       highlight(2, SourceAnnotationColor::blue, QStringLiteral("Blue light"))};
        SourceQuestionAnchor q;
        q.questionID = idOf(30);
        q.notebookID = idOf(31);
        q.sourceID = kSource;
        q.questionText = QStringLiteral("Q");
        // The model starts on page 1, so page 2 makes the jump caused by selecting the question
        // visible.
        q.locator.pageNumber = 2;
        rig.repo.questions.answer = {q};
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        SourceReaderContentArea* area = view.contentArea();
        area->readerSelectAnnotation(idOf(1));
        QCOMPARE(rig.model->focusedAnnotationID(), std::optional<QUuid>(idOf(1)));
        QVERIFY(!rig.model->activeSidebar()); // a green mark only moves the focus
        // A blue mark, unlike a green one, opens the highlights sidebar at once and its menu in a
        // later turn of the event loop.
        area->readerSelectAnnotation(idOf(2));
        QCOMPARE(rig.model->activeSidebar(), std::optional<Mode>(Mode::annotations));
        QTRY_COMPARE(view.presentation().annotationMenuPresentedID, std::optional<QUuid>(idOf(2)));
        // Selecting a question does three things in the same call: it moves the focus, goes to the
        // question's page, and asks the host to open it with notebook and question.
        area->readerSelectQuestion(idOf(30));
        QCOMPARE(rig.model->focusedQuestionID(), std::optional<QUuid>(idOf(30)));
        QCOMPARE(rig.model->selectedPage(), 2);
        QCOMPARE(rig.calls, QStringList{QStringLiteral("open %1 %2").arg(idOf(31).toString(QUuid::WithoutBraces),
                                                                         idOf(30).toString(QUuid::WithoutBraces))});
        area->readerSelectQuestion(idOf(99)); // gone meanwhile: ignored
        area->readerSelectCitation(idOf(98));
        QCOMPARE(rig.calls.size(), 1);
    }

    void askingReportsTheContextHighlightAfterward_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::newRow("ask") << false;
        QTest::newRow("add to question") << true;
    }
    void askingReportsTheContextHighlightAfterward()
    {
        QFETCH(bool, adding);
        Rig rig;
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        // Holding the creation separates the two reports: the question goes to the host at once,
        // while the highlight for its context is still being made.
        auto held = rig.repo.created.hold();
        const SourceReaderSelection s = passage(QStringLiteral("Blue light"));
        if (adding)
            view.contentArea()->readerAddToQuestion(s);
        else
            view.contentArea()->readerAskQuestion(s);
        QCOMPARE(rig.calls, QStringList{(adding ? QStringLiteral("add ") : QStringLiteral("ask ")) + s.text});
        // The id comes from the repository's reply, so the second report can be sent only after
        // the highlight exists. It names the passage first and then that id, 40 here.
        held->succeed(highlight(40, SourceAnnotationColor::green, s.text));
        QTRY_COMPARE(rig.calls.size(), 2);
        QCOMPARE(rig.calls.last(), QStringLiteral("saved Blue light ") + idOf(40).toString(QUuid::WithoutBraces));
    }

    void aScreenClosedMidTaskIsLeftAlone()
    {
        Rig rig;
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        auto held = rig.repo.created.hold();
        view.contentArea()->readerAskQuestion(passage(QStringLiteral("Blue light")));
        // Set after the screen has loaded, so a count of 1 below can only come from work the model
        // did later, with the screen already gone.
        rig.repo.annotations.answer = {highlight(2, SourceAnnotationColor::pink, QStringLiteral("molecules"))};
        rig.window.reset(); // the screen goes while the highlight is still being made
        // The model is still held by the Rig, so the reply has somewhere to go; the view reference
        // is dead by now and isn't used again.
        held->succeed(highlight(41, SourceAnnotationColor::green, QStringLiteral("Blue light")));
        settle();
        QTRY_COMPARE(rig.model->annotations().size(), 1); // the model's work ran to its end
        QCOMPARE(rig.calls, QStringList{QStringLiteral("ask Blue light")}); // no highlightSaved
    }

    void aMenuReopenedAfterTheScreenClosedDoesNothing()
    {
        Rig rig;
        rig.repo.annotations.answer = {highlight(2, SourceAnnotationColor::pink, QStringLiteral("Blue light"))};
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        // Moves the focus at once and leaves the opening of the menu to a later turn. Destroying
        // the window before that turn is the case under test: the pending step must notice that
        // the screen is gone.
        view.contentArea()->readerSelectAnnotation(idOf(2));
        rig.window.reset();
        settle(); // the deferred reopening finds no screen
        QCOMPARE(rig.model->focusedAnnotationID(), std::optional<QUuid>(idOf(2)));
    }

    void leavingStopsTheLinkRenewal()
    {
        Rig rig;
        rig.repo.content.answer = pdfContent();
        rig.repo.signedURL.answer = rig.writePDF(1);
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        // Checks first that a timer is pending, so that the 0 at the end shows it was stopped and
        // not that none was ever started.
        QVERIFY(rig.clock.pendingTimers() >= 1);
        rig.window.reset();
        settle();
        QCOMPARE(rig.clock.pendingTimers(), 0);
    }

    void openOriginalOnlyForWebLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("offered");
        // Of the three addresses only the https one may be offered and opened; the file and smb
        // schemes are refused.
        QTest::newRow("https page") << QStringLiteral("https://example.org/article") << true;
        QTest::newRow("local file") << QStringLiteral("file:///home/learner/.ssh/id_rsa") << false;
        QTest::newRow("other scheme") << QStringLiteral("smb://server/share") << false;
    }
    void openOriginalOnlyForWebLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, offered);
        Rig rig;
        SourceReaderContent c = textContent();
        c.mimeType = QStringLiteral("text/html");
        c.storagePath = QStringLiteral("ws/abc-web-page");
        c.notice = QStringLiteral("Some <i>images</i> were left out.");
        c.originalURL = QUrl(url);
        rig.repo.content.answer = c;
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        SourceReaderContentArea* area = view.contentArea();
        QVERIFY(area->readableHeader()->isVisible());
        // The notice is plain text, so its tags are expected to appear as typed. It stands above
        // the header with the link to the original.
        QCOMPARE(area->contentNoticeText(), QStringLiteral("Some <i>images</i> were left out."));
        QVERIFY(area->contentNotice()->geometry().bottom() < area->readableHeader()->geometry().top());
        QCOMPARE(area->openOriginalButton()->isVisible(), offered);
        // Called directly, past the button that may be hidden, so openOriginal() has to check the
        // scheme itself. For a refused address the link opener must not be reached.
        area->openOriginal(QUrl(url));
        QCOMPARE(rig.calls, offered ? QStringList{QStringLiteral("opened ") + url} : QStringList{});
    }

    void noOriginalNoHeader()
    {
        Rig rig;
        // The plain text content has neither an original address nor a notice, so the reading area
        // starts without any of the strips above it.
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        QVERIFY(!view.contentArea()->readableHeader()->isVisible());
        QVERIFY(!view.contentArea()->contentNotice()->isVisible());
        QVERIFY(!view.contentArea()->slideNotice()->isVisible());
    }

    void aPDFWaitsForItsLinkThenShowsTheReader()
    {
        Rig rig;
        rig.repo.content.answer = pdfContent();
        // The content loads while the link fails, so the screen counts as loaded but has nothing
        // to open yet. No PDF reader is created in that state, and pdfReader() returns null.
        rig.repo.signedURL.failWith(TransportError(TransportError::Kind::timedOut));
        SourceReaderView& view = rig.make();
        QTRY_COMPARE(view.face(), Face::loaded);
        QCOMPARE(view.contentArea()->choice(), std::optional(sourcereaderscreen::ContentChoice::preparingPDF));
        QVERIFY(view.contentArea()->preparingPDF()->isVisible());
        QVERIFY(!view.contentArea()->pdfReader());

        // From here on the name linked means this Rig and hides the helper function linked().
        Rig linked;
        linked.repo.content.answer = pdfContent();
        linked.repo.signedURL.answer = linked.writePDF(2);
        SourceReaderView& withLink = linked.make();
        QTRY_COMPARE(withLink.contentArea()->choice(), std::optional(sourcereaderscreen::ContentChoice::pdf));
        PDFSourceReader* pdf = withLink.contentArea()->pdfReader();
        QVERIFY(pdf);
        QVERIFY(pdf->value().claimHighlights.isEmpty());
        QVERIFY(pdf->value().contextHighlights.isEmpty());
        QTRY_COMPARE(withLink.presentation().pdfPageCount, 2);
        // A reported count of 0 is raised to 1, so the position label has at least one page to
        // speak of.
        withLink.contentArea()->updatePDFPageCount(0);
        QCOMPARE(withLink.presentation().pdfPageCount, 1);
    }

    void dragTheSplit()
    {
        Rig rig;
        SourceReaderView& view = rig.make(QSize(1000, 700));
        QTRY_COMPARE(view.face(), Face::loaded);
        SourceStudyToolsSplit* split = view.split();
        QVERIFY(!split->handle()->isVisible());
        // With no mode open the reading area takes the full width and there is no handle to drag.
        QCOMPARE(split->contentArea()->width(), split->width());
        rig.model->setActiveSidebar(Mode::annotations);
        settle();
        QVERIFY(split->handle()->isVisible());
        const double W = split->width();
        QCOMPARE(split->paneWidth(), sourcereaderscreen::studyToolsWidth(W, 0.3));
        // The two sides and a divider of 1 fill the split. For a width of 1000 and a pane of 300,
        // the reading area gets 699. The pane is rounded before subtracting, so the whole numbers
        // add up exactly.
        QCOMPARE(split->contentArea()->width(), int(W) - int(std::lround(split->paneWidth())) - 1);
        StudySplitHandle* handle = split->handle();
        const QPoint start = handle->rect().center();
        // Read in the body's space: the handle's place plus the pointer in it.
        const double expected = sourcereaderscreen::dragFraction(handle->pos().x() + start.x() + 60, W, 0.3);
        // The expected share was worked out before this press, because the handle moves along
        // during the drag and its pos() would no longer give the starting place.
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QTest::mouseMove(handle, start + QPoint(60, 0));
        QVERIFY(view.presentation().readerSidebarHandleActive);
        QCOMPARE(view.presentation().readerSidebarFraction, expected);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(QCursor::pos()));
        QVERIFY(!view.presentation().readerSidebarHandleActive);
        // Closed and opened again: the same share.
        const double kept = view.presentation().readerSidebarFraction;
        // The share lives in the presentation and not in the pane, so closing the sidebar doesn't
        // lose it.
        rig.model->setActiveSidebar(std::nullopt);
        rig.model->setActiveSidebar(Mode::annotations);
        QCOMPARE(view.presentation().readerSidebarFraction, kept);
        // One step takes 0.04 from the share, held within the same limits as a drag. The spoken
        // value is made from the pane's width and the full width, so it has to follow the change.
        handle->decrement();
        QCOMPARE(view.presentation().readerSidebarFraction, sourcereaderscreen::clampFraction(kept - 0.04));
        QCOMPARE(handle->accessibleValue(), sourcereaderscreen::handleAccessibleValue(split->paneWidth(), W));
    }

    void theSidebarSlotTakesAWidget()
    {
        Rig rig;
        SourceReaderView& view = rig.make(QSize(1000, 700));
        QTRY_COMPARE(view.face(), Face::loaded);
        auto* sidebar = new QLabel(QStringLiteral("tools"));
        view.setSidebar(sidebar);
        QCOMPARE(view.sidebar(), sidebar);
        // Giving the view a sidebar doesn't open it; it stays hidden until a mode is chosen, and
        // then takes the pane's rounded width.
        QVERIFY(!sidebar->isVisible());
        rig.model->setActiveSidebar(Mode::citations);
        settle();
        QVERIFY(sidebar->isVisible());
        QCOMPARE(sidebar->width(), int(std::lround(view.split()->paneWidth())));
    }

    // Opening the study tools slides the sidebar in over an ease-out of 0.16 s and collapsing slides
    // it out, the reading area giving way; under reduce motion both happen at once.
    void theSidebarSlidesInAndOut_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }
    void theSidebarSlidesInAndOut()
    {
        QFETCH(bool, reduceMotion);
        Rig rig;
        TovanMotionPreference::shared().setOverride(reduceMotion);
        SourceReaderView& view = rig.make(QSize(1000, 700));
        QTRY_COMPARE(view.face(), Face::loaded);
        SourceStudyToolsSplit* split = view.split();
        auto* sidebar = new QLabel(QStringLiteral("tools"));
        view.setSidebar(sidebar);
        // Worked out before opening, as the target the slide has to end on. The share of 0.3 is
        // the one a new screen starts with.
        const double full = sourcereaderscreen::studyToolsWidth(split->width(), 0.3);
        rig.model->setActiveSidebar(Mode::annotations);
        QCOMPARE(runningAnimations(split).size(), reduceMotion ? 0 : 1);
        if (!reduceMotion) {
            QCOMPARE(runningAnimations(split).first()->duration(), 160);
            QCOMPARE(runningAnimations(split).first()->easingCurve().type(), QEasingCurve::OutCubic);
            holdAnimationsAtStart(split);
            QCOMPARE(split->paneWidth(), 0.0);
            QCOMPARE(split->contentArea()->width(), split->width());
            for (QVariantAnimation* a : split->findChildren<QVariantAnimation*>())
                a->setCurrentTime(80);
            // The animation was set to 80 of its 160 ms. Because of the easing, half the time
            // isn't half the width, so the check asks only for a value between closed and fully
            // open.
            QVERIFY(split->paneWidth() > 0 && split->paneWidth() < full);
            // The pane keeps its full width, partly under the leading edge.
            QCOMPARE(sidebar->width(), int(std::lround(full)));
            QVERIFY(sidebar->x() < 0);
            finishAnimations(split);
        }
        QCOMPARE(split->paneWidth(), full);
        QCOMPARE(sidebar->x(), 0);
        QVERIFY(sidebar->isVisible());

        rig.model->setActiveSidebar(std::nullopt);
        if (!reduceMotion) {
            holdAnimationsAtStart(split);
            QCOMPARE(split->paneWidth(), full);
            // While sliding out the sidebar has to stay visible; it is hidden when the width has
            // reached 0. Hiding it at the start would leave an empty pane to shrink.
            QVERIFY(sidebar->isVisible());
            finishAnimations(split);
        }
        QCOMPARE(split->paneWidth(), 0.0);
        QVERIFY(!sidebar->isVisible());
        QVERIFY(!split->handle()->isVisible());
        // After closing, the reading area has its full width back, including the room of the
        // divider, since the handle is hidden too.
        QCOMPARE(split->contentArea()->width(), split->width());
    }

    void asksLayoutsForItsMinimum()
    {
        Rig rig;
        // Asks for less than the screen accepts. The hint is at least 520 by 540, but the real
        // width may go down to 360, the narrowest width the other tests use; the height may not go
        // below 540.
        SourceReaderView& view = rig.make(QSize(300, 300));
        QVERIFY(view.sizeHint().width() >= 520);
        QVERIFY(view.sizeHint().height() >= 540);
        QVERIFY(view.height() >= 540);
        QVERIFY(view.width() >= 360);
    }
};

TOVAN_TEST(SourceReaderViewTest)

} // namespace sourcereaderviewtest

#include "tst_SourceReaderView.moc"
