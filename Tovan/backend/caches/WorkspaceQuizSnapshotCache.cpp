/*
 * Stores and reads back a workspace's quiz overview as JSON bytes, one entry per account and
 * workspace. Saving takes the workspace id from the snapshot but the account id from the caller,
 * and loading checks the workspace id alone. The key is therefore what ties an entry to its
 * account, and callers must pass the account the snapshot was fetched for.
 */
#include "backend/caches/WorkspaceQuizSnapshotCache.h"

#include "backend/caches/AccountCacheKeys.h"
#include "backend/caches/HomeDashboardCache.h"
#include "foundation/UserDefaults.h"
#include "foundation/UuidText.h"

namespace tovan {

Q_LOGGING_CATEGORY(lcWorkspaceQuizzes, "Tovan.WorkspaceQuizzes")

QString WorkspaceQuizSnapshotCache::defaultPrefix() { return accountCache::quizSnapshotPrefix(); }

QString WorkspaceQuizSnapshotCache::key(const QUuid& accountID, const QUuid& workspaceID) const
{
    // The account id has to stay in the key in lower case, because the account purge finds entries
    // by searching for that text.
    return m_prefix + uuid::lower(accountID) + QLatin1Char('.') + uuid::lower(workspaceID);
}

std::optional<WorkspaceQuizSnapshot> WorkspaceQuizSnapshotCache::load(const QUuid& accountID,
                                                                      const QUuid& workspaceID) const
{
    const auto data = accountCache::storedData(*m_defaults, key(accountID, workspaceID));
    if (!data)
        return std::nullopt;
    try {
        WorkspaceQuizSnapshot snapshot = WorkspaceQuizSnapshot::decode(JsonValueRef::parse(*data));
        // An entry under this key that names another workspace is not this workspace's overview.
        if (snapshot.workspace.id != workspaceID)
            return std::nullopt;
        return snapshot;
    } catch (const TovanError&) {
        // Left in place; the next save replaces it.
        return std::nullopt;
    }
}

bool WorkspaceQuizSnapshotCache::save(const WorkspaceQuizSnapshot& snapshot, const QUuid& accountID) const
{
    QByteArray bytes;
    try {
        bytes = snapshot.encode().toJson();
    } catch (const TovanError&) {
        // Leaves the earlier entry untouched, as the write comes after encoding.
        return false;
    }
    m_defaults->setValue(key(accountID, snapshot.workspace.id), bytes);
    return true;
}

void WorkspaceQuizSnapshotCache::remove(const QUuid& accountID, const QUuid& workspaceID) const
{
    m_defaults->remove(key(accountID, workspaceID));
}

} // namespace tovan
