// Hostile documents against the window: each file of tests/fixtures/hostile in the PDF page view,
// a 1 MB one-line text, an 800 KB text with carriage-return line ends and one Markdown paragraph
// of 20,000 styled runs. For each: the longest the event loop went without answering (a 5 ms timer
// measures how late it fires; goal under 100 ms), this process's peak resident memory (goal under
// 500 MB; the helper's memory is its own) and how it ended (a page, a broken page, the text, a
// failure). Prints figures only:
//   bench_hostile_documents
#include "TestPDF.h"

#include "foundation/NotesInlineMarkdown.h"
#include "sources/model/PDFRemoteDocument.h"
#include "sources/view/SourceTextReader.h"
#include "sources/view/TovanPDFView.h"
#include "ui-kit/NotesMarkdownTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tovan;

namespace hostilebench {

// The peak resident set of this process, in MB.
double peakResidentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Runs `start`, then turns the event loop until `done` (or 120 s), measuring how late a 5 ms timer
// fires: the longest stretch in which the window could not have answered input.
struct Probe {
    double worstLatencyMs = 0;
    double elapsedMs = 0;
    bool finished = false;
};
Probe probe(const std::function<void()>& start, const std::function<bool()>& done)
{
    Probe result;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        result.worstLatencyMs = std::max(result.worstLatencyMs, (now - last) / 1e6 - 5);
        last = now;
    });
    tick.start();
    // Started from the loop, so that a start that blocks shows as latency too.
    QTimer::singleShot(0, start);
    result.finished = QTest::qWaitFor(done, 120000);
    const qint64 now = clock.nsecsElapsed();
    result.worstLatencyMs = std::max(result.worstLatencyMs, (now - last) / 1e6 - 5);
    result.elapsedMs = clock.nsecsElapsed() / 1e6;
    return result;
}

void report(const char* name, const Probe& p, const QString& outcome)
{
    std::printf("%-34s worst latency %7.1f ms  took %8.1f ms  peak RSS %6.1f MB  %s\n", name, p.worstLatencyMs,
                p.elapsedMs, peakResidentMB(), qPrintable(p.finished ? outcome : QStringLiteral("did not end")));
    std::fflush(stdout);
}

void pdf(const char* file)
{
    QFile in(QStringLiteral(TOVAN_FIXTURES_DIR "/hostile/") + QString::fromLatin1(file));
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    TovanPDFView view;
    view.resize(900, 700);
    view.show();
    std::shared_ptr<PDFRemoteDocument> document;
    bool opened = false;
    bool failed = false;
    auto opening = [&]() -> QCoro::Task<void> {
        try {
            document = co_await PDFRemoteDocument::open(bytes);
            view.setDocument(document);
            view.setScaleFactor(1.0);
            view.viewport()->update();
        } catch (...) {
            failed = true;
        }
        opened = true;
    };
    std::optional<QCoro::Task<void>> task;
    const Probe p = probe([&] { task.emplace(opening()); }, [&] {
        if (!opened)
            return false;
        if (failed)
            return true;
        view.viewport()->repaint();
        const bool broken = document->isPageBroken(0);
        return broken || (view.renderCount() > 0 && view.pendingTiles() == 0);
    });
    QString outcome = failed ? QStringLiteral("unreadable PDF") : QStringLiteral("page shown");
    if (document && document->isPageBroken(0))
        outcome = QStringLiteral("\"%1\"").arg(TovanPDFView::brokenPageText());
    report(file, p, outcome);
}

void text(const char* name, const QString& body)
{
    SourceTextReaderInputs inputs;
    inputs.kind = SourceKind::text;
    inputs.content.sections.append({QStringLiteral("File"), body});
    std::unique_ptr<SourceTextReader> reader;
    const Probe p = probe(
        [&] {
            reader = std::make_unique<SourceTextReader>();
            reader->resize(900, 700);
            reader->show();
            reader->setInputs(inputs);
        },
        [&] {
            if (!reader)
                return false;
            reader->repaint();
            return true;
        });
    report(name, p, QStringLiteral("text shown"));
}

void markdown(int runs)
{
    QString source;
    for (int i = 0; i < runs / 2; ++i)
        source += QStringLiteral("**bold%1** plain ").arg(i);
    const QList<NotesInlineRun> inline_ = notesMarkdown::inlineRuns(source);
    NotesMarkdownTextView::Look look;
    look.font = QApplication::font();
    look.textColor = Qt::black;
    look.linkColor = Qt::blue;
    std::unique_ptr<NotesMarkdownTextView> view;
    const Probe p = probe(
        [&] {
            view = std::make_unique<NotesMarkdownTextView>(inline_, look);
            view->resize(600, view->heightForWidth(600));
            view->show();
        },
        [&] {
            if (!view)
                return false;
            view->repaint();
            return true;
        });
    report(qPrintable(QStringLiteral("markdown, %1 styled runs").arg(inline_.size())), p, QStringLiteral("answer shown"));
}

} // namespace hostilebench

int main(int argc, char** argv)
{
    using namespace hostilebench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        // What a helper costs before anything else: started, and a one-page document opened in it.
        const QByteArray one = test::makePDF({{QStringLiteral("One page.")}});
        QList<double> starts;
        for (int run = 0; run < 9; ++run) {
            QElapsedTimer timer;
            timer.start();
            const auto document = PDFRemoteDocument::openNow(one);
            starts.append(timer.nsecsElapsed() / 1e6);
        }
        std::sort(starts.begin(), starts.end());
        std::printf("helper started and a one-page PDF opened in it: median %.1f ms (goal 50 for the start)\n",
                    starts.at(starts.size() / 2));
    }
    for (const char* file : {"form-cycle.pdf", "page-tree-cycle.pdf", "flate-bomb.pdf", "huge-page.pdf"})
        pdf(file);
    QString line;
    while (line.size() < 1024 * 1024)
        line += QStringLiteral("light bends ");
    text("text, one 1 MB line", line);
    QString old;
    while (old.size() < 800 * 1024)
        old += QStringLiteral("An old-style line of text ends with a carriage return.\r");
    text("text, 800 KB with CR line ends", old);
    markdown(5000);
    markdown(20000);
    return 0;
}
