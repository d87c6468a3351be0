// A kept draft given back to the composer at start, as a notebook opens with it: the model takes
// the draft from the kept texts, then the composer is made in a window of 1000 × 700 that paints
// itself. For each draft, the longest the event loop went without answering (a 5 ms timer's
// lateness; goal 100 ms) from the composer's making until the window has painted its text field,
// and in the second after; whether the field shows the draft whole or its beginning only (a
// draft too long to lay out at once). The drafts: an ordinary question (the yardstick), 150,000
// characters of words on one line, 600,000 characters on one unbroken line, 600,000 characters of
// words on one line and 600,000 characters in short lines.
// Then pastes, as a learner makes them: the text on the clipboard, the editor focused in its shown
// window, and Ctrl+V sent to the window through the event loop as a key press and release. For
// the composer, the immediate-feedback quiz's answer, the practice test's answer and the gap
// composer's question, each with 600,000 characters on one line and 600,000 characters of words,
// the longest the loop went without answering from the key until the editor has painted with the
// model holding the whole text, and in the second after; whether the editor shows its beginning.
// Every run is printed, then the medians (slowest in brackets).
//   bench_composer_restore [runs] [part of a draft's or a paste's name]   (those alone)
#include "HostileProbe.h"
#include "LongTextLayout.h"
#include "OfflineCanvasRepository.h"
#include "PaintWatch.h"
#include "QuizScreenSamples.h"

#include "assessments/view/PracticeTestSessionView.h"
#include "assessments/view/QuizGapComposerView.h"
#include "assessments/view/QuizItemCard.h"
#include "assessments/view/QuizSessionView.h"
#include "canvas/model/NotebookCanvasComposerState.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "foundation/ContinuousClock.h"
#include "foundation/UnsentTextStore.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPlainTextEdit>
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

// One run of a row: the worst gap while the text went in (and whether it got there), the second
// after, whether the field shows only the beginning, and what else is to be said.
struct Outcome {
    hostileprobe::ProbeOutcome in;
    double after = 0;
    bool heldBack = false;
    const char* note = "";
};

// The worst gap of the second after a step.
double secondAfter()
{
    QElapsedTimer since;
    return hostileprobe::probeUntil([&] { since.start(); }, [&] { return since.isValid() && since.elapsed() >= 1000; },
                                    stepLimitMs)
        .gap;
}

Outcome runOnce(const Draft& draft)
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
    Outcome run;
    run.in = hostileprobe::probeUntil(
        [&] {
            window = std::make_unique<QWidget>();
            window->resize(1000, 700);
            composer = new NotebookCanvasComposer(state, ContinuousClock::system(), window.get());
            composer->setGeometry(window->rect());
            window->show();
            window->activateWindow();
        },
        [&] { return paints.count() > 0; }, stepLimitMs);
    if (run.in.came)
        run.after = secondAfter();
    run.heldBack = composer && composer->card()->textField()->holdsBackDraft();
    window.reset();
    return run;
}

// A screen with a text editor, shown in its window, and what its model holds of the editor's text.
struct PasteHost {
    virtual ~PasteHost() = default;
    virtual QString taken() const = 0;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPlainTextEdit* editor = nullptr;
};

struct ComposerHost : PasteHost {
    pictures::OfflineCanvasRepository repository;
    NotebookCanvasModel model{kNotebook, std::nullopt, std::nullopt, repository, [] { return QDateTime::currentDateTimeUtc(); }};
    NotebookCanvasComposerState state{model};
    ComposerHost()
    {
        auto* composer = new NotebookCanvasComposer(state, ContinuousClock::system(), window.get());
        composer->setGeometry(0, 0, 1000, 700);
        editor = composer->card()->textField();
    }
    ~ComposerHost() override { window.reset(); }
    QString taken() const override { return model.composerText(); }
};

// A quiz or practice test of written answers, on its first item.
QuizAttemptSessionResponse writtenSession(QuizDeliveryMode mode)
{
    using namespace quizscreensamples;
    QuizAttemptSessionResponse s = mode == QuizDeliveryMode::quiz ? sessionOf(kQuiz, kAttempt, mode, 2) : practiceTest(2);
    for (QuizSessionItem& item : s.items) {
        item.type = QuizItemType::explain;
        item.question = QStringLiteral("Explain why a red blood cell placed in pure water swells and may burst.");
        item.choices.clear();
    }
    return s;
}

struct QuizHost : PasteHost {
    quizscreensamples::Rig rig;
    QuizHost()
    {
        rig.loadWith(quizscreensamples::snapshotOf());
        rig.model->applySession(writtenSession(QuizDeliveryMode::quiz));
        auto* view = new QuizSessionView(rig.model.get(), window.get());
        view->setGeometry(0, 0, 1000, 700);
        editor = view->itemCard()->editor();
    }
    ~QuizHost() override { window.reset(); }
    QString taken() const override { return rig.model->currentDraft().responseText; }
};

struct PracticeHost : PasteHost {
    quizscreensamples::Rig rig;
    PracticeHost()
    {
        rig.loadWith(quizscreensamples::snapshotOf());
        rig.model->applySession(writtenSession(QuizDeliveryMode::practiceTest));
        auto* view = new PracticeTestSessionView(rig.model.get(), &rig.clock, window.get());
        view->setGeometry(0, 0, 1000, 700);
        editor = view->answerEditor();
    }
    ~PracticeHost() override { window.reset(); }
    QString taken() const override { return rig.model->currentDraft().responseText; }
};

struct GapHost : PasteHost {
    QuizGapComposerView* view = nullptr;
    GapHost()
    {
        QuizGapComposerView::Inputs in;
        in.repository = std::make_shared<pictures::OfflineCanvasRepository>();
        in.workspaceName = QStringLiteral("Cell biology");
        in.canvasID = QUuid::createUuid();
        in.principleID = QUuid::createUuid();
        in.initialDraft = QStringLiteral("How does diffusion explain osmosis?");
        view = new QuizGapComposerView(in, window.get());
        view->setGeometry(0, 0, 1000, 700);
        editor = view->editor();
    }
    ~GapHost() override { window.reset(); }
    QString taken() const override { return view->model()->draft(); }
};

Outcome pasteOnce(PasteHost& host, const QString& text)
{
    host.window->resize(1000, 700);
    host.window->show();
    QApplication::setActiveWindow(host.window.get());
    QTest::qWaitForWindowExposed(host.window.get());
    host.editor->setFocus(Qt::OtherFocusReason);
    host.editor->moveCursor(QTextCursor::End);
    QTest::qWait(200); // the screen's first paints and timers are over
    const QString before = host.taken();
    const qsizetype expected = before.size() + text.size();
    QApplication::clipboard()->setText(text);
    QWidget* viewport = host.editor->viewport();
    hostileprobe::PaintWatch paints([viewport](QWidget* widget) { return widget == viewport; });
    int paintsBefore = 0;
    Outcome run;
    run.in = hostileprobe::probeUntil(
        [&] {
            paintsBefore = paints.count();
            QTest::keyClick(host.window->windowHandle(), Qt::Key_V, Qt::ControlModifier);
        },
        [&] { return host.taken().size() == expected && paints.count() > paintsBefore; }, stepLimitMs);
    if (run.in.came)
        run.after = secondAfter();
    run.note = host.taken() == before + text ? ", kept whole" : ", NOT KEPT WHOLE";
    run.heldBack = host.editor->isReadOnly();
    QApplication::clipboard()->clear();
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs a row `runs` times, printing every run and then the medians (slowest in brackets); `step`
// names what the first gap is of. Returns how many runs timed out.
int runRow(const QString& name, const char* step, int runs, const std::function<Outcome()>& once)
{
    std::vector<double> gaps, afters;
    bool heldBack = false;
    int missed = 0;
    for (int r = 0; r < runs; ++r) {
        const Outcome run = once();
        heldBack = run.heldBack;
        std::printf("%-40s run %d: ", qPrintable(name), r + 1);
        if (!run.in.came) {
            ++missed;
            std::printf("timed out (not in and painted in %d s)\n", stepLimitMs / 1000);
            continue;
        }
        gaps.push_back(run.in.gap);
        afters.push_back(run.after);
        std::printf("%s %.0f ms, the second after %.0f ms; %s%s\n", step, run.in.gap, run.after,
                    run.heldBack ? "its beginning shown" : "shown whole", run.note);
        std::fflush(stdout);
    }
    if (!gaps.empty()) {
        std::printf("%-40s medians: %s %.0f (%.0f) ms, the second after %.0f (%.0f) ms; %s\n", qPrintable(name), step,
                    median(gaps), *std::max_element(gaps.begin(), gaps.end()), median(afters),
                    *std::max_element(afters.begin(), afters.end()), heldBack ? "its beginning shown" : "shown whole");
        std::fflush(stdout);
    }
    return missed;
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
    for (const Draft& draft : drafts)
        if (only.isEmpty() || QString::fromLatin1(draft.name).contains(only))
            missed += runRow(QString::fromLatin1(draft.name), "first paint", runs, [&] { return runOnce(draft); });
    const QString oneLine = test::repeatedText(QStringLiteral("Zm9vYmFyYmF6cXV4"), 600000);
    const QString words = test::repeatedText(QStringLiteral("light bends around the lens "), 600000);
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<PasteHost>()>>> hosts{
        {"composer", [] { return std::make_unique<ComposerHost>(); }},
        {"quiz answer", [] { return std::make_unique<QuizHost>(); }},
        {"practice answer", [] { return std::make_unique<PracticeHost>(); }},
        {"gap question", [] { return std::make_unique<GapHost>(); }},
    };
    for (const auto& [hostName, makeHost] : hosts)
        for (const auto& [textName, text] : {std::pair{"600,000 one line", &oneLine}, std::pair{"600,000 words", &words}}) {
            const QString name = QStringLiteral("paste %1, %2").arg(QLatin1String(hostName), QLatin1String(textName));
            if (only.isEmpty() || name.contains(only))
                missed += runRow(name, "paste", runs, [&, make = makeHost, pasted = text] {
                    const std::unique_ptr<PasteHost> host = make();
                    return pasteOnce(*host, *pasted);
                });
        }
    if (missed) {
        std::printf("TIMED OUT: %d run%s never painted the field, or never took the paste, in %d s\n", missed,
                    missed == 1 ? "" : "s",
                    stepLimitMs / 1000);
        return 1;
    }
    return 0;
}
