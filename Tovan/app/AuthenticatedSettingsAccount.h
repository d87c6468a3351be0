#pragma once

#include "backend/RailwayAPIClient.h"
#include "settings/model/TovanSettingsAccount.h"

#include <QPointer>

namespace tovan {

class SupabaseAuthClient;

// Settings' account over the auth client (the user and the name) and the REST client (the usage).
class AuthenticatedSettingsAccount : public TovanSettingsAccount {
public:
    AuthenticatedSettingsAccount(QPointer<SupabaseAuthClient> auth, RailwayAPIClient railway);

    std::optional<SupabaseUser> currentUser() const override;
    QCoro::Task<void> updateFullName(QString name) override;
    QCoro::Task<AccountUsageEnvelope> fetchUsage(std::stop_token stop) override;

private:
    QPointer<SupabaseAuthClient> m_auth;
    RailwayAPIClient m_railway;
};

} // namespace tovan
