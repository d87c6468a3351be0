#pragma once

#include "platform/supabase/PostgrestQuery.h"
#include "platform/supabase/SupabaseAuthClient.h"

#include <QNetworkAccessManager>
#include <QObject>

#include <memory>

namespace tovan {

// The one client of the Supabase project: authentication and table access share its network
// access and its session.
class SupabaseClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        SupabaseAuthClient::Options auth;
        // Where the session is kept; the desktop's secret service when empty.
        std::shared_ptr<SessionStore> sessionStore;
        // Test seam: lets the client talk plain http to a loopback address.
        bool allowLoopbackHttpForTesting = false;
    };

    SupabaseClient(QUrl projectURL, QString publishableKey, Options options, QObject* parent = nullptr);
    ~SupabaseClient() override;

    SupabaseAuthClient* auth() const { return m_auth; }
    PostgrestQuery from(const QString& table) const;
    QUrl projectURL() const { return m_endpoint.projectURL; }
    QNetworkAccessManager* network() const { return m_network; }

    // The secret-service entry for one project's session.
    static std::shared_ptr<SessionStore> defaultSessionStore(const QUrl& projectURL);

private:
    supabase::Endpoint m_endpoint;
    QNetworkAccessManager* m_network;
    SupabaseAuthClient* m_auth;
};

} // namespace tovan
