// Renders the signed-in root's own pieces offscreen into PNGs so their look can be checked by eye:
//   bench_render_root <folder> [--scale N]
// Each picture is written twice, <folder>/<name>-light.png and <name>-dark.png: the route notice, the
// directory loading view refreshing and failed, a placeholder screen, the failed workspace list and
// the new-workspace popup with its error line.

#include "app/NewWorkspacePopup.h"
#include "app/PlaceholderDestinationView.h"
#include "app/TovanRouteNotice.h"
#include "app/WorkspaceDirectoryLoadingView.h"
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListView.h"
#include "app/routing/TovanNavigationRestorationStore.h"
#include "app/routing/TovanRouteCoordinator.h"
#include "backend/caches/HomeDashboardCache.h"
#include "backend/repositories/HomeDashboardRepository.h"
#include "backend/repositories/WorkspaceRepository.h"
#include "contracts/workspaces/DeletionResponses.h"
#include "foundation/TovanError.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanCreationPopup.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

using namespace tovan;

namespace {
namespace benchrenderroot_detail {

// A list that never loads: every fetch fails as an offline device's would.
class OfflineWorkspaces : public WorkspaceRepository {
public:
    QCoro::Task<QList<Workspace>> fetchWorkspaces(std::stop_token) const override
    {
        throw TransportError(TransportError::Kind::notConnectedToInternet);
        co_return {};
    }
    QCoro::Task<Workspace> createWorkspace(QUuid, QUuid, QString, std::stop_token) const override
    {
        throw TransportError(TransportError::Kind::notConnectedToInternet);
        co_return {};
    }
    QCoro::Task<WorkspaceDeletionResponse> deleteWorkspace(QUuid, std::stop_token) const override
    {
        throw TransportError(TransportError::Kind::notConnectedToInternet);
        co_return {};
    }
};

class NoDashboard : public HomeDashboardRepository {
public:
    QCoro::Task<HomeDashboard> fetchDashboard(std::stop_token) const override
    {
        throw TransportError(TransportError::Kind::notConnectedToInternet);
        co_return {};
    }
};

struct Services {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    OfflineWorkspaces workspaces;
    NoDashboard home;
    HomeDashboardCache cache{defaults};
    TovanNavigationRestorationStore store{defaults, TovanNavigationRestorationStore::defaultPrefix(), 1};
    WorkspaceListModel model{workspaces};
    RouteLoadingCoordinator routeLoading{RouteLoadingCoordinator::defaultSafetyTimeout,
                                         RouteLoadingCoordinator::defaultCompletionDelay,
                                         &RouteLoadingCoordinator::randomHue};
    TovanRouteCoordinator coordinator;
};

struct Picture {
    QString name;
    QSize size;
    std::function<void(QWidget* stage, Services& services)> build;
};

void fill(QWidget* child, QWidget* stage)
{
    child->setGeometry(stage->rect());
}

QList<Picture> pictures()
{
    return {
        {QStringLiteral("route-notice"), {760, 140},
         [](QWidget* stage, Services&) {
             auto* notice = new TovanRouteNotice(TovanRouteCoordinator::unavailableNotice(), [] {}, stage);
             notice->setGeometry(20, 42, 720, 44);
             auto* longNotice = new TovanRouteNotice(
                 TovanRouteCoordinator::invalidLinkNotice() + QStringLiteral(" ") + TovanRouteCoordinator::invalidLinkNotice()
                     + QStringLiteral(" ") + TovanRouteCoordinator::unavailableNotice(),
                 [] {}, stage);
             longNotice->setGeometry(20, 92, 720, 46);
         }},
        {QStringLiteral("directory-refreshing"), {640, 420},
         [](QWidget* stage, Services&) { fill(new WorkspaceDirectoryLoadingView(std::nullopt, [] {}, stage), stage); }},
        {QStringLiteral("directory-failed"), {640, 420},
         [](QWidget* stage, Services&) {
             fill(new WorkspaceDirectoryLoadingView(
                      QStringLiteral("Couldn’t load your Home dashboard. Check your connection and try again."), [] {}, stage),
                  stage);
         }},
        {QStringLiteral("placeholder"), {640, 420},
         [](QWidget* stage, Services&) {
             fill(new PlaceholderDestinationView(QStringLiteral("Cell biology"), PlaceholderDestinationView::notBuiltDetail(),
                                                 [] {}, stage),
                  stage);
         }},
        {QStringLiteral("workspace-list-failed"), {980, 680},
         [](QWidget* stage, Services& s) {
             WorkspaceListNavigator::Services services{&s.model, &s.routeLoading, &s.coordinator, &s.store, &s.home,
                                                       &s.cache, {}};
             SupabaseSession session;
             session.user.id = QUuid::createUuid();
             auto* view = new WorkspaceListView(services, session, stage);
             fill(view, stage);
         }},
        {QStringLiteral("new-workspace-error"), {980, 680},
         [](QWidget* stage, Services& s) {
             s.model.setMutationError(WorkspaceListModel::creationFailureText());
             auto* popup = newWorkspacePopup::make(&s.model, QUuid::createUuid(), [](bool) {}, [](const Workspace&) {}, stage);
             popup->setName(QStringLiteral("Machine learning"));
             popup->show();
             // The popup clears the error as it opens; a failed attempt sets it again.
             s.model.setMutationError(WorkspaceListModel::creationFailureText());
         }},
    };
}

} // namespace benchrenderroot_detail
} // namespace

int main(int argc, char** argv)
{
    using namespace benchrenderroot_detail;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QString scale = QStringLiteral("1");
    QString folder;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--scale") && i + 1 < argc)
            scale = QString::fromLocal8Bit(argv[++i]);
        else
            folder = arg;
    }
    if (folder.isEmpty()) {
        std::fprintf(stderr, "usage: bench_render_root <folder> [--scale N]\n");
        return 2;
    }
    qputenv("QT_SCALE_FACTOR", scale.toLocal8Bit());
    QApplication app(argc, argv);
    if (!QDir().mkpath(folder))
        return 1;
    TovanAnimationClock::shared().setTimeOverride(788918400.25);
    int written = 0;
    for (const Picture& picture : pictures()) {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            TovanPalette::apply(scheme);
            Services services;
            QWidget stage;
            stage.setPalette(TovanPalette::palette(scheme));
            stage.setAutoFillBackground(true);
            stage.resize(picture.size);
            stage.show();
            picture.build(&stage, services);
            // Widgets built on a shown stage start hidden.
            for (QWidget* child : stage.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                child->show();
            stage.grab();
            QTest::qWait(300);
            const QString path = QDir(folder).filePath(
                picture.name + (scheme == ColorScheme::light ? QStringLiteral("-light.png") : QStringLiteral("-dark.png")));
            if (!stage.grab().save(path))
                return 1;
            std::printf("%s\n", qPrintable(path));
            ++written;
        }
    }
    return written > 0 ? 0 : 1;
}
