#pragma once

#include "contracts/home/HomeDashboard.h"

#include <QUuid>

#include <optional>

namespace tovan {

class UserDefaults;

// The last accepted home dashboard of each account, as JSON under
// "tovan.account-cache.auth-rls-cache-v1.home-projection-v1." + the lower-case account id.
// Never throws: what cannot be read is none, what cannot be encoded is not written.
class HomeDashboardCache {
public:
    explicit HomeDashboardCache(UserDefaults& defaults);

    std::optional<HomeDashboard> load(const QUuid& accountID) const;
    void save(const HomeDashboard& dashboard, const QUuid& accountID) const;
    void clear(const QUuid& accountID) const;

    static QString key(const QUuid& accountID);
    // Keys of earlier formats, only ever removed; they carry the id in upper case.
    static QString legacyKey(const QUuid& accountID);   // "home.dashboard." + id
    static QString legacyV3Key(const QUuid& accountID); // "home.dashboard.v3." + id

private:
    UserDefaults* m_defaults;
};

namespace accountCache {
// The data value stored under `key`, or none when absent or not data.
std::optional<QByteArray> storedData(const UserDefaults& defaults, const QString& key);
} // namespace accountCache

} // namespace tovan
