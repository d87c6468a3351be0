#pragma once

// A settings account that answers at once from memory, for the settings bench programs.

#include "settings/model/TovanSettingsAccount.h"

#include <QJsonObject>

#include <stdexcept>

namespace tovan::bench {

class MemorySettingsAccount : public TovanSettingsAccount {
public:
    std::optional<SupabaseUser> user;
    bool failSaves = false;

    MemorySettingsAccount()
    {
        SupabaseUser u;
        u.id = QUuid::createUuid();
        u.email = QStringLiteral("ada.lovelace@example.com");
        u.userMetadata = QJsonObject{{QStringLiteral("full_name"), QStringLiteral("Ada Lovelace")}};
        u.createdAt = QDateTime(QDate(2025, 1, 5), QTime(12, 0), Qt::UTC);
        user = u;
    }
    std::optional<SupabaseUser> currentUser() const override { return user; }
    QCoro::Task<void> updateFullName(QString name) override
    {
        if (failSaves)
            throw std::runtime_error("refused");
        if (user)
            user->userMetadata.insert(QStringLiteral("full_name"), name);
        co_return;
    }
    QCoro::Task<AccountUsageEnvelope> fetchUsage(std::stop_token) override
    {
        throw std::runtime_error("no usage here");
        co_return AccountUsageEnvelope{};
    }
};

} // namespace tovan::bench
