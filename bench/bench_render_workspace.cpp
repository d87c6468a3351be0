// Renders the workspace directory offscreen into PNGs so its look can be checked:
//   bench_render_workspace <folder> [--scale N]
// Each picture is written light and dark: no workspaces, no match, two pages (first and second),
// a hovered card, the open actions menu and the delete confirmation, at 1600 × 1000 and 800 × 600.

#include "backend/caches/HomeDashboardCache.h"
#include "contracts/home/HomeDashboard.h"
#include "home/view/TovanRouteHeader.h"
#include "ui-kit/DestructiveActionMenuButton.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanWindowChromeMetrics.h"
#include "workspaces/view/WorkspaceDeleteConfirmationView.h"
#include "workspaces/view/WorkspaceDirectoryCard.h"
#include "workspaces/view/WorkspaceDirectoryTable.h"
#include "workspaces/view/WorkspaceDirectoryView.h"

#include "PictureProgram.h"

#include <QEnterEvent>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace tovan;

namespace {
namespace benchrenderworkspace_detail {

const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

HomeDashboard dashboard(int count)
{
    const char* names[] = {"Cell Biology", "Organic Chemistry", "World History", "Linear Algebra", "Microeconomics",
                           "Spanish Verbs", "Astronomy", "Music Theory", "Statistics", "Philosophy of Mind",
                           "Marine Biology", "Art History", "Thermodynamics", "Genetics", "Poetry Workshop",
                           "Computer Networks", "Ancient Rome and the Late Republic: sources, politics and war"};
    const char* focuses[] = {"How does the cell make ATP from glucose?", "Reaction mechanisms", "The causes of the Great War"};
    HomeDashboard d;
    for (int i = 0; i < count; ++i) {
        HomeWorkspace w;
        w.id = QUuid(QStringLiteral("5eed001b-0000-4000-8000-%1").arg(i + 1, 12, 10, QLatin1Char('0')));
        w.name = QString::fromUtf8(names[i % 17]);
        if (i % 4 != 3)
            w.focus = QString::fromUtf8(focuses[i % 3]);
        w.lastActivityAt = kNow.addSecs(-3600 * (1 + i * i * 7));
        w.questionCount = (i * 7) % 23;
        w.sourceCount = i % 5;
        w.notebookCount = i % 3;
        d.workspaces << w;
    }
    return d;
}

WorkspaceDirectoryView* directory(QWidget* stage, int count, const QString& query = {}, int page = 1)
{
    auto* metrics = new TovanWindowChromeMetrics(stage);
    metrics->attach(stage);
    metrics->captureTrafficLightEdges(0, 0);
    auto* model = new WorkspaceDirectoryModel(dashboard(count), {nullptr, nullptr, {}, nullptr, [] { return kNow; }});
    auto* view = new WorkspaceDirectoryView(model, {}, stage);
    auto* header = new TovanRouteHeader(HomeNavigationTab::workspaces, count);
    header->setNames(QStringLiteral("ada-learner"), QStringLiteral("workspaces"));
    header->setHistory(true, false);
    view->setHeader(header, {[header](int width, int inset) {
                                 header->setEdgeToEdgeInset(inset);
                                 header->setWindowWidth(width);
                             },
                             [header](int n) { header->setWorkspaceCount(n); }});
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    if (!query.isEmpty()) {
        view->searchField()->setText(query);
        model->setQuery(query);
    }
    model->setPage(page);
    return view;
}

QList<pictures::Picture> workspacePictures()
{
    QList<pictures::Picture> list;
    for (const auto& [suffix, size] : {std::pair{QStringLiteral("1600"), QSize(1600, 1000)},
                                       std::pair{QStringLiteral("800"), QSize(800, 600)}}) {
        list << pictures::Picture{QStringLiteral("empty-") + suffix, size,
                                  [](QWidget* stage, ColorScheme) { directory(stage, 0); }};
        list << pictures::Picture{QStringLiteral("no-match-") + suffix, size,
                                  [](QWidget* stage, ColorScheme) { directory(stage, 17, QStringLiteral("zebra")); }};
        list << pictures::Picture{QStringLiteral("first-page-") + suffix, size,
                                  [](QWidget* stage, ColorScheme) { directory(stage, 17); }};
        list << pictures::Picture{QStringLiteral("second-page-") + suffix, size,
                                  [](QWidget* stage, ColorScheme) { directory(stage, 17, {}, 2); }};
        list << pictures::Picture{QStringLiteral("hovered-card-") + suffix, size, [](QWidget* stage, ColorScheme) {
                                      auto* view = directory(stage, 5);
                                      QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
                                      QCoreApplication::sendEvent(view->cards().first(), &enter);
                                  }};
        list << pictures::Picture{QStringLiteral("menu-") + suffix, size, [](QWidget* stage, ColorScheme) {
                                      auto* view = directory(stage, 17, {}, 2);
                                      stage->setProperty("openMenu", true);
                                      Q_UNUSED(view);
                                  }};
        list << pictures::Picture{QStringLiteral("confirmation-") + suffix, size, [](QWidget* stage, ColorScheme) {
                                      auto* view = directory(stage, 17);
                                      view->requestDeletion(view->model()->items().at(1));
                                      // Drawn inside the stage, where it stands over the window.
                                      auto* sheet = view->confirmation();
                                      sheet->setWindowFlags(Qt::Widget);
                                      sheet->setParent(stage);
                                      sheet->adjustSize();
                                      sheet->move((stage->width() - sheet->width()) / 2, 60);
                                      sheet->show();
                                  }};
    }
    return list;
}

} // namespace benchrenderworkspace_detail
} // namespace

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    run.prepare = [] {
        TovanAnimationClock::shared().setTimeOverride(788918400.25);
        TovanMotionPreference::shared().setOverride(true);
        // Drawn inside the window, where a grab sees it.
        TovanDropdownMenuButton::setPanelHostingOverride(TovanDropdownMenuButton::PanelHosting::windowOverlay);
    };
    run.settle = [](QWidget* stage) {
        if (stage->property("openMenu").toBool())
            if (auto* view = stage->findChild<WorkspaceDirectoryView*>(); view && !view->rows().isEmpty())
                view->rows().first()->actionsButton()->showMenu();
        QTest::qWait(200);
    };
    return pictures::runPictureProgram(argc, argv, "bench_render_workspace", &benchrenderworkspace_detail::workspacePictures, run);
}
