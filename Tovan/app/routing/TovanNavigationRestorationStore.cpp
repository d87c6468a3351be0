/*
 * Keeps one route per account in the user defaults as a JSON envelope, and hands it back only when
 * it passes every check. save and load must agree on the four envelope fields and on schema
 * version 1. load parses the whole envelope first, then tests versions and account, age, and
 * workspace in that order.
 */
#include "app/routing/TovanNavigationRestorationStore.h"

#include "foundation/Iso8601.h"
#include "foundation/UserDefaults.h"
#include "foundation/UuidText.h"

namespace tovan {

QString TovanNavigationRestorationStore::key(const QUuid& accountID) const
{
    return m_prefix + uuid::lower(accountID);
}

void TovanNavigationRestorationStore::save(const TovanRouteDescriptor& route, const QUuid& accountID,
                                           const QDateTime& now) const
{
    if (route.schemaVersion != 1)
        return;
    OrderedJsonObject envelope;
    envelope.insert("schemaVersion", qint64(1));
    // Upper case here and lower case in the key do not clash, because load compares QUuid values
    // and not text.
    envelope.insert("accountID", uuid::upper(accountID));
    envelope.insert("route", route.encode());
    // Whole seconds, cut rather than rounded: a route saved just now must not read as saved later.
    envelope.insert("savedAt", iso8601::format(now));
    QByteArray data;
    try {
        data = envelope.toJson();
    } catch (const std::exception&) {
        // Nothing has been written yet, so the account's earlier entry stays as it was.
        return;
    }
    m_defaults->setValue(key(accountID), data);
}

std::optional<TovanRouteDescriptor> TovanNavigationRestorationStore::load(const QUuid& accountID,
                                                                          const QSet<QUuid>& workspaceIDs,
                                                                          const QDateTime& now) const
{
    const QString entryKey = key(accountID);
    if (!m_defaults->contains(entryKey))
        return std::nullopt;
    const QByteArray data = m_defaults->data(entryKey);
    qint64 schemaVersion = 0;
    QUuid storedAccount;
    TovanRouteDescriptor route;
    QDateTime savedAt;
    try {
        const JsonValueRef envelope = JsonValueRef::parse(data);
        schemaVersion = envelope["schemaVersion"].required().integer();
        storedAccount = envelope["accountID"].required().uuid();
        route = TovanRouteDescriptor::decode(envelope["route"].required());
        savedAt = envelope["savedAt"].required().date();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (schemaVersion != 1 || route.schemaVersion != 1 || storedAccount != accountID)
        return std::nullopt;
    // Positive when the entry is older than now: saved at 10:00:00 and read at 10:00:05.5 gives
    // 5.5. A clock set back gives a negative age, which is refused; an age equal to the maximum
    // still passes.
    const double age = double(savedAt.msecsTo(now)) / 1000.0;
    if (age < 0 || age > m_maximumAge)
        return std::nullopt;
    // A route without a workspace skips this check.
    if (route.workspaceID && !workspaceIDs.contains(*route.workspaceID))
        return std::nullopt;
    return route;
}

void TovanNavigationRestorationStore::clear(const QUuid& accountID) const
{
    m_defaults->remove(key(accountID));
}

} // namespace tovan
