#pragma once

#include "contracts/account/AccountUsageEnvelope.h"
#include "platform/supabase/SupabaseSession.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>

namespace tovan {

// What settings need of the signed-in account: the user as the auth client has it now, the one
// metadata write of the name, and the usage report.
class TovanSettingsAccount {
public:
    virtual ~TovanSettingsAccount() = default;
    // None once nobody is signed in.
    virtual std::optional<SupabaseUser> currentUser() const = 0;
    // Stores {"full_name": name} as the user's metadata and nothing else; throws on failure.
    virtual QCoro::Task<void> updateFullName(QString name) = 0;
    // The accepted usage report; a stop request cancels it.
    virtual QCoro::Task<AccountUsageEnvelope> fetchUsage(std::stop_token stop) = 0;
};

} // namespace tovan
