#pragma once

#include <QString>
#include <QUuid>

#include <functional>

namespace tovan {

class UserDefaults;

// Every per-account user-defaults key begins with this, then an area and the lower-case account id.
namespace accountCache {
QString root();                              // "tovan.account-cache.auth-rls-cache-v1."
QString homeProjectionPrefix();              // root + "home-projection-v1."
QString quizSnapshotPrefix();                // root + "assessment-v1.snapshot."
QString quizRoutePrefix();                   // root + "assessment-v1.route."
QString navigationPrefix();                  // root + "navigation-v1."
QString mindMapPresentationPrefix();         // root + "mind-map-presentation-v2" (no final dot)
QString questionCanvasPresentationPrefix();  // root + "question-canvas-presentation-v1" (no final dot)
} // namespace accountCache

// Removes every key of `defaults` that begins with `prefix` (exact, case-sensitive) and contains
// the account's id in lower case anywhere after it. Other accounts' keys stay.
void removeAccountCacheKeys(UserDefaults& defaults, const QString& prefix, const QUuid& accountID);

// The user-defaults part of the account purge, in its order: the home dashboard (current and older
// keys), the navigation key in the navigation store's defaults, then the quiz snapshots, quiz routes,
// mind-map and question-canvas presentations of the account.
void purgeAccountDefaults(const QUuid& accountID, UserDefaults& defaults, UserDefaults& navigationDefaults);
// The same, with the navigation step done by its owner (the restoration store clears its own key).
void purgeAccountDefaults(const QUuid& accountID, UserDefaults& defaults, const std::function<void()>& clearNavigation);

} // namespace tovan
