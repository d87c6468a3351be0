/*
 * Builds the prefixes that per-account cache keys share and deletes one account's entries by them.
 * A purge removes the home dashboard and navigation entries by exact key, then sweeps the other
 * four areas by prefix plus account id, since one account can own many keys there.
 */
#include "backend/caches/AccountCacheKeys.h"

#include "backend/caches/HomeDashboardCache.h"
#include "foundation/UserDefaults.h"
#include "foundation/UuidText.h"

namespace tovan {

namespace accountCache {
QString root() { return QStringLiteral("tovan.account-cache.auth-rls-cache-v1."); }
QString homeProjectionPrefix() { return root() + QStringLiteral("home-projection-v1."); }
QString quizSnapshotPrefix() { return root() + QStringLiteral("assessment-v1.snapshot."); }
QString quizRoutePrefix() { return root() + QStringLiteral("assessment-v1.route."); }
QString navigationPrefix() { return root() + QStringLiteral("navigation-v1."); }
QString mindMapPresentationPrefix() { return root() + QStringLiteral("mind-map-presentation-v2"); }
QString questionCanvasPresentationPrefix()
{
    // Spells out the text of root() again, so a change to root() has to be made here too or the
    // two part ways.
    return QStringLiteral("tovan.account-cache.") + QStringLiteral("auth-rls-cache-v1")
        + QStringLiteral(".question-canvas-presentation-v1");
}
} // namespace accountCache

void removeAccountCacheKeys(UserDefaults& defaults, const QString& prefix, const QUuid& accountID)
{
    const QString account = uuid::lower(accountID);
    // Works from a list taken before the loop, so removing entries does not disturb the iteration.
    const QStringList keys = defaults.keys();
    for (const QString& key : keys)
        if (key.startsWith(prefix) && key.contains(account))
            defaults.remove(key);
}

void purgeAccountDefaults(const QUuid& accountID, UserDefaults& defaults, UserDefaults& navigationDefaults)
{
    // Both references are captured for a call that finishes before this function returns, so
    // neither can dangle.
    purgeAccountDefaults(accountID, defaults, [&navigationDefaults, &accountID] {
        navigationDefaults.remove(accountCache::navigationPrefix() + uuid::lower(accountID));
    });
}

void purgeAccountDefaults(const QUuid& accountID, UserDefaults& defaults, const std::function<void()>& clearNavigation)
{
    HomeDashboardCache(defaults).clear(accountID);
    // An empty function skips the navigation step; the rest of the purge still runs.
    if (clearNavigation)
        clearNavigation();
    removeAccountCacheKeys(defaults, accountCache::quizSnapshotPrefix(), accountID);
    removeAccountCacheKeys(defaults, accountCache::quizRoutePrefix(), accountID);
    removeAccountCacheKeys(defaults, accountCache::mindMapPresentationPrefix(), accountID);
    removeAccountCacheKeys(defaults, accountCache::questionCanvasPresentationPrefix(), accountID);
}

} // namespace tovan
