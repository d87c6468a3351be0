#pragma once

#include "contracts/review/PendingReviewEvent.h"
#include "foundation/BackgroundWriter.h"
#include "review/model/PendingReviewFile.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tovan {

namespace files {
class FileLock;
}

// The durable store of ratings not yet delivered: per account, a JSON list (a bare array of events,
// keys sorted, whole-second UTC dates) and a journal beside it that records each change since the
// list was last written (PendingReviewFile.h), and an in-memory copy of each account's list that
// changes only after the file operation it mirrors has succeeded. A change appends one line to the
// journal and syncs it; the list is rewritten when the journal has grown past it and at each first
// load. One instance per process. Every operation runs to its end before another begins, so a
// read-modify-write never interleaves with another; the asynchronous ones (enqueueAsync,
// removeEventAsync) run on the queue's own thread, in the order they were asked for, and resume the
// caller once the change is on disk, so that the interface thread never waits for a sync. Reads of
// an account already loaded take only the in-memory copy and never wait for a write that runs.
//
// Also moves ratings out of the older single shared file into the per-account files, account by
// account, at the first load of an account that has no file of its own.
//
// A file that only partly decodes keeps every event that does; a copy of it is set aside
// ("<name>.damaged-<UTC time>"), logged once, and the account is flagged for a notice. A file that
// cannot be read (anything but "no such file") throws, and nothing is cached, so its ratings are
// never overwritten. Temporary files that a killed run left beside the account's list are removed at
// its first load.
//
// Only one queue writes an account's files: the first to need them takes a lock beside the list
// ("<name>.lock") and keeps it while it lives. Another queue of the account (another copy of Tovan on
// this home) reads what is on disk but refuses every change, so nothing it was told was stored is
// ever overwritten; its ratings are held in memory instead, and it writes once the lock is free,
// reading the files again first. Where the file system takes no locks the queue writes without one,
// and so it does where something not ours blocks the lock while this process holds the home;
// otherwise such a block is told to the learner (files::LockObstructedError).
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
    // Waits for the writes asked for.
    ~PendingReviewQueue();
    // For tests: a queue that reads the files again, as the next run would (writes asked for end first).
    PendingReviewQueue& operator=(PendingReviewQueue&& other);

    const QString& directory() const { return m_location.directory; }
    const std::optional<QString>& legacyFile() const { return m_location.legacyFile; }
    QString accountFilePath(const QUuid& accountID) const;

    // The account's events in stored order; with a workspace, only that workspace's.
    QList<PendingReviewEvent> pendingEvents(const QUuid& accountID, std::optional<QUuid> workspaceID = std::nullopt);
    // The distinct workspaces with events, ascending by their upper-case text.
    QList<QUuid> workspacesWithPendingEvents(const QUuid& accountID);
    // Replaces any event with the same id and appends this one at the end; returns it once stored.
    // One the disk will not take throws, and is held in memory for this run (heldEvents) so that it
    // can still be delivered.
    PendingReviewEvent enqueue(const PendingReviewEvent& event);
    // enqueue, run on the queue's thread after the changes asked for before it: resumes (on the
    // caller's thread) once the event is stored, or with enqueue's error (the event is then held).
    QCoro::Task<PendingReviewEvent> enqueueAsync(PendingReviewEvent event);
    // Events handed to enqueueAsync whose write has not ended yet, in the order given; with a
    // workspace, only that one's. Not stored yet: shown, never delivered.
    QList<PendingReviewEvent> writingEvents(const QUuid& accountID, std::optional<QUuid> workspaceID = std::nullopt) const;
    // Resumes once every change asked for asynchronously before it has run.
    QCoro::Task<void> writesEnded();
    // Ratings whose write failed, not yet stored or removed; with a workspace, only that one's.
    QList<PendingReviewEvent> heldEvents(const QUuid& accountID, std::optional<QUuid> workspaceID = std::nullopt) const;
    void removeEvent(const QUuid& id, const QUuid& accountID);
    // removeEvent, on the queue's thread in turn; resumes once the removal is on disk, or with its error.
    QCoro::Task<void> removeEventAsync(QUuid id, QUuid accountID);
    // Blocks until every change asked for asynchronously has run (their callers resume later).
    void waitForWrites();
    // Writes the account's whole list; an empty list deletes the files instead.
    void saveEvents(const QList<PendingReviewEvent>& events, const QUuid& accountID);
    // True once after a load of the account found ratings that could not be read.
    bool takeUnreadableRatingsNotice(const QUuid& accountID);
    QString journalFilePath(const QUuid& accountID) const;
    // The account's lock file, beside its list.
    QString lockFilePath(const QUuid& accountID) const;

    // The name a damaged file gets: "<name>.damaged-<yyyyMMdd'T'HHmmss'Z'>".
    static QString quarantineName(const QString& fileName, const QDateTime& now);

private:
    using Entry = PendingReviewEntry;
    using Entries = QList<Entry>;
    struct Account {
        Entries entries;
        qint64 listSize = 0;
        // What this process knows the journal to hold; -1: unknown, so the list is rewritten first.
        qint64 journalSize = 0;
    };

    // read: what is on disk may be taken without the account's lock (nothing is written then);
    // write: the lock is taken, or the load throws.
    enum class Need { read, write };
    Account& loadAccount(const QUuid& accountID, Need need);
    const Entries& loadEvents(const QUuid& accountID) { return loadAccount(accountID, Need::read).entries; }
    // Whether this queue now holds the account's lock. Held by another: false, or a throw for a write.
    bool takeLock(const QUuid& accountID, Need need);
    // The account's files as they are, nothing written: for a queue without the account's lock.
    Account readWithoutLock(const QUuid& accountID);
    Account readAccount(const QUuid& accountID, bool hasList, bool hasJournal);
    // The change as one journal line, then applied to the cached list; the whole changed list is
    // written instead when the list is short or the journal cannot take the line.
    void commitChange(Account& account, const QByteArray& line, const QUuid& accountID,
                      const std::function<void(Entries&)>& change);
    // Writes `entries` as the list and drops the journal; with none, removes both files. `removedLine`
    // completes the journal first when the files cannot be removed in one step.
    void writeList(Account& account, Entries entries, const QUuid& accountID, const QByteArray& removedLines = {});
    void saveEntries(Entries entries, const QUuid& accountID);
    Entries migrateLegacyEvents(const QUuid& accountID);
    // What decodes of a list file; the rest is copied aside. `unreadable` counts what did not.
    pendingreviewfile::Read readListFile(const QString& path);
    void setAside(const QString& path, const QByteArray& bytes, qsizetype unreadable) const;
    void sweepTemporaries(const QUuid& accountID) const;
    void makeFolders() const;

    // Runs `job` on the queue's thread; the caller resumes once it ran, with its error if it threw.
    QCoro::Task<void> runInTurn(std::function<void()> job);
    // The loaded account's entries (a copy), or none when it is not loaded yet.
    std::optional<Entries> cachedEntries(const QUuid& accountID) const;
    Entries entriesOf(const QUuid& accountID);
    // One account's events of `events` (m_held or m_writing), read under the state lock.
    QList<PendingReviewEvent> eventsOf(const QHash<QUuid, QList<PendingReviewEvent>>& events, const QUuid& accountID,
                                       std::optional<QUuid> workspaceID) const;
    template <typename F> void underState(F&& f)
    {
        std::lock_guard lock(m_stateMutex);
        f();
    }

    Location m_location;
    // Held for each whole operation: one runs at a time, whatever thread asked for it.
    std::mutex m_operationMutex;
    // Held briefly, for what reads take from memory while an operation runs elsewhere: the accounts
    // (added and their entries changed only by an operation), the held events, the notices.
    mutable std::mutex m_stateMutex;
    QHash<QUuid, Account> m_accounts;
    QHash<QUuid, QList<PendingReviewEvent>> m_held; // per account, in the order they were rated
    QHash<QUuid, QList<PendingReviewEvent>> m_writing; // per account, handed to enqueueAsync
    QSet<QUuid> m_unreadableRatings;
    // The accounts whose files this queue writes (kept until it goes, after its writer's last job).
    std::map<QUuid, std::unique_ptr<files::FileLock>> m_locks;
    // Receives the outcomes on the thread that made the queue.
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<BackgroundWriter> m_writer;
};

} // namespace tovan
