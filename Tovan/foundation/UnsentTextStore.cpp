#include "foundation/UnsentTextStore.h"

#include "foundation/TextFolding.h"

#include <algorithm>

namespace tovan {

void UnsentTextStore::watch(QObject* owner, const QUuid& account, Source source)
{
    m_watchers.removeIf([](const Watcher& w) { return !w.owner; });
    if (owner && source)
        m_watchers.append(Watcher{owner, account, std::move(source)});
}

void UnsentTextStore::hold(const QUuid& account)
{
    m_watchers.removeIf([](const Watcher& w) { return !w.owner; });
    // A source may end its owner's work; the list is read from a copy.
    const QList<Watcher> watchers = m_watchers;
    for (const Watcher& watcher : watchers) {
        if (watcher.owner && watcher.account == account)
            keep(account, watcher.source());
    }
}

void UnsentTextStore::keep(const QUuid& account, const QList<Entry>& entries)
{
    for (const Entry& entry : entries) {
        if (text::trimmed(entry.text).isEmpty())
            continue;
        QList<Entry>& held = m_held[account];
        held.removeIf([&](const Entry& e) { return e.key == entry.key; });
        held.append(entry);
    }
}

std::optional<QString> UnsentTextStore::take(const QUuid& account, const Key& key)
{
    const auto found = m_held.find(account);
    if (found == m_held.end())
        return std::nullopt;
    const auto entry = std::find_if(found->begin(), found->end(), [&](const Entry& e) { return e.key == key; });
    if (entry == found->end())
        return std::nullopt;
    QString text = std::move(entry->text);
    found->erase(entry);
    if (found->isEmpty())
        m_held.erase(found);
    return text;
}

void UnsentTextStore::forget(const QUuid& account)
{
    m_held.remove(account);
}

void UnsentTextStore::forgetAllBut(const QUuid& account)
{
    m_held.removeIf([&](const auto& entry) { return entry.key() != account; });
}

bool UnsentTextStore::holds(const QUuid& account) const
{
    return m_held.contains(account);
}

} // namespace tovan
