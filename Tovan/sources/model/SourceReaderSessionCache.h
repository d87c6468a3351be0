#pragma once

#include "contracts/sources/SourceAnnotation.h"
#include "contracts/sources/SourceReaderContent.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace tovan {

// The last reading state of every source opened under the signed-in account, in memory only, and
// the account's folder of PowerPoint previews. Cleared (folder included) whenever the account
// changes or is purged, so nothing read under one account is shown to another. Main thread only.
class SourceReaderSessionCache {
public:
    struct Entry {
        std::optional<SourceReaderContent> content;
        std::optional<QUrl> signedURL;
        std::optional<QDateTime> signedURLFetchedAt;
        std::optional<QUrl> powerPointPreviewURL;
        // Absent: never loaded. Empty: loaded and empty.
        std::optional<QList<SourceAnnotation>> annotations;
        std::optional<QList<SourceQuestionAnchor>> questions;
        std::optional<QList<SourceAnswerCitation>> citations;
        qint64 selectedPage = 1;
        qint64 zoomPercent = 100;
        QMap<qint64, QString> pdfPageText; // 1-based page → the text the PDF view extracted

        bool operator==(const Entry&) const = default;
    };

    SourceReaderSessionCache() = default;
    SourceReaderSessionCache(const SourceReaderSessionCache&) = delete;
    SourceReaderSessionCache& operator=(const SourceReaderSessionCache&) = delete;

    // The process-wide instance.
    static SourceReaderSessionCache& shared();

    // A copy of the stored entry, or a fresh one (page 1, zoom 100); reading never inserts.
    Entry entry(const QUuid& sourceID) const;
    void store(const QUuid& sourceID, Entry entry);
    void remove(const QUuid& sourceID);
    bool contains(const QUuid& sourceID) const { return m_entries.contains(sourceID); }
    int count() const { return int(m_entries.size()); }

    std::optional<QUuid> accountID() const { return m_accountID; }
    // Called on every authentication event; only a change of account clears anything.
    void setAccount(std::optional<QUuid> accountID);
    // Clears everything when `accountID` is the account held; otherwise does nothing.
    void purgeAccount(const QUuid& accountID);

    // <per-user temporary folder>/TovanSourcePreviews/source-reader-v1+auth-rls-cache-v1/<account or
    // "signed-out">. Computing it creates nothing.
    QString previewDirectory() const;
    // The root of every account's previews.
    static QString previewRoot();
    // Deletes the whole root; failures are ignored.
    static void removePreviewDirectory();

private:
    QHash<QUuid, Entry> m_entries;
    std::optional<QUuid> m_accountID;
};

} // namespace tovan
