// Times the PDF page view on a 300-page document made on the spot:
//   bench_pdf_view [long | short]   (the long documents alone, or all but them)
//   bench_pdf_view texts [PAGES…]   (very long documents in the reader's bridge; 30,000, 100,000
//                                    and 200,000 pages unless given)
// - first page: from the bytes being on disk to the first page painted (a helper already running
//   opens the file, draws the first page at the view's size as the reader asks it to, and answers
//   the tiles in view from it), paired in each run with a bare in-process
//   QPdfDocument load and render of that page; the goal is at most twice the bare figure;
// - long documents: 1,000, 10,000 and 30,000 pages in one flat page tree, the page objects next
//   to each other: the helper's page tree check alone (goal: linear in the file's size), and the
//   first page of the 10,000 and 30,000 pages as above;
// - scroll frame: one scroll step and repaint with the pages already rendered, at most 16 ms;
// - marks: removing and redrawing 1,000 marks through the bridge, at most 50 ms;
// - texts: a very long document opened in the reader's bridge: when its page count is published,
//   when a search typed as its first page shows has its first results and all of them, when every
//   page's text is in, how many helpers it took and the window's longest gap meanwhile.
// Each figure is the median of several runs; compare runs on the same machine only.

#include "HostileProbe.h"
#include "TestPDF.h"

#include "sources/model/PDFDocumentLoad.h"
#include "sources/model/PDFMarks.h"
#include "sources/model/PDFPageTreeCheck.h"
#include "sources/view/PDFKitView.h"
#include "sources/view/TovanPDFView.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QPdfDocument>
#include <QTest>
#include <QTimer>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>

using namespace tovan;

namespace {
namespace pdfviewbench {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

QList<QStringList> manyPages(int count)
{
    QList<QStringList> pages;
    for (int page = 1; page <= count; ++page) {
        QStringList lines;
        for (int line = 0; line < 26; ++line)
            lines.append(QStringLiteral("Page %1, line %2: the quick brown fox jumps over the lazy dog.").arg(page).arg(line));
        pages.append(lines);
    }
    return pages;
}

// Runs the event loop until `done`, as the application's loop runs: woken at once by the helper's
// answers (QTest::qWaitFor sleeps 10 ms between its turns, which a figure of a few tens of ms feels).
template <typename Done> bool runUntil(Done done, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

struct FirstPage {
    double shown = 0;
    double bare = 0;
    double ratio = 0;  // the median of each run's pair
    double opened = 0; // the open in the running helper
    int failures = 0;
};

// The first page of the file at `path` shown in the view through a running helper, each run paired
// with a bare in-process QPdfDocument load and render of that page at the same size.
FirstPage firstPagePairs(const QString& path, int runs)
{
    QList<double> firstPage;
    QList<double> opened;
    QList<double> bare;
    QList<double> ratios; // each run's pair
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        // The helper already running, as the reader has it while the file downloads.
        PDFRemoteDocument::prestartHelper();
        runUntil([] { return false; }, 200);
        TovanPDFView view;
        view.resize(900, 700);
        view.show();
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        bool failed = false;
        QObject owner;
        // As the reader opens it: the helper draws the first page at the view's size once it is open.
        pdfworker::FirstPage first;
        first.page = 0;
        first.viewWidth = view.fitWidth();
        first.minimumScale = TovanPDFView::minScaleFactor;
        first.maximumScale = TovanPDFView::maxScaleFactor;
        first.devicePixelRatio = view.devicePixelRatioF();
        async::start(&owner, pdfdocument::load(QUrl::fromLocalFile(path), {}, first), [&](std::shared_ptr<PDFRemoteDocument> document) {
            opened.append(timer.nsecsElapsed() / 1e6);
            view.setDocument(document);
            view.setScaleFactor(pdfmarks::scaleFor(pdfmarks::readableFitScale(view.fitWidth(), document->pagePointSize(0).width()),
                                                   100, TovanPDFView::minScaleFactor, TovanPDFView::maxScaleFactor));
            view.grab(); // asks for the tiles in view
            done = true;
        }, [&](std::exception_ptr) { done = failed = true; });
        if (!runUntil([&] { return failed || (done && view.renderCount() > 0 && view.pendingTiles() == 0); }, 60000))
            std::printf("the load did not finish\n");
        if (failed) {
            ++failures;
            continue;
        }
        view.grab(); // paints them
        firstPage.append(timer.nsecsElapsed() / 1e6);

        // The same page loaded and drawn in process, at the same size.
        timer.restart();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QBuffer buffer;
        buffer.setData(file.readAll());
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        const QSizeF points = document.pagePointSize(0);
        const double scale = view.scaleFactor();
        const QImage image = document.render(0, QSize(int(points.width() * scale), int(points.height() * scale)));
        bare.append(timer.nsecsElapsed() / 1e6);
        ratios.append(firstPage.last() / bare.last());
    }
    return {median(firstPage), median(bare), median(ratios), median(opened), failures};
}

// Pages of test::flatPDF whose text ("Page N") holds "page 1": those whose number starts with a 1.
int pagesWithPageOne(int pages)
{
    int count = 0;
    for (int page = 1; page <= pages; ++page)
        count += QByteArray::number(page).startsWith('1') ? 1 : 0;
    return count;
}

// A flat document of `pages` tiny pages opened through the reader's bridge, as a reader opens it,
// with "page 1" searched for once its first page is shown. Milliseconds from the bridge's making;
// negative when it did not happen within the patience.
void longDocumentTexts(const QString& path, int pages, int patienceMs)
{
    TovanPDFView view;
    view.resize(900, 700);
    view.show();
    PDFReaderSession session;
    PDFKitView::Value value;
    value.url = QUrl::fromLocalFile(path);
    value.session = &session;
    double countAt = -1;
    qint64 count = 0;
    double firstResultsAt = -1;
    double allResultsAt = -1;
    qsizetype results = 0;
    int reports = 0;
    const int expected = pagesWithPageOne(pages);
    hostileprobe::GapTimer gaps;
    value.pageCountChanged = [&](qint64 n) {
        count = n;
        if (countAt < 0)
            countAt = gaps.elapsedMs();
    };
    value.searchResultsChanged = [&](const QList<SourceReaderSearchResult>& found, const QMap<qint64, QString>&) {
        ++reports;
        results = found.size();
        if (!found.isEmpty() && firstResultsAt < 0)
            firstResultsAt = gaps.elapsedMs();
        if (found.size() == expected && allResultsAt < 0)
            allResultsAt = gaps.elapsedMs();
    };
    PDFKitView bridge(value, &view);
    double shownAt = -1;
    const bool shown = runUntil([&] { return view.renderCount() > 0 && view.pendingTiles() == 0; }, patienceMs);
    if (shown) {
        shownAt = gaps.elapsedMs();
        value.query = QStringLiteral("page 1");
        bridge.update(value);
    }
    double textsAt = -1;
    runUntil([&] {
        if (textsAt < 0 && bridge.pageText().size() == pages)
            textsAt = gaps.elapsedMs();
        return textsAt >= 0 && allResultsAt >= 0;
    }, std::max(1, patienceMs - int(gaps.elapsedMs())));
    const double worst = gaps.finish();
    const int starts = session.document ? session.document->helperStarts() : 0;
    const auto at = [](double ms) { return ms < 0 ? QStringLiteral("not yet") : QStringLiteral("%1 s").arg(ms / 1000, 0, 'f', 2); };
    std::printf("%d pages (%.1f MB): first page %s, page count %s (%lld), first results %s, all %d results %s "
                "(%lld when stopped, %d reports), all texts %s (%lld pages); helpers started %d; worst gap %.0f ms\n",
                pages, QFileInfo(path).size() / 1e6, qPrintable(at(shownAt)), qPrintable(at(countAt)), qlonglong(count),
                qPrintable(at(firstResultsAt)), expected, qPrintable(at(allResultsAt)), qlonglong(results), reports,
                qPrintable(at(textsAt)), qlonglong(bridge.pageText().size()), starts, worst);
    std::fflush(stdout);
}

} // namespace pdfviewbench
} // namespace

int main(int argc, char** argv)
{
    using namespace pdfviewbench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanPalette::apply(ColorScheme::light);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.pdf"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(test::makePDF(manyPages(300)));
    }

    const auto file = [&](const QString& name, const QByteArray& bytes) {
        const QString at = dir.filePath(name);
        QFile out(at);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return at;
    };
    if (argc > 1 && QByteArray(argv[1]) == "texts") {
        QList<int> sizes;
        for (int i = 2; i < argc; ++i)
            sizes.append(QByteArray(argv[i]).toInt());
        if (sizes.isEmpty())
            sizes = {30000, 100000, 200000};
        for (const int pages : sizes) {
            const QString at = file(QStringLiteral("texts-%1.pdf").arg(pages), test::flatPDF(pages));
            PDFRemoteDocument::prestartHelper();
            runUntil([] { return false; }, 300);
            longDocumentTexts(at, pages, 120000);
        }
        return 0;
    }
    const bool longOnly = argc > 1 && QByteArray(argv[1]) == "long";
    const bool shortOnly = argc > 1 && QByteArray(argv[1]) == "short";
    if (!longOnly) {
        const FirstPage pairs = firstPagePairs(path, 9);
        std::printf("first page shown from a local 300-page file: %.1f ms; bare in-process load and render %.1f ms; "
                    "paired %.2fx (goal at most twice)\n  of which the file opened in the running helper: %.1f ms\n",
                    pairs.shown, pairs.bare, pairs.ratio, pairs.opened);
    }
    // Long documents in one flat page tree, as many programs write them: the page tree check in the
    // helper alone (linear in the file's size), then the first page as above.
    for (const int pages : {1000, 10000, 30000}) {
        if (shortOnly)
            break;
        const QByteArray bytes = test::flatPDF(pages);
        QList<double> checks;
        bool refused = false;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            refused = pdfworker::pageTreeIsUnreadable(bytes);
            checks.append(timer.nsecsElapsed() / 1e6);
        }
        std::printf("page tree check, %d pages in one flat tree (%.1f MB): %.2f ms, %.2f ms a MB%s\n", pages,
                    bytes.size() / 1e6, median(checks), median(checks) / (bytes.size() / 1e6),
                    refused ? " (refused)" : "");
        if (pages < 10000)
            continue;
        const FirstPage pairs = firstPagePairs(file(QStringLiteral("flat-%1.pdf").arg(pages), bytes), 9);
        std::printf("first page shown from a local %d-page file: %.1f ms; bare in-process load and render %.1f ms; "
                    "paired %.2fx (goal at most twice)%s\n  of which the file opened in the running helper: %.1f ms\n",
                    pages, pairs.shown, pairs.bare, pairs.ratio,
                    pairs.failures > 0 ? qPrintable(QStringLiteral(" (%1 opens failed)").arg(pairs.failures)) : "",
                    pairs.opened);
    }
    if (longOnly)
        return 0;

    const auto loaded = pdfdocument::open(test::makePDF(manyPages(300)));
    TovanPDFView view;
    view.resize(900, 700);
    view.show();
    view.setDocument(loaded->document);
    view.setScaleFactor((view.fitWidth() - 52) / 612.0);
    // Render the first pages once, then time scrolling back and forth over them.
    for (int step = 0; step < 40; ++step) {
        view.verticalScrollBar()->setValue(step * 40);
        view.grab();
        QTest::qWaitFor([&] { return view.pendingTiles() == 0; }, 10000);
    }
    const int rendered = view.renderCount();
    QList<double> frames;
    for (int step = 0; step < 200; ++step) {
        QElapsedTimer timer;
        timer.start();
        view.verticalScrollBar()->setValue((step % 40) * 40);
        view.grab();
        frames.append(timer.nsecsElapsed() / 1e6);
    }
    if (view.renderCount() != rendered)
        std::printf("(pages were rendered again while scrolling)\n");
    std::printf("scroll frame over cached pages: %.2f ms (goal 16)\n", median(frames));

    PDFKitView::Value value;
    value.url = QUrl(QStringLiteral("https://files.example/big.pdf"));
    PDFReaderSession session;
    session.document = loaded->document;
    value.session = &session;
    for (int n = 0; n < 1000; ++n) {
        SourceAnnotation a;
        a.id = QUuid::createUuid();
        a.pageNumber = 1 + n % 300;
        a.selectedText = QStringLiteral("line %1: the quick brown fox").arg(n % 26);
        a.color = SourceAnnotationColor::yellow;
        SourceAnnotationLocator locator;
        locator.pageNumber = a.pageNumber;
        a.locator = locator;
        value.annotations.append(a);
    }
    PDFKitView bridge(value, &view);
    QList<double> redraws;
    if (!QTest::qWaitFor([&] { return bridge.pageText().size() == 300; }, 60000))
        std::printf("the page texts did not arrive\n");
    double first = 0;
    for (int run = 0; run < 8; ++run) {
        // A new focus gives a new signature, so every mark is drawn again; both marks sit on page 1,
        // so revealing them scrolls within a page that is already rendered.
        value.focusedAnnotationID = value.annotations.at(run % 2 == 0 ? 0 : 300).id;
        QElapsedTimer timer;
        timer.start();
        bridge.update(value);
        view.grab(); // the marks of the pages in view are placed as they are drawn
        const double ms = timer.nsecsElapsed() / 1e6;
        if (run == 0)
            first = ms;
        else
            redraws.append(ms);
    }
    std::printf("redrawing 1,000 marks (update pass and repaint): %.1f ms (goal 50); the first time %.1f ms\n",
                median(redraws), first);
    return 0;
}
