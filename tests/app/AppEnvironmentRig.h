#pragma once

// The application environment on one fake server (the Supabase service, and when asked the backend
// too), with an in-memory session store, a private defaults file and a network path the test drives.

#include "SupabaseTestSupport.h"

#include "app/AppEnvironment.h"
#include "contracts/account/APICapabilitiesResponse.h"
#include "foundation/UserDefaults.h"
#include "platform/connectivity/NetworkPathMonitor.h"

#include <QTemporaryDir>

namespace tovan::test {

// A capabilities answer that lets this client in and supports the home projection.
inline QByteArray apiCapabilitiesJson()
{
    APICapabilitiesResponse c;
    c.schemaVersion = 1;
    c.contractVersion = QStringLiteral("api-capabilities-v1");
    c.apiContractVersion = QStringLiteral("tovan-api-v1");
    c.errorContractVersion = QStringLiteral("api-error-v1");
    c.clientCompatibility.macos = {QStringLiteral("1.0.0"), QStringLiteral("99.0.0"), QStringLiteral("allow")};
    c.supportedContracts = {QStringLiteral("home-projection-v1")};
    return c.encode().toJson();
}

struct FakePath {
    NetworkPathMonitor::Handler handler;
};

class FakeMonitor : public NetworkPathMonitor {
public:
    explicit FakeMonitor(std::shared_ptr<FakePath> path) : m_path(std::move(path)) {}
    void start(Handler handler) override { m_path->handler = std::move(handler); }
    void cancel() override { m_path->handler = nullptr; }

private:
    std::shared_ptr<FakePath> m_path;
};

struct TestEnvironment {
    FakeHttpServer server;
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<InMemorySessionStore> store;
    // Set before start to keep the session somewhere else than `store`.
    std::shared_ptr<SessionStore> otherStore;
    std::shared_ptr<FakePath> path = std::make_shared<FakePath>();
    std::unique_ptr<AppEnvironment> environment;

    // `backendOnServer`: the backend's calls go to the same server; otherwise to an address that
    // never answers.
    bool start(std::optional<QByteArray> stored = std::nullopt, bool backendOnServer = false)
    {
        if (!server.listen())
            return false;
        defaults = std::make_unique<UserDefaults>(dir.path() + QStringLiteral("/defaults.ini"));
        store = stored ? std::make_shared<InMemorySessionStore>(*stored) : std::make_shared<InMemorySessionStore>();
        AppEnvironment::Seams seams;
        seams.sessionStore = otherStore ? otherStore : store;
        seams.openURL = [](const QUrl&) { return true; };
        seams.allowLoopbackHttpForTesting = true;
        seams.defaults = defaults.get();
        seams.unsentTextFolder = dir.filePath(QStringLiteral("unsent-texts"));
        auto p = path;
        seams.networkPathMonitor = [p] { return std::make_unique<FakeMonitor>(p); };
        AppConfiguration configuration{server.baseUrl(), QStringLiteral("sb_publishable_test"),
                                       backendOnServer ? server.baseUrl() : QUrl(QStringLiteral("https://backend.invalid"))};
        environment = std::make_unique<AppEnvironment>(configuration, seams);
        return true;
    }
};

} // namespace tovan::test
