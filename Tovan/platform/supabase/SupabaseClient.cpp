/*
 * Fills one endpoint and creates one network manager, then builds the auth client on both. from()
 * hands the same two, plus that auth client, to the query it makes. The destructor ends the auth
 * client before QObject's child cleanup reaches the network manager.
 */
#include "platform/supabase/SupabaseClient.h"

#include "platform/supabase/KeychainSessionStore.h"

namespace tovan {

std::shared_ptr<SessionStore> SupabaseClient::defaultSessionStore(const QUrl& projectURL)
{
    return std::make_shared<KeychainSessionStore>(QStringLiteral("Tovan"),
                                                  QStringLiteral("supabase-session:") + projectURL.host());
}

SupabaseClient::SupabaseClient(QUrl projectURL, QString publishableKey, Options options, QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    m_endpoint.projectURL = std::move(projectURL);
    m_endpoint.publishableKey = std::move(publishableKey);
    m_endpoint.allowLoopbackHttp = options.allowLoopbackHttpForTesting;
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setCookieJar(new QNetworkCookieJar(m_network));
    // The URL is read from m_endpoint because the projectURL parameter has already been moved
    // from. The default entry is keyed by its host alone.
    auto store = options.sessionStore ? options.sessionStore : defaultSessionStore(m_endpoint.projectURL);
    m_auth = new SupabaseAuthClient(m_endpoint, m_network, std::move(store), std::move(options.auth), this);
}

SupabaseClient::~SupabaseClient()
{
    delete m_auth; // before the network manager, so its requests end first
}

PostgrestQuery SupabaseClient::from(const QString& table) const
{
    return PostgrestQuery(m_endpoint, m_network, m_auth, table);
}

} // namespace tovan
