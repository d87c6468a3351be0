#pragma once

// The real application window against an in-process stand-in, as the benchmarks of the real window
// drive it: the loopback configuration, a session kept in memory, a network path that is always
// there, and the stand-in's sign-in page followed as a browser would.

#include "StandinBrowser.h"
#include "StandinServer.h"

#include "app/AppConfiguration.h"
#include "app/AppEnvironment.h"
#include "app/TovanApp.h"
#include "app/WorkspaceListView.h"
#include "app/signin/AuthenticationView.h"
#include "app/signin/TovanSignInScreen.h"
#include "app/signin/TovanWelcomeScreen.h"
#include "foundation/UserDefaults.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tovan::benchwindow {

class SatisfiedPath : public NetworkPathMonitor {
public:
    void start(Handler handler) override { handler(NetworkPathStatus::satisfied); }
    void cancel() override {}
};

// Points `app` at `server`, with `defaults` for its user defaults. `beforeCallback` runs just before
// the sign-in callback is handed to the application (a bench's clock starts there).
inline void useStandin(TovanApp& app, const standin::StandinServer& server, UserDefaults& defaults,
                       std::function<void()> beforeCallback = {})
{
    // Read when the application loads its configuration: by then the stand-in listens on its port.
    app.setConfigurationLoader([&server] {
        const QString base = server.baseURL();
        return AppConfiguration::load(AppBundle{QString(), {}},
                                      {{QStringLiteral("SUPABASE_URL"), base},
                                       {QStringLiteral("SUPABASE_PUBLISHABLE_KEY"), QStringLiteral("standin-publishable-key")},
                                       {QStringLiteral("RAILWAY_BASE_URL"), base},
                                       {AppConfiguration::kAllowLoopbackHttpKey, QStringLiteral("1")}});
    });
    app.setEnvironmentFactory([&app, &defaults, beforeCallback = std::move(beforeCallback)](
                                  const AppConfiguration& configuration) -> std::unique_ptr<LaunchedEnvironment> {
        AppEnvironment::Seams seams;
        seams.sessionStore = std::make_shared<InMemorySessionStore>();
        seams.defaults = &defaults;
        seams.networkPathMonitor = [] { return std::make_unique<SatisfiedPath>(); };
        seams.openURL = [&app, beforeCallback](const QUrl& url) {
            return test::continueOnStandinPage(url, [&app, beforeCallback](const QUrl& callback) {
                if (beforeCallback)
                    beforeCallback();
                app.handleOpenURL(callback);
            });
        };
        return std::make_unique<AppEnvironment>(configuration, seams);
    });
}

template <typename T> T* visible(QWidget* window)
{
    auto* widget = window ? window->findChild<T*>() : nullptr;
    return widget && widget->isVisible() ? widget : nullptr;
}

// Runs the event loop until `done` holds, waking only for events (a fixed polling sleep would add up
// to its period to every figure); false after `timeoutMs`.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer deadline;
    deadline.start();
    QTimer wake;
    wake.start(100);
    while (!done()) {
        if (deadline.hasExpired(timeoutMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Presses the welcome screen's "Continue" and then "Sign in with Google" once each is shown; the
// stand-in's page is followed from there. False when a screen does not come.
inline bool pressSignIn(QWidget* window)
{
    AuthenticationView* auth = nullptr;
    if (!waitFor([&] { return (auth = visible<AuthenticationView>(window)) != nullptr; }, 15000))
        return false;
    QTest::mouseClick(auth->welcomeScreen()->continueButton(), Qt::LeftButton);
    if (!waitFor([&] { return auth->signInScreen() && auth->showingSignIn(); }))
        return false;
    QTest::mouseClick(auth->signInScreen()->googleButton(), Qt::LeftButton);
    return true;
}

// Signs in as pressSignIn does and waits for the signed-in list to have loaded; null when it does not come.
inline WorkspaceListView* signInToLoadedList(QWidget* window)
{
    if (!pressSignIn(window))
        return nullptr;
    WorkspaceListView* list = nullptr;
    if (!waitFor([&] {
            list = visible<WorkspaceListView>(window);
            return list && list->content() == WorkspaceListView::Content::loaded;
        }))
        return nullptr;
    return list;
}

// The seeded stand-in, private user defaults and the application pointed at them.
struct StandinWindow {
    static standin::StandinServer::Options seeded()
    {
        standin::StandinServer::Options options;
        options.seedFolder = QStringLiteral(TOVAN_STANDIN_SEED_DIR);
        return options;
    }

    explicit StandinWindow(std::function<void()> beforeCallback = {})
    {
        useStandin(app, server, defaults, std::move(beforeCallback));
    }

    // The stand-in listening and the application's window shown at the screen's corner at `size`;
    // null when the stand-in cannot listen.
    QMainWindow* listenAndShow(QSize size = {980, 680})
    {
        if (!server.listen())
            return nullptr;
        app.showWindow();
        QMainWindow* window = app.window();
        window->move(0, 0);
        window->resize(size);
        return window;
    }

    standin::StandinServer server{seeded()};
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    TovanApp app;
};

} // namespace tovan::benchwindow
