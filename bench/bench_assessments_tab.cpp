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
    // Frames are painted into one kept image; a fresh capture per frame would also time the
    // capture's allocation and conversion. "The drawn list" is the saved-assessments panel as far as
    // it shows in the tab (its chips and the rows in view); the whole tab is printed beside it, as
    // the frame would cost were everything around the list repainted too.
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    const auto paintTab = [&] {
        frame.fill(Qt::transparent);
        view.render(&frame);
    };
    const auto paintList = [&] {
        SavedAssessmentsPanel* panel = view.panel();
        frame.fill(Qt::transparent);
        panel->render(&frame, panel->mapTo(&view, QPoint()), panel->visibleRegion());
    };
    paintTab();

    const auto drawFigure = benchtiming::median(21, paintTab);
    std::printf("drawing the tab unchanged: %s\n", qPrintable(benchtiming::ms(drawFigure)));
    const auto drawListFigure = benchtiming::median(21, paintList);
    std::printf("drawing the list unchanged: %s\n", qPrintable(benchtiming::ms(drawListFigure)));

    // A new snapshot (every row a new assessment), laid out and drawn.
    bool flip = false;
    const auto snapshotStep = [&](const auto& paint) {
        return [&] {
            flip = !flip;
            rig.repository.snapshot = flip ? second : first;
            rig.run(rig.model->load(false));
            QCoreApplication::processEvents();
            paint();
        };
    };
    const auto snapshotFigure = benchtiming::median(21, snapshotStep(paintList));
    std::printf("snapshot of 500 to the drawn list: %s (goal 16 ms)\n", qPrintable(benchtiming::ms(snapshotFigure)));
    const auto snapshotTabFigure = benchtiming::median(21, snapshotStep(paintTab));
    std::printf("snapshot of 500 to the whole tab drawn: %s\n", qPrintable(benchtiming::ms(snapshotTabFigure)));

    // A chip, laid out and drawn.
    const QList<SavedAssessmentFilter> order{SavedAssessmentFilter::quizzes, SavedAssessmentFilter::practiceTests,
                                             SavedAssessmentFilter::all};
    int next = 0;
    const auto filterStep = [&](const auto& paint) {
        return [&] {
            view.panel()->setFilter(order.at(next++ % order.size()));
            QCoreApplication::processEvents();
            paint();
        };
    };
    const auto filterFigure = benchtiming::median(21, filterStep(paintList));
    std::printf("filter chip change with 500 saved: %s (goal 16 ms)\n", qPrintable(benchtiming::ms(filterFigure)));
    const auto filterTabFigure = benchtiming::median(21, filterStep(paintTab));
    std::printf("filter chip change, the whole tab drawn: %s\n", qPrintable(benchtiming::ms(filterTabFigure)));
    return 0;
}
