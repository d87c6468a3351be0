// Times the PDF page view on a 300-page document made on the spot:
//   bench_pdf_view
// - first page: from the bytes being on disk to the first page painted (open, page texts, layout,
//   render), the goal being at most 300 ms;
// - scroll frame: one scroll step and repaint with the pages already rendered, at most 16 ms;
// - marks: removing and redrawing 1,000 marks through the bridge, at most 50 ms.
// Each figure is the median of several runs; compare runs on the same machine only.

#include "TestPDF.h"

#include "sources/model/PDFDocumentLoad.h"
#include "sources/view/PDFKitView.h"
#include "sources/view/TovanPDFView.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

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

    QList<double> firstPage;
    for (int run = 0; run < 5; ++run) {
        TovanPDFView view;
        view.resize(900, 700);
        view.show();
        QElapsedTimer timer;
        timer.start();
        // The loop wakes for the load's own completion: no polling period is added to the figure.
        bool done = false;
        QEventLoop loop;
        QObject owner;
        async::start(&owner, pdfdocument::load(QUrl::fromLocalFile(path)), [&](std::shared_ptr<QPdfDocument> document) {
            view.setDocument(document);
            view.setScaleFactor((view.fitWidth() - 52) / 612.0);
            view.grab(); // paints the page in view
            done = true;
            loop.quit();
        }, [&](std::exception_ptr) {
            done = true;
            loop.quit();
        });
        if (!done) {
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
            limit.start(30000);
            loop.exec();
        }
        if (!done)
            std::printf("the load did not finish\n");
        firstPage.append(timer.nsecsElapsed() / 1e6);
    }
    std::printf("first page shown from a local 300-page file: %.1f ms (goal 300)\n", median(firstPage));
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        QElapsedTimer timer;
        timer.start();
        QPdfDocument document;
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
        const double parse = timer.nsecsElapsed() / 1e6;
        timer.restart();
        const auto texts = pdfdocument::pageTexts(document);
        std::printf("  of which parsing %.1f ms, page texts %.1f ms (%d pages), off the main thread\n", parse,
                    timer.nsecsElapsed() / 1e6, int(texts.size()));
    }

    const auto loaded = pdfdocument::open(test::makePDF(manyPages(300)), nullptr);
    TovanPDFView view;
    view.resize(900, 700);
    view.show();
    view.setDocument(loaded->document);
    view.setScaleFactor((view.fitWidth() - 52) / 612.0);
    // Render the first pages once, then time scrolling back and forth over them.
    for (int step = 0; step < 40; ++step) {
        view.verticalScrollBar()->setValue(step * 40);
        view.grab();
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
