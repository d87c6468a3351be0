#pragma once

#include "foundation/FileSystemError.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <optional>

namespace tovan::files {

// An exclusive flock on a file of our own, so that two copies of Tovan (two sessions on one home,
// or one home shared by two computers) never write the same store at once. The kernel drops the
// lock with the process, so a killed run leaves nothing stale. The lock file is opened without
// following a link, only as a regular file of this user, and made 0600; the holder removes it as it
// lets go (a later start that locked the removed file sees that and tries again).
class FileLock {
public:
    enum class Outcome {
        taken,
        held,        // another holder has it
        failed,      // the file cannot be opened or is not ours (errorString says why)
        unsupported, // the file system takes no locks (some network mounts): nobody can hold it
    };

    explicit FileLock(QString path);
    ~FileLock() { unlock(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // One attempt, never waiting.
    Outcome tryLock();
    // Attempts until `waitMs` has passed while another holder has it.
    Outcome lock(int waitMs);
    bool isLocked() const { return m_file.isOpen(); }
    void unlock();

    // What another process left in the file, read from it while it is held elsewhere (the file
    // open only for the attempt). Empty when it holds nothing or could not be read.
    QByteArray heldContent() const { return m_heldContent; }
    // Replaces what the file holds (not synced: it tells where the holder is, and goes with it).
    bool setContent(const QByteArray& bytes);

    QString path() const { return m_path; }
    QString errorString() const { return m_error; }
    // After a failed attempt: what stands in the lock file's place, in a learner's words ("is a
    // folder", "belongs to another user"), when something does; it is theirs to remove.
    std::optional<QString> obstruction() const { return m_obstruction; }
    // What the learner reads about that: what is wrong and what to remove.
    QString obstructionText() const;

    // For tests: the flock call (fd, operation) every lock makes, to stand in for a file system
    // without locks or to act between the opening and the locking. Empty: the system's.
    static void setLockCallForTesting(std::function<int(int, int)> call);

private:
    QString m_path;
    QString m_error;
    std::optional<QString> m_obstruction;
    QByteArray m_heldContent;
    // Closed through QFile: a close() called from the application's binary may bind to the one the
    // web engine's library exports, which would load it at every start.
    QFile m_file;
};

// Whether this process holds its home's instance lock. No other copy of Tovan can then write the
// stores in it, so a store whose own lock is in the way goes on without it.
void setHoldsHome(bool holds);
bool holdsHome();

// A store refused a change because something not ours stands where its lock goes; the message
// says what and what to remove.
class LockObstructedError : public FileSystemError {
public:
    explicit LockObstructedError(const FileLock& lock);
};

} // namespace tovan::files
