// Times the source reading screen on a 300-page PDF made on the spot:
//   bench_reader_view
// - open: from building the screen over a fresh reader model (what a citation click does in the
//   companion) to the first page painted, paired in each run with a bare PDFSourceReader opening the
//   same file; the goal is at most 1.3 times the bare figure;
// - split drag: one step of the study-tools handle and the repaint of the screen, at most 16 ms;
// - study tools on a text source: the Highlights tab with 2,000 highlights shown (at most 30 ms), a
//   hover moving to another card (at most 2 ms) and a result page of a 500-match search (16 ms).
// Each figure is the median of several runs; compare runs on the same machine only.

#include "../tests/sources/FakeSourceRepository.h"
#include "CompanionSourceRepository.h"
#include "ManualClock.h"
#include "TestPDF.h"

#include "sources/model/PDFRemoteDocument.h"
#include "sources/model/SourceReaderSessionCache.h"
#include "sources/view/PDFSourceReader.h"
#include "sources/view/TovanPDFView.h"
#include "sources/view/reader/SourceReaderContentArea.h"
#include "sources/view/reader/SourceHighlightsPanel.h"
#include "sources/view/reader/SourceReaderSidebar.h"
#include "sources/view/reader/SourceReaderView.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace tovan;

namespace {
namespace readerviewbench {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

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

bool painted(TovanPDFView* view) { return view && view->renderCount() > 0 && view->pendingTiles() == 0; }

// A text source of 100 sections, each naming "light" and "lamp" five times: 500 matches apiece.
SourceReaderContent studyContent()
{
    SourceReaderContent c;
    c.contractVersion = QStringLiteral("source-ingestion-v1");
    c.title = QStringLiteral("Optics notes");
    c.mimeType = QStringLiteral("text/plain");
    c.storagePath = QStringLiteral("ws/optics.txt");
    for (int i = 0; i < 100; ++i) {
        QString text;
        for (int k = 0; k < 5; ++k)
            text += QStringLiteral("Section %1 light and lamp %2, with a few more words around them. ").arg(i).arg(k);
        c.sections.append({QStringLiteral("Part %1").arg(i + 1), text});
    }
    return c;
}

QList<SourceAnnotation> studyHighlights(int count)
{
    QList<SourceAnnotation> list;
    const SourceAnnotationColor colors[] = {SourceAnnotationColor::yellow, SourceAnnotationColor::pink,
                                            SourceAnnotationColor::blue, SourceAnnotationColor::purple};
    for (int i = 0; i < count; ++i) {
        SourceAnnotation a;
        a.id = QUuid::createUuid();
        a.pageNumber = 1 + i % 100;
        a.selectedText = QStringLiteral("Highlighted passage %1: light and lamp, with enough words to wrap.").arg(i);
        a.color = colors[i % 4];
        if (i % 3 == 0)
            a.comment = QStringLiteral("A note on passage %1").arg(i);
        a.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + i, Qt::UTC);
        list.append(a);
    }
    return list;
}

// The study-tools figures over one screen on a text source.
void studyToolsFigures()
{
    QList<double> shown;
    QList<double> hovers;
    QList<double> pages;
    QList<double> searches;
    for (int run = 0; run < 5; ++run) {
        test::FakeSourceRepository repository;
        repository.content.answer = studyContent();
        repository.signedURL.answer = QUrl(QStringLiteral("https://files.example/optics"));
        repository.annotations.answer = studyHighlights(2000);
        SourceReaderSessionCache cache;
        test::ManualClock clock;
        auto model = std::make_shared<SourceReaderModel>(QUuid::createUuid(), repository, true, cache, clock);
        SourceReaderView view(model, SourceReaderViewInputs{});
        view.resize(1400, 900);
        view.show();
        runUntil([&] { return model->loadedContent() != nullptr; }, 10000);
        runUntil([] { return false; }, 50);
        auto* sidebar = qobject_cast<SourceReaderSidebar*>(view.sidebar());

        // From the tab's click to the list painted.
        QElapsedTimer timer;
        timer.start();
        model->setActiveSidebar(SourceReaderSidebarMode::annotations);
        sidebar->grab();
        shown.append(timer.nsecsElapsed() / 1e6);

        // The pointer moving from one card to the next, with its repaint.
        const QList<HighlightRow*> rows = sidebar->highlightsPanel()->builtRows();
        for (int step = 0; step < 40 && rows.size() > 2; ++step) {
            const QUuid id = rows.at(step % 2)->card()->annotation().id;
            QElapsedTimer hover;
            hover.start();
            view.updatePresentation([id](SourceReaderPresentation& s) { s.hoveredAnnotationID = id; });
            QCoreApplication::processEvents();
            hovers.append(hover.nsecsElapsed() / 1e6);
        }

        // A new 500-match result list in the model (searched while the panel is closed), then the
        // search panel opened on it and painted: the page alone, apart from the search.
        model->setSearchQuery(QStringLiteral("light"));
        for (int step = 0; step < 10; ++step) {
            model->setActiveSidebar(SourceReaderSidebarMode::annotations);
            QElapsedTimer search;
            search.start();
            model->runSearch(step % 2 ? QStringLiteral("lamp") : QStringLiteral("light"));
            searches.append(search.nsecsElapsed() / 1e6);
            QElapsedTimer page;
            page.start();
            model->setActiveSidebar(SourceReaderSidebarMode::search);
            sidebar->grab();
            pages.append(page.nsecsElapsed() / 1e6);
        }
        if (model->searchResults().size() != 500)
            std::printf("the search found %lld matches, not 500\n", qlonglong(model->searchResults().size()));
    }
    std::printf("Highlights tab with 2,000 highlights shown: %.2f ms (goal at most 30 ms)\n", median(shown));
    std::printf("hover moving to another card: %.3f ms (goal at most 2 ms)\n", median(hovers));
    std::printf("search result page of 500 matches shown: %.2f ms (goal at most 16 ms); the local search "
                "itself: %.2f ms\n", median(pages), median(searches));
}

} // namespace readerviewbench
} // namespace

int main(int argc, char** argv)
{
    using namespace readerviewbench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanPalette::apply(ColorScheme::light);
    TovanMotionPreference::shared().setOverride(true);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.pdf"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(test::makePDF(manyPages(300)));
    }
    const QUrl url = QUrl::fromLocalFile(path);
    SourceReaderContent content;
    content.contractVersion = QStringLiteral("source-ingestion-v1");
    content.title = QStringLiteral("Big.pdf");
    content.mimeType = QStringLiteral("application/pdf");
    content.storagePath = QStringLiteral("ws/big.pdf");

    QList<double> screen;
    QList<double> bare;
    for (int run = 0; run < 5; ++run) {
        PDFRemoteDocument::prestartHelper();
        runUntil([] { return false; }, 200);
        {
            // The bare reader on the same file.
            PDFReaderSession session;
            PDFSourceReader::Value value;
            value.url = url;
            value.session = &session;
            QElapsedTimer timer;
            timer.start();
            PDFSourceReader reader(value);
            reader.resize(900, 700);
            reader.show();
            if (!runUntil([&] { return painted(reader.pdfView()); }, 30000))
                std::printf("the bare reader did not paint\n");
            reader.grab();
            bare.append(timer.nsecsElapsed() / 1e6);
        }
        PDFRemoteDocument::prestartHelper();
        runUntil([] { return false; }, 200);
        {
            test::CompanionRepository repository;
            repository.content = content;
            repository.signedURL = url;
            SourceReaderSessionCache cache;
            auto model = std::make_shared<SourceReaderModel>(QUuid::createUuid(), repository, true, cache);
            QElapsedTimer timer;
            timer.start();
            SourceReaderView view(model, SourceReaderViewInputs{});
            view.resize(900, 800);
            view.show();
            const auto pdf = [&view]() -> TovanPDFView* {
                PDFSourceReader* r = view.contentArea()->pdfReader();
                return r ? r->pdfView() : nullptr;
            };
            if (!runUntil([&] { return painted(pdf()); }, 30000))
                std::printf("the reading screen did not paint\n");
            view.grab();
            screen.append(timer.nsecsElapsed() / 1e6);
        }
    }
    std::printf("first page of a local 300-page file: reading screen %.1f ms, bare PDF reader %.1f ms "
                "(goal at most 1.3 times: %.2f)\n",
                median(screen), median(bare), median(bare) > 0 ? median(screen) / median(bare) : 0.0);

    // Split drag frames, with the document painted and the study tools open.
    test::CompanionRepository repository;
    repository.content = content;
    repository.signedURL = url;
    SourceReaderSessionCache cache;
    auto model = std::make_shared<SourceReaderModel>(QUuid::createUuid(), repository, true, cache);
    SourceReaderView view(model, SourceReaderViewInputs{});
    view.resize(1400, 900);
    view.show();
    runUntil([&] {
        PDFSourceReader* r = view.contentArea()->pdfReader();
        return r && painted(r->pdfView());
    }, 30000);
    model->setActiveSidebar(SourceReaderSidebarMode::annotations);
    view.grab();
    QList<double> frames;
    for (int step = 0; step < 60; ++step) {
        const double fraction = 0.2 + 0.28 * ((step % 20) / 19.0);
        QElapsedTimer timer;
        timer.start();
        view.updatePresentation([fraction](SourceReaderPresentation& s) { s.readerSidebarFraction = fraction; });
        view.grab();
        frames.append(timer.nsecsElapsed() / 1e6);
    }
    std::printf("split drag frame: %.2f ms (goal at most 16 ms)\n", median(frames));
    studyToolsFigures();
    return 0;
}
