#include "foundation/FileLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovan::files {

namespace filelock_detail {
namespace {
// What a holder may leave in its lock file (where it can be reached); more is not read.
constexpr qint64 contentLimit = 4096;

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray readAll(int fd)
{
    QByteArray bytes(contentLimit, Qt::Uninitialized);
    qint64 done = 0;
    while (done < contentLimit) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(contentLimit - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

// What stands at a lock's path that is not a regular file of this user, as the learner is told.
std::optional<QString> obstructionOf(const struct stat& found)
{
    if (S_ISLNK(found.st_mode))
        return QStringLiteral("is a link");
    if (S_ISDIR(found.st_mode))
        return QStringLiteral("is a folder");
    if (found.st_uid != ::getuid())
        return QStringLiteral("belongs to another user");
    if (!S_ISREG(found.st_mode))
        return QStringLiteral("is not a regular file");
    return std::nullopt;
}

std::optional<QString> obstructionAt(const QByteArray& name)
{
    struct stat found {};
    if (::lstat(name.constData(), &found) != 0)
        return std::nullopt; // nothing there: the folder itself refuses
    return obstructionOf(found);
}

// Errors that say the file system keeps no locks at all, rather than that one is held (ENOTSUP is
// EOPNOTSUPP here).
bool locksUnsupported(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

std::mutex lockCallMutex;
std::function<int(int, int)> lockCallForTesting;

int lockCall(int fd, int operation)
{
    std::function<int(int, int)> call;
    {
        std::lock_guard guard(lockCallMutex);
        call = lockCallForTesting;
    }
    return call ? call(fd, operation) : ::flock(fd, operation);
}

std::atomic<bool> homeHeld{false};
} // namespace
} // namespace filelock_detail
namespace fl = filelock_detail;

FileLock::FileLock(QString path) : m_path(std::move(path)) {}

FileLock::Outcome FileLock::tryLock()
{
    if (isLocked())
        return Outcome::taken;
    m_error.clear();
    m_obstruction.reset();
    m_heldContent.clear();
    const QByteArray name = QFile::encodeName(m_path);
    // A few rounds at most: each one that finds the file removed under it starts again.
    for (int round = 0; round < 16; ++round) {
        // No link is followed and nothing waits: a FIFO or a device in its place opens without
        // blocking and is refused below.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            m_error = fl::systemError(error);
            m_obstruction = fl::obstructionAt(name);
            return Outcome::failed;
        }
        if (!m_file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
            m_error = m_file.errorString();
            return Outcome::failed;
        }
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::getuid()) {
            m_error = QStringLiteral("not a regular file of this user");
            m_obstruction = fl::obstructionOf(held);
            m_file.close();
            return Outcome::failed;
        }
        int result;
        do
            result = fl::lockCall(fd, LOCK_EX | LOCK_NB);
        while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK)
                m_heldContent = fl::readAll(fd);
            else
                m_error = fl::systemError(error);
            m_file.close();
            if (error == EWOULDBLOCK)
                return Outcome::held;
            return fl::locksUnsupported(error) ? Outcome::unsupported : Outcome::failed;
        }
        // The holder before us removes the file as it lets go: a lock on a removed file holds nothing.
        struct stat named {};
        if (::lstat(name.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            if ((held.st_mode & 07777) != 0600)
                ::fchmod(fd, 0600);
            return Outcome::taken;
        }
        m_file.close();
    }
    m_error = QStringLiteral("the lock file keeps being replaced");
    return Outcome::failed;
}

FileLock::Outcome FileLock::lock(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    int pauseMs = 2;
    for (;;) {
        const Outcome outcome = tryLock();
        if (outcome != Outcome::held || deadline.hasExpired())
            return outcome;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(pauseMs, deadline.remainingTime() + 1)));
        pauseMs = std::min(pauseMs * 2, 50);
    }
}

QString FileLock::obstructionText() const
{
    return QStringLiteral("Tovan’s lock file “%1” %2 (Tovan run as another user, with sudo for one, can leave such a "
                          "thing behind). Remove it, and Tovan keeps your changes again.")
        .arg(QDir::toNativeSeparators(m_path), m_obstruction.value_or(QStringLiteral("cannot be used")));
}

void FileLock::setLockCallForTesting(std::function<int(int, int)> call)
{
    std::lock_guard guard(fl::lockCallMutex);
    fl::lockCallForTesting = std::move(call);
}

void setHoldsHome(bool holds) { fl::homeHeld = holds; }
bool holdsHome() { return fl::homeHeld; }

LockObstructedError::LockObstructedError(const FileLock& lock)
    : FileSystemError(Operation::write, lock.path(), lock.errorString())
{
    setMessage(lock.obstructionText());
}

void FileLock::unlock()
{
    if (!isLocked())
        return;
    // Removed while still held, so no later start locks a file that is about to go.
    ::unlink(QFile::encodeName(m_path).constData());
    m_file.close();
}

bool FileLock::setContent(const QByteArray& bytes)
{
    if (!isLocked())
        return false;
    const int fd = m_file.handle();
    if (::ftruncate(fd, 0) != 0)
        return false;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace tovan::files
