// The signed-in road against the local stand-in, in the real window offscreen:
//   bench_journey [rounds]
// Per round: sign in (the callback handed to the app) until the workspace list has loaded and its
// screen has painted, then a route link to the first notebook until its screen has painted, then a
// route link to its workspace until the workspace screen has painted the loaded workspace, then
// sign out. Prints the median and the slowest of each, in milliseconds, and the median processor
// time the process spent on each (each round's figures go to stderr).
// A route's figure ends with the first frame of the canvas painted with the notebook's cards.

#include "StandinWindow.h"

#include "app/RootModel.h"
#include "app/RootView.h"
#include "app/TovanApp.h"
#include "app/WorkspaceListView.h"
#include "app/signin/AuthenticationView.h"
#include "app/signin/TovanSignInScreen.h"
#include "app/signin/TovanWelcomeScreen.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "workspaces/view/WorkspaceExperienceView.h"
#include "foundation/UserDefaults.h"
#include "foundation/UuidText.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace tovan;

namespace {
namespace benchjourney_detail {

using benchwindow::visible;
using benchwindow::waitFor;

// Notes when a widget has painted since it was armed.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Notes the first paint of a canvas that shows a loaded notebook with its cards, wherever it is.
class CanvasFrameWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (painted || event->type() != QEvent::Paint)
            return false;
        auto* layer = qobject_cast<NotebookCanvasLayer*>(watched->parent());
        if (!layer || watched != layer->viewport() || layer->visibleNodes().isEmpty())
            return false;
        for (QObject* up = layer->parent(); up; up = up->parent())
            if (auto* canvas = qobject_cast<NotebookCanvasView*>(up)) {
                painted = canvas->content() == NotebookCanvasView::Content::loaded;
                break;
            }
        return false;
    }
};

// Notes the first paint inside a workspace screen that shows its loaded workspace.
class WorkspaceFrameWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (painted || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        for (QObject* up = watched; up; up = up->parent())
            if (auto* screen = qobject_cast<WorkspaceExperienceView*>(up)) {
                painted = screen->layout() == WorkspaceExperienceView::Layout::section;
                break;
            }
        return false;
    }
};

// The screen now shown has painted once.
bool waitForPaint(WorkspaceListView* view)
{
    if (!waitFor([view] { return view->currentScreen() && view->currentScreen()->isVisible(); }))
        return false;
    PaintWatch watch;
    QWidget* screen = view->currentScreen();
    screen->installEventFilter(&watch);
    screen->update();
    const bool ok = waitFor([&watch] { return watch.painted; });
    screen->removeEventFilter(&watch);
    return ok;
}

// Processor time of the whole process (the app, its network thread and the stand-in), in ms: on a
// loaded machine the wall figures wait for a processor, this one does not.
double processMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}
} // namespace benchjourney_detail
} // namespace

int main(int argc, char** argv)
{
    using namespace benchjourney_detail;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    TovanMotionPreference::shared().setOverride(true);

    QElapsedTimer sinceCallback;
    double callbackCpu = 0;
    benchwindow::StandinWindow rig([&] {
        sinceCallback.start();
        callbackCpu = processMs();
    });
    if (!rig.server.listen())
        return 1;
    TovanApp& app = rig.app;
    app.showWindow();
    QMainWindow* window = app.window();

    const QUuid workspace = standin::StandinStore::seedId(QStringLiteral("workspace:Cell Biology"));
    const QUuid notebook = standin::StandinStore::seedId(QStringLiteral("notebook:Energy in the Cell"));
    QList<double> signIns;
    QList<double> routes;
    QList<double> signInCpu;
    QList<double> routeCpu;
    QList<double> workspaceRoutes;
    QList<double> workspaceCpu;
    for (int round = 0; round < rounds; ++round) {
        WorkspaceListView* list = benchwindow::signInToLoadedList(window);
        if (!list || !waitForPaint(list))
            return 4;
        signIns.append(sinceCallback.nsecsElapsed() / 1e6);
        signInCpu.append(processMs() - callbackCpu);

        QElapsedTimer route;
        CanvasFrameWatch frame;
        application.installEventFilter(&frame);
        route.start();
        const double routeStartCpu = processMs();
        app.handleOpenURL(QUrl(QStringLiteral("tovan://notebook/%1?workspace=%2").arg(uuid::lower(notebook), uuid::lower(workspace))));
        const bool framed = waitFor([&frame] { return frame.painted; });
        routes.append(route.nsecsElapsed() / 1e6);
        routeCpu.append(processMs() - routeStartCpu);
        application.removeEventFilter(&frame);
        if (!framed)
            return 5;

        QElapsedTimer workspaceRoute;
        WorkspaceFrameWatch workspaceFrame;
        application.installEventFilter(&workspaceFrame);
        workspaceRoute.start();
        const double workspaceStartCpu = processMs();
        app.handleOpenURL(QUrl(QStringLiteral("tovan://workspace/%1").arg(uuid::lower(workspace))));
        const bool workspaceFramed = waitFor([&workspaceFrame] { return workspaceFrame.painted; });
        workspaceRoutes.append(workspaceRoute.nsecsElapsed() / 1e6);
        workspaceCpu.append(processMs() - workspaceStartCpu);
        application.removeEventFilter(&workspaceFrame);
        if (!workspaceFramed)
            return 6;

        std::fprintf(stderr, "round %d: sign-in %.1f ms (%.1f ms processor), route %.1f ms (%.1f ms processor), "
                             "workspace %.1f ms (%.1f ms processor)\n", round + 1,
                     signIns.last(), signInCpu.last(), routes.last(), routeCpu.last(), workspaceRoutes.last(),
                     workspaceCpu.last());
        window->findChild<RootView*>()->model().signOut();
    }
    std::printf("sign-in callback to workspace list painted: median %.1f ms, slowest %.1f ms; processor %.1f ms median (%d rounds)\n",
                median(signIns), *std::max_element(signIns.begin(), signIns.end()), median(signInCpu), rounds);
    std::printf("route link to the first canvas frame with the notebook's cards: median %.1f ms, slowest %.1f ms; processor %.1f ms median\n",
                median(routes), *std::max_element(routes.begin(), routes.end()), median(routeCpu));
    std::printf("route link to the workspace screen first painted with its workspace: median %.1f ms, slowest %.1f ms; processor %.1f ms median\n",
                median(workspaceRoutes), *std::max_element(workspaceRoutes.begin(), workspaceRoutes.end()), median(workspaceCpu));
    return 0;
}
