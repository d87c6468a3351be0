/*
 * Keeps one home dashboard per account as encoded JSON bytes in the user defaults it is given.
 * Saving encodes first and then writes; loading goes through storedData, which the quiz caches
 * share, and then decodes. Loading also deletes the account's entries under the two older key
 * formats, so it changes the store even when it finds nothing.
 */
#include "backend/caches/HomeDashboardCache.h"

#include "backend/caches/AccountCacheKeys.h"
#include "foundation/UserDefaults.h"
#include "foundation/UuidText.h"

namespace tovan {

namespace accountCache {
std::optional<QByteArray> storedData(const UserDefaults& defaults, const QString& key)
{
    const QVariant value = defaults.value(key);
    // QVariant would convert other types, such as a string, to bytes, so the exact type is checked
    // before toByteArray.
    if (!value.isValid() || value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}
} // namespace accountCache

HomeDashboardCache::HomeDashboardCache(UserDefaults& defaults) : m_defaults(&defaults) {}

QString HomeDashboardCache::key(const QUuid& accountID)
{
    return accountCache::homeProjectionPrefix() + uuid::lower(accountID);
}

QString HomeDashboardCache::legacyKey(const QUuid& accountID)
{
    return QStringLiteral("home.dashboard.") + uuid::upper(accountID);
}

QString HomeDashboardCache::legacyV3Key(const QUuid& accountID)
{
    return QStringLiteral("home.dashboard.v3.") + uuid::upper(accountID);
}

std::optional<HomeDashboard> HomeDashboardCache::load(const QUuid& accountID) const
{
    m_defaults->remove(legacyKey(accountID));
    m_defaults->remove(legacyV3Key(accountID));
    const auto data = accountCache::storedData(*m_defaults, key(accountID));
    if (!data)
        return std::nullopt;
    try {
        return HomeDashboard::decode(JsonValueRef::parse(*data));
    } catch (const TovanError&) {
        // Left in place; the next save replaces it.
        return std::nullopt;
    }
}

void HomeDashboardCache::save(const HomeDashboard& dashboard, const QUuid& accountID) const
{
    QByteArray bytes;
    try {
        bytes = dashboard.encode().toJson();
    } catch (const TovanError&) {
        // Returns before setValue, so a failed encoding leaves the earlier entry as it was.
        return;
    }
    m_defaults->setValue(key(accountID), bytes);
}

void HomeDashboardCache::clear(const QUuid& accountID) const
{
    // Drops the older formats too, as the account may not have been loaded since they were
    // written.
    m_defaults->remove(key(accountID));
    m_defaults->remove(legacyV3Key(accountID));
    m_defaults->remove(legacyKey(accountID));
}

} // namespace tovan
