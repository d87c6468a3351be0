#pragma once

#include "contracts/review/PendingReviewEvent.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// The durable store of ratings not yet delivered: one JSON file per account (a bare array of
// events, keys sorted, whole-second UTC dates) and an in-memory copy of each account's list that
// changes only after the file operation it mirrors has succeeded. One instance per process, used
// on the main thread; every operation runs to its end before it returns, so a read-modify-write
// never interleaves with another.
//
// Also moves ratings out of the older single shared file into the per-account files, account by
// account, at the first load of an account that has no file of its own.
//
// A file that does not decode is renamed aside ("<name>.damaged-<UTC time>") and logged once; the
// account goes on with an empty list instead of failing for good. A file that cannot be read
// (anything but "no such file") throws, and nothing is cached, so its ratings are never overwritten.
class PendingReviewQueue {
public:
    struct Location {
        QString directory;                // one file per account
        std::optional<QString> legacyFile; // the old shared file; none: no migration
    };
    // "pending-review-events/auth-rls-cache-v1" in the application-support folder, and the old
    // "pending-review-events-v2.json" beside it.
    static Location defaultLocation();
    // For a file "…/queue.json": the folder "…/queue.auth-rls-cache-v1", no legacy file.
    static Location locationForFile(const QString& filePath);

    // Only works out where the files are; nothing on disk is read or created.
    PendingReviewQueue();
    explicit PendingReviewQueue(Location location);

    const QString& directory() const { return m_location.directory; }
    const std::optional<QString>& legacyFile() const { return m_location.legacyFile; }
    QString accountFilePath(const QUuid& accountID) const;

    // The account's events in stored order; with a workspace, only that workspace's.
    QList<PendingReviewEvent> pendingEvents(const QUuid& accountID, std::optional<QUuid> workspaceID = std::nullopt);
    // The distinct workspaces with events, ascending by their upper-case text.
    QList<QUuid> workspacesWithPendingEvents(const QUuid& accountID);
    // Replaces any event with the same id and appends this one at the end; returns it once stored.
    PendingReviewEvent enqueue(const PendingReviewEvent& event);
    void removeEvent(const QUuid& id, const QUuid& accountID);
    // Writes the account's whole list; an empty list deletes the file instead (and never throws).
    void saveEvents(const QList<PendingReviewEvent>& events, const QUuid& accountID);

    // The name a damaged file gets: "<name>.damaged-<yyyyMMdd'T'HHmmss'Z'>".
    static QString quarantineName(const QString& fileName, const QDateTime& now);

private:
    // An event with its encoded bytes, so a save encodes only what is new.
    struct Entry {
        PendingReviewEvent event;
        QByteArray json;
    };
    using Entries = QList<Entry>;

    const Entries& loadEvents(const QUuid& accountID);
    void saveEntries(Entries entries, const QUuid& accountID);
    Entries migrateLegacyEvents(const QUuid& accountID);
    // The file's events, or none when it does not decode (it is then set aside).
    std::optional<Entries> readFile(const QString& path);
    void makeFolders() const;

    static Entry entryFor(const PendingReviewEvent& event);
    static QByteArray encode(const Entries& entries);

    Location m_location;
    QHash<QUuid, Entries> m_cachedEventsByAccount;
};

} // namespace tovan
