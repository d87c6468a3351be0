/*
 * Checks a preview sheet for one source from opening to closing: what shows while it loads or
 * fails, which body each source kind gets, how page, zoom and segment steps move the model, and
 * what reaches the session cache. A rig supplies the repository, cache, manual clock, link opener
 * and converter. A test sets the repository's answers, opens the sheet and reads its widgets and
 * model. Answers for the first load must be set before the sheet shows, because showing starts the
 * load. Tests that need a load in flight hold a repository call and show the sheet themselves,
 * since the rig's open waits for the load to end.
 */
#include "AnnouncementLog.h"
#include "FakeSourceRepository.h"
#include "ManualClock.h"
#include "OfficeStandIn.h"
#include "SourceFixtures.h"
#include "TestPDF.h"
#include "TestRegistry.h"

#include "platform/office/LibreOfficeConverter.h"
#include "sources/model/SourceReaderModel.h"
#include "sources/model/SourceReaderSessionCache.h"
#include "sources/view/PDFSourceReader.h"
#include "sources/view/PowerPointSourceReader.h"
#include "sources/view/SourceKindBadge.h"
#include "sources/view/SourceTextReader.h"
#include "sources/view/TovanPDFView.h"
#include "sources/view/WorkspaceSourcePreview.h"
#include "sources/view/YouTubeSourceReader.h"
#include "ui-kit/ContentUnavailableView.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace workspacesourcepreviewtest {
using namespace tovan;
using Body = WorkspaceSourcePreview::Body;

// The sheet, the content and the cache entries all use this id; a cache entry stored under another
// id would not be the one the sheet reads.
const QUuid kPreviewSource = QUuid::fromString(QStringLiteral("{bbbbbbbb-0000-4000-8000-0000000000b2}"));

// Builds content with two sections, which the text reader turns into two spans. MIME type and
// storage path together decide the kind: text/plain is a text file at "ws/a" but a YouTube
// transcript at "ws/a-youtube". No original URL is set, so "Open original" stays hidden unless a
// test adds one.
SourceReaderContent previewContent(const QString& mime, const QString& title = QStringLiteral("Lecture"),
                                   const QString& storagePath = QStringLiteral("ws/lecture"))
{
    SourceReaderContent c;
    c.sourceID = kPreviewSource;
    c.title = title;
    c.storagePath = storagePath;
    c.mimeType = mime;
    c.sections = {{QStringLiteral("One"), QStringLiteral("The cell wall holds.")},
                  {QStringLiteral("Two"), QStringLiteral("[0:05] Mitochondria make energy.")}};
    return c;
}

// The sheet is declared last and so destroyed first, while the converter, clock, cache and
// repository it works with still exist. The temporary directory comes first and so outlives all
// that reads files from it.
struct PreviewRig {
    QTemporaryDir dir;
    test::FakeSourceRepository repo;
    SourceReaderSessionCache cache;
    test::ManualClock clock;
    QList<QUrl> opened;
    std::unique_ptr<LibreOfficeConverter> converter;
    std::unique_ptr<WorkspaceSourcePreview> sheet;

    PreviewRig()
    {
        // Defaults for tests that set nothing: a plain text source and a link to a three-page PDF.
        repo.content.answer = previewContent(QStringLiteral("text/plain"));
        repo.signedURL.answer = pdfFile(3);
        // The converter runs a small program written into the temporary directory, so the tests
        // need no installed office suite. Its output is a PDF of one 720 x 405 slide.
        const QString program = test::writeOfficeStandIn(dir.path(), test::OfficeStandInBehaviour::convert,
                                                         test::makePDF({{QStringLiteral("Slide")}}, QSizeF(720, 405)));
        converter = std::make_unique<LibreOfficeConverter>(
            LibreOfficeConverter::Options{program, dir.filePath(QStringLiteral("profile")), std::chrono::seconds(20)});
    }
    // The page count names the file: pdfFile(2) writes doc2.pdf with "Page 1 text" and "Page 2
    // text". Different counts therefore give different URLs, while the same count writes the same
    // file again.
    QUrl pdfFile(int pages)
    {
        QList<QStringList> list;
        for (int i = 1; i <= pages; ++i)
            list.append({QStringLiteral("Page %1 text").arg(i)});
        const QString path = dir.filePath(QStringLiteral("doc%1.pdf").arg(pages));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(test::makePDF(list));
        return QUrl::fromLocalFile(path);
    }
    // Builds the sheet without showing it, so no load starts and a test can still seed the cache
    // or hold a call before show. A second call destroys the earlier sheet, and references to that
    // one are then dangling.
    WorkspaceSourcePreview& make(QWidget* parent = nullptr)
    {
        WorkspaceSourcePreview::Services services;
        services.cache = &cache;
        services.clock = &clock;
        // Records the URL instead of starting a browser, and reports success to the sheet.
        services.linkOpener = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        services.converter = converter.get();
        services.playerFactory = []() -> YouTubePlayerFactory* { return nullptr; }; // the placeholder
        sheet = std::make_unique<WorkspaceSourcePreview>(kPreviewSource, repo, parent, services);
        return *sheet;
    }
    // Shows the sheet (which starts its load) and waits for the load to end.
    WorkspaceSourcePreview& open()
    {
        make().show();
        QTest::qWait(0);
        // The load has settled once the state has left Loading and no refresh is running. A load
        // stopped by closing keeps the Loading state, so waiting for it this way would run into
        // the time limit.
        const auto settled = [this] {
            return !std::holds_alternative<SourceReaderModel::Loading>(sheet->model()->state())
                   && !sheet->model()->isRefreshing();
        };
        // QVERIFY returns without a value, which a function returning a reference cannot do, so a
        // timeout only warns here and the caller's own checks then fail.
        if (!QTest::qWaitFor(settled, 5000))
            qWarning("the preview's load did not settle");
        return *sheet;
    }
    // Needs a live sheet. Tests that reset the sheet read the cache afterwards instead.
    SourceReaderModel& model() { return *sheet->model(); }
};

class WorkspaceSourcePreviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sheetIsWindowModalAndLargeEnough()
    {
        PreviewRig rig;
        WorkspaceSourcePreview& sheet = rig.make();
        QCOMPARE(sheet.windowModality(), Qt::WindowModal);
        QVERIFY(sheet.minimumWidth() >= 560 && sheet.minimumHeight() >= 560);
        // Nothing starts before the sheet shows.
        QVERIFY(!sheet.isLoadAttached());
        QCOMPARE(rig.repo.content.calls, 0);
    }

    // Over a small window the sheet stays inside it (down to its minimum); over a large one it
    // keeps its own size.
    void sheetFitsItsWindow_data()
    {
        // The rows fit a sheet of 760 x 720 that stays 40 smaller than its window in each
        // direction: 680 - 40 = 640 high, and 620 - 40 = 580 wide. In the last row 440 - 40 = 400
        // falls below the minimum height, so 560 wins and the sheet is taller than the window.
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("sheet");
        QTest::newRow("800 x 600") << QSize(800, 600) << QSize(760, 560);
        QTest::newRow("980 x 680") << QSize(980, 680) << QSize(760, 640);
        QTest::newRow("1600 x 1000") << QSize(1600, 1000) << QSize(760, 720);
        QTest::newRow("smaller than the minimum") << QSize(620, 440) << QSize(580, 560);
    }
    void sheetFitsItsWindow()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, sheet);
        // Declared before the rig so that the rig destroys the sheet first. In the other order the
        // host would delete its child and the rig's unique_ptr would delete it a second time.
        QWidget host;
        host.resize(window);
        PreviewRig rig;
        // Neither window is shown: the size is already settled when the sheet is constructed.
        QCOMPARE(rig.make(&host).size(), sheet);
    }

    void loadingShowsOpeningSource()
    {
        PreviewRig rig;
        // Taken before show, so the first content call stays unanswered while the loading face is
        // checked.
        auto held = rig.repo.content.hold();
        WorkspaceSourcePreview& sheet = rig.make();
        sheet.show();
        // Checked straight after show without waiting: the sheet attaches its load at once, while
        // the repository call may come a little later and is waited for.
        QVERIFY(sheet.isLoadAttached());
        QTRY_COMPARE(rig.repo.content.calls, 1);
        QCOMPARE(sheet.titleLabel()->text(), QStringLiteral("Opening source…"));
        // Until content arrives the kind is unknown. The badge falls back to the text kind, and
        // the kind label stays hidden so that it claims nothing.
        QCOMPARE(sheet.badge()->kind(), SourceKind::text);
        QVERIFY(!sheet.kindLabelView()->isVisibleTo(&sheet));
        QVERIFY(!sheet.openOriginalButton()->isVisibleTo(&sheet));
        QVERIFY(!sheet.pdfBar()->isVisibleTo(&sheet));
        QVERIFY(!sheet.noticeBar()->isVisibleTo(&sheet));
        QCOMPARE(sheet.body(), Body::loading);
        QVERIFY(sheet.bodyWidget()->findChild<QLabel*>());
        bool labelled = false;
        // The message has to appear in the body as well as in the title, so the search covers the
        // body's labels alone.
        for (QLabel* label : sheet.bodyWidget()->findChildren<QLabel*>())
            labelled = labelled || label->text() == QStringLiteral("Opening source…");
        QVERIFY(labelled);
        held->succeed(previewContent(QStringLiteral("text/markdown")));
        QTRY_COMPARE(sheet.body(), Body::text);
        QCOMPARE(sheet.titleLabel()->text(), QStringLiteral("Lecture"));
    }

    void loadedKinds_data()
    {
        // Enum values travel as int and are cast back in the test. The text and youtube rows share
        // a MIME type and differ in storage path alone, which shows that the path takes part in
        // choosing the kind.
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("storagePath");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("body");
        QTest::addColumn<bool>("pdfBar");
        QTest::newRow("pdf") << "application/pdf" << "ws/a" << int(SourceKind::pdf) << "PDF" << int(Body::pdf) << true;
        QTest::newRow("powerpoint without a copy")
            << "application/vnd.ms-powerpoint" << "ws/a" << int(SourceKind::powerpoint) << "PowerPoint"
            << int(Body::outline) << false;
        QTest::newRow("website") << "text/html" << "ws/a-web-page" << int(SourceKind::website) << "Website"
                                 << int(Body::text) << false;
        QTest::newRow("youtube") << "text/plain" << "ws/a-youtube" << int(SourceKind::youtube) << "YouTube transcript"
                                 << int(Body::video) << false;
        QTest::newRow("markdown") << "text/markdown" << "ws/a" << int(SourceKind::markdown) << "Markdown"
                                  << int(Body::text) << false;
        QTest::newRow("text") << "text/plain" << "ws/a" << int(SourceKind::text) << "Text file" << int(Body::text) << false;
    }
    void loadedKinds()
    {
        QFETCH(QString, mime);
        QFETCH(QString, storagePath);
        QFETCH(int, kind);
        QFETCH(QString, label);
        QFETCH(int, body);
        QFETCH(bool, pdfBar);
        PreviewRig rig;
        rig.repo.content.answer = previewContent(mime, QStringLiteral("Cells"), storagePath);
        // The rig's default link would otherwise answer, and this row is about the outline shown
        // when there is no slide copy.
        if (SourceKind(kind) == SourceKind::powerpoint)
            rig.repo.signedURL.failWith(TovanError(QStringLiteral("No link.")));
        WorkspaceSourcePreview& sheet = rig.open();
        QCOMPARE(int(sheet.body()), body);
        QCOMPARE(sheet.titleLabel()->text(), QStringLiteral("Cells"));
        QCOMPARE(int(sheet.badge()->kind()), kind);
        QVERIFY(sheet.kindLabelView()->isVisibleTo(&sheet));
        QCOMPARE(sheet.kindLabelView()->text(), label);
        QCOMPARE(sheet.pdfBar()->isVisibleTo(&sheet), pdfBar);
        QVERIFY(!sheet.openOriginalButton()->isVisibleTo(&sheet));
        // Bodies without a text reader give null and skip these checks. The PowerPoint outline
        // does have one, so it is covered here along with the plain text kinds.
        if (SourceTextReader* reader = sheet.textReader()) {
            // The learning layers stay off: nothing marked, nothing searched, no toolbar.
            QCOMPARE(int(reader->inputs().kind), kind);
            QVERIFY(reader->inputs().annotations.isEmpty());
            QVERIFY(reader->inputs().query.isEmpty());
            QVERIFY(!reader->inputs().allowsHighlighting);
            QVERIFY(!reader->inputs().saveHighlight);
            QCOMPARE(reader->spans().size(), 2);
        }
        // Call counts don't go below zero, so a sum of 0 proves that none of the three was asked
        // for.
        QCOMPARE(rig.repo.annotations.calls + rig.repo.questions.calls + rig.repo.citations.calls, 0);
    }

    void openOriginalOnlyForWebAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("offered");
        QTest::newRow("https") << "https://example.com/lecture" << true;
        QTest::newRow("http") << "http://example.com/lecture" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("route") << "tovan://workspace/1" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("https without a host") << "https:///x" << false;
        QTest::newRow("absent") << "" << false;
    }
    void openOriginalOnlyForWebAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, offered);
        PreviewRig rig;
        SourceReaderContent c = previewContent(QStringLiteral("text/plain"));
        // Leaves the field unset for the "absent" row, instead of setting it to an empty URL.
        if (!url.isEmpty())
            c.originalURL = QUrl(url);
        rig.repo.content.answer = c;
        WorkspaceSourcePreview& sheet = rig.open();
        QCOMPARE(sheet.openOriginalButton()->isVisibleTo(&sheet), offered);
        // click() fires on a hidden button too, so going on would say nothing about rows where the
        // button is not offered.
        if (!offered)
            return;
        QCOMPARE(sheet.openOriginalButton()->text(), QStringLiteral("Open original"));
        sheet.openOriginalButton()->click();
        // Exactly one URL was passed on, and it is the content's own, unchanged.
        QCOMPARE(rig.opened, QList<QUrl>{QUrl(url)});
        QVERIFY(sheet.isVisible());
    }

    void failedLoadOffersTryAgain()
    {
        PreviewRig rig;
        rig.repo.content.failWith(TovanError(QStringLiteral("The server is down.")));
        WorkspaceSourcePreview& sheet = rig.open();
        QCOMPARE(sheet.body(), Body::failed);
        ContentUnavailableView* failed = sheet.failureView();
        QVERIFY(failed);
        QCOMPARE(failed->title(), QStringLiteral("Couldn’t open source"));
        QCOMPARE(failed->symbolName(), QStringLiteral("doc.badge.ellipsis"));
        // The expected text comes from the model's own failureLine, so this checks that the view
        // passes it on, not how it is worded.
        QCOMPARE(failed->description(),
                 SourceReaderModel::failureLine(std::make_exception_ptr(TovanError(QStringLiteral("The server is down.")))));
        QCOMPARE(failed->actionButton()->text(), QStringLiteral("Try Again"));
        QCOMPARE(sheet.titleLabel()->text(), QStringLiteral("Opening source…"));
        QCOMPARE(sheet.badge()->kind(), SourceKind::text);
        QVERIFY(!sheet.kindLabelView()->isVisibleTo(&sheet));

        // A notice shows above the failed view, and Dismiss takes only the notice away.
        rig.model().setReaderError(QStringLiteral("A notice."));
        QVERIFY(sheet.noticeBar()->isVisibleTo(&sheet));
        QCOMPARE(sheet.noticeLabel()->text(), QStringLiteral("A notice."));
        sheet.dismissButton()->click();
        QVERIFY(!sheet.noticeBar()->isVisibleTo(&sheet));
        QVERIFY(!rig.model().readerError());
        QCOMPARE(sheet.body(), Body::failed);

        // The stored error is cleared along with setting a new answer, so that the retry meets a
        // success.
        rig.repo.content.answerError = {};
        rig.repo.content.answer = previewContent(QStringLiteral("text/markdown"));
        // The failure view gives way to the text body after this click, so the pointer to it is
        // not used again.
        failed->actionButton()->click();
        QTRY_COMPARE(sheet.body(), Body::text);
        QCOMPARE(sheet.kindLabelView()->text(), QStringLiteral("Markdown"));
    }

    // The failure appears in the sheet while focus stays where it was: told once as it appears,
    // and again for each Try Again that fails once more.
    void eachFailureToOpenIsTold()
    {
        PreviewRig rig;
        rig.repo.content.failWith(TovanError(QStringLiteral("The server is down.")));
        // Created before the sheet opens, or the announcement of the first failure would be
        // missed.
        test::AnnouncementLog said;
        WorkspaceSourcePreview& sheet = rig.open();
        QCOMPARE(sheet.body(), Body::failed);
        // Each retry fails with the same error and so tells the same text, which lets one string
        // be counted through the whole test.
        const QString told = sheet.failureView()->toldText();
        QVERIFY(told.startsWith(QStringLiteral("Couldn’t open source. ")));
        QTRY_COMPARE(said.texts().count(told), 1);
        // Starts at 2 because opening the sheet was the first failure: after the first press the
        // text has been told twice, after the second three times.
        for (int press = 2; press <= 3; ++press) {
            // Read before the click, so the wait below proves that this press made a new call and
            // not that an earlier one is still counted.
            const int calls = rig.repo.content.calls;
            sheet.failureView()->actionButton()->click();
            QTRY_COMPARE(rig.repo.content.calls, calls + 1);
            QTRY_COMPARE(said.texts().count(told), press);
            QCOMPARE(sheet.body(), Body::failed);
        }
        // Gives a late duplicate announcement the chance to arrive before the final count, which
        // must still be 3.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(said.texts().count(told), 3);
    }

    // Unlike the first load, which closing stops, a load started by Try Again runs on after the
    // sheet is destroyed and puts its result in the cache.
    void tryAgainOutlivesTheSheet()
    {
        PreviewRig rig;
        rig.repo.content.failWith(TovanError(QStringLiteral("Down.")));
        WorkspaceSourcePreview& sheet = rig.open();
        QCOMPARE(sheet.body(), Body::failed);
        // Held only after the first load has failed, so it catches the retry's call and not the
        // opening one.
        auto held = rig.repo.content.hold();
        sheet.failureView()->actionButton()->click();
        // The retry must really be in flight before the sheet closes. Call 1 was the opening load,
        // call 2 is this one.
        QTRY_COMPARE(rig.repo.content.calls, 2);
        sheet.close();
        rig.sheet.reset();
        // The cache has no content yet, so what appears below can come only from the answer given
        // after the sheet is gone. From here on the sheet reference must not be used.
        QVERIFY(!rig.cache.entry(kPreviewSource).content);
        held->succeed(previewContent(QStringLiteral("text/plain"), QStringLiteral("Kept")));
        QTRY_VERIFY(rig.cache.entry(kPreviewSource).content.has_value());
        QCOMPARE(rig.cache.entry(kPreviewSource).content->title, QStringLiteral("Kept"));
    }

    void closingDuringTheLoadCancelsItAndKeepsPageAndZoom()
    {
        PreviewRig rig;
        // This is a copy: the page and zoom reach the cache through store, which has to happen
        // before the sheet is made so that its model starts from them.
        auto entry = rig.cache.entry(kPreviewSource);
        entry.selectedPage = 3;
        entry.zoomPercent = 150;
        rig.cache.store(kPreviewSource, entry);
        auto held = rig.repo.content.hold();
        WorkspaceSourcePreview& sheet = rig.make();
        sheet.show();
        QTRY_COMPARE(rig.repo.content.calls, 1);
        // Both values are in place while the content is still awaited, so they come from the cache
        // entry and not from the load.
        QCOMPARE(rig.model().selectedPage(), 3);
        QCOMPARE(rig.model().zoomPercent(), 150);
        sheet.close();
        // Closing detaches the load at once, but the model still counts as refreshing until the
        // held call returns.
        QVERIFY(!sheet.isLoadAttached());
        QVERIFY(rig.model().isRefreshing());
        // A successful answer is the stricter case: the content is there to be applied, and the
        // stopped load must still leave it alone.
        held->succeed(previewContent(QStringLiteral("application/pdf")));
        // Waits for the stopped load to reach its end, then checks that it applied nothing and that
        // page and zoom stay where they were.
        QTRY_VERIFY(!rig.model().isRefreshing());
        QVERIFY(std::holds_alternative<SourceReaderModel::Loading>(rig.model().state()));
        QVERIFY(!rig.cache.entry(kPreviewSource).content);
        QCOMPARE(rig.cache.entry(kPreviewSource).selectedPage, 3);
        QCOMPARE(rig.cache.entry(kPreviewSource).zoomPercent, 150);
    }

    void pdfBarPagesAndZoom()
    {
        PreviewRig rig;
        rig.repo.content.answer = previewContent(QStringLiteral("application/pdf"));
        WorkspaceSourcePreview& sheet = rig.open();
        QCOMPARE(sheet.body(), Body::pdf);
        QVERIFY(sheet.pdfReader());
        QVERIFY(!sheet.pdfReader()->value().allowsHighlighting);
        QVERIFY(sheet.pdfReader()->value().query.isEmpty());
        QVERIFY(!sheet.pdfReader()->value().session);
        // The count comes from the opened document and may arrive after the load has settled, so
        // it is waited for. The rig's default file has three pages.
        QTRY_COMPARE(sheet.pdfPageCount(), 3);
        QCOMPARE(sheet.pageLabel()->text(), QStringLiteral("Page 1 of 3"));
        QVERIFY(!sheet.previousPageButton()->isEnabled());
        QVERIFY(sheet.nextPageButton()->isEnabled());
        // Two clicks go from page 1 to 3, the last page, where the next button turns off and the
        // previous one on.
        sheet.nextPageButton()->click();
        sheet.nextPageButton()->click();
        QCOMPARE(rig.model().selectedPage(), 3);
        QCOMPARE(sheet.pageLabel()->text(), QStringLiteral("Page 3 of 3"));
        QVERIFY(!sheet.nextPageButton()->isEnabled());
        QVERIFY(sheet.previousPageButton()->isEnabled());
        // The step goes through the model to the reader, so the label and the document shown agree
        // on the page.
        QCOMPARE(sheet.pdfReader()->value().page, 3);
        sheet.previousPageButton()->click();
        QCOMPARE(rig.model().selectedPage(), 2);
        QCOMPARE(rig.cache.entry(kPreviewSource).selectedPage, 2);

        QCOMPARE(sheet.zoomLabel()->text(), QStringLiteral("100%"));
        sheet.zoomInButton()->click();
        QCOMPARE(rig.model().zoomPercent(), 110);
        QCOMPARE(sheet.zoomLabel()->text(), QStringLiteral("110%"));
        QCOMPARE(sheet.pdfReader()->value().zoomPercent, 110);
        // A step is 10, so 245 would become 255 and is cut to the upper limit of 250. The button
        // stays enabled there, and another click changes nothing.
        rig.model().setZoomPercent(245);
        sheet.zoomInButton()->click();
        QCOMPARE(rig.model().zoomPercent(), 250);
        QVERIFY(sheet.zoomInButton()->isEnabled());
        sheet.zoomInButton()->click();
        QCOMPARE(rig.model().zoomPercent(), 250);
        // The lower limit works the same way: from 50 a step down would give 40, and the zoom
        // stays at 50.
        rig.model().setZoomPercent(50);
        QVERIFY(sheet.zoomOutButton()->isEnabled());
        sheet.zoomOutButton()->click();
        QCOMPARE(rig.model().zoomPercent(), 50);
        QCOMPARE(sheet.zoomLabel()->text(), QStringLiteral("50%"));
        // Written through to the session cache.
        QCOMPARE(rig.cache.entry(kPreviewSource).zoomPercent, 50);
    }

    void pdfWaitsForItsLink()
    {
        PreviewRig rig;
        rig.repo.content.answer = previewContent(QStringLiteral("application/pdf"));
        rig.repo.signedURL.failWith(TovanError(QStringLiteral("No link.")));
        WorkspaceSourcePreview& sheet = rig.open();
        // The content has loaded but there is no link to a document yet, so the sheet has its own
        // waiting body instead of a failure.
        QCOMPARE(sheet.body(), Body::preparingPDF);
        bool labelled = false;
        for (QLabel* label : sheet.bodyWidget()->findChildren<QLabel*>())
            labelled = labelled || label->text() == QStringLiteral("Preparing PDF…");
        QVERIFY(labelled);
        // The bar works meanwhile: one page known, both page buttons off.
        QVERIFY(sheet.pdfBar()->isVisibleTo(&sheet));
        QCOMPARE(sheet.pageLabel()->text(), QStringLiteral("Page 1 of 1"));
        QVERIFY(!sheet.previousPageButton()->isEnabled());
        QVERIFY(!sheet.nextPageButton()->isEnabled());
        // The renewal loop finds a link at its next check, and the document takes the place.
        rig.repo.signedURL.answerError = {};
        rig.repo.signedURL.answer = rig.pdfFile(2);
        rig.clock.advance(SourceReaderModel::signedURLCheckPeriod);
        QTRY_COMPARE(sheet.body(), Body::pdf);
        QTRY_COMPARE(sheet.pdfPageCount(), 2);
    }

    void aPDFOfNoPagesCountsOne()
    {
        PreviewRig rig;
        rig.repo.content.answer = previewContent(QStringLiteral("application/pdf"));
        WorkspaceSourcePreview& sheet = rig.open();
        // Waits for the real count first; if it arrived after the call below, it would overwrite
        // the 0 under test.
        QTRY_COMPARE(sheet.pdfPageCount(), 3);
        // Calls the reader's own callback, as if a document had reported no pages. The count is
        // raised to 1, so the label never reads "Page 1 of 0" and page 1 stays valid.
        sheet.pdfReader()->value().pageCountChanged(0);
        QCOMPARE(sheet.pdfPageCount(), 1);
        QCOMPARE(sheet.pageLabel()->text(), QStringLiteral("Page 1 of 1"));
        QVERIFY(!sheet.previousPageButton()->isEnabled());
        QVERIFY(!sheet.nextPageButton()->isEnabled());
    }

    void linkRecoveryOutlivesTheSheet()
    {
        PreviewRig rig;
        rig.repo.content.answer = previewContent(QStringLiteral("application/pdf"));
        // Held calls are answered in the order they were taken: the first serves the opening
        // request, the second the request that follows the failed document.
        auto first = rig.repo.signedURL.hold();
        auto renewal = rig.repo.signedURL.hold();
        WorkspaceSourcePreview& sheet = rig.make();
        sheet.show();
        QTRY_COMPARE(rig.repo.signedURL.calls, 1);
        // The file at the first link cannot be opened: one new link is asked for, and it arrives
        // after the sheet has closed.
        first->succeed(QUrl::fromLocalFile(rig.dir.filePath(QStringLiteral("gone.pdf"))));
        QTRY_COMPARE(sheet.body(), Body::pdf);
        QTRY_COMPARE(rig.repo.signedURL.calls, 2);
        sheet.close();
        // With the sheet destroyed, the renewed link can be seen only in the cache, where the next
        // preview of this source would find it.
        rig.sheet.reset();
        const QUrl renewed = rig.pdfFile(2);
        renewal->succeed(renewed);
        QTRY_COMPARE(rig.cache.entry(kPreviewSource).signedURL, std::optional<QUrl>(renewed));
    }

    void shortcutsZoomOnlyAPDF_data()
    {
        // Covers the kinds that have no zoom of their own, including a PowerPoint outline and a
        // video, to show that the shortcuts leave their stored zoom alone.
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("storagePath");
        QTest::addColumn<bool>("zooms");
        QTest::newRow("pdf") << "application/pdf" << "ws/a" << true;
        QTest::newRow("text") << "text/plain" << "ws/a" << false;
        QTest::newRow("markdown") << "text/markdown" << "ws/a" << false;
        QTest::newRow("website") << "text/html" << "ws/a-web-x" << false;
        QTest::newRow("powerpoint") << "application/vnd.ms-powerpoint" << "ws/a" << false;
        QTest::newRow("video") << "text/plain" << "ws/a-youtube" << false;
    }
    void shortcutsZoomOnlyAPDF()
    {
        QFETCH(QString, mime);
        QFETCH(QString, storagePath);
        QFETCH(bool, zooms);
        PreviewRig rig;
        rig.repo.content.answer = previewContent(mime, QStringLiteral("Deck"), storagePath);
        if (!zooms)
            rig.repo.signedURL.failWith(TovanError(QStringLiteral("No link.")));
        WorkspaceSourcePreview& sheet = rig.open();
        // Shortcuts are delivered to the active window, so the key presses would be lost without
        // this wait.
        sheet.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        // Both Ctrl+= and Ctrl++ zoom in, since plus is a shifted key on many keyboards. A PDF
        // goes 100, 110, 120 and then down three steps to 90; the other kinds stay at 100
        // throughout.
        QTest::keyClick(&sheet, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(rig.model().zoomPercent(), zooms ? 110 : 100);
        QTest::keyClick(&sheet, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(rig.model().zoomPercent(), zooms ? 120 : 100);
        QTest::keyClick(&sheet, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(&sheet, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(&sheet, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(rig.model().zoomPercent(), zooms ? 90 : 100);
    }

    // The transcript bar steps the model's page as the segment, and the video reader reads without
    // learning layers.
    void videoTranscriptBar_data()
    {
        QTest::addColumn<QString>("captions");
        QTest::addColumn<qint64>("segments");
        // Text without caption lines still counts as one segment, so the bar reads "Segment 1 of
        // 1" and not "of 0".
        QTest::newRow("no caption lines") << "[0:05] not a caption line" << qint64(1);
        QTest::newRow("two segments") << "- [0:05](l) – 0:09 first\n- [3:30](l) – 3:34 second" << qint64(2);
    }
    void videoTranscriptBar()
    {
        QFETCH(QString, captions);
        QFETCH(qint64, segments);
        PreviewRig rig;
        SourceReaderContent c = previewContent(QStringLiteral("text/plain"), QStringLiteral("Video"), QStringLiteral("ws/a-youtube"));
        // Replaces the two default sections, so the captions are the sole source of segments.
        c.sections = {{QStringLiteral("Captions"), captions}};
        rig.repo.content.answer = c;
        rig.repo.signedURL.failWith(TovanError(QStringLiteral("No link.")));
        WorkspaceSourcePreview& sheet = rig.open();
        QCOMPARE(sheet.body(), Body::video);
        QVERIFY(sheet.transcriptBar()->isVisibleTo(&sheet));
        QVERIFY(!sheet.pdfBar()->isVisibleTo(&sheet));
        QCOMPARE(sheet.transcriptSegmentCount(), segments);
        QCOMPARE(sheet.segmentLabel()->text(), QStringLiteral("Segment 1 of %1").arg(segments));
        QVERIFY(!sheet.previousSegmentButton()->isEnabled());
        QCOMPARE(sheet.nextSegmentButton()->isEnabled(), segments > 1);
        YouTubeSourceReader* video = sheet.videoReader();
        QVERIFY(video);
        // In this table a count of 1 belongs to the row without caption lines, which is why it can
        // stand for an unavailable transcript.
        QCOMPARE(video->isUnavailable(), segments == 1);
        QVERIFY(video->inputs().annotations.isEmpty());
        QVERIFY(!video->inputs().saveHighlight && !video->inputs().askQuestion && !video->inputs().addToQuestion);
        // Stepping needs a second segment to go to.
        if (segments < 2)
            return;
        sheet.nextSegmentButton()->click();
        QCOMPARE(rig.model().selectedPage(), 2);
        QCOMPARE(sheet.segmentLabel()->text(), QStringLiteral("Segment 2 of 2"));
        QCOMPARE(video->shownSegmentID(), 2);
        QVERIFY(!sheet.nextSegmentButton()->isEnabled());
        // A segment the reader selects itself comes back to the model.
        video->setTranscriptQuery(QStringLiteral("first"));
        QCOMPARE(rig.model().selectedPage(), 1);
        QCOMPARE(sheet.segmentLabel()->text(), QStringLiteral("Segment 1 of 2"));
    }

    void powerPointOutlineUntilItsCopyIsKnown()
    {
        PreviewRig rig;
        rig.repo.content.answer = previewContent(QStringLiteral("application/vnd.ms-powerpoint"), QStringLiteral("Deck.pptx"));
        rig.repo.signedURL.failWith(TovanError(QStringLiteral("No link.")));
        WorkspaceSourcePreview& sheet = rig.open();
        QCOMPARE(sheet.body(), Body::outline);
        auto* notice = sheet.bodyWidget()->findChild<QLabel*>(QStringLiteral("outlineNotice"));
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("The slide preview is unavailable. Showing the extracted outline."));
        QVERIFY(sheet.textReader());
        // The outline is read from the extracted sections, one span for each of the two, so it
        // works without any link to the slides.
        QCOMPARE(sheet.textReader()->spans().size(), 2);
        // The failed slide preview says why in the notice bar.
        QVERIFY(sheet.noticeBar()->isVisibleTo(&sheet));
        // Compares just the opening words, because the rest of the line gives the reason for the
        // failure.
        QVERIFY(sheet.noticeLabel()->text().startsWith(
            QStringLiteral("Showing the outline because the slide preview could not be loaded: ")));
    }

    void powerPointSlidesOnceTheCopyIsKnown()
    {
        PreviewRig rig;
        rig.repo.content.answer = previewContent(QStringLiteral("application/vnd.ms-powerpoint"), QStringLiteral("Deck.pptx"));
        const QString deck = rig.dir.filePath(QStringLiteral("copy.pptx"));
        QFile file(deck);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(tovan::test::sourcefixtures::fixtureFile("exports/plain.zip")); // a whole deck: a .pptx is a ZIP
        // Closing flushes the deck to disk before the converter reads it by path.
        file.close();
        auto entry = rig.cache.entry(kPreviewSource);
        // Seeds the cache with the copy's location before the sheet is made, so the sheet goes to
        // the slides instead of the outline.
        entry.powerPointPreviewURL = QUrl::fromLocalFile(deck);
        rig.cache.store(kPreviewSource, entry);
        WorkspaceSourcePreview& sheet = rig.open();
        QCOMPARE(sheet.body(), Body::slides);
        QVERIFY(sheet.slidesReader());
        QCOMPARE(sheet.slidesReader()->url(), QUrl::fromLocalFile(deck));
        // The slides body is there as soon as the load settles, but its pages come from a
        // conversion in a separate program, so the face is waited for.
        QTRY_COMPARE(sheet.slidesReader()->face(), PowerPointSourceReader::Face::slides);
        QVERIFY(!sheet.noticeBar()->isVisibleTo(&sheet));
        QVERIFY(!sheet.pdfBar()->isVisibleTo(&sheet));
    }

    void closeButton()
    {
        PreviewRig rig;
        WorkspaceSourcePreview& sheet = rig.open();
        QCOMPARE(sheet.closeButton()->toolTip(), QStringLiteral("Close preview"));
        QCOMPARE(sheet.closeButton()->accessibleName(), QStringLiteral("Close preview"));
        // The load has already ended at this point, so attached means tied to the open sheet and
        // not still running. Closing is what ends it.
        QVERIFY(sheet.isLoadAttached());
        sheet.closeButton()->click();
        QVERIFY(!sheet.isVisible());
        QVERIFY(!sheet.isLoadAttached());
    }
};

// Registered inside the namespace, where the class name needs no qualifier.
TOVAN_TEST(WorkspaceSourcePreviewTest)
} // namespace workspacesourcepreviewtest

#include "tst_WorkspaceSourcePreview.moc"
