// PDFs from outside as the page view meets them: opened by the helper process under its limits,
// then a few pages' text, selections, links and a tile asked for. Whatever the bytes, every request
// ends (with an answer or a broken page) and this side neither crashes nor waits past the limits.
#include "FuzzSupport.h"

#include "ChildSanitizerReports.h"

#include "sources/model/PDFRemoteDocument.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QEventLoop>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace tovan;
using namespace std::chrono_literals;

namespace {

// Turns the event loop until `done` or the deadline; false at the deadline.
template <typename Done> bool waitUntil(Done done, int ms)
{
    QDeadlineTimer deadline(ms);
    QEventLoop loop;
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// A plain document must open before anything is fuzzed: a helper that never starts (or dies as it
// starts) makes every input look rejected, and a run that reaches nothing would pass. That stops
// the run at once, without an input to blame.
void requireAWorkingHelper(const PDFRemoteDocument::Limits& limits)
{
    static bool checked = false;
    if (std::exchange(checked, true))
        return;
    QFile probe(QStringLiteral(TOVAN_FUZZ_CORPUS_DIR "/two-pages-with-a-link.pdf"));
    const std::shared_ptr<PDFRemoteDocument> document =
        probe.open(QIODevice::ReadOnly) ? PDFRemoteDocument::openNow(probe.readAll(), limits) : nullptr;
    if (!document || document->pageCount() != 2) {
        std::fprintf(stderr, "fuzz_pdf_helper: the PDF helper (%s) does not read a plain document; nothing would be fuzzed\n",
                     qPrintable(PDFRemoteDocument::workerProgram()));
        std::fflush(stderr);
        std::_Exit(1);
    }
}

QCoro::Task<void> readText(std::shared_ptr<PDFRemoteDocument> document, int page, bool& done)
{
    (void)co_await document->pageText(page);
    done = true;
}

// Asks a few pages' text, selections, links and a tile of an opened document, each answered in time.
void readDocument(const std::shared_ptr<PDFRemoteDocument>& document, int patience);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PDFRemoteDocument::Limits limits;
    limits.memoryBytes = qint64(1) << 30;
    limits.open = 3000ms;
    limits.request = 3000ms;
    limits.immediate = 1000ms;
    limits.failures = 4;
    // Every request waits at most its limit, and a document gives up after a few failures.
    const int patience = 4 * 3000 + 4 * 3000 + 5000;
    requireAWorkingHelper(limits);
    // As a reader does while its file downloads: the document takes a helper started ahead, and the
    // next one starts meanwhile, so an input does not wait for a helper to start.
    PDFRemoteDocument::prestartHelper(limits.memoryBytes);
    std::shared_ptr<PDFRemoteDocument> document = PDFRemoteDocument::openNow(tovan::fuzz::bytesOf(data, size), limits);
    readDocument(document, patience);
    document.reset();
    // Sanitized, a report of a helper that served this input fails this input, once its helpers
    // have ended (and their leak checks have run).
    if (tovan::test::ChildSanitizerReports* reports = tovan::test::ChildSanitizerReports::instance()) {
        tovan::fuzz::check(waitUntil([] { return PDFRemoteDocument::helpersEnding() == 0; }, patience),
                           "a stopped helper never ended");
        const QStringList found = reports->take();
        for (const QString& report : found)
            std::fprintf(stderr, "%s\n", qPrintable(report));
        tovan::fuzz::check(found.isEmpty(), "the PDF helper's sanitizer reported");
    }
    return 0;
}

namespace {

void readDocument(const std::shared_ptr<PDFRemoteDocument>& document, int patience)
{
    if (!document)
        return;
    tovan::fuzz::check(document->pageCount() > 0, "an opened document without pages");
    const int pages = std::min(document->pageCount(), 3);
    int answers = 0;
    for (int page = 0; page < pages; ++page) {
        (void)QCoro::waitFor(document->textExtentLater(page));
        (void)QCoro::waitFor(document->selectionAtLater(page, 0, 8));
        (void)QCoro::waitFor(document->selectionLater(page, QPointF(0, 0), QPointF(200, 200)));
        const QSizeF points = document->pagePointSize(page);
        const QSize scaled(std::clamp(int(points.width()), 1, 4096), std::clamp(int(points.height()), 1, 4096));
        document->render(page, scaled, QRect(QPoint(0, 0), scaled.boundedTo(QSize(256, 256))),
                         [&answers](std::optional<QImage> image) {
                             if (image)
                                 tovan::fuzz::check(image->width() <= 256 && image->height() <= 256, "a tile past its clip");
                             ++answers;
                         });
        document->links(page, [&answers](QList<PDFPageLink>) { ++answers; });
        bool texted = false;
        QCoro::Task<void> text = readText(document, page, texted);
        tovan::fuzz::check(waitUntil([&] { return texted; }, patience), "a page text never answered");
    }
    tovan::fuzz::check(waitUntil([&] { return answers == 2 * pages; }, patience), "a tile or links never answered");
}

} // namespace
