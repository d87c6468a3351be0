/*
 * Keeps map presentations in the user defaults, one entry per account and notebook. Loading and
 * saving build the same key and go through the state's byte conversion, so a change to the key
 * format leaves earlier entries unread.
 */
#include "canvas/model/MindMapPresentationStore.h"

#include "backend/caches/AccountCacheKeys.h"
#include "foundation/UserDefaults.h"
#include "foundation/UuidText.h"

namespace tovan {

MindMapPresentationStore MindMapPresentationStore::mindMap(UserDefaults& defaults)
{
    // The store holds a pointer to the defaults, so they must outlive it.
    return {defaults, accountCache::mindMapPresentationPrefix()};
}

MindMapPresentationStore MindMapPresentationStore::questionCanvas(UserDefaults& defaults)
{
    return {defaults, accountCache::questionCanvasPresentationPrefix()};
}

QString MindMapPresentationStore::key(const QUuid& accountID, const QUuid& notebookID) const
{
    return m_namespace + u'.' + uuid::lower(accountID) + u'.' + uuid::lower(notebookID);
}

MindMapPresentationState MindMapPresentationStore::load(const QUuid& accountID, const QUuid& notebookID) const
{
    const QString k = key(accountID, notebookID);
    if (!m_defaults->contains(k))
        return {};
    // One unreadable field costs the whole stored state, not just that field.
    return MindMapPresentationState::fromBytes(m_defaults->data(k)).value_or(MindMapPresentationState{});
}

bool MindMapPresentationStore::save(const MindMapPresentationState& state, const QUuid& accountID,
                                    const QUuid& notebookID) const
{
    const std::optional<QByteArray> bytes = state.encodedBytes();
    if (!bytes)
        return false;
    return m_defaults->setValue(key(accountID, notebookID), *bytes);
}

} // namespace tovan
