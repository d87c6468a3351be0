#pragma once

// The destination screens' services, whole, as the application's environment makes them: every
// destination builds its real screen. Both services live on one fake server that answers what a
// test routes and 404 to the rest, so a screen's loads end at once unless a test says otherwise.

#include "FakeHttpServer.h"

#include "app/AppEnvironment.h"
#include "app/destinations/DestinationScreens.h"
#include "foundation/UserDefaults.h"
#include "platform/connectivity/NetworkPathMonitor.h"
#include "platform/supabase/SessionStore.h"

#include <QTemporaryDir>

#include <memory>

namespace tovan::test {

struct ScreenServicesRig {
    // A path that never changes: the screens behave as connected.
    class QuietPathMonitor : public NetworkPathMonitor {
    public:
        void start(Handler) override {}
        void cancel() override {}
    };

    FakeHttpServer server;
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppEnvironment> environment;

    ScreenServicesRig()
    {
        if (!server.listen())
            qFatal("no fake server");
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("screen-defaults.ini")));
        AppEnvironment::Seams seams;
        seams.sessionStore = std::make_shared<InMemorySessionStore>();
        seams.openURL = [](const QUrl&) { return true; };
        seams.allowLoopbackHttpForTesting = true;
        seams.defaults = defaults.get();
        seams.unsentTextFolder = dir.filePath(QStringLiteral("unsent-texts"));
        seams.networkPathMonitor = [] { return std::make_unique<QuietPathMonitor>(); };
        environment = std::make_unique<AppEnvironment>(
            AppConfiguration{server.baseUrl(), QStringLiteral("sb_publishable_test"), server.baseUrl()}, seams);
    }

    // A test may replace one area's services in what this hands back.
    DestinationScreenServices services(std::function<void()> signOut = [] {}) const
    {
        return environment->makeScreenServices(std::move(signOut));
    }
};

} // namespace tovan::test
