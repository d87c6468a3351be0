// A kept draft given back to the composer at start, as a notebook opens with it: the model takes
// the draft from the kept texts, then the composer is made in a window of 1000 × 700 that paints
// itself. For each draft, the longest the event loop went without answering (a 5 ms timer's
// lateness; goal 100 ms) from the composer's making until the window has painted its text field,
// and in the second after; whether the field shows the draft whole or its beginning only (a
// draft too long to lay out at once). The drafts: an ordinary question (the yardstick), 150,000
// characters of words on one line, 600,000 characters on one unbroken line, 600,000 characters of
// words on one line and 600,000 characters in short lines. Every run is printed, then the medians
// (slowest in brackets).
//   bench_composer_restore [runs] [part of a draft's name]   (that draft alone)
#include "HostileProbe.h"
#include "LongTextLayout.h"
#include "OfflineCanvasRepository.h"
#include "PaintWatch.h"

#include "canvas/model/NotebookCanvasComposerState.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "foundation/ContinuousClock.h"
#include "foundation/UnsentTextStore.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace tovan;

namespace {
namespace composerrestorebench {

const QUuid kNotebook = QUuid(QStringLiteral("cccccccc-0000-4000-8000-000000000900"));
const QUuid kAccount = QUuid(QStringLiteral("cccccccc-0000-4000-8000-000000000001"));
constexpr int stepLimitMs = 120000;

struct Draft {
    const char* name;
    QString text;
};

struct Run {
    hostileprobe::ProbeOutcome firstPaint;
    double after = 0;
    bool heldBack = false;
};

Run runOnce(const Draft& draft)
{
    static pictures::OfflineCanvasRepository repository;
    UnsentTextStore kept; // outlives the model, which hands its draft back when it goes
    kept.keep(kAccount, {{{UnsentTextStore::Place::composer, kNotebook}, draft.text}});
    NotebookCanvasModel model(kNotebook, std::nullopt, std::nullopt, repository,
                              [] { return QDateTime::currentDateTimeUtc(); });
    model.keepUnsentTextIn(kept, kAccount);
    NotebookCanvasComposerState state(model);
    std::unique_ptr<QWidget> window;
    NotebookCanvasComposer* composer = nullptr;
    hostileprobe::PaintWatch paints([&](QWidget* widget) {
        return composer && widget == composer->card()->textField()->viewport();
    });
    Run run;
    run.firstPaint = hostileprobe::probeUntil(
        [&] {
            window = std::make_unique<QWidget>();
            window->resize(1000, 700);
            composer = new NotebookCanvasComposer(state, ContinuousClock::system(), window.get());
            composer->setGeometry(window->rect());
            window->show();
            window->activateWindow();
        },
        [&] { return paints.count() > 0; }, stepLimitMs);
    if (run.firstPaint.came) {
        QElapsedTimer since;
        run.after = hostileprobe::probeUntil([&] { since.start(); },
                                             [&] { return since.isValid() && since.elapsed() >= 1000; }, stepLimitMs)
                        .gap;
    }
    run.heldBack = composer && composer->card()->textField()->holdsBackDraft();
    window.reset();
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace composerrestorebench
} // namespace

int main(int argc, char** argv)
{
    using namespace composerrestorebench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanPalette::apply(ColorScheme::light);
    TovanMotionPreference::shared().setOverride(true);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const std::vector<Draft> drafts{
        {"yardstick, an ordinary question", QStringLiteral("Why does light bend when it enters water?")},
        {"150,000 characters of words, one line", test::repeatedText(QStringLiteral("light bends around the lens "), 150000)},
        {"600,000 characters, one unbroken line", test::repeatedText(QStringLiteral("Zm9vYmFyYmF6cXV4"), 600000)},
        {"600,000 characters of words, one line", test::repeatedText(QStringLiteral("light bends around the lens "), 600000)},
        {"600,000 characters in short lines",
         test::repeatedText(QStringLiteral("A line of an ordinary answer, with nothing odd about it.\n"), 600000)},
    };
    int missed = 0;
    for (const Draft& draft : drafts) {
        if (!only.isEmpty() && !QString::fromLatin1(draft.name).contains(only))
            continue;
        std::vector<double> firstPaints, afters;
        bool heldBack = false;
        for (int r = 0; r < runs; ++r) {
            const Run run = runOnce(draft);
            heldBack = run.heldBack;
            std::printf("%-40s run %d: ", draft.name, r + 1);
            if (!run.firstPaint.came) {
                ++missed;
                std::printf("timed out (no paint in %d s)\n", stepLimitMs / 1000);
                continue;
            }
            firstPaints.push_back(run.firstPaint.gap);
            afters.push_back(run.after);
            std::printf("first paint %.0f ms, the second after %.0f ms; %s\n", run.firstPaint.gap, run.after,
                        run.heldBack ? "its beginning shown" : "shown whole");
            std::fflush(stdout);
        }
        if (firstPaints.empty())
            continue;
        std::printf("%-40s medians: first paint %.0f (%.0f) ms, the second after %.0f (%.0f) ms; %s\n", draft.name,
                    median(firstPaints), *std::max_element(firstPaints.begin(), firstPaints.end()), median(afters),
                    *std::max_element(afters.begin(), afters.end()), heldBack ? "its beginning shown" : "shown whole");
        std::fflush(stdout);
    }
    if (missed) {
        std::printf("TIMED OUT: %d run%s never painted the field in %d s\n", missed, missed == 1 ? "" : "s",
                    stepLimitMs / 1000);
        return 1;
    }
    return 0;
}
