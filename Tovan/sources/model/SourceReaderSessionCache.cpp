/*
 * Holds one in-memory entry per source ID for the account currently held, and ties the preview
 * folder on disk to the same lifetime. Entries go in and out by value, and a change or purge of
 * the account empties both stores before the held ID moves on.
 */
#include "sources/model/SourceReaderSessionCache.h"

#include "foundation/PrivateFiles.h"
#include "foundation/UuidText.h"

#include <QDir>

namespace tovan {

SourceReaderSessionCache& SourceReaderSessionCache::shared()
{
    static SourceReaderSessionCache instance;
    return instance;
}

SourceReaderSessionCache::Entry SourceReaderSessionCache::entry(const QUuid& sourceID) const
{
    const auto it = m_entries.constFind(sourceID);
    return it == m_entries.constEnd() ? Entry{} : *it;
}

void SourceReaderSessionCache::store(const QUuid& sourceID, Entry entry) { m_entries.insert(sourceID, std::move(entry)); }

void SourceReaderSessionCache::remove(const QUuid& sourceID) { m_entries.remove(sourceID); }

void SourceReaderSessionCache::setAccount(std::optional<QUuid> accountID)
{
    if (accountID == m_accountID)
        return;
    m_entries.clear();
    // This takes the whole root, not one account's folder, so it makes no difference that
    // m_accountID still holds the old value here.
    removePreviewDirectory();
    m_accountID = accountID;
}

void SourceReaderSessionCache::purgeAccount(const QUuid& accountID)
{
    if (!m_accountID || *m_accountID != accountID)
        return;
    m_entries.clear();
    removePreviewDirectory();
    m_accountID.reset();
}

QString SourceReaderSessionCache::previewRoot()
{
    // Inside the per-user temporary folder (0700), never the shared system temporary directory.
    return files::temporaryFolder(QStringLiteral("TovanSourcePreviews"));
}

QString SourceReaderSessionCache::previewDirectory() const
{
    // Without an account, previews get a folder of their own under the same root, so the next
    // account change deletes them too.
    const QString account = m_accountID ? uuid::lower(*m_accountID) : QStringLiteral("signed-out");
    return QDir(previewRoot()).filePath(QStringLiteral("source-reader-v1+auth-rls-cache-v1/") + account);
}

void SourceReaderSessionCache::removePreviewDirectory() { files::removeFolder(previewRoot()); }

} // namespace tovan
