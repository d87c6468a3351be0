#include "FakeHttpServer.h"
#include "TestPDF.h"
#include "TestRegistry.h"

#include "foundation/UuidText.h"
#include "sources/model/PDFDocumentLoad.h"
#include "sources/model/SourceReaderModel.h"
#include "sources/model/SourceReaderText.h"
#include "sources/view/PDFKitView.h"
#include "sources/model/PDFPageLinks.h"
#include "sources/model/PDFWorkerServer.h"
#include "sources/view/TovanPDFView.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>

#include <QPdfSelection>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace pdfkitviewtest {
using namespace tovan;
using namespace tovan::test;

// Five pages; page n (1-based) names itself, and page 4 holds a passage over three lines.
QList<QStringList> fivePages()
{
    return {
        {QStringLiteral("Page one opens the study of light."), QStringLiteral("Alpha waves and alpha particles differ."),
         QStringLiteral("Total ** marks and ** stars.")},
        {QStringLiteral("Page two talks about refraction."), QStringLiteral("Alpha appears here once.")},
        {QStringLiteral("Page three: the alpha and the omega."), QStringLiteral("Another alpha sits on page three.")},
        {QStringLiteral("Page four begins the long passage"), QStringLiteral("that runs over three full lines"),
         QStringLiteral("and ends right here today.")},
        {QStringLiteral("Page five closes the document.")},
    };
}

QUuid id(int n) { return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

SourceAnnotationLocator offsets(qint64 page, qint64 start, qint64 end)
{
    SourceAnnotationLocator locator;
    locator.pageNumber = page;
    locator.startOffset = start;
    locator.endOffset = end;
    return locator;
}

SourceAnnotation annotation(int n, qint64 page, const QString& text, std::optional<SourceAnnotationLocator> locator = {})
{
    SourceAnnotation a;
    a.id = id(n);
    a.pageNumber = page;
    a.selectedText = text;
    a.color = SourceAnnotationColor::yellow;
    a.locator = std::move(locator);
    return a;
}

SourceQuestionAnchor question(int n, const QString& quote, std::optional<qint64> page)
{
    SourceQuestionAnchor q;
    q.questionID = id(n);
    q.quoteText = quote;
    q.locator.pageNumber = page;
    return q;
}

SourceAnswerCitation citation(int n, const QString& quote, std::optional<qint64> page)
{
    SourceAnswerCitation c;
    c.id = id(n);
    c.quoteText = quote;
    c.pageNumber = page;
    return c;
}

// A page view with its bridge over a PDF served by the fake server; callbacks are counted.
struct Rig {
    FakeHttpServer server;
    PDFReaderSession session;
    TovanPDFView view;
    std::unique_ptr<PDFKitView> bridge;
    PDFKitView::Value value;
    int pageCountCalls = 0;
    qint64 reportedPageCount = 0;
    int loadFailures = 0;
    std::exception_ptr lastLoadFailure;
    QList<qint64> writtenPages;
    QList<QList<SourceReaderSearchResult>> searchReports;
    QList<QMap<qint64, QString>> searchPageTexts;
    QList<std::optional<SourceReaderSelection>> selections;
    QList<QPointF> anchors;
    QList<pdfmarks::MarkID> marks;

    explicit Rig(bool withSession = true)
    {
        server.listen();
        server.route("GET", "/doc.pdf", FakeReply::text(200, makePDF(fivePages()), "application/pdf"));
        view.resize(700, 600);
        view.show();
        value.url = server.url(QStringLiteral("/doc.pdf"));
        value.session = withSession ? &session : nullptr;
        value.setPage = [this](qint64 page) {
            writtenPages.append(page);
            value.page = page;
        };
        value.pageCountChanged = [this](qint64 count) {
            ++pageCountCalls;
            reportedPageCount = count;
        };
        value.loadFailed = [this](std::exception_ptr why) {
            ++loadFailures;
            lastLoadFailure = why;
        };
        value.searchResultsChanged = [this](const QList<SourceReaderSearchResult>& results, const QMap<qint64, QString>& texts) {
            searchReports.append(results);
            searchPageTexts.append(texts);
        };
        value.selectionChanged = [this](const std::optional<SourceReaderSelection>& s, QPointF anchor) {
            selections.append(s);
            anchors.append(anchor);
        };
        value.markSelected = [this](PDFReaderMarkKind kind, QUuid mark) { marks.append({kind, mark}); };
    }
    void make() { bridge = std::make_unique<PDFKitView>(value, &view); }
    // Marks, matches and a restored selection are read from the helper without waiting on it:
    // until they are in.
    void settle()
    {
        if (!QTest::qWaitFor([this] { return !bridge || !bridge->isReadingRanges(); }, tovan::test::tryPatience(10000)))
            QTest::qFail("the marks and matches never came in from the helper", __FILE__, __LINE__);
    }
    // The page count, then every page's text (they come after it).
    bool loaded()
    {
        const bool done = QTest::qWaitFor([this] { return pageCountCalls > 0 && !bridge->isLoading(); }, 10000);
        settle();
        return done;
    }
    void update()
    {
        bridge->update(value);
        settle();
    }
    QList<PDFOverlay> overlays(int page)
    {
        view.overlays(page);
        settle();
        return view.overlays(page);
    }
    // The page text of a 1-based page and the UTF-16 offset of a phrase on it.
    qint64 offsetOf(qint64 page, const QString& phrase) const { return bridge->pageText().value(page).indexOf(phrase); }
    QPoint viewPoint(int page, QPointF pagePoint) const { return view.viewRect(page, QRectF(pagePoint, QSizeF())).topLeft().toPoint(); }
};

QList<QRectF> boundsOf(const QList<PDFOverlay>& overlays)
{
    QList<QRectF> out;
    for (const PDFOverlay& o : overlays)
        out.append(o.bounds);
    return out;
}

// Notes whether the view's viewport was painted while `when` held.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* watched, std::function<bool()> when) : m_when(std::move(when)) { watched->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_when())
            seen = true;
        return false;
    }

private:
    std::function<bool()> m_when;
};

QList<QRectF> rangeLines(TovanPDFView& view, int page, qint64 start, qint64 length)
{
    const PDFTextSelection s = QCoro::waitFor(view.selectionForRange(page, int(start), int(length)));
    return s.isEmpty() ? QList<QRectF>{} : s.pieces.first().lines;
}

} // namespace pdfkitviewtest

class PDFKitViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writtenFixturesHaveTheirText()
    {
        using namespace pdfkitviewtest;
        const auto loaded = pdfdocument::open(makePDF(fivePages()));
        QVERIFY(loaded);
        QCOMPARE(loaded->document->pageCount(), 5);
        QVERIFY(pdfdocument::open(makePDF(fivePages()), false)->pageTexts.isEmpty());
        QCOMPARE(loaded->pageTexts.size(), 5);
        QVERIFY2(loaded->pageTexts.value(1).contains("Alpha waves and alpha particles differ."),
                 qPrintable(loaded->pageTexts.value(1)));
        QVERIFY(loaded->pageTexts.value(5).startsWith("Page five"));
        QVERIFY(!pdfdocument::open("not a pdf"));
    }

    void loadsReportsAndStoresInTheSession()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.make();
        QVERIFY(rig.bridge->isLoading());
        QVERIFY(rig.loaded());
        QCOMPARE(rig.reportedPageCount, 5);
        QCOMPARE(rig.pageCountCalls, 1);
        QCOMPARE(rig.view.pageCount(), 5);
        QCOMPARE(rig.bridge->pageText().size(), 5);
        QVERIFY(rig.session.document);
        QCOMPARE(rig.session.view.data(), &rig.view);
        QCOMPARE(rig.server.requestCount(), 1);
        // The same address in later passes loads nothing again.
        rig.update();
        rig.update();
        QTest::qWait(50);
        QCOMPARE(rig.server.requestCount(), 1);
        QCOMPARE(rig.pageCountCalls, 1);
        QCOMPARE(rig.loadFailures, 0);
    }

    // A long document's page count is reported as it opens, before its texts. A search typed then
    // reports its results as the pages are read: each report the start of the final list, which
    // is every result in page order. Marks on pages not read yet are drawn once their text is in,
    // and a question placed by its quote alone once every page is read.
    void aLongDocumentsCountComesFirstAndTheRestFollowsItsTexts()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        const int pages = 10000;
        rig.server.route("GET", "/long.pdf", FakeReply::text(200, flatPDF(pages), "application/pdf"));
        rig.value.url = rig.server.url(QStringLiteral("/long.pdf"));
        rig.value.page = pages; // opened at its last page
        rig.value.annotations = {annotation(1, pages, QStringLiteral("Page %1").arg(pages))};
        rig.value.questions = {question(2, QStringLiteral("Page %1").arg(pages - 1), std::nullopt)};
        bool textsWereIn = true;
        rig.value.pageCountChanged = [&](qint64 count) {
            ++rig.pageCountCalls;
            rig.reportedPageCount = count;
            textsWereIn = !rig.bridge->isLoading() || rig.bridge->pagesRead() >= pages;
        };
        QList<qint64> progress;
        rig.value.pageTextsRead = [&](qint64 read, qint64 count) {
            QCOMPARE(count, qint64(pages));
            progress.append(read);
        };
        rig.make();
        QVERIFY(QTest::qWaitFor([&] { return rig.pageCountCalls > 0; }, 20000));
        QCOMPARE(rig.reportedPageCount, qint64(pages));
        QVERIFY(!textsWereIn);
        QCOMPARE(rig.view.currentPage(), pages - 1);
        QVERIFY(rig.view.overlays(pages - 1).isEmpty()); // its text is not in yet
        rig.value.query = QStringLiteral("page 1");
        rig.bridge->update(rig.value);
        QVERIFY(QTest::qWaitFor([&] { return !rig.bridge->isLoading(); }, 120000));
        QTRY_VERIFY(!rig.bridge->isSearchPending());
        rig.settle();
        QCOMPARE(rig.bridge->pageText().size(), pages);
        const QList<SourceReaderSearchResult> all = readertext::searchPages(rig.bridge->pageText(), QStringLiteral("page 1"));
        QCOMPARE(all.size(), 1112); // 1, 10 … 19, 100 … 199, 1000 … 1999, 10000
        QVERIFY(!rig.searchReports.isEmpty());
        QCOMPARE(rig.searchReports.last(), all);
        bool partial = false;
        for (const QList<SourceReaderSearchResult>& report : std::as_const(rig.searchReports)) {
            QCOMPARE(report, all.mid(0, report.size()));
            partial = partial || (!report.isEmpty() && report.size() < all.size());
        }
        QVERIFY(partial);
        QVERIFY(progress.size() > 1);
        QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
        QCOMPARE(progress.last(), qint64(pages));
        QCOMPARE(rig.overlays(pages - 1).size(), 1);
        QCOMPARE(rig.overlays(pages - 2).size(), 1);
        QCOMPARE(rig.overlays(pages - 2).first().userName,
                 QStringLiteral("Tovan|question|00000000-0000-4000-8000-000000000002"));
        QCOMPARE(rig.pageCountCalls, 1);
        QCOMPARE(rig.session.document->helperStarts(), 1);
    }

    void sessionDocumentIsReusedWithoutARequest()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.session.document = pdfdocument::open(makePDF(fivePages()))->document;
        rig.make();
        QCOMPARE(rig.view.sharedDocument(), rig.session.document); // shown at once
        // Reported once the page texts are in: a short document's may be in before the view is made.
        QVERIFY(rig.pageCountCalls <= 1);
        QVERIFY(rig.loaded());
        QCOMPARE(rig.pageCountCalls, 1);
        QCOMPARE(rig.reportedPageCount, 5);
        QCOMPARE(rig.view.sharedDocument(), rig.session.document);
        QCOMPARE(rig.bridge->pageText().size(), 5);
        // A renewed link reloads, but from the session again.
        rig.value.url = rig.server.url(QStringLiteral("/doc.pdf?token=2"));
        rig.update();
        QVERIFY(QTest::qWaitFor([&] { return rig.pageCountCalls == 2; }));
        QCOMPARE(rig.server.requestCount(), 0);
        QCOMPARE(rig.loadFailures, 0);
    }

    void loadFailsOncePerAddress_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<bool>("fileUnavailable"); // the store holds no such file: no new link helps
        QTest::newRow("not a PDF") << 200 << QByteArray("this is no PDF") << false << false;
        QTest::newRow("404") << 404 << QByteArray("Object not found") << false << true;
        QTest::newRow("410") << 410 << QByteArray("gone") << false << true;
        QTest::newRow("no bytes at all") << 200 << QByteArray() << false << true;
        QTest::newRow("expired signature") << 400 << QByteArray("InvalidJWT") << false << false;
        QTest::newRow("stalled transfer") << 200 << QByteArray() << true << false;
    }
    // A load that fails is reported once per address, with its cause.
    void loadFailsOncePerAddress()
    {
        using namespace pdfkitviewtest;
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, stall);
        QFETCH(bool, fileUnavailable);
        Rig rig;
        SourceReaderModel::setDownloadInactivityTimeout(std::chrono::milliseconds(300));
        FakeReply reply = FakeReply::text(status, body);
        if (stall) {
            reply = FakeReply::eventStream({{"%PDF-1.4\n", 0}});
            reply.holdOpen = true;
        }
        rig.server.route("GET", "/bad.pdf", reply);
        rig.value.url = rig.server.url(QStringLiteral("/bad.pdf"));
        rig.make();
        const bool failed = QTest::qWaitFor([&] { return rig.loadFailures > 0; }, 10000);
        SourceReaderModel::setDownloadInactivityTimeout(SourceReaderModel::defaultDownloadInactivityTimeout);
        QVERIFY(failed);
        rig.update();
        rig.update();
        QTest::qWait(50);
        QCOMPARE(rig.loadFailures, 1);
        QVERIFY(rig.lastLoadFailure);
        QCOMPARE(SourceReaderModel::isFileUnavailable(rig.lastLoadFailure), fileUnavailable);
        QCOMPARE(rig.server.requestCount(), 1);
        QCOMPARE(rig.pageCountCalls, 0);
        QVERIFY(rig.bridge->pageText().isEmpty());
        QVERIFY(!rig.session.document);
    }

    void pageStaysInStepBothWays()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.value.page = 3;
        rig.make();
        QVERIFY(rig.loaded());
        QCOMPARE(rig.view.currentPage(), 2);
        rig.writtenPages.clear();
        for (const qint64 outside : {qint64(0), qint64(6)}) {
            rig.value.page = outside;
            rig.update();
            QCOMPARE(rig.view.currentPage(), 2);
        }
        rig.value.page = 3;
        rig.update();
        QVERIFY(rig.writtenPages.isEmpty());
        // The learner scrolls to page 5.
        rig.view.verticalScrollBar()->setValue(rig.view.verticalScrollBar()->maximum());
        QCOMPARE(rig.view.currentPage(), 4);
        QCOMPARE(rig.writtenPages, QList<qint64>{5});
        rig.update(); // the host passes the written page back: nothing moves, nothing is written
        QCOMPARE(rig.view.currentPage(), 4);
        QCOMPARE(rig.writtenPages, QList<qint64>{5});
    }

    void zoomIsRelativeToTheFitWidth()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.make();
        QVERIFY(rig.loaded());
        const double fit = (rig.view.fitWidth() - 52) / 612.0;
        QVERIFY(qAbs(rig.view.scaleFactor() - fit) < 1e-6);
        rig.value.zoomPercent = 150;
        rig.update();
        QVERIFY(qAbs(rig.view.scaleFactor() - fit * 1.5) < 1e-6);
        // A wider view refits at the same percent.
        rig.view.resize(900, 600);
        const double wider = (rig.view.fitWidth() - 52) / 612.0;
        QVERIFY(qAbs(rig.view.scaleFactor() - wider * 1.5) < 1e-6);
        // The scale never leaves the view's bounds.
        rig.value.zoomPercent = 5000;
        rig.update();
        QCOMPARE(rig.view.scaleFactor(), TovanPDFView::maxScaleFactor);
    }

    // In a view as narrow as the source pane of an 800-point window the page keeps a readable
    // scale at 100 % and scrolls sideways; the zoom still counts from there.
    void aNarrowViewKeepsThePageReadable()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.make();
        QVERIFY(rig.loaded());
        rig.view.resize(330, 600);
        QTRY_VERIFY(qAbs(rig.view.scaleFactor() - 0.75) < 1e-6);
        QVERIFY((rig.view.fitWidth() - 52) / 612.0 < 0.75);
        QTRY_VERIFY(rig.view.horizontalScrollBar()->maximum() > 0);
        rig.value.zoomPercent = 150;
        rig.update();
        QVERIFY(qAbs(rig.view.scaleFactor() - 0.75 * 1.5) < 1e-6);
    }

    void marksArePlacedByOffsetsLookupOrFallback()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.make();
        QVERIFY(rig.loaded());
        const QString phrase = QStringLiteral("alpha particles");
        const qint64 at = rig.offsetOf(1, phrase);
        QVERIFY(at > 0);
        // Stored offsets that still cover the text: drawn exactly there.
        rig.value.annotations = {annotation(1, 1, phrase, offsets(1, at, at + phrase.size()))};
        rig.update();
        QCOMPARE(boundsOf(rig.overlays(0)), rangeLines(rig.view, 0, at, phrase.size()));
        QCOMPARE(rig.overlays(0).first().userName, QStringLiteral("Tovan|annotation|00000000-0000-4000-8000-000000000001"));
        // Offsets that no longer match: the passage is looked up in the page text.
        rig.value.annotations = {annotation(1, 1, phrase, offsets(1, 0, phrase.size()))};
        rig.update();
        QCOMPARE(boundsOf(rig.overlays(0)), rangeLines(rig.view, 0, at, phrase.size()));
        // Not locatable (only punctuation): every case-insensitive occurrence on its page.
        rig.value.annotations = {annotation(1, 1, QStringLiteral("**"))};
        rig.update();
        QCOMPARE(rig.overlays(0).size(), 2);
        // One character draws nothing.
        rig.value.annotations = {annotation(1, 1, QStringLiteral("  a  "))};
        rig.update();
        QVERIFY(rig.overlays(0).isEmpty());
    }

    void marksFollowTheirPagesAndKinds()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.make();
        QVERIFY(rig.loaded());
        const QString passage = QStringLiteral("the long passage that runs over three full lines and ends");
        rig.view.addOverlay(3, {QRectF(10, 10, 5, 5), Qt::red, QStringLiteral("John")}); // the document's own
        rig.value.questions = {question(2, passage, std::nullopt), question(3, QStringLiteral("nowhere to be found at all"), std::nullopt)};
        rig.value.citations = {citation(4, QStringLiteral("nowhere to be found at all"), std::nullopt)};
        rig.update();
        // The unpaged question lands on page 4, one overlay per line; the unfindable citation is not drawn.
        const QList<PDFOverlay> page4 = rig.overlays(3);
        QCOMPARE(page4.size(), 4);
        QCOMPARE(page4.first().userName, QStringLiteral("John"));
        for (int line = 1; line < 4; ++line)
            QCOMPARE(page4.at(line).userName, pdfmarks::userName(PDFReaderMarkKind::question, id(2)));
        for (int page = 0; page < 5; ++page)
            for (const PDFOverlay& o : rig.overlays(page))
                QVERIFY(!o.userName.contains("citation"));
        QVERIFY(rig.overlays(0).isEmpty()); // the unfindable question: placed on page 1, found nowhere
        // Claim and context passages carry made-up ids, new at every redraw.
        rig.value.claimHighlights = {{2, QStringLiteral("talks about refraction")}};
        rig.value.contextHighlights = {{2, QStringLiteral("Alpha appears here")}};
        rig.update();
        const QList<PDFOverlay> page2 = rig.overlays(1);
        QCOMPARE(page2.size(), 2);
        const auto claim = pdfmarks::parseUserName(page2.at(0).userName);
        const auto context = pdfmarks::parseUserName(page2.at(1).userName);
        QVERIFY(claim && context);
        QCOMPARE(claim->kind, PDFReaderMarkKind::citation);
        QCOMPARE(context->kind, PDFReaderMarkKind::question);
        QVERIFY(qAbs(page2.at(0).color.alphaF() - 0.32) < 0.001);
        QVERIFY(qAbs(page2.at(1).color.alphaF() - 0.30) < 0.001);
        QCOMPARE(rig.overlays(3).first().userName, QStringLiteral("John")); // survives every redraw
        // Unchanged marks are not redrawn.
        const QString before = rig.overlays(1).at(0).userName;
        rig.update();
        QCOMPARE(rig.overlays(1).at(0).userName, before);
    }

    void focusRedrawsAndRevealsOncePerRequest()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.make();
        QVERIFY(rig.loaded());
        const QString phrase = QStringLiteral("ends right here today");
        rig.value.annotations = {annotation(1, 4, phrase), annotation(5, 1, QStringLiteral("study of light"))};
        rig.update();
        QCOMPARE(rig.view.currentPage(), 0);
        QVERIFY(qAbs(rig.overlays(3).first().color.alphaF() - 0.28) < 0.001);
        rig.value.focusedAnnotationID = id(1);
        rig.value.passageNavigationRequestID = QUuid::createUuid();
        rig.update();
        QVERIFY(qAbs(rig.overlays(3).first().color.alphaF() - 0.48) < 0.001);
        QCOMPARE(rig.view.currentPage(), 3);
        QVERIFY(rig.view.viewRect(3, rig.overlays(3).first().bounds).intersects(rig.view.viewport()->rect()));
        QVERIFY(!rig.view.currentSelection()); // revealing never selects
        // The same request with the same marks does not scroll again.
        rig.view.goToPage(0);
        rig.value.page = 1;
        rig.update();
        QCOMPARE(rig.view.currentPage(), 0);
        // A new request with unchanged marks only scrolls.
        rig.value.passageNavigationRequestID = QUuid::createUuid();
        rig.update();
        QCOMPARE(rig.view.currentPage(), 3);
    }

    // A mark made, recoloured or removed while another is focused redraws the marks only: the page
    // stays where the learner read on to, and only a new focus or request brings the focused back.
    void aChangeOfOtherMarksLeavesThePage()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.make();
        QVERIFY(rig.loaded());
        rig.value.annotations = {annotation(1, 4, QStringLiteral("ends right here today"))};
        rig.value.focusedAnnotationID = id(1);
        rig.value.passageNavigationRequestID = QUuid::createUuid();
        rig.update();
        QCOMPARE(rig.view.currentPage(), 3);
        rig.view.goToPage(0); // the learner reads on elsewhere
        QCOMPARE(rig.value.page, 1);
        // A highlight made on this page.
        rig.value.annotations.append(annotation(5, 1, QStringLiteral("study of light")));
        rig.update();
        QCOMPARE(rig.overlays(0).size(), 1);
        QCOMPARE(rig.view.currentPage(), 0);
        // The focused one recoloured from the list.
        rig.value.annotations.first().color = SourceAnnotationColor::blue;
        rig.update();
        QCOMPARE(rig.view.currentPage(), 0);
        // Another focus is shown.
        rig.value.focusedAnnotationID = id(5);
        rig.update();
        rig.value.focusedAnnotationID = id(1);
        rig.update();
        QCOMPARE(rig.view.currentPage(), 3);
    }

    // Marks, a reveal and a search whose ranges the helper has not read yet are asked of it and
    // never waited on: with the helper held up (stopped here) the window goes on, and once the
    // helper answers, the marks are drawn, the passage revealed and the matches shown.
    void aHeldHelperHoldsNeitherMarksNorRevealNorSearch()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.make();
        QVERIFY(rig.loaded());
        auto* helper = rig.view.document()->findChild<QProcess*>();
        QVERIFY(helper);
        QCOMPARE(::kill(pid_t(helper->processId()), SIGSTOP), 0);
        rig.value.annotations = {annotation(1, 1, QStringLiteral("study of light")),
                                 annotation(2, 4, QStringLiteral("ends right here today"))};
        rig.value.focusedAnnotationID = id(2);
        rig.value.passageNavigationRequestID = QUuid::createUuid();
        rig.value.query = QStringLiteral("omega");
        const qsizetype reports = rig.searchReports.size();
        rig.bridge->update(rig.value);
        rig.view.grab(); // page 1 places its marks as it is drawn
        QVERIFY(rig.bridge->isReadingRanges());
        QVERIFY(rig.view.overlays(0).isEmpty());
        QCOMPARE(rig.view.currentPage(), 0);
        // The window keeps turning: the search runs on its timer meanwhile.
        QVERIFY(QTest::qWaitFor([&] { return rig.searchReports.size() > reports && !rig.bridge->isSearchPending(); }));
        QVERIFY(rig.bridge->isReadingRanges());
        QCOMPARE(::kill(pid_t(helper->processId()), SIGCONT), 0);
        rig.settle();
        QVERIFY(!rig.bridge->isReadingRanges());
        QVERIFY(!rig.view.document()->isPageTextless(0) && !rig.view.document()->isPageTextless(3));
        QCOMPARE(rig.view.document()->helperStarts(), 1);
        QVERIFY(!rig.overlays(0).isEmpty());
        // The search's first result is on page 3, shown last.
        QCOMPARE(rig.view.currentPage(), 2);
        QCOMPARE(rig.view.highlightedSelections().size(), 1);
        QCOMPARE(rig.view.currentSelection()->pieces.first().text.toLower(), QStringLiteral("omega"));
        QVERIFY(!rig.overlays(3).isEmpty());
    }

    // A reader closed while the ranges of its marks are read (the helper held, so none is answered)
    // lets its document go at once, and every read ends with it: nothing is left waiting. Before,
    // the reads held the document and waited on the helper, and where the helper had gone they
    // waited for good.
    void closingAReaderWhileItsMarksAreReadLeavesNothing()
    {
        using namespace pdfkitviewtest;
        auto rig = std::make_unique<Rig>();
        rig->make();
        QVERIFY(rig->loaded());
        QTRY_COMPARE(PDFRemoteDocument::waitingAskers(), 0);
        const std::weak_ptr<PDFRemoteDocument> document = rig->view.sharedDocument();
        auto* helper = rig->view.document()->findChild<QProcess*>();
        QVERIFY(helper);
        const pid_t pid = pid_t(helper->processId());
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        rig->value.annotations = {annotation(1, 1, QStringLiteral("study of light")),
                                  annotation(2, 1, QStringLiteral("alpha particles"))};
        rig->bridge->update(rig->value);
        rig->view.grab(); // page 1 places its marks as it is drawn
        QVERIFY(rig->bridge->isReadingRanges());
        QCOMPARE(PDFRemoteDocument::waitingAskers(), 2);
        rig.reset();
        QVERIFY(document.expired());
        ::kill(pid, SIGCONT); // the stopped helper ends on its own
        QTRY_COMPARE(PDFRemoteDocument::waitingAskers(), 0);
    }

    void clicksOnMarksAreReportedAndSwallowed()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.make();
        QVERIFY(rig.loaded());
        const QString phrase = QStringLiteral("alpha particles");
        rig.value.annotations = {annotation(1, 1, phrase)};
        rig.value.questions = {question(2, QStringLiteral("particles differ"), 1)};
        rig.update();
        const QList<PDFOverlay> marks = rig.overlays(0);
        QCOMPARE(marks.size(), 2);
        // Just outside the annotation's left edge (within the 2 points of slop): the annotation.
        const QRectF a = marks.at(0).bounds;
        QTest::mouseClick(rig.view.viewport(), Qt::LeftButton, {}, rig.viewPoint(0, QPointF(a.left() - 1.0, a.center().y())));
        // Where both overlap, the one drawn last: the question.
        const QRectF overlap = a.intersected(marks.at(1).bounds);
        QVERIFY(!overlap.isEmpty());
        QTest::mouseClick(rig.view.viewport(), Qt::LeftButton, {}, rig.viewPoint(0, overlap.center()));
        QCOMPARE(rig.marks.size(), 2);
        QCOMPARE(rig.marks.at(0), (pdfmarks::MarkID{PDFReaderMarkKind::annotation, id(1)}));
        QCOMPARE(rig.marks.at(1), (pdfmarks::MarkID{PDFReaderMarkKind::question, id(2)}));
        // Without a handler a press on a mark is still swallowed: dragging from it selects nothing.
        rig.value.markSelected = {};
        rig.update();
        const QPoint from = rig.viewPoint(0, a.center());
        QTest::mousePress(rig.view.viewport(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(200, 0)), rig.view.viewport()->mapToGlobal(QPointF(from + QPoint(200, 0))),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(rig.view.viewport(), &move);
        QTest::mouseRelease(rig.view.viewport(), Qt::LeftButton, {}, from + QPoint(200, 0));
        QVERIFY(!rig.view.currentSelection());
        QCOMPARE(rig.marks.size(), 2);
        // A foreign overlay is an ordinary click.
        rig.view.addOverlay(1, {QRectF(72, 72, 100, 16), Qt::red, QStringLiteral("Tovan|note|") + uuid::lower(id(9))});
        rig.value.markSelected = [&](PDFReaderMarkKind kind, QUuid mark) { rig.marks.append({kind, mark}); };
        rig.update();
        rig.view.goToPage(1);
        QTest::mouseClick(rig.view.viewport(), Qt::LeftButton, {}, rig.viewPoint(1, QPointF(100, 80)));
        QCOMPARE(rig.marks.size(), 2);
    }

    void draggingSelectsAndReports()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.make();
        QVERIFY(rig.loaded());
        rig.selections.clear();
        const QPoint from = rig.viewPoint(0, pdfLineOrigin(1) + QPointF(1, 7));
        const QPoint to = rig.viewPoint(0, pdfLineOrigin(2) + QPointF(60, 7));
        QTest::mousePress(rig.view.viewport(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), rig.view.viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(rig.view.viewport(), &move);
        QTest::mouseRelease(rig.view.viewport(), Qt::LeftButton, {}, to);
        QTRY_VERIFY(rig.view.currentSelection()); // asked of the helper without waiting on it
        QVERIFY(!rig.selections.isEmpty());
        const auto report = rig.selections.last();
        QVERIFY(report);
        QCOMPARE(report->pageNumber, 1);
        QVERIFY2(report->text.startsWith("Alpha waves and alpha particles differ. Total"), qPrintable(report->text));
        QVERIFY(!report->text.contains('\n'));
        QVERIFY(report->startOffset && report->endOffset);
        QCOMPARE(rig.bridge->pageText().value(1).mid(*report->startOffset, 5), QStringLiteral("Alpha"));
        QVERIFY(rig.anchors.last().y() >= 28);
        QColor yellow = TovanPalette::color(SemanticColor::yellow);
        yellow.setAlphaF(0.38f);
        QCOMPARE(rig.view.selectionColor(), yellow);
        // A plain click clears it: reported as none at (0, 0).
        QTest::mouseClick(rig.view.viewport(), Qt::LeftButton, {}, from);
        QVERIFY(!rig.selections.last());
        QCOMPARE(rig.anchors.last(), QPointF(0, 0));
    }

    void selectionsAcrossPagesReportTheirFirstPage()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.make();
        QVERIFY(rig.loaded());
        const PDFTextSelection selection = QCoro::waitFor(
            rig.view.selectionBetween(2, pdfLineOrigin(1) + QPointF(1, 7), 3, pdfLineOrigin(0) + QPointF(40, 7)));
        QCOMPARE(selection.pieces.size(), 2);
        rig.view.setCurrentSelection(selection);
        const auto report = rig.selections.last();
        QVERIFY(report);
        QCOMPARE(report->pageNumber, 3);
        const QString page3 = rig.bridge->pageText().value(3);
        QCOMPARE(*report->endOffset, page3.size());
        QCOMPARE(page3.mid(*report->startOffset), QStringLiteral("Another alpha sits on page three."));
        QVERIFY(report->text.startsWith("Another alpha sits on page three. Page"));
    }

    void selectionReportRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reported"); // empty: none
        QTest::newRow("one character") << " a\n" << "";
        QTest::newRow("breaks and blanks collapse") << "two\r\n  lines\there " << "two lines here";
        QTest::newRow("cut to 2000") << QString(2500, u'x') << QString(2000, u'x');
    }
    void selectionReportRules()
    {
        using namespace pdfkitviewtest;
        QFETCH(QString, text);
        QFETCH(QString, reported);
        PDFTextSelection selection{{{6, 10, 10 + int(text.size()), {QRectF(0, 0, 10, 10)}, text}}};
        const auto report = PDFKitView::selectionReport(selection);
        QCOMPARE(report.has_value(), !reported.isEmpty());
        if (!report)
            return;
        QCOMPARE(report->text, reported);
        QCOMPARE(report->pageNumber, 7);
        QCOMPARE(report->startOffset, 10);
        QCOMPARE(report->sectionLabel, std::nullopt);
    }

    void searchSignatures()
    {
        using namespace pdfkitviewtest;
        const QUrl url(QStringLiteral("https://files.example/doc.pdf?token=1"));
        SourceReaderSearchResult hit;
        hit.id = QStringLiteral("p:3:4");
        QCOMPARE(PDFKitView::searchSignature(QStringLiteral("Alpha"), hit, url),
                 QStringLiteral("alpha|p:3:4|https://files.example/doc.pdf?token=1"));
        QCOMPARE(PDFKitView::searchSignature(QString(), std::nullopt, std::nullopt), QStringLiteral("||"));
    }

    void searchRunsOnceAfterTypingAndSelectsTheFirstMatch()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.make();
        QVERIFY(rig.loaded());
        rig.searchReports.clear();
        rig.selections.clear();
        for (const QString& typed : {QStringLiteral("a"), QStringLiteral("al"), QStringLiteral("alp"), QStringLiteral("alph"), QStringLiteral("alpha")}) {
            rig.value.query = typed;
            rig.update();
        }
        QCOMPARE(rig.searchReports.size(), 1); // the one-character query, at once and empty
        QVERIFY(rig.searchReports.first().isEmpty());
        QVERIFY(rig.bridge->isSearchPending());
        QVERIFY(QTest::qWaitFor([&] { return rig.searchReports.size() == 2; }));
        QTest::qWait(PDFKitView::searchDelayMs + 100);
        rig.settle();
        QCOMPARE(rig.searchReports.size(), 2);
        const QList<SourceReaderSearchResult> results = rig.searchReports.last();
        QCOMPARE(results, readertext::searchPages(rig.bridge->pageText(), QStringLiteral("alpha")));
        QCOMPARE(rig.searchPageTexts.last(), rig.bridge->pageText());
        // The matches of the first result's page are shown and the first one selected.
        QCOMPARE(results.first().pageNumber, 1);
        QCOMPARE(rig.view.highlightedSelections().size(), 2);
        for (const PDFTextSelection& match : rig.view.highlightedSelections())
            QCOMPARE(match.pieces.first().page, 0);
        QCOMPARE(rig.view.currentSelection(), rig.view.highlightedSelections().first());
        // Shown as found, it is no passage the learner chose: no selection is reported.
        QVERIFY(!rig.selections.isEmpty());
        QVERIFY(!rig.selections.last());
        // The same query in other letters and blanks schedules nothing.
        rig.value.query = QStringLiteral("  ALPHA ");
        rig.update();
        QVERIFY(!rig.bridge->isSearchPending());
        // One character clears the matches and reports none, with the page texts.
        rig.value.query = QStringLiteral("a");
        rig.update();
        QVERIFY(rig.view.highlightedSelections().isEmpty());
        QVERIFY(!rig.view.currentSelection()); // the match shown went with its search
        QVERIFY(rig.searchReports.last().isEmpty());
        QCOMPARE(rig.searchPageTexts.last().size(), 5);
    }

    void focusedSearchResultShowsItsPageOnly()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.value.query = QStringLiteral("alpha");
        rig.make();
        QVERIFY(rig.loaded());
        QVERIFY(QTest::qWaitFor([&] { return !rig.searchReports.isEmpty(); }));
        SourceReaderSearchResult onThree;
        onThree.id = QStringLiteral("p:3:0");
        onThree.pageNumber = 3;
        rig.value.focusedSearchResult = onThree;
        rig.update();
        QVERIFY(QTest::qWaitFor([&] { return rig.searchReports.size() == 2; }));
        rig.settle();
        QCOMPARE(rig.view.highlightedSelections().size(), 2);
        for (const PDFTextSelection& match : rig.view.highlightedSelections())
            QCOMPARE(match.pieces.first().page, 2);
        QCOMPARE(rig.view.currentPage(), 2);
        QCOMPARE(rig.view.currentSelection()->pieces.first().page, 2); // the found text stands out
        // A result whose page has no match for the view's own find: no marks, the page is shown.
        rig.value.query = QStringLiteral("omega");
        SourceReaderSearchResult onFive;
        onFive.id = QStringLiteral("p:5:0");
        onFive.pageNumber = 5;
        rig.value.focusedSearchResult = onFive;
        rig.update();
        QVERIFY(QTest::qWaitFor([&] { return rig.searchReports.size() == 3; }));
        rig.settle();
        QVERIFY(rig.view.highlightedSelections().isEmpty());
        QCOMPARE(rig.view.currentPage(), 4);
        // A query that finds nothing and has no focused result clears earlier matches.
        rig.value.focusedSearchResult.reset();
        rig.value.query = QStringLiteral("alpha");
        rig.update();
        QVERIFY(QTest::qWaitFor([&] { return !rig.view.highlightedSelections().isEmpty(); }));
        rig.value.query = QStringLiteral("zebra");
        rig.update();
        QVERIFY(QTest::qWaitFor([&] { return rig.view.highlightedSelections().isEmpty(); }));
    }

    void savedPositionIsRestoredOnceThenCleared()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.session.document = pdfdocument::open(makePDF(fivePages()))->document;
        rig.session.destination = PDFDestination{3, QPointF(0, 100)};
        rig.session.selection = PDFSelectionRange{3, 5, 9};
        rig.make();
        QVERIFY(rig.loaded());
        QCOMPARE(rig.view.currentPage(), 3);
        QVERIFY(rig.view.currentSelection());
        QCOMPARE(rig.view.currentSelection()->pieces.first().page, 3);
        QCOMPARE(rig.view.currentSelection()->pieces.first().text, QStringLiteral("four"));
        QVERIFY(!rig.session.destination);
        QVERIFY(!rig.session.selection);
    }

    // A place restored by its top edge low on one page (a reader popped out into its own window)
    // counts the page that fills the view, and says so to the host.
    void restoredPlaceLowOnAPageCountsTheNextOne()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.value.page = 2;
        rig.session.document = pdfdocument::open(makePDF(fivePages()))->document;
        rig.session.destination = PDFDestination{1, QPointF(0, 792 * 0.8)};
        rig.make();
        QVERIFY(rig.loaded());
        QCOMPARE(rig.view.currentPage(), 2);
        QCOMPARE(rig.value.page, 3);
    }

    // A zoom keeps the top of the view in place; the indicator then follows the page that fills it.
    void zoomFollowsThePageThatFillsTheView()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.make();
        QVERIFY(rig.loaded());
        // 40 % down page 2: most of the view is page 2.
        const double top = rig.view.viewRect(1, QRectF(0, 792 * 0.4, 1, 1)).top() + rig.view.verticalScrollBar()->value();
        rig.view.verticalScrollBar()->setValue(int(top));
        QCOMPARE(rig.view.currentPage(), 1);
        rig.value.zoomPercent = 50;
        rig.update();
        // Half as tall: the rest of page 2 takes less of the view than page 3 below it.
        QCOMPARE(rig.view.currentPage(), 2);
        QCOMPARE(rig.value.page, 3);
    }

    // Stepping to the last page when it cannot reach the top keeps it as the page shown, while it is
    // wholly in view.
    void lastPageStaysCurrentWhenItCannotReachTheTop()
    {
        using namespace pdfkitviewtest;
        Rig rig;
        rig.value.zoomPercent = 50;
        rig.make();
        QVERIFY(rig.loaded());
        rig.view.goToPage(4);
        QCOMPARE(rig.view.verticalScrollBar()->value(), rig.view.verticalScrollBar()->maximum());
        QCOMPARE(rig.view.currentPage(), 4);
    }

    void viewRendersOnlyVisiblePagesAndCachesThem()
    {
        using namespace pdfkitviewtest;
        TovanPDFView view;
        view.resize(700, 600);
        view.show();
        const auto loaded = pdfdocument::open(makePDF(fivePages()));
        view.setDocument(loaded->document);
        view.setScaleFactor(1.0);
        // The tiles in view are asked for as they are painted and drawn when they arrive.
        const auto settle = [&view] {
            view.grab();
            QTRY_COMPARE(view.pendingTiles(), 0);
            view.grab();
            QCOMPARE(view.pendingTiles(), 0);
        };
        settle();
        const int first = view.renderCount();
        // A 612 x 792 page in 512-pixel tiles: two columns, and the two rows the view shows.
        QVERIFY2(first >= 2 && first <= 4, qPrintable(QString::number(first)));
        view.goToPage(4);
        settle();
        const int afterScroll = view.renderCount();
        QVERIFY(afterScroll > first);
        view.goToPage(0);
        settle();
        QCOMPARE(view.renderCount(), afterScroll); // still cached
        view.setScaleFactor(0.01);
        QCOMPARE(view.scaleFactor(), TovanPDFView::minScaleFactor);
    }

    // Tiles in view are painted together once all are in, but one that takes long (here the
    // second page, about two seconds of strokes) never holds back those that came before it.
    void tilesThatCameArePaintedWhileAnotherIsStillOut()
    {
        using namespace pdfkitviewtest;
        QByteArray strokes;
        for (int i = 0; i < 15000; ++i)
            strokes += "0.5 w 10 10 m " + QByteArray::number(i % 600) + " 780 l S\n";
        const QByteArray bytes = pdfworker::plainPDF(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>",
             "<< /Length " + QByteArray::number(strokes.size()) + " >>\nstream\n" + strokes + "endstream"});
        TovanPDFView view;
        view.resize(700, 600);
        view.show();
        const auto loaded = pdfdocument::open(bytes);
        QVERIFY(loaded && loaded->document);
        view.setDocument(loaded->document);
        view.setScaleFactor(TovanPDFView::minScaleFactor); // both pages in view, a tile each
        const PaintWatch watch(view.viewport(), [&view] { return view.renderCount() > 0 && view.pendingTiles() > 0; });
        view.grab(); // asks for the first page's tile, then the second's
        QTRY_VERIFY_WITH_TIMEOUT(watch.seen, 10000);
        QCOMPARE(view.renderCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(view.pendingTiles(), 0, 10000);
        QCOMPARE(view.renderCount(), 2);
    }

    void linksOpenOnlyWebAddresses()
    {
        using namespace pdfkitviewtest;
        const auto loaded = pdfdocument::open(
            makeHtmlPDF(QStringLiteral("<p><a href=\"https://example.org/optics\">the optics notes</a></p>"
                                       "<p><a href=\"file:///etc/passwd\">a local file</a></p>")),
            true);
        QVERIFY(loaded);
        QList<PDFPageLink> links;
        bool read = false;
        loaded->document->links(0, [&](QList<PDFPageLink> found) {
            links = std::move(found);
            read = true;
        });
        QTRY_VERIFY(read);
        QCOMPARE(links.size(), 2);
        QCOMPARE(links.at(0).url, QUrl(QStringLiteral("https://example.org/optics")));
        TovanPDFView view;
        view.resize(700, 600);
        view.show();
        view.setDocument(loaded->document);
        QList<QUrl> opened;
        view.linkOpener = [&](const QUrl& url) {
            opened << url;
            return true;
        };
        const auto at = [&](const QRectF& r) { return view.viewRect(0, r).center().toPoint(); };
        // A page's links are read when it is first painted, before its tiles.
        view.grab();
        QTRY_COMPARE(view.pendingTiles(), 0);
        QTRY_VERIFY(view.hasLinks(0)); // asked after the tiles, so it may come after them
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(links.at(0).bounds));
        QCOMPARE(opened, QList<QUrl>{links.at(0).url});
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(links.at(1).bounds));
        QCOMPARE(opened.size(), 1); // a file address never leaves the view
        QVERIFY(!view.currentSelection());
    }

    void pageColumnGeometry()
    {
        using namespace tovan;
        const PDFPageColumn column({QSizeF(100, 200), QSizeF(100, 100)}, 2.0, 300);
        QCOMPARE(column.pageRect(0), QRectF(50, 26, 200, 400));
        QCOMPARE(column.pageRect(1), QRectF(50, 452, 200, 200));
        QCOMPARE(column.contentSize(), QSizeF(300, 678));
        QCOMPARE(column.pageAt(QPointF(100, 430), false), std::nullopt); // between pages
        QCOMPARE(column.pageAt(QPointF(100, 430), true), 0);
        QCOMPARE(column.pageAt(QPointF(100, 445), true), 1);
        QCOMPARE(column.pageAt(QPointF(100, 2000), true), 1);
        QCOMPARE(column.mostVisiblePage(300, 600), 1);
        QCOMPARE(column.toPage(1, QPointF(150, 552)), QPointF(50, 50));
        // A page wider than the view widens the column to keep its margins.
        QCOMPARE(PDFPageColumn({QSizeF(500, 100)}, 1.0, 300).contentSize().width(), 552.0);
    }

    void lineRectsAndAnchor()
    {
        using namespace tovan;
        const QList<QRectF> lines = pdfmarks::lineRects(
            {QRectF(10, 10, 20, 10), QRectF(31, 11, 20, 9), QRectF(10, 30, 40, 10), QRectF(5, 5, 0, 0)});
        QCOMPARE(lines, (QList<QRectF>{QRectF(10, 10, 41, 10), QRectF(10, 30, 40, 10)}));
        QCOMPARE(pdfmarks::selectionAnchor(QRectF(100, 200, 50, 20)), QPointF(125, 176));
        QCOMPARE(pdfmarks::selectionAnchor(QRectF(100, 10, 50, 20)), QPointF(125, 28));
    }
};

TOVAN_TEST(PDFKitViewTest)
#include "tst_PDFKitView.moc"
