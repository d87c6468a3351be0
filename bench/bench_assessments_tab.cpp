// The assessments tab with 500 saved assessments: a new snapshot to the drawn list, and a filter
// chip change to the drawn list (goal: each ≤ 16 ms). Prints the median of 21 runs, wall and
// processor time, offscreen at 1600 × 1000.
//   bench_assessments_tab

#include "BenchTiming.h"
#include "AssessmentsTabFixture.h"

#include "assessments/view/SavedAssessmentsPanel.h"
#include "assessments/view/WorkspaceQuizzesView.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QImage>

#include <cstdio>

using namespace tovan;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanPalette::apply(ColorScheme::light);
    TovanMotionPreference::shared().setOverride(true);

    quizscreens::ModelRig rig;
    const WorkspaceQuizSnapshot first = quizscreens::snapshotOf(500, 0xa5a50000);
    const WorkspaceQuizSnapshot second = quizscreens::snapshotOf(500, 0x5a5a0000);
    rig.repository.snapshot = first;
    rig.run(rig.model->load(false));

    // The model alone: the fetch, the state and the account's cached copy, with nothing drawn.
    bool modelFlip = false;
    const auto modelFigure = benchtiming::median(21, [&] {
        modelFlip = !modelFlip;
        rig.repository.snapshot = modelFlip ? second : first;
        rig.run(rig.model->load(false));
    });
    std::printf("of which the model's load of 500 (no screen): %s\n", qPrintable(benchtiming::ms(modelFigure)));

    WorkspaceQuizzesView view(new QWidget, rig.model.get());
    view.resize(1600, 1000);
    view.show();
    QCoreApplication::processEvents();
    // A frame is the window's own: while the event loop turns, the shown window lays out and paints
    // what the change made dirty. Where that turn did not draw the list, the step paints the panel as
    // far as it shows (its chips and the rows in view) into a kept image itself, so every step ends
    // with the list drawn once and no frame is counted twice.
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    const auto paintList = [&] {
        SavedAssessmentsPanel* panel = view.panel();
        frame.fill(Qt::transparent);
        panel->render(&frame, panel->mapTo(&view, QPoint()), panel->visibleRegion());
    };
    struct PaintCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
    } listPaints;
    const auto settle = [&](int paintsBefore) {
        QCoreApplication::processEvents();
        if (listPaints.count == paintsBefore)
            paintList();
    };
    paintList();

    const auto drawFigure = benchtiming::median(21, [&] {
        frame.fill(Qt::transparent);
        view.render(&frame);
    });
    std::printf("drawing the whole tab unchanged: %s\n", qPrintable(benchtiming::ms(drawFigure)));
    const auto drawListFigure = benchtiming::median(21, paintList);
    std::printf("drawing the list unchanged: %s\n", qPrintable(benchtiming::ms(drawListFigure)));

    // A new snapshot (every row a new assessment), laid out and drawn.
    bool flip = false;
    const auto snapshotFigure = benchtiming::median(21, [&] {
        view.panel()->list()->installEventFilter(&listPaints);
        const int paints = listPaints.count;
        flip = !flip;
        rig.repository.snapshot = flip ? second : first;
        rig.run(rig.model->load(false));
        settle(paints);
    });
    std::printf("snapshot of 500 to the drawn list: %s (goal 16 ms)\n", qPrintable(benchtiming::ms(snapshotFigure)));

    // A chip, laid out and drawn.
    const QList<SavedAssessmentFilter> order{SavedAssessmentFilter::quizzes, SavedAssessmentFilter::practiceTests,
                                             SavedAssessmentFilter::all};
    int next = 0;
    const auto filterFigure = benchtiming::median(21, [&] {
        view.panel()->list()->installEventFilter(&listPaints);
        const int paints = listPaints.count;
        view.panel()->setFilter(order.at(next++ % order.size()));
        settle(paints);
    });
    std::printf("filter chip change with 500 saved: %s (goal 16 ms)\n", qPrintable(benchtiming::ms(filterFigure)));
    return 0;
}
