/*
 * Stores and reads back a quiz restoration record under a key made of the prefix, the account id
 * and the workspace id. Saving takes both ids from the record itself, and loading compares them
 * with the ids asked for, so a record found under the wrong key is not returned.
 */
#include "backend/caches/QuizRestorationStore.h"

#include "backend/caches/AccountCacheKeys.h"
#include "backend/caches/HomeDashboardCache.h"
#include "backend/caches/WorkspaceQuizSnapshotCache.h"
#include "foundation/UserDefaults.h"
#include "foundation/UuidText.h"

namespace tovan {

// The account purge sweeps this prefix; entries of a store built on an unrelated prefix are not
// reached by that sweep.
QString QuizRestorationStore::defaultPrefix() { return accountCache::quizRoutePrefix(); }

QString QuizRestorationStore::key(const QUuid& accountID, const QUuid& workspaceID) const
{
    return m_prefix + uuid::lower(accountID) + QLatin1Char('.') + uuid::lower(workspaceID);
}

std::optional<QuizRestorationState> QuizRestorationStore::load(const QUuid& accountID, const QUuid& workspaceID) const
{
    const auto data = accountCache::storedData(*m_defaults, key(accountID, workspaceID));
    if (!data)
        return std::nullopt;
    try {
        QuizRestorationState state = QuizRestorationState::decode(JsonValueRef::parse(*data));
        if (state.accountId != accountID || state.workspaceId != workspaceID)
            return std::nullopt;
        return state;
    } catch (const TovanError&) {
        // Left in place; the next save replaces it.
        return std::nullopt;
    }
}

bool QuizRestorationStore::save(const QuizRestorationState& state) const
{
    QByteArray bytes;
    try {
        bytes = state.encode().toJson();
    } catch (const TovanError&) {
        // Nothing has been written yet, so the earlier record survives a failed encoding.
        return false;
    }
    m_defaults->setValue(key(state.accountId, state.workspaceId), bytes);
    return true;
}

void QuizRestorationStore::remove(const QUuid& accountID, const QUuid& workspaceID) const
{
    m_defaults->remove(key(accountID, workspaceID));
}

} // namespace tovan
