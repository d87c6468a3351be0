#pragma once

#include "app/routing/TovanRouteDescriptor.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

class UserDefaults;

// The last place the signed-in root showed, one entry per account, so the next start opens there
// again. An entry is used only while recent, for the same account, and when its workspace still
// exists; an entry that fails a check stays until the next save or the purge.
class TovanNavigationRestorationStore {
public:
    TovanNavigationRestorationStore(UserDefaults& defaults, QString prefix, double maximumAge)
        : m_defaults(&defaults), m_prefix(std::move(prefix)), m_maximumAge(maximumAge)
    {
    }

    static QString defaultPrefix() { return QStringLiteral("tovan.account-cache.auth-rls-cache-v1.navigation-v1."); }
    static constexpr double defaultMaximumAge = 2'592'000; // 30 days, in seconds

    // Replaces the account's entry. A route of another schema version is never written.
    void save(const TovanRouteDescriptor& route, const QUuid& accountID, const QDateTime& now) const;
    std::optional<TovanRouteDescriptor> load(const QUuid& accountID, const QSet<QUuid>& workspaceIDs,
                                             const QDateTime& now) const;
    void clear(const QUuid& accountID) const;

    // The prefix and the account id in lower case.
    QString key(const QUuid& accountID) const;
    const QString& prefix() const { return m_prefix; }
    double maximumAge() const { return m_maximumAge; }

private:
    UserDefaults* m_defaults;
    QString m_prefix;
    double m_maximumAge;
};

} // namespace tovan
