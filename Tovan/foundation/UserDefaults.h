#pragma once

#include "foundation/BackgroundWriter.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace tovan {

Q_DECLARE_LOGGING_CATEGORY(lcDefaults)

// The application's key-value store for small preferences and per-account caches. Keys are used
// verbatim. The file is private to the user (0600), and a folder created for it is too (0700).
// What this copy holds in memory is the truth for its reads; a change is taken at once and written
// in the background on a thread of its own: the changes of one turn of the event loop, and those
// made while a write runs, go out together in one synced file. A write that fails logs, leaves the
// old file whole, keeps the change in memory for the next write and tells the write-failure handler
// (on the thread that made the store). The file is an ini file as QSettings reads it; another
// copy's changes to other keys are kept: every write reads the file, lays its changes over it and
// replaces it while holding a lock beside it ("<file>.writer-lock"), and a write that cannot get the
// lock fails as any other, except where the file system takes no locks at all, or where something
// not ours blocks the lock while this process holds the home: a lone copy writes then. A new store removes the temporaries a killed copy left. Used from one
// thread, the one that made it.
class UserDefaults {
public:
    // How long a write waits for another copy's write to end.
    static constexpr int writerLockWaitMs = 2000;

    // A store backed by `filePath` (tests pass a temporary file).
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();

    // The application's store under the user's config folder; what is not written yet (or what the
    // disk refused) is written as the application ends. Tests can point it elsewhere before first
    // use with `setStandardPath`.
    static UserDefaults& standard();
    static void setStandardPath(const QString& filePath);

    QVariant value(const QString& key) const;
    QString string(const QString& key) const; // empty when absent
    std::optional<QString> optionalString(const QString& key) const;
    QByteArray data(const QString& key) const;
    bool contains(const QString& key) const;
    // Both take the change at once (reads see it) and return true: whether it reaches the disk is
    // told by the write-failure handler, sync() or written().
    bool setValue(const QString& key, const QVariant& value);
    bool remove(const QString& key);
    QStringList keys() const;
    // Waits for the write that runs, then writes what is still unwritten, on this thread: true when
    // every change is on disk. For the end of the application and for tests.
    bool sync();
    // Resumes once every change made before the call has been written (true) or its write failed
    // (false), without blocking the thread. A store destroyed meanwhile resumes it with the outcome
    // of its last write.
    QCoro::Task<bool> written();
    QString filePath() const { return m_path; }
    // Called when a write fails after one that landed (or as the first): once for each run of
    // failed writes, so whoever tells the learner tells once.
    void setWriteFailureHandler(std::function<void()> handler) { m_onWriteFailure = std::move(handler); }
    // Called when a write lands after such a run (the disk came back; what it refused went with
    // it), so that whoever told the learner takes it back.
    void setWrittenAgainHandler(std::function<void()> handler) { m_onWrittenAgain = std::move(handler); }
    // When the last write failed because something not ours stands where the writer lock goes:
    // what the learner is told (what it is, and to remove it). Empty otherwise.
    QString lastWriteObstruction() const { return m_lastObstruction; }

    // One background write, and what a waiter of written() reads (defined with the store).
    struct Write;
    struct Progress;

private:
    void enforcePermissions() const;
    void change(const QString& stored, std::optional<QVariant> value);
    void scheduleWrite();
    void startWrite();
    std::shared_ptr<Write> makeWrite() const;
    // By value: the store's own pointer to the write is let go inside.
    void finishWrite(std::shared_ptr<Write> write);
    QString m_path;
    // Stored (encoded) key to value, with the changes not yet on disk laid over what the file held.
    QMap<QString, QVariant> m_values;
    // Changes not yet known to be on disk, each with the number of the change that made it: a value,
    // or none for a removed key.
    struct Unwritten {
        std::optional<QVariant> value;
        quint64 change = 0;
    };
    QMap<QString, Unwritten> m_unwritten;
    quint64 m_changes = 0;
    std::function<void()> m_onWriteFailure;
    std::function<void()> m_onWrittenAgain;
    bool m_lastWriteFailed = false;
    QString m_lastObstruction;
    bool m_writeScheduled = false;
    std::shared_ptr<Write> m_running;
    std::shared_ptr<Progress> m_progress;
    // Receives the writes' outcomes on the store's thread.
    std::unique_ptr<QObject> m_context;
    BackgroundWriter m_writer;
};

} // namespace tovan
