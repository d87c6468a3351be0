// Hostile documents against the window: each file of tests/fixtures/hostile in the PDF page view,
// an ordinary page zoomed to 300-500 %, texts in the text reader (a 512 KB line without a blank,
// 512 KB and 1 MB lines with blanks, an 800 KB text with carriage-return line ends, and 50 MB
// unless HOSTILE_SKIP_LARGE is set: first paint, the stall after it, a resize and a search), a quiz
// item of a 1 MB question or 10,000 choices on its card, a transcript row of a 1 MB caption line
// (first paint, ten position ticks), one Markdown paragraph of 5,000 and 20,000 styled runs, and a
// mind map with a 1 MB concept title (shown, then hovered).
// For each: the longest the event loop went without answering (a 5 ms timer measures how late it
// fires; goal under 100 ms), this process's peak resident memory (goal under 500 MB; the helper's
// memory is its own) and how it ended (a page, a broken page, the text, a failure). Prints figures
// only:
//   bench_hostile_documents [mindmap | text]
#include "HostileProbe.h"
#include "TestPDF.h"

#include "OfflineCanvasRepository.h"
#include "assessments/view/QuizItemCard.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "foundation/UserDefaults.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "mindmap/model/MindMapHoverGeometry.h"
#include "mindmap/view/FirstPrinciplesMindMapScreen.h"
#include "mindmap/view/MindMapInspector.h"
#include "foundation/NotesInlineMarkdown.h"
#include "sources/model/PDFRemoteDocument.h"
#include "sources/view/SourceTextReader.h"
#include "sources/view/YouTubeTranscriptList.h"
#include "sources/view/TovanPDFView.h"
#include "ui-kit/NotesMarkdownTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tovan;

namespace hostilebench {

using hostileprobe::peakResidentMB;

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
    hostileprobe::GapTimer gaps;
    // Started from the loop, so that a start that blocks shows as latency too; never done before it.
    bool started = false;
    QTimer::singleShot(0, [&] {
        started = true;
        start();
    });
    result.finished = QTest::qWaitFor([&] { return started && done(); }, 120000);
    result.worstLatencyMs = gaps.finish();
    result.elapsedMs = gaps.elapsedMs();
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

// An ordinary page zoomed in steps to 300, 400 and 500 %: each step until the tiles in view are
// drawn, and whether the page stayed whole.
void pdfZoom()
{
    const auto document = PDFRemoteDocument::openNow(test::makePDF({{QStringLiteral("Light bends at the edge.")}}));
    TovanPDFView view;
    view.resize(900, 700);
    view.show();
    view.setDocument(document);
    view.setScaleFactor(1.0);
    if (!QTest::qWaitFor([&] {
            view.viewport()->repaint();
            return view.renderCount() > 0 && view.pendingTiles() == 0;
        }, 10000))
        std::printf("the page at 100 %% was not drawn\n");
    for (const double scale : {3.0, 4.0, 5.0}) {
        const int before = view.renderCount();
        const Probe p = probe([&] { view.setScaleFactor(scale); }, [&] {
            view.viewport()->repaint();
            return document->isPageBroken(0) || (view.renderCount() > before && view.pendingTiles() == 0);
        });
        Probe scrolled = probe([&] { view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 300); },
                               [&] {
                                   view.viewport()->repaint();
                                   return view.pendingTiles() == 0;
                               });
        report(qPrintable(QStringLiteral("PDF page at %1 %, then a scroll").arg(int(scale * 100))),
               Probe{std::max(p.worstLatencyMs, scrolled.worstLatencyMs), p.elapsedMs + scrolled.elapsedMs,
                     p.finished && scrolled.finished},
               document->isPageBroken(0) ? QStringLiteral("\"%1\"").arg(TovanPDFView::brokenPageText())
                                         : QStringLiteral("page shown"));
    }
}

// Turns the event loop for `ms` more, for what the view does after its first paint (the rest of
// the layout runs in the background).
Probe settle(int ms)
{
    QElapsedTimer since;
    return probe([&] { since.start(); }, [&] { return since.isValid() && since.elapsed() >= ms; });
}

void text(const char* name, const QString& body, const QString& query)
{
    SourceTextReaderInputs inputs;
    inputs.kind = SourceKind::text;
    inputs.content.sections.append({QStringLiteral("File"), body});
    std::unique_ptr<SourceTextReader> reader;
    const auto painted = [&] {
        if (!reader)
            return false;
        reader->repaint();
        return true;
    };
    const Probe first = probe(
        [&] {
            reader = std::make_unique<SourceTextReader>();
            reader->resize(900, 700);
            reader->show();
            reader->setInputs(inputs);
        },
        painted);
    const Probe after = settle(1500);
    Probe resized = probe([&] { reader->resize(640, 700); }, painted);
    resized.worstLatencyMs = std::max(resized.worstLatencyMs, settle(500).worstLatencyMs);
    inputs.query = query;
    // Until the hits are in, wherever they are looked for.
    Probe searched = probe([&] { reader->setInputs(inputs); }, [&] { return !reader->isSearching() && painted(); });
    searched.worstLatencyMs = std::max(searched.worstLatencyMs, settle(500).worstLatencyMs);
    // A long text goes in a piece a turn: until all of it is in (the memory is the whole text's).
    const Probe filled = probe([] {}, [&] { return !reader->isFilling(); });
    std::printf("%-34s first paint %7.1f ms (took %7.1f ms), after it %7.1f ms, resize %7.1f ms, search %7.1f ms"
                " (took %7.1f ms), all in after %6.1f s (%5.1f ms)  peak RSS %6.1f MB  %s\n",
                name, first.worstLatencyMs, first.elapsedMs, after.worstLatencyMs, resized.worstLatencyMs,
                searched.worstLatencyMs, searched.elapsedMs, filled.elapsedMs / 1000, filled.worstLatencyMs,
                peakResidentMB(),
                !first.finished || !filled.finished ? "did not end"
                : reader->cutNotice().isEmpty()     ? "text shown"
                                                    : qPrintable(QStringLiteral("\"%1\"").arg(reader->cutNotice())));
    std::fflush(stdout);
}

// `content` in a resizable scroll area of `width` × 700, shown.
std::unique_ptr<QScrollArea> shownInScrollArea(QWidget* content, int width)
{
    auto area = std::make_unique<QScrollArea>();
    area->setWidgetResizable(true);
    area->setWidget(content);
    area->resize(width, 700);
    area->show();
    return area;
}

// Paints the scroll area and its content now; false until there is one.
bool paintedNow(QScrollArea* area)
{
    if (!area)
        return false;
    area->repaint();
    area->widget()->repaint();
    return true;
}

// One quiz item on its card in a scroll area, as the session shows it: first paint, the stall after
// it and a resize.
void quiz(const char* name, const QuizSessionItem& item)
{
    std::unique_ptr<QScrollArea> area;
    const auto painted = [&] { return paintedNow(area.get()); };
    const Probe first = probe(
        [&] {
            auto* card = new QuizItemCard({});
            card->showItem(item, std::nullopt);
            area = shownInScrollArea(card, 900);
        },
        painted);
    const Probe after = settle(1000);
    Probe resized = probe([&] { area->resize(640, 700); }, painted);
    resized.worstLatencyMs = std::max(resized.worstLatencyMs, settle(500).worstLatencyMs);
    const auto* card = static_cast<QuizItemCard*>(area->widget());
    std::printf("%-34s first paint %7.1f ms (took %7.1f ms), after it %7.1f ms, resize %7.1f ms"
                "  peak RSS %6.1f MB  %s\n",
                name, first.worstLatencyMs, first.elapsedMs, after.worstLatencyMs, resized.worstLatencyMs,
                peakResidentMB(),
                first.finished ? qPrintable(QStringLiteral("shown; ") + card->cutNotices().join(QStringLiteral(" / ")))
                               : "did not end");
    std::fflush(stdout);
}

// One transcript row of a 1 MB caption line in the transcript list: first paint, then ten ticks of
// the playing position (each repaints the rows whose tint changes).
void transcript()
{
    YouTubeTranscript::Caption caption;
    caption.text = QStringLiteral("the lecture goes on ").repeated(52 * 1024);
    caption.end = 5;
    YouTubeTranscript::Caption next;
    next.id = 1;
    next.start = 200;
    next.end = 205;
    next.text = QStringLiteral("and ends.");
    std::unique_ptr<QScrollArea> area;
    YouTubeTranscriptList* list = nullptr;
    const Probe first = probe(
        [&] {
            list = new YouTubeTranscriptList;
            list->setRows({{{0, {caption}}, false}, {{1, {next}}, false}});
            area = shownInScrollArea(list, 600);
        },
        [&] { return paintedNow(area.get()); });
    int ticks = 0;
    const Probe ticking = probe(
        [&] {
            for (int i = 0; i < 10; ++i) {
                list->setCurrentParagraph(i % 2 == 0 ? std::optional<qint64>(0) : std::optional<qint64>(1));
                list->repaint();
                ++ticks;
            }
        },
        [&] { return ticks == 10; });
    std::printf("%-34s first paint %7.1f ms (took %7.1f ms), ten position ticks %7.1f ms worst, %7.1f ms in all"
                "  peak RSS %6.1f MB  %s\n",
                "transcript, one 1 MB caption line", first.worstLatencyMs, first.elapsedMs, ticking.worstLatencyMs,
                ticking.elapsedMs, peakResidentMB(),
                first.finished ? qPrintable(list->accessibleRowText(0).section(QChar(QChar::LineSeparator), 1))
                               : "did not end");
    std::fflush(stdout);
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

// The mind-map screen over `count` concepts under one parent, shown until laid out and painted;
// then the parent brought into view at zoom 1 and painted (the curves to every child start there).
// With `longTitle` the second concept is titled with 1 MB, and the pointer is moved onto it until its
// hover card is painted.
void mindMap(const char* name, int count, bool longTitle)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("d.ini")));
    pictures::OfflineCanvasRepository repository;
    NotebookCanvasModel notebook(QUuid::createUuid(), std::nullopt, std::nullopt, repository);
    QList<CanvasPrinciple> principles;
    for (int i = 0; i < count; ++i) {
        CanvasPrinciple p;
        p.id = QUuid::createUuid();
        if (i > 0)
            p.parentId = principles.first().id;
        p.title = longTitle && i == 2 ? QStringLiteral("energy is conserved ").repeated(52 * 1024)
                                      : QStringLiteral("Concept %1").arg(i);
        p.position = i;
        principles.append(p);
    }
    notebook.setPrinciples(principles);
    std::unique_ptr<FirstPrinciplesMindMapScreen> screen;
    const Probe shown = probe(
        [&] {
            FirstPrinciplesMindMapScreen::Inputs in;
            in.accountID = QUuid::createUuid();
            in.notebookModel = &notebook;
            in.defaults = &defaults;
            screen = std::make_unique<FirstPrinciplesMindMapScreen>(std::move(in));
            screen->resize(1200, 800);
            screen->show();
        },
        [&] {
            if (!screen || screen->model().isLayoutPending() || screen->model().layout().points.isEmpty())
                return false;
            screen->repaint();
            return true;
        });
    report(name, shown, QStringLiteral("map shown"));
    if (!shown.finished)
        return;
    FirstPrinciplesMindMapViewModel& model = screen->model();
    model.clearError();
    const auto centreOn = [&](const QUuid& id) {
        const MindMapLayoutPoint point = model.layout().points.value(id);
        CanvasViewport v;
        v.offset = {600 - point.anchor.x, 400 - point.anchor.y};
        model.setViewport(v);
    };
    bool painted = false;
    const Probe parent = probe(
        [&] {
            centreOn(principles.first().id);
            screen->repaint();
            painted = true;
        },
        [&] { return painted; });
    report("  its parent in view at zoom 1", parent, QStringLiteral("painted"));
    if (!longTitle)
        return;
    centreOn(principles[2].id);
    QTest::qWait(50);
    const QPointF target = mindMapHover::nodeScreenFrame(model.layout().points.value(principles[2].id), model.viewport()).center();
    bool hovered = false;
    const Probe hover = probe(
        [&] {
            screen->pointerMoved(target);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            screen->hoverCard()->repaint();
            hovered = true;
        },
        [&] { return hovered; });
    report("  hover onto it", hover,
           screen->hoverCard()->isVisible() ? QStringLiteral("hover card shown") : QStringLiteral("no hover card"));
}

void mindMaps()
{
    mindMap("mind map, one 1 MB concept title", 4, true);
    mindMap("mind map, 1,000 children", 1001, false);
    mindMap("mind map, 10,000 children", 10001, false);
}

} // namespace hostilebench

int main(int argc, char** argv)
{
    using namespace hostilebench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // `bench_hostile_documents mindmap` runs the mind-map row alone.
    if (argc > 1 && QByteArray(argv[1]) == "mindmap") {
        mindMaps();
        return 0;
    }
    const bool textsOnly = argc > 1 && QByteArray(argv[1]) == "text";
    if (!textsOnly) {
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
    if (!textsOnly) {
        for (const char* file : {"form-cycle.pdf", "page-tree-cycle.pdf", "flate-bomb.pdf", "huge-page.pdf"})
            pdf(file);
        pdfZoom();
    }
    const auto repeated = [](const QString& piece, qsizetype length) {
        QString out;
        out.reserve(length + piece.size());
        while (out.size() < length)
            out += piece;
        return out;
    };
    text("text, one 512 KB line, no blank", repeated(QStringLiteral("Zm9vYmFyYmF6cXV4"), 512 * 1024),
         QStringLiteral("bar"));
    text("text, one 512 KB line", repeated(QStringLiteral("light bends "), 512 * 1024), QStringLiteral("bends"));
    text("text, one 1 MB line", repeated(QStringLiteral("light bends "), 1024 * 1024), QStringLiteral("bends"));
    text("text, 800 KB with CR line ends",
         repeated(QStringLiteral("An old-style line of text ends with a carriage return.\r"), 800 * 1024),
         QStringLiteral("carriage"));
    if (!textsOnly) {
        QuizSessionItem item;
        item.type = QuizItemType::multipleChoice;
        item.question = repeated(QStringLiteral("Why does light bend "), 1024 * 1024);
        item.choices = {QStringLiteral("Refraction"), QStringLiteral("Reflection")};
        quiz("quiz, one 1 MB question", item);
        item.question = QStringLiteral("Which of these bends light?");
        item.choices.clear();
        for (int i = 0; i < 10000; ++i)
            item.choices.append(QStringLiteral("Choice number %1, a lens of some kind").arg(i));
        quiz("quiz, 10,000 choices", item);
    }
    if (!textsOnly) {
        transcript();
        markdown(5000);
        markdown(20000);
        mindMaps();
    }
    // Last, as its peak memory would stand over every row after it.
    if (!qEnvironmentVariableIsSet("HOSTILE_SKIP_LARGE"))
        text("text, 50 MB",
             repeated(QStringLiteral("A line of an ordinary book, with nothing in it to look at twice.\n"),
                      50 * 1000 * 1000),
             QStringLiteral("twice"));
    return 0;
}
