#include "foundation/UnsentTextStore.h"

#include "foundation/TextFolding.h"
#include "foundation/UnsentTextFiles.h"

#include <algorithm>

namespace tovan {

UnsentTextStore::UnsentTextStore() = default;

UnsentTextStore::UnsentTextStore(const QString& folder)
{
    if (folder.isEmpty())
        return;
    m_files = std::make_unique<UnsentTextFiles>(folder);
    // From the worker: what its write left in memory is looked at on this thread.
    m_files->setWrittenHandler([this] { QMetaObject::invokeMethod(&m_writeContext, [this] { checkKept(); }, Qt::QueuedConnection); });
}

UnsentTextStore::~UnsentTextStore()
{
    m_notKept = nullptr; // whoever tells the learner may be gone already
    m_keptAgain = nullptr;
    m_liveWrite.cancel();
    writeChangesNow();
    // Nothing is queued after the writes above: the worker posts no more to the context.
    m_files.reset();
}

void UnsentTextStore::watch(QObject* owner, const QUuid& account, Source source)
{
    m_watchers.removeIf([](const Watcher& w) { return !w.owner; });
    if (owner && source)
        m_watchers.append(Watcher{owner, account, std::move(source)});
}

void UnsentTextStore::liveTextChanged(const QUuid& account)
{
    if (!m_files || !keepsFor(account))
        return;
    m_liveChanged.insert(account);
    // Not pushed back by each keystroke: a learner typing on for minutes still reaches the disk.
    if (m_liveWrite.isPending())
        return;
    ContinuousClock& clock = m_clock ? *m_clock : ContinuousClock::system();
    m_liveWrite = clock.schedule(liveTextDelay, [this] {
        m_unwritten.unite(std::exchange(m_liveChanged, {}));
        writeChanges();
    });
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
    // A screen of a signed-out account may go only after its texts were dropped.
    if (!keepsFor(account))
        return;
    bool anyChange = false;
    for (const Entry& entry : entries) {
        if (text::trimmed(entry.text).isEmpty())
            continue;
        QList<Entry>& held = m_held[account];
        const auto same = std::find_if(held.begin(), held.end(), [&](const Entry& e) { return e.key == entry.key; });
        // The same text handed over again (the screen going after a quit kept it) writes nothing.
        if (same != held.end() && same->text == entry.text && same->revision == entry.revision
            && same->workspace == entry.workspace && same->quiz == entry.quiz)
            continue;
        if (same != held.end())
            held.erase(same);
        held.append(entry);
        anyChange = true;
    }
    if (anyChange)
        changed(account);
}

std::optional<QString> UnsentTextStore::take(const QUuid& account, const Key& key)
{
    std::optional<Entry> entry = takeEntry(account, key);
    return entry ? std::optional(std::move(entry->text)) : std::nullopt;
}

std::optional<UnsentTextStore::Entry> UnsentTextStore::takeEntry(const QUuid& account, const Key& key)
{
    const auto found = m_held.find(account);
    if (found == m_held.end())
        return std::nullopt;
    const auto entry = std::find_if(found->begin(), found->end(), [&](const Entry& e) { return e.key == key; });
    if (entry == found->end())
        return std::nullopt;
    Entry taken = std::move(*entry);
    found->erase(entry);
    if (found->isEmpty())
        m_held.erase(found);
    changed(account);
    return taken;
}

void UnsentTextStore::forget(const QUuid& account)
{
    drop(account);
    if (m_keepsAny || m_keepingFor == account) {
        m_keepsAny = false;
        m_keepingFor.reset();
    }
}

void UnsentTextStore::forgetAllBut(const QUuid& account)
{
    const bool signedInAnew = m_keepsAny || m_keepingFor != account;
    m_held.removeIf([&](const auto& entry) { return entry.key() != account; });
    m_keepsAny = false;
    m_keepingFor = account;
    // Token refreshes name the same account again; only a new sign-in reads the folder.
    if (!signedInAnew || !m_files)
        return;
    m_unwritten.removeIf([&](const QUuid& other) { return other != account; });
    m_files->removeAllBut(account);
    readBack(account);
}

void UnsentTextStore::discard(const QUuid& account, const std::function<bool(const Entry&)>& gone)
{
    const auto found = m_held.find(account);
    if (found == m_held.end() || !gone)
        return;
    if (found->removeIf(gone) == 0)
        return;
    if (found->isEmpty())
        m_held.erase(found);
    changed(account);
}

void UnsentTextStore::discardNotebooks(const QUuid& account, const QSet<QUuid>& notebooks)
{
    discard(account, [&notebooks](const Entry& e) {
        return e.key.place == Place::composer && notebooks.contains(e.key.id);
    });
}

void UnsentTextStore::discardWorkspace(const QUuid& account, const QUuid& workspace)
{
    if (workspace.isNull())
        return;
    discard(account, [&workspace](const Entry& e) { return e.workspace == workspace; });
}

void UnsentTextStore::drop(const QUuid& account)
{
    m_held.remove(account);
    changed(account);
}

void UnsentTextStore::readBack(const QUuid& account)
{
    // After the writes asked for before: a removal at its sign-out must land before the read.
    writeChangesNow();
    QList<Entry> read = m_files->read(account);
    // Texts kept in this run before the sign-in are newer than the file's.
    const QList<Entry> kept = m_held.value(account);
    for (const Entry& entry : kept)
        read.removeIf([&](const Entry& e) { return e.key == entry.key; });
    read.append(kept);
    if (read.isEmpty())
        return;
    m_held.insert(account, std::move(read));
    if (!kept.isEmpty())
        changed(account);
}

void UnsentTextStore::finishPendingWork()
{
    QList<QUuid> accounts;
    for (const Watcher& watcher : std::as_const(m_watchers))
        if (watcher.owner && !accounts.contains(watcher.account))
            accounts.append(watcher.account);
    for (const QUuid& account : accounts)
        hold(account);
    writeChangesNow();
}

bool UnsentTextStore::saveBeforeQuit()
{
    if (!m_files)
        return true;
    m_watchers.removeIf([](const Watcher& w) { return !w.owner; });
    m_files->wait();
    m_unwritten.unite(m_files->refused());
    m_unwritten.unite(std::exchange(m_liveChanged, {}));
    m_liveWrite.cancel();
    for (const Watcher& watcher : std::as_const(m_watchers))
        if (keepsFor(watcher.account))
            m_unwritten.insert(watcher.account);
    bool kept = true;
    for (const QUuid& account : std::as_const(m_unwritten)) {
        const QList<Entry> entries = onDisk(account);
        if (!m_files->writeNow(account, entries) && !entries.isEmpty())
            kept = false;
    }
    m_unwritten.clear();
    // Everything is on disk again: a later refusal is told anew, whenever the reports of the
    // writes before come in.
    if (kept)
        keptAgain();
    // The files hold the screens' texts as well now; the screens hand theirs over as they go.
    return kept;
}

void UnsentTextStore::waitForWrites()
{
    if (m_files)
        m_files->wait();
}

QList<UnsentTextStore::Entry> UnsentTextStore::onDisk(const QUuid& account)
{
    QList<Entry> entries = m_held.value(account);
    if (!keepsFor(account))
        return entries;
    // A source may end its owner's work; the list is read from a copy.
    const QList<Watcher> watchers = m_watchers;
    for (const Watcher& watcher : watchers) {
        if (!watcher.owner || watcher.account != account)
            continue;
        for (const Entry& entry : watcher.source()) {
            if (text::trimmed(entry.text).isEmpty())
                continue;
            entries.removeIf([&](const Entry& e) { return e.key == entry.key; });
            entries.append(entry);
        }
    }
    return entries;
}

QString UnsentTextStore::filePath(const QUuid& account) const
{
    return m_files ? m_files->filePath(account) : QString();
}

void UnsentTextStore::changed(const QUuid& account)
{
    if (!m_files)
        return;
    m_unwritten.insert(account);
    // Every change of one turn of the event loop goes out in one write.
    if (std::exchange(m_writeScheduled, true))
        return;
    QMetaObject::invokeMethod(
        &m_writeContext,
        [this] {
            m_writeScheduled = false;
            writeChanges();
        },
        Qt::QueuedConnection);
}

void UnsentTextStore::writeChanges()
{
    if (!m_files)
        return;
    // A write the disk refused is tried again with the next change.
    m_unwritten.unite(m_files->refused());
    for (const QUuid& account : std::as_const(m_unwritten))
        m_files->write(account, onDisk(account));
    m_unwritten.clear();
}

void UnsentTextStore::writeChangesNow()
{
    if (!m_files)
        return;
    m_files->wait();
    m_unwritten.unite(m_files->refused());
    m_unwritten.unite(std::exchange(m_liveChanged, {}));
    m_liveWrite.cancel();
    for (const QUuid& account : std::as_const(m_unwritten))
        m_files->writeNow(account, onDisk(account));
    m_unwritten.clear();
    checkKept();
}

void UnsentTextStore::tellAgainWhenNotKept()
{
    m_toldNotKept = false;
    checkKept();
}

void UnsentTextStore::checkKept()
{
    if (!m_files)
        return;
    const QSet<QUuid> refused = m_files->refused();
    const bool notKept = std::any_of(refused.cbegin(), refused.cend(),
                                     [&](const QUuid& account) { return keepsFor(account) && !onDisk(account).isEmpty(); });
    if (!notKept) {
        keptAgain();
        return;
    }
    if (std::exchange(m_toldNotKept, true) || !m_notKept)
        return;
    m_notKept();
}

void UnsentTextStore::keptAgain()
{
    if (std::exchange(m_toldNotKept, false) && m_keptAgain)
        m_keptAgain();
}

bool UnsentTextStore::keepsFor(const QUuid& account) const
{
    return m_keepsAny || m_keepingFor == account;
}

bool UnsentTextStore::holds(const QUuid& account) const
{
    return m_held.contains(account);
}

} // namespace tovan
