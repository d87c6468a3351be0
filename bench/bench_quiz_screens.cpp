// The practice-test screen under load. Prints medians as wall time and as the main thread's
// processor time (read the latter on a busy machine):
// - "Next" in a 100-item test until the next item is laid out and painted (goal ≤ 16 ms);
// - the one-second tick: the countdown read again and the window's changed region painted
//   (goal ≤ 2 ms).
//   bench_quiz_screens [next|tick]

#include "BenchTiming.h"
#include "QuizScreenSamples.h"

#include "assessments/view/PracticeTestSessionView.h"
#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizLabel.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>

#include <cstdio>

using namespace tovan;
using namespace tovan::quizscreensamples;

namespace quizscreensbench {

// Counts the paints a widget receives, to show that each tick really redrew the countdown.
struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

void next()
{
    Rig rig;
    rig.loadWith(snapshotOf());
    rig.model->applySession(practiceTest(100));
    PracticeTestSessionView view(rig.model.get(), &rig.clock);
    view.resize(1600, 1000);
    view.show();
    view.grab();
    settle();
    int moves = 0;
    const benchtiming::Figure figure = benchtiming::median(99, [&] {
        view.nextButton()->click();
        settle();
        view.repaint();
        ++moves;
    });
    std::printf("next item of 100, laid out and painted: %s (%d moves, now at item %lld)\n", qPrintable(benchtiming::ms(figure)),
                moves, static_cast<long long>(rig.model->currentIndex() + 1));
}

void tick()
{
    Rig rig;
    rig.loadWith(snapshotOf());
    rig.model->applySession(practiceTest(100, 3600));
    PracticeTestSessionView view(rig.model.get(), &rig.clock);
    view.resize(1600, 1000);
    view.show();
    view.grab();
    settle();
    PaintCounter painted;
    view.countdownLabel()->installEventFilter(&painted);
    const benchtiming::Figure figure = benchtiming::median(200, [&] {
        rig.wallNow = rig.wallNow.addSecs(1);
        view.tick();
        QCoreApplication::processEvents();
    });
    std::printf("one tick and its repaint: %s (the countdown painted %d times in 200 ticks)\n",
                qPrintable(benchtiming::ms(figure, 3)), painted.count);
}

} // namespace quizscreensbench

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanPalette::apply(ColorScheme::light);
    TovanMotionPreference::shared().setOverride(true);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only.isEmpty() || only == QLatin1String("next"))
        quizscreensbench::next();
    if (only.isEmpty() || only == QLatin1String("tick"))
        quizscreensbench::tick();
    return 0;
}
