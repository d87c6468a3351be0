#pragma once

#include "backend/caches/AccountCacheKeys.h"
#include "backend/caches/HomeDashboardCache.h"
#include "foundation/Json.h"
#include "foundation/UserDefaults.h"
#include "foundation/UuidText.h"

#include <QJsonObject>
#include <QUuid>

#include <optional>

namespace tovan {

namespace accountCache {
inline QByteArray encodedBytes(const OrderedJsonObject& object) { return object.toJson(); }
inline QByteArray encodedBytes(const QJsonObject& object) { return json::encode(object); }

// prefix + lower-case account + "." + lower-case workspace
inline QString workspaceKey(const QString& prefix, const QUuid& accountID, const QUuid& workspaceID)
{
    return prefix + uuid::lower(accountID) + u'.' + uuid::lower(workspaceID);
}
} // namespace accountCache

// The last quiz overview of each workspace, per account. Written over the snapshot type of the quiz
// area, which needs `static Snapshot decode(const JsonValueRef&)`, `encode()` and `workspace.id`.
template <typename Snapshot> class WorkspaceQuizSnapshotCacheOf final {
public:
    explicit WorkspaceQuizSnapshotCacheOf(UserDefaults& defaults,
                                          QString prefix = accountCache::quizSnapshotPrefix())
        : m_defaults(&defaults), m_prefix(std::move(prefix))
    {
    }

    const QString& prefix() const { return m_prefix; }
    QString key(const QUuid& accountID, const QUuid& workspaceID) const
    {
        return accountCache::workspaceKey(m_prefix, accountID, workspaceID);
    }

    // The stored snapshot as it was saved; it is not compared with the workspace asked for.
    std::optional<Snapshot> load(const QUuid& accountID, const QUuid& workspaceID) const
    {
        const auto data = accountCache::storedData(*m_defaults, key(accountID, workspaceID));
        if (!data)
            return std::nullopt;
        try {
            return Snapshot::decode(JsonValueRef::parse(*data));
        } catch (const TovanError&) {
            return std::nullopt;
        }
    }

    // Stored under the snapshot's own workspace.
    void save(const Snapshot& snapshot, const QUuid& accountID) const
    {
        QByteArray bytes;
        try {
            bytes = accountCache::encodedBytes(snapshot.encode());
        } catch (const TovanError&) {
            return;
        }
        m_defaults->setValue(key(accountID, snapshot.workspace.id), bytes);
    }

private:
    UserDefaults* m_defaults;
    QString m_prefix;
};

} // namespace tovan
