#pragma once

// The journey's rig: the real application window on an in-process stand-in, signed in through the
// real screens, driven by route links, its pictures saved as <area>-<run>-<step>.png under
// journey/ beside the test executable. Each area's journey file builds on it.

#include "StandinBrowser.h"
#include "TestAwait.h"
#include "TestPatience.h"
#include "TestRegistry.h"

#include "StandinServer.h"

#include "app/AppConfiguration.h"
#include "app/AppEnvironment.h"
#include "app/RootModel.h"
#include "app/RootView.h"
#include "app/TovanApp.h"
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListNavigator.h"
#include "app/WorkspaceListView.h"
#include "app/signin/AuthenticationView.h"
#include "app/signin/TovanSignInScreen.h"
#include "app/signin/TovanWelcomeScreen.h"
#include "foundation/UserDefaults.h"
#include "foundation/UuidText.h"
#include "platform/supabase/KeychainSessionStore.h"
#include "review/view/ReviewStudyPanel.h"
#include "review/view/WorkspaceReviewView.h"
#include "ui-kit/RouteLoadingCoordinator.h"
#include "ui-kit/RouteLoadingOverlay.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "workspaces/view/WorkspaceExperienceView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QApplication>
#include <QMainWindow>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

namespace tovan::journey {

class SatisfiedPath : public NetworkPathMonitor {
public:
    void start(Handler handler) override { handler(NetworkPathStatus::satisfied); }
    void cancel() override {}
};

// The real application window against the stand-in, driven as a learner drives it: the loopback
// switch in the configuration, the real sign-in screens, the sign-in page followed like a browser
// and its callback handed to the application's own URL handling. A private keyring entry and
// private user defaults keep runs apart.
// How long a journey waits for what surely comes (a route settling, a screen shown), as long as
// every QTRY_ wait of the suite (TestPatience.h).
inline constexpr int journeyPatience = test::tryPatienceMs;

struct Journey {
    // `area` names the pictures: <area>-<run>-<step>.png; `adjust` changes the stand-in's options.
    explicit Journey(QString area, const std::function<void(standin::StandinServer::Options&)>& adjust = {})
        : area(std::move(area)), server([&adjust] {
              standin::StandinServer::Options options;
              options.seedFolder = QStringLiteral(TOVAN_STANDIN_SEED_DIR);
              options.streamDeltaIntervalMs = 5;
              if (adjust)
                  adjust(options);
              return options;
          }())
    {
    }

    QString area;
    standin::StandinServer server;
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    QString keyringService = QStringLiteral("tovan-journey-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::shared_ptr<KeychainSessionStore> store;
    std::unique_ptr<TovanApp> app;
    AppEnvironment* environment = nullptr;
    QString shots;
    QString run;
    int step = 0;
    // Opens the sign-in page instead of the rig's own browser (which presses "Continue" in process).
    std::function<bool(const QUrl&)> opener;
    // Last changes to the seams before the environment is made.
    std::function<void(AppEnvironment::Seams&)> adjustSeams;

    bool start(const QString& name)
    {
        if (!server.listen())
            return false;
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        store = std::make_shared<KeychainSessionStore>(keyringService, QStringLiteral("supabase-session:127.0.0.1"));
        run = name;
        shots = QCoreApplication::applicationDirPath() + QStringLiteral("/journey");
        QDir().mkpath(shots);
        // Only this run's own: another area's run may stand beside it with a name that starts alike
        // ("sources" and "sources-table"), and entries run side by side.
        QDir folder(shots);
        const QRegularExpression own(QStringLiteral("^%1-%2-\\d{2,}-").arg(QRegularExpression::escape(area),
                                                                           QRegularExpression::escape(run)));
        for (const QString& old : folder.entryList({QStringLiteral("%1-%2-*.png").arg(area, run)}, QDir::Files))
            if (own.match(old).hasMatch())
                folder.remove(old);
        return launch();
    }

    // Quits Tovan as the learner does (the session's last writes reach the keyring) and starts it
    // again on the same keyring and defaults, against the same stand-in; `beforeStart` runs between.
    bool restart(const std::function<void()>& beforeStart = {})
    {
        const QSize size = app->window() ? app->window()->size() : QSize();
        app->finishPendingWork();
        environment = nullptr;
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (beforeStart)
            beforeStart();
        if (!launch())
            return false;
        if (size.isValid())
            app->window()->resize(size);
        return true;
    }

    bool launch()
    {
        app = std::make_unique<TovanApp>();
        const QString base = server.baseURL();
        app->setConfigurationLoader([base] {
            const StringDictionary environment{{QStringLiteral("SUPABASE_URL"), base},
                                               {QStringLiteral("SUPABASE_PUBLISHABLE_KEY"), QStringLiteral("standin-publishable-key")},
                                               {QStringLiteral("RAILWAY_BASE_URL"), base},
                                               {AppConfiguration::kAllowLoopbackHttpKey, QStringLiteral("1")}};
            return AppConfiguration::load(AppBundle{QString(), {}}, environment);
        });
        app->setEnvironmentFactory([this](const AppConfiguration& configuration) -> std::unique_ptr<LaunchedEnvironment> {
            AppEnvironment::Seams seams;
            seams.sessionStore = store;
            seams.defaults = defaults.get();
            seams.unsentTextFolder = dir.filePath(QStringLiteral("unsent-texts"));
            seams.networkPathMonitor = [] { return std::make_unique<SatisfiedPath>(); };
            TovanApp* tovan = app.get();
            seams.openURL = opener ? opener : [tovan](const QUrl& url) {
                return test::continueOnStandinPage(url, [tovan](const QUrl& callback) { tovan->handleOpenURL(callback); });
            };
            if (adjustSeams)
                adjustSeams(seams);
            auto made = std::make_unique<AppEnvironment>(configuration, seams);
            environment = made.get();
            return made;
        });
        app->showWindow();
        return QTest::qWaitForWindowExposed(app->window());
    }

    // `window`: another top-level window than the app's, drawn alone.
    void shot(const QString& name, QWidget* window = nullptr)
    {
        // The window as it settles: replaced screens are gone first, and its layout has run to its end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        settleLayout();
        const QString file = shots + QStringLiteral("/%1-%2-%3-%4.png")
                                         .arg(area, run, QStringLiteral("%1").arg(++step, 2, 10, QLatin1Char('0')), name);
        QVERIFY2((window ? window->grab() : picture()).save(file), qPrintable(file));
    }

    // Waits until no route is loading and its capsule has faded out of every window, so a picture
    // shows the screen without it.
    [[nodiscard]] bool routeSettled(int timeout = journeyPatience) const
    {
        return QTest::qWaitFor(
            [this] {
                if (environment && environment->routeLoading()->isVisible())
                    return false;
                const QList<RouteLoadingOverlay*> overlays = app->window()->findChildren<RouteLoadingOverlay*>();
                return std::none_of(overlays.begin(), overlays.end(),
                                    [](const RouteLoadingOverlay* o) { return o->isCapsuleShown(); });
            },
            timeout);
    }

    // Lets a layout that asks for another (a width that changes a height, a resize that moves a bar)
    // run to its end, as a resized window does before a learner sees it.
    static void settleLayout()
    {
        for (int turn = 0; turn < 8; ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    // The window, with the dialogs, popups and tool windows it has open drawn over it where they
    // stand: a sheet or a menu is a window of its own, which a grab of the main window leaves out.
    QPixmap picture() const
    {
        QWidget* main = app->window();
        QPixmap shot = main->grab();
        QPainter painter(&shot);
        const QPoint origin = main->mapToGlobal(QPoint(0, 0));
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = w->windowType();
            const bool over = type == Qt::Dialog || type == Qt::Sheet || type == Qt::Popup || type == Qt::Tool
                || type == Qt::ToolTip;
            if (w == main || !over || !w->isVisible() || !w->parentWidget() || w->parentWidget()->window() != main)
                continue;
            painter.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - origin, w->grab());
        }
        return shot;
    }

    // One picture per window size a learner meets (the default 980 × 680, the small 800 × 600, the
    // large 1600 × 1000), light and dark, named <name>-<scheme>-<size>; `check` runs on each before
    // its picture. The window is left at the large size, light.
    void shotsInEveryWindow(const QString& name, const std::function<void()>& check = {})
    {
        for (const bool dark : {false, true}) {
            TovanPalette::apply(dark ? ColorScheme::dark : ColorScheme::light);
            for (const auto& [size, sizeName] : {std::pair{QSize(980, 680), "default"}, {QSize(800, 600), "small"},
                                                 {QSize(1600, 1000), "large"}}) {
                app->window()->resize(size);
                settleLayout();
                if (check)
                    check();
                shot(QStringLiteral("%1-%2-%3").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                                    QString::fromLatin1(sizeName)));
            }
        }
        TovanPalette::apply(ColorScheme::light);
    }

    template <typename T> T* find() const { return app->window() ? app->window()->findChild<T*>() : nullptr; }
    AuthenticationView* authentication() const
    {
        auto* view = find<AuthenticationView>();
        return view && view->isVisible() ? view : nullptr;
    }
    WorkspaceListView* workspaces() const
    {
        auto* view = find<WorkspaceListView>();
        return view && view->isVisible() ? view : nullptr;
    }
    RootModel& root() const { return find<RootView>()->model(); }
    std::optional<QUuid> account() const
    {
        const auto session = root().session();
        return session ? std::optional<QUuid>(session->user.id) : std::nullopt;
    }
    // A route link as the desktop hands one over.
    void openLink(const QString& link) { app->handleOpenURL(QUrl(link)); }
    // The signed-in root's current screen as a T once it is shown and `ready` says so; null when
    // it does not come within the time.
    template <typename T>
    T* waitForScreen(std::function<bool(T*)> ready = {}, int timeoutMs = journeyPatience) const
    {
        T* screen = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                screen = workspaces() ? qobject_cast<T*>(workspaces()->currentScreen()) : nullptr;
                return screen && screen->isVisible() && (!ready || ready(screen));
            },
            timeoutMs);
        return shown ? screen : nullptr;
    }
    QStringList accountKeys(const QUuid& account) const
    {
        QStringList keys;
        for (const QString& key : defaults->keys())
            if (key.contains(uuid::lower(account), Qt::CaseInsensitive))
                keys.append(key);
        return keys;
    }
};

// What Tovan waits out with a silent service, made short while it stands: the screens' patience
// (after which they show what they have, or that Tovan is still waiting) and the route capsule's
// safety timeout, a fraction of a second each instead of 4 and 5 s. The capsule's takes effect from
// the journey's next start of the window.
struct ShortSilentWaits {
    explicit ShortSilentWaits(Journey& journey, std::chrono::milliseconds wait = std::chrono::milliseconds(300))
        : journey(journey), adjustSeams(journey.adjustSeams)
    {
        async::overrideServicePatience(wait);
        journey.adjustSeams = [before = adjustSeams, wait](AppEnvironment::Seams& seams) {
            if (before)
                before(seams);
            seams.routeLoadingSafetyTimeout = wait;
        };
    }
    ~ShortSilentWaits()
    {
        async::overrideServicePatience(std::nullopt);
        journey.adjustSeams = adjustSeams;
    }
    ShortSilentWaits(const ShortSilentWaits&) = delete;
    ShortSilentWaits& operator=(const ShortSilentWaits&) = delete;

    Journey& journey;
    std::function<void(AppEnvironment::Seams&)> adjustSeams;
};

// Welcome → Continue → Google → the stand-in's page → back in the app with the workspace list.
inline void signIn(Journey& j, bool takeShots)
{
    QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), journeyPatience);
    if (takeShots)
        j.shot(QStringLiteral("welcome"));
    QTest::mouseClick(j.authentication()->welcomeScreen()->continueButton(), Qt::LeftButton);
    QTRY_VERIFY(j.authentication()->signInScreen() && j.authentication()->showingSignIn());
    if (takeShots)
        j.shot(QStringLiteral("sign-in"));
    QTest::mouseClick(j.authentication()->signInScreen()->googleButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(j.workspaces() != nullptr, journeyPatience);
    QTRY_COMPARE_WITH_TIMEOUT(j.workspaces()->content(), WorkspaceListView::Content::loaded, journeyPatience);
}

// A fresh run signed in at its workspace list, its pictures saved under `name`.
inline bool journeySignedIn(Journey& j, const QString& name)
{
    if (!j.start(name))
        return false;
    signIn(j, false);
    return !QTest::currentTestFailed();
}

inline QUuid seeded(const QString& name) { return standin::StandinStore::seedId(name); }

// The seeded workspace and notebook most journeys start from (tools/standin/seed/README.md).
inline const QString kJourneyWorkspace = QStringLiteral("workspace:Cell Biology");
inline const QString kJourneyNotebook = QStringLiteral("notebook:Energy in the Cell");

// A route link to a seeded notebook, as the desktop hands one over.
inline QString notebookLink(const QString& notebook = kJourneyNotebook, const QString& workspace = kJourneyWorkspace)
{
    return QStringLiteral("tovan://notebook/%1?workspace=%2").arg(uuid::lower(seeded(notebook)), uuid::lower(seeded(workspace)));
}

// The seeded workspace's Review section, opened by its route link, once its start button works;
// null when it does not come.
inline WorkspaceExperienceView* journeyOpenReviewSection(Journey& j)
{
    j.openLink(QStringLiteral("tovan://workspace/%1?section=Review").arg(uuid::lower(seeded(kJourneyWorkspace))));
    return j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* v) {
        auto* tab = qobject_cast<WorkspaceReviewView*>(v->content());
        return tab && tab->screen() == WorkspaceReviewView::Screen::loaded && tab->studyPanel()
               && tab->studyPanel()->startButton()->isEnabled();
    });
}

} // namespace tovan::journey
