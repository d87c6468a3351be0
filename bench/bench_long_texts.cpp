// Long texts in the reading screen, as a learner opens them: the screen over a fresh reader model
// whose repository is the backend client's, served by a local HTTP server (so the whole text comes
// as JSON over a socket and is decoded as the backend's answer is), the text reader made by the
// screen. The texts: an ordinary 20 KB text file (the yardstick), one 512 KB line without a blank,
// one 1 MB line, 800 KB with carriage-return line ends, one letter with 200,000 combining marks,
// 5,000,000 empty lines, a Markdown file of 100,000 headings, 100,000 web addresses on one line and
// the same one a line, and 50 MB of lines and 50 MB on one line (unless LONG_TEXTS_SKIP_LARGE is
// set). For each, the longest the event loop went without answering (a 5 ms timer's lateness; goal
// 100 ms) in each step: the first paint (from the screen's making), the 1.5 s after it, a narrowing
// of the window, a scroll to the middle, a widening there and a scroll to the end, each with the
// half second after it; then until the whole text is in and laid out; last a search as the learner
// starts one (Ctrl+F, then the query typed into the sidebar's field key by key) for a word on every
// line, until its results and the reader's hits are in. The window paints itself: a step that
// waits for a paint waits until the event loop has painted the reader's text. A step that has not
// come about in 120 s prints "timed out" instead of a figure, and the program then exits with 1; a
// scroll in a text that fits in the window (the bar has nowhere to go, so no paint is due) prints
// "fits, nothing to scroll". Every run is printed (the runs of one text each start from the memory
// the runs before handed back), then the medians of the runs whose step came about (slowest in
// brackets). Memory: this process's peak resident set (goal 500 MB) once the text is in and laid
// out, and after the search, and what is resident at each of those two moments.
//   bench_long_texts [runs] [part of a text's name]   (that text alone)
#include "BackendTestSupport.h"
#include "FakeHttpServer.h"
#include "HostileProbe.h"
#include "LongTextLayout.h"
#include "PaintWatch.h"

#include "foundation/FreedMemory.h"
#include "backend/repositories/RailwaySourceRepository.h"
#include "sources/model/SourceReaderModel.h"
#include "sources/model/SourceReaderSessionCache.h"
#include "sources/view/SourceTextDocumentLayout.h"
#include "sources/view/SourceTextReader.h"
#include "sources/view/reader/SourceReaderContentArea.h"
#include "sources/view/reader/SourceReaderSidebar.h"
#include "sources/view/reader/SourceSearchPanel.h"
#include "sources/view/reader/SourceStudyToolsSplit.h"
#include "sources/view/reader/SourceReaderView.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QFile>
#include <malloc.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tovan;

namespace {
namespace longtextsbench {

const QUuid kSource = QUuid(QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002"));

constexpr int stepLimitMs = 120000;

// What a step came to: the worst lateness of a 5 ms timer while it ran, unless what it waited for
// never came (then the lateness is no figure of the step), it had nothing to do, or the run ended
// before it (the screen never showed the reader).
struct Outcome {
    enum Kind { measured, timedOut, nothingToDo, notReached };
    double gap = 0;
    Kind kind = notReached;
};

// Runs `start` from the event loop, then turns it until `done` (or 120 s).
Outcome probe(const std::function<void()>& start, const std::function<bool()>& done)
{
    const hostileprobe::ProbeOutcome outcome = hostileprobe::probeUntil(start, done, stepLimitMs);
    return {outcome.gap, outcome.came ? Outcome::measured : Outcome::timedOut};
}

double settle(int ms)
{
    QElapsedTimer since;
    return probe([&] { since.start(); }, [&] { return since.isValid() && since.elapsed() >= ms; }).gap;
}

struct Text {
    const char* name;
    std::function<QString()> body; // made for each run: the server is the only one to keep it
    QString query;
    bool markdown = false;
};

enum Step { firstPaint, after, narrowed, middle, widened, end, allIn, searched, steps };
const char* const stepNames[] = {"first paint", "after it", "resize", "to the middle", "resize there",
                                 "to the end", "all in", "search"};
// What a step that timed out never saw.
const char* const stepMisses[] = {"no paint", "", "no paint", "no paint", "no paint", "no paint",
                                  "not all in and laid out", "no results and hits painted"};

struct Run {
    Outcome gaps[steps] = {};
    double allInSeconds = 0;
    double peakBeforeSearch = 0;
    double peakAfterSearch = 0;
    double residentBeforeSearch = 0; // resident once all is in and laid out
    double residentAfterSearch = 0;
    bool finished = false;
};

QByteArray jsonOf(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// Each run's peak memory is its own: what the runs before freed goes back to the system and the
// high-water mark starts again from what is resident now.
void startMemoryAnew()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

Run runOnce(const Text& text)
{
    startMemoryAnew();
    // The backend's answers: the text as JSON, a file link, and no marks.
    SourceReaderContent content;
    content.contractVersion = QStringLiteral("source-ingestion-v1");
    content.sourceID = kSource;
    content.title = QStringLiteral("Long");
    content.mimeType = text.markdown ? QStringLiteral("text/markdown") : QStringLiteral("text/plain");
    content.storagePath = text.markdown ? QStringLiteral("ws/long.md") : QStringLiteral("ws/long.txt");
    content.sections.append({QStringLiteral("File"), text.body()});
    test::FakeHttpServer server;
    server.listen();
    const QByteArray path = "/v1/sources/" + kSource.toString(QUuid::WithoutBraces).toLatin1();
    server.route("GET", path + "/content", test::FakeReply::json(200, content.encode().toJson()));
    server.route("GET", path + "/signed-url",
                 test::FakeReply::json(200, jsonOf({{"schemaVersion", 1}, {"signedUrl", "https://files.example/long"}})));
    for (const char* list : {"annotations", "questions", "citations"})
        server.route("GET", path + "/" + list,
                     test::FakeReply::json(200, jsonOf({{"schemaVersion", 1}, {QLatin1String(list), QJsonArray{}}})));
    const RailwaySourceRepository repository(test::makeTestClient(server.baseUrl(), std::make_shared<test::FakeTokens>()));
    content = SourceReaderContent(); // only the server holds the text now
    SourceReaderSessionCache cache;
    auto model = std::make_shared<SourceReaderModel>(kSource, repository, true, cache);

    std::unique_ptr<SourceReaderView> view;
    const auto reader = [&]() -> SourceTextReader* {
        return view && view->contentArea() ? view->contentArea()->textReader() : nullptr;
    };
    // The window's own paints of the reader's text, caught however soon they follow its making.
    hostileprobe::PaintWatch paints([&](QWidget* widget) {
        const SourceTextReader* r = reader();
        return r && widget == r->textView()->viewport();
    });
    const auto paintedSince = [&](int before) { return paints.count() > before; };
    // The half second after a step counts with it; a step that timed out stays one.
    const auto withRest = [](Outcome outcome) {
        if (outcome.kind == Outcome::measured)
            outcome.gap = std::max(outcome.gap, settle(500));
        return outcome;
    };
    Run run;
    // The screen is made and shown; the reader is made when the text arrives and painted by the
    // window.
    run.gaps[firstPaint] = probe(
        [&] {
            view = std::make_unique<SourceReaderView>(model, SourceReaderViewInputs{});
            view->resize(1400, 900);
            view->show();
            view->activateWindow();
        },
        [&] { return paintedSince(0); });
    if (!reader())
        return run;
    const auto step = [&](const std::function<void()>& action) {
        const int before = paints.count();
        return withRest(probe(action, [&] { return paintedSince(before); }));
    };
    run.gaps[after] = {settle(1500), Outcome::measured};
    run.gaps[narrowed] = step([&] { view->resize(1000, 900); });
    QScrollBar* bar = reader()->textView()->verticalScrollBar();
    // A text that fits in the window leaves the bar nowhere to go: no paint is due, none is awaited.
    const auto scroll = [&](const std::function<int()>& target) {
        if (bar->value() == target())
            return Outcome{0, Outcome::nothingToDo};
        return step([&] { bar->setValue(target()); });
    };
    run.gaps[middle] = scroll([&] { return bar->maximum() / 2; });
    run.gaps[widened] = step([&] { view->resize(1300, 900); });
    run.gaps[end] = scroll([&] { return bar->maximum(); });
    server.reset(); // the answer is in: the server's copy goes
    QElapsedTimer filling;
    filling.start();
    const auto* layout = qobject_cast<const SourceTextDocumentLayout*>(reader()->textView()->document()->documentLayout());
    run.gaps[allIn] = probe([] {}, [&] { return !reader()->isFilling() && (!layout || layout->isLaidOut()); });
    run.allInSeconds = filling.nsecsElapsed() / 1e9;
    run.finished = !reader()->isFilling();
    run.peakBeforeSearch = hostileprobe::peakResidentMB();
    run.residentBeforeSearch = hostileprobe::residentMB();
    // The learner starts a search (Ctrl+F opens the sidebar's search field) and types the query
    // into the field: the sidebar's results and the reader's hits.
    const int before = paints.count();
    run.gaps[searched] = withRest(probe(
        [&] {
            QTest::keyClick(view.get(), Qt::Key_F, Qt::ControlModifier);
            auto* sidebar = qobject_cast<SourceReaderSidebar*>(view->sidebar());
            if (!sidebar || !sidebar->searchPanel())
                return;
            QTest::keyClicks(sidebar->searchPanel()->field(), text.query);
        },
        [&] {
            return model->searchQuery() == text.query && model->searchState().phase == SourceReaderSearchState::Phase::ready
                && !reader()->isSearching() && paintedSince(before);
        }));
    run.peakAfterSearch = hostileprobe::peakResidentMB();
    run.residentAfterSearch = hostileprobe::residentMB();
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void printOutcome(const Outcome& outcome, int step)
{
    switch (outcome.kind) {
    case Outcome::measured: std::printf("%.0f ms", outcome.gap); break;
    case Outcome::timedOut: std::printf("timed out (%s in %d s)", stepMisses[step], stepLimitMs / 1000); break;
    case Outcome::nothingToDo: std::printf("fits, nothing to scroll"); break;
    case Outcome::notReached: std::printf("not reached"); break;
    }
}

// The median (and slowest) of the runs in which the step came about, and how many did not.
void printOutcomes(const std::vector<Outcome>& outcomes)
{
    std::vector<double> measured;
    int timedOut = 0;
    for (const Outcome& outcome : outcomes) {
        if (outcome.kind == Outcome::measured)
            measured.push_back(outcome.gap);
        timedOut += outcome.kind == Outcome::timedOut ? 1 : 0;
    }
    const bool nothingToDo = std::all_of(outcomes.begin(), outcomes.end(),
                                         [](const Outcome& o) { return o.kind == Outcome::nothingToDo; });
    if (!measured.empty())
        std::printf("%.0f (%.0f) ms", median(measured), *std::max_element(measured.begin(), measured.end()));
    else if (nothingToDo)
        std::printf("fits, nothing to scroll");
    else if (!timedOut)
        std::printf("not reached");
    if (timedOut)
        std::printf("%stimed out in %d of %zu runs", measured.empty() ? "" : ", ", timedOut, outcomes.size());
}

} // namespace longtextsbench
} // namespace

int main(int argc, char** argv)
{
    memory::handBackLargeBlocks(); // as the application's main() does
    using namespace longtextsbench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanPalette::apply(ColorScheme::light);
    TovanMotionPreference::shared().setOverride(true);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const auto made = [](QString piece, qsizetype length) { return [=] { return test::repeatedText(piece, length); }; };
    std::vector<Text> texts{
        {"yardstick, an ordinary 20 KB text",
         made(QStringLiteral("An ordinary line of a text file, with nothing odd about it at all.\n"), 20 * 1024),
         QStringLiteral("odd")},
        {"one 512 KB line, no blank", made(QStringLiteral("Zm9vYmFyYmF6cXV4"), 512 * 1024), QStringLiteral("bar")},
        {"one 1 MB line", made(QStringLiteral("light bends "), 1024 * 1024), QStringLiteral("bends")},
        {"800 KB with CR line ends",
         made(QStringLiteral("An old-style line of text ends with a carriage return.\r"), 800 * 1024),
         QStringLiteral("carriage")},
        {"200,000 combining marks on one letter", [] { return QStringLiteral("a") + QString(200000, QChar(0x0301)); },
         QStringLiteral("aa")},
        {"5,000,000 empty lines", [] { return QString(5000000, u'\n'); }, QStringLiteral("aa")},
        {"Markdown, 100,000 headings",
         [] {
             QString out;
             for (int n = 1; n <= 100000; ++n)
                 out += QStringLiteral("# Heading %1\n").arg(n);
             return out;
         },
         QStringLiteral("heading 9999"), true},
    };
    // Web addresses each linked where they stand, all on one line and one a line.
    const auto addresses = [](QChar separator) {
        return [separator] {
            QString out;
            for (int n = 1; n <= 100000; ++n) {
                out += QStringLiteral("https://example.org/notes/page-%1").arg(n);
                out += separator;
            }
            return out;
        };
    };
    texts.push_back({"100,000 web addresses, one a line", addresses(u'\n'), QStringLiteral("page-4242")});
    texts.push_back({"100,000 web addresses on one line", addresses(u' '), QStringLiteral("page-4242")});
    // Last, as their peak memory would stand over every row after them.
    if (!qEnvironmentVariableIsSet("LONG_TEXTS_SKIP_LARGE")) {
        texts.push_back({"50 MB",
                         made(QStringLiteral("A line of an ordinary book, with nothing in it to look at twice.\n"),
                              50 * 1000 * 1000),
                         QStringLiteral("twice")});
        texts.push_back({"50 MB on one line",
                         made(QStringLiteral("A line of an ordinary book, with nothing in it to look at twice. "),
                              50 * 1000 * 1000),
                         QStringLiteral("twice")});
    }
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    int timedOutSteps = 0;
    for (const Text& text : texts) {
        if (!only.isEmpty() && !QString::fromLatin1(text.name).contains(only))
            continue;
        std::vector<Outcome> gaps[steps];
        std::vector<double> allInSeconds;
        double peakBeforeSearch = 0;
        double peakAfterSearch = 0;
        bool finished = true;
        for (int r = 0; r < runs; ++r) {
            const Run run = runOnce(text);
            std::printf("%-38s run %d:", text.name, r + 1);
            for (int s = 0; s < steps; ++s) {
                gaps[s].push_back(run.gaps[s]);
                timedOutSteps += run.gaps[s].kind == Outcome::timedOut ? 1 : 0;
                std::printf(" %s ", stepNames[s]);
                printOutcome(run.gaps[s], s);
                std::printf("%s", s + 1 < steps ? "," : "");
            }
            std::printf("; all in after %.1f s; peak RSS %.0f MB laid out (resident %.0f), %.0f MB after the search"
                        " (resident %.0f)%s\n",
                        run.allInSeconds, run.peakBeforeSearch, run.residentBeforeSearch, run.peakAfterSearch,
                        run.residentAfterSearch, run.finished ? "" : "; did not end");
            std::fflush(stdout);
            allInSeconds.push_back(run.allInSeconds);
            peakBeforeSearch = std::max(peakBeforeSearch, run.peakBeforeSearch);
            peakAfterSearch = std::max(peakAfterSearch, run.peakAfterSearch);
            finished = finished && run.finished;
        }
        std::printf("%-38s medians:", text.name);
        for (int s = 0; s < steps; ++s) {
            std::printf(" %s ", stepNames[s]);
            printOutcomes(gaps[s]);
            std::printf("%s", s + 1 < steps ? "," : "");
        }
        std::printf("; all in after %.1f s; peak RSS %.0f MB before the search, %.0f MB after%s\n",
                    median(allInSeconds), peakBeforeSearch, peakAfterSearch, finished ? "" : "; did not end");
        std::fflush(stdout);
    }
    if (timedOutSteps) {
        std::printf("TIMED OUT: %d step%s came to nothing in %d s; their figures are left out\n", timedOutSteps,
                    timedOutSteps == 1 ? "" : "s", stepLimitMs / 1000);
        return 1;
    }
    return 0;
}
