// The workspace overview over a projection of 500 notebooks at 1,200 points: one frame is a relayout
// (the width nudged by a point and back, as a window resize does) and a full paint offscreen.
//   bench_workspace_overview
// Goal: 8 ms a frame. Also prints the cost of redrawing from a fresh projection of the same size.

#include "BenchTiming.h"

#include "review/model/WorkspaceReviewModel.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "workspaces/view/WorkspaceOverview.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>

#include <cstdio>

using namespace tovan;

namespace {
namespace benchworkspaceoverview_detail {

// Times a workspace overview widget over generated notebooks and prints median figures. One
// builder makes both projections: the first is laid out and painted at alternating widths, then
// the two are swapped in turn to time a rebuild. Both measurements share the widget and one image,
// and the width is kept outside the frame lambda, so the second runs at whatever width the first
// left. Timestamps count back from this fixed moment, which is also the widget's clock, so ages on
// screen do not depend on the day of the run.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// The salt only shifts the number in the titles: 0 gives 0 to 499 and 1000 gives 1000 to 1499, so
// the two projections have no title in common. Ids are new on each call.
WorkspaceProjection largeProjection(int count, int salt)
{
    const QStringList words{"Cell", "Membrane", "Protein", "Enzyme", "Glucose", "Signal", "Division", "Genome"};
    const QStringList statuses{"uncertain", "ready-to-revisit", "not-explored", "encountered", "practiced", "demonstrated",
                               "needs-work"};
    WorkspaceProjection p;
    p.workspace.id = QUuid::createUuid();
    p.workspace.name = QStringLiteral("Cell Biology");
    for (int i = 0; i < count; ++i) {
        WorkspaceNotebook n;
        n.id = QUuid::createUuid();
        n.title = words[i % words.size()] + u' ' + QString::number(i + salt);
        n.updatedAt = kNow.addSecs(-97 * i);
        n.projectedLastActiveAt = n.updatedAt;
        // Notebook i gets i % 6 questions and i % 5 topics, so sizes vary from row to row:
        // notebook 29 has 5 and 4, while 0 and 30 have neither.
        for (int q = 0; q < i % 6; ++q) {
            WorkspaceQuestion question;
            question.id = QUuid::createUuid();
            question.text = QStringLiteral("How does step %1 of the %2 pathway work?").arg(q).arg(words[q % words.size()]);
            question.answerStatus = QStringLiteral("ready");
            question.answerText = QStringLiteral("It works.");
            question.updatedAt = n.updatedAt.addSecs(-q);
            n.questions << question;
        }
        for (int t = 0; t < i % 5; ++t) {
            WorkspaceTopic topic;
            topic.id = QUuid::createUuid();
            topic.title = words[(i + t) % words.size()] + QStringLiteral(" concept ") + QString::number(t);
            topic.status = statuses[(i + t) % statuses.size()];
            n.topics << topic;
        }
        n.projectedUnresolvedCount = i % 7 == 0 ? 1 : 0;
        n.projectedDueCount = i % 3;
        n.noteCount = i % 4;
        n.cardCount = i % 9;
        p.notebooks << n;
    }
    p.metrics.notebookCount = count;
    p.metrics.lastActivityAt = kNow.addSecs(-600);
    return p;
}

} // namespace benchworkspaceoverview_detail
} // namespace

int main(int argc, char** argv)
{
    using namespace benchworkspaceoverview_detail;
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first. A platform already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanPalette::apply(ColorScheme::light);
    TovanMotionPreference::shared().setOverride(true);

    WorkspaceReviewModel review(QUuid::createUuid(), QUuid::createUuid(), {});
    WorkspaceOverview::Environment environment;
    environment.now = [] { return kNow; };
    WorkspaceOverview overview(nullptr, largeProjection(500, 0), &review, {}, nullptr, environment);
    overview.resize(1200, 900);
    overview.show();
    // Delivers the events of the first show here, so their cost stays out of the timed frames.
    QApplication::processEvents();

    QImage frame(overview.size(), QImage::Format_ARGB32_Premultiplied);
    int width = 1200;
    const auto relayoutAndPaint = [&] {
        // Resizing to the current size would change nothing, so each call moves to the other
        // width: 1200, 1199, 1200. The image is 1200 wide and holds both.
        width = width == 1200 ? 1199 : 1200;
        overview.resize(width, 900);
        // Layout requests are posted, not run at once; sending them and activating the layout here
        // keeps that work inside the measured call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        overview.layout()->activate();
        QPainter painter(&frame);
        overview.render(&painter);
    };
    // Five untimed frames, so that first-use costs do not count in the median.
    for (int i = 0; i < 5; ++i)
        relayoutAndPaint();
    const benchtiming::Figure perFrame = benchtiming::median(41, relayoutAndPaint);
    std::printf("relayout and paint, 500 notebooks at 1200 px: %s a frame (goal 8 ms)\n",
                qPrintable(benchtiming::ms(perFrame)));
    // Read before the projection swaps start, so the count covers only the startup, the warm-up
    // and the resized frames.
    std::printf("shadow misses so far: %d\n", TovanShadow::cacheMisses());

    const WorkspaceProjection other = largeProjection(500, 1000);
    // A copy taken before the first swap, because setValue replaces what the widget holds.
    const WorkspaceProjection first = overview.value();
    bool flip = false;
    const benchtiming::Figure redraw = benchtiming::median(21, [&] {
        // The first call sets the other projection and the next one restores the first, so no call
        // sets the value already shown.
        flip = !flip;
        overview.setValue(flip ? other : first);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        overview.layout()->activate();
        QPainter painter(&frame);
        overview.render(&painter);
    });
    std::printf("new 500-notebook projection, rebuilt, laid out and painted: %s\n", qPrintable(benchtiming::ms(redraw)));
    return 0;
}
