/*
 * Reads the user and changes the name through an auth client it does not own and that may go
 * first, and fetches usage through a REST client it holds itself.
 */
#include "app/AuthenticatedSettingsAccount.h"

#include "backend/client/RailwayAccountCalls.h"
#include "platform/supabase/SupabaseAuthClient.h"
#include "platform/supabase/SupabaseError.h"

#include <QJsonObject>

namespace tovan {

AuthenticatedSettingsAccount::AuthenticatedSettingsAccount(QPointer<SupabaseAuthClient> auth, RailwayAPIClient railway)
    : m_auth(std::move(auth)), m_railway(std::move(railway))
{
}

std::optional<SupabaseUser> AuthenticatedSettingsAccount::currentUser() const
{
    // A destroyed auth client reads as no user, not as an error.
    return m_auth ? m_auth->currentUser() : std::nullopt;
}

QCoro::Task<void> AuthenticatedSettingsAccount::updateFullName(QString name)
{
    QPointer<SupabaseAuthClient> auth = m_auth;
    // Thrown inside the coroutine, so the caller meets it when awaiting the task, not when making
    // the call.
    if (!auth)
        throw SupabaseAuthError::sessionMissing();
    // Only "full_name": the rest of the metadata is left as the service has it.
    QJsonObject data{{QStringLiteral("full_name"), name}};
    co_await auth->updateUserMetadata(std::move(data));
}

QCoro::Task<AccountUsageEnvelope> AuthenticatedSettingsAccount::fetchUsage(std::stop_token stop)
{
    co_return co_await fetchAccountUsage(m_railway, std::move(stop));
}

} // namespace tovan
