/*
 * Writes, appends to, removes and truncates files so that the result is synced to disk before the
 * call returns, and throws FileSystemError when a step fails. A replacement goes through a
 * temporary file that is written, synced, read back and closed before it is renamed over the
 * target, and the folder is synced last. An append works in place and is cut back if writing,
 * syncing or checking fails. The write, sync, rename, unlink and truncate steps go through a
 * process-wide table of calls guarded by a mutex.
 */
#include "foundation/DurableFile.h"

#include "foundation/FileSystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <mutex>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovan::files {

namespace durablefile_detail {
namespace {
using Operation = FileSystemError::Operation;

// Swapped by tests on their thread while the stores' writers read them on theirs.
std::mutex& callsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Callers hold callsMutex(). The two folder calls stay null here, so renameIn() and unlinkIn() use
// the system's own.
DurableFileCalls& currentCalls()
{
    static DurableFileCalls current{::write, ::fsync, ::rename, ::unlink, ::ftruncate};
    return current;
}

DurableFileCalls calls()
{
    // The table is copied out, so the lock is not held during the system call itself, which may
    // block on a slow disk.
    std::lock_guard lock(callsMutex());
    return currentCalls();
}

void setCalls(const DurableFileCalls& replacement)
{
    std::lock_guard lock(callsMutex());
    currentCalls() = replacement;
}

QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void fail(Operation operation, const QString& path, int error)
{
    throw FileSystemError(operation, path, systemWords(error));
}

[[noreturn]] void fail(Operation operation, const QString& path, const char* what)
{
    throw FileSystemError(operation, path, QString::fromLatin1(what));
}

// Only the owner, group and other flags count: ReadOwner, WriteOwner and ReadGroup together give
// 0640.
mode_t modeOf(QFileDevice::Permissions p)
{
    mode_t mode = 0;
    mode |= p.testFlag(QFileDevice::ReadOwner) ? S_IRUSR : 0;
    mode |= p.testFlag(QFileDevice::WriteOwner) ? S_IWUSR : 0;
    mode |= p.testFlag(QFileDevice::ExeOwner) ? S_IXUSR : 0;
    mode |= p.testFlag(QFileDevice::ReadGroup) ? S_IRGRP : 0;
    mode |= p.testFlag(QFileDevice::WriteGroup) ? S_IWGRP : 0;
    mode |= p.testFlag(QFileDevice::ExeGroup) ? S_IXGRP : 0;
    mode |= p.testFlag(QFileDevice::ReadOther) ? S_IROTH : 0;
    mode |= p.testFlag(QFileDevice::WriteOther) ? S_IWOTH : 0;
    mode |= p.testFlag(QFileDevice::ExeOther) ? S_IXOTH : 0;
    return mode;
}

// Closes on every path out.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // close() can report a write that failed late (NFS and friends).
    int release()
    {
        // The descriptor is forgotten before it is closed, so the destructor cannot close the same
        // number again after another thread has been given it.
        const int f = fd;
        fd = -1;
        return ::close(f);
    }
};

// Every byte, or the error: a short write (a disk filling up) is continued until it fails outright.
int writeAll(int fd, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // If 10 bytes are left and 4 are taken, the next round writes the remaining 6 from where
        // this one stopped.
        const ssize_t n = calls().write(fd, at, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // No progress and no error would loop forever, so it is reported as a full disk.
        if (n == 0)
            return ENOSPC;
        at += n;
        left -= n;
    }
    return 0;
}

int syncFile(int fd)
{
    int result;
    do
        result = calls().fsync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

int renameIn(int folder, const char* from, const char* to)
{
    const DurableFileCalls now = calls();
    return now.renameat ? now.renameat(folder, from, folder, to) : ::renameat(folder, from, folder, to);
}

int unlinkIn(int folder, const char* name)
{
    // Paths of their own use the plain unlink entry, so a replacement of that call takes effect
    // for them too.
    if (folder == AT_FDCWD)
        return calls().unlink(name);
    const DurableFileCalls now = calls();
    return now.unlinkat ? now.unlinkat(folder, name, 0) : ::unlinkat(folder, name, 0);
}

void syncFolder(int folder, const QString& shownFolder)
{
    // Some file systems cannot sync a folder at all; that is not a failure of this write.
    if (const int error = syncFile(folder); error != 0 && error != EINVAL && error != EROFS)
        fail(Operation::write, shownFolder, error);
}

// The rename or removal of an entry is durable only once its folder is synced too.
void syncFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    Descriptor dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0)
        fail(Operation::write, folder, errno);
    syncFolder(dir.fd, folder);
}

// Whether the file holds exactly `bytes`, read back through its own descriptor.
bool holdsExactly(int fd, const QByteArray& bytes, qint64 offset = 0)
{
    struct stat info {};
    // The size must match exactly: 20 bytes at offset 100 need a file of 120. Anything longer or
    // shorter fails before a byte is read.
    if (::fstat(fd, &info) != 0 || info.st_size != offset + bytes.size())
        return false;
    // At most 1 MiB is held at a time, so checking a large file does not need a second copy of it
    // in memory.
    QByteArray chunk(qMin<qint64>(bytes.size(), 1 << 20), Qt::Uninitialized);
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 want = qMin<qint64>(chunk.size(), bytes.size() - done);
        const ssize_t n = ::pread(fd, chunk.data(), size_t(want), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before all the bytes were seen.
        if (n <= 0 || std::memcmp(chunk.constData(), bytes.constData() + done, size_t(n)) != 0)
            return false;
        done += n;
    }
    return true;
}

QString temporaryNameFor(const QString& path)
{
    // The random part is 48 bits in base 36, at most ten characters.
    return path + QLatin1String(durableTemporaryInfix)
         + QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 36);
}
} // namespace
} // namespace durablefile_detail
namespace df = durablefile_detail;

// The replacement holds for the whole process, not just this thread. Overrides may nest, but must
// end in the reverse order of their making, as each puts back the table it found.
DurableFileCallsOverride::DurableFileCallsOverride(const DurableFileCalls& replacement) : m_previous(df::calls())
{
    df::setCalls(replacement);
}

DurableFileCallsOverride::~DurableFileCallsOverride() { df::setCalls(m_previous); }

namespace durablefile_detail {
namespace {
// One durable write, in `folder` (AT_FDCWD: `path` is a path of its own, its folder looked up again
// for the sync).
void writeDurablyAt(int folder, const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions,
                    const QString& shownPath)
{
    QString temporary;
    Descriptor file(-1);
    // A name already taken is drawn again, for ten names in all (attempts 0 to 9). Any other error
    // is thrown at once.
    for (int attempt = 0; file.fd < 0; ++attempt) {
        temporary = temporaryNameFor(path);
        // O_EXCL makes sure that the file is new, so nothing existing is overwritten. It is opened
        // for reading too because holdsExactly() reads it back.
        file.fd = ::openat(folder, QFile::encodeName(temporary).constData(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modeOf(permissions));
        // Inside an open folder the path is a bare name, so the temporary's suffix is added to the
        // shown path for the message.
        if (file.fd < 0 && (errno != EEXIST || attempt > 8))
            fail(Operation::create, folder == AT_FDCWD ? temporary : shownPath + temporary.mid(path.size()), errno);
    }
    const QByteArray encodedTemporary = QFile::encodeName(temporary);
    // The error is passed in as a value because closing and unlinking may overwrite errno. This
    // always throws, so no step after a failed one runs.
    const auto abandon = [&](Operation operation, int error) {
        ::close(file.fd);
        file.fd = -1;
        unlinkIn(folder, encodedTemporary.constData());
        fail(operation, shownPath, error);
    };
    // The mode asked for, whatever the umask took away or left.
    if (::fchmod(file.fd, modeOf(permissions)) != 0)
        abandon(Operation::write, errno);
    if (const int error = writeAll(file.fd, bytes))
        abandon(Operation::write, error);
    // The content must reach the disk before the rename; otherwise a crash could leave the final
    // name on a file with missing data.
    if (const int error = syncFile(file.fd))
        abandon(Operation::write, error);
    if (!holdsExactly(file.fd, bytes))
        abandon(Operation::write, EIO);
    // Closed before the rename, so that an error reported only now still leaves the old file in
    // place.
    if (file.release() != 0) {
        const int error = errno;
        unlinkIn(folder, encodedTemporary.constData());
        fail(Operation::write, shownPath, error);
    }
    const QByteArray encodedPath = QFile::encodeName(path);
    if ((folder == AT_FDCWD ? calls().rename(encodedTemporary.constData(), encodedPath.constData())
                            : renameIn(folder, encodedTemporary.constData(), encodedPath.constData()))
        != 0) {
        // Saved before the unlink, which may change errno.
        const int error = errno;
        unlinkIn(folder, encodedTemporary.constData());
        fail(Operation::replace, shownPath, error);
    }
    if (folder == AT_FDCWD)
        syncFolderOf(path);
    else
        syncFolder(folder, QFileInfo(shownPath).absolutePath());
}
} // namespace
} // namespace durablefile_detail

void writeDurably(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    df::writeDurablyAt(AT_FDCWD, path, bytes, permissions, path);
}

void writeDurablyIn(int folder, const QString& name, const QByteArray& bytes, QFileDevice::Permissions permissions,
                    const QString& shownPath)
{
    df::writeDurablyAt(folder, name, bytes, permissions, shownPath);
}

qint64 appendDurably(const QString& path, const QByteArray& bytes, qint64 expectedSize,
                     QFileDevice::Permissions permissions)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Only an empty file may be made here: a missing one that should hold records is not recreated.
    df::Descriptor file(::open(encoded.constData(), O_RDWR | O_CLOEXEC | (expectedSize == 0 ? O_CREAT : 0), df::modeOf(permissions)));
    if (file.fd < 0)
        df::fail(df::Operation::write, path, errno);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        df::fail(df::Operation::write, path, errno);
    // The bytes go in at expectedSize. If it is 100 and the file holds 120, they would overwrite
    // the last 20; if the file holds 80, they would leave a gap of 20 zero bytes.
    if (info.st_size != expectedSize)
        df::fail(df::Operation::write, path, "the file is not the size this process left it at");
    // Also true for an empty file that was already there; it gets the mode and the folder sync as
    // well.
    const bool created = expectedSize == 0;
    if (created && ::fchmod(file.fd, df::modeOf(permissions)) != 0)
        df::fail(df::Operation::write, path, errno);
    // The file is not opened in append mode, so writing would otherwise start at byte 0.
    if (::lseek(file.fd, off_t(expectedSize), SEEK_SET) < 0)
        df::fail(df::Operation::write, path, errno);
    // Each step runs only if the one before succeeded, and the first error is kept for the
    // message.
    int error = df::writeAll(file.fd, bytes);
    if (!error)
        error = df::syncFile(file.fd);
    if (!error && !df::holdsExactly(file.fd, bytes, expectedSize))
        error = EIO;
    if (error) {
        // What did land must not stay: a later append would run on from half a record.
        df::calls().ftruncate(file.fd, off_t(expectedSize));
        // Without a sync of its own, the cut could be lost in a crash and the partial record come
        // back.
        df::syncFile(file.fd);
        df::fail(df::Operation::write, path, error);
    }
    if (file.release() != 0)
        df::fail(df::Operation::write, path, errno);
    if (created)
        df::syncFolderOf(path);
    return expectedSize + bytes.size();
}

void removeDurably(const QString& path)
{
    if (df::calls().unlink(QFile::encodeName(path).constData()) != 0) {
        // This call changed nothing in the folder, so there is nothing to sync.
        if (errno == ENOENT)
            return;
        df::fail(df::Operation::remove, path, errno);
    }
    df::syncFolderOf(path);
}

void removeDurablyIn(int folder, const QString& name, const QString& shownPath)
{
    if (df::unlinkIn(folder, QFile::encodeName(name).constData()) != 0) {
        if (errno == ENOENT)
            return;
        df::fail(df::Operation::remove, shownPath, errno);
    }
    df::syncFolder(folder, QFileInfo(shownPath).absolutePath());
}

void truncateDurably(const QString& path, qint64 size)
{
    // Opened without O_CREAT, so a missing file throws instead of being made. A size beyond the
    // end lengthens the file: 100 on a file of 60 bytes adds 40 zero bytes.
    df::Descriptor file(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC));
    if (file.fd < 0)
        df::fail(df::Operation::write, path, errno);
    if (df::calls().ftruncate(file.fd, off_t(size)) != 0)
        df::fail(df::Operation::write, path, errno);
    if (const int error = df::syncFile(file.fd))
        df::fail(df::Operation::write, path, error);
}

} // namespace tovan::files
