#include "foundation/LocalFile.h"

#include "foundation/FileSystemError.h"

#include <QStringDecoder>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace tovan::localFile {

// Closes the descriptor however the read ends, or when the last holder of a read lets it go.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd(fd) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    const int fd;
    // The read stopped at its limit: only its bytes are compared, not what follows them.
    bool cutAtLimit = false;
};

namespace localFileDetail {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool isAbsence(int error) { return error == ENOENT || error == ENOTDIR; }

Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::regular;
    if (S_ISDIR(mode))
        return Kind::directory;
    if (S_ISFIFO(mode))
        return Kind::namedPipe;
    if (S_ISSOCK(mode))
        return Kind::socket;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Kind::device;
    if (S_ISLNK(mode))
        return Kind::link;
    return Kind::other;
}

const QByteArray replacementCharacter = QByteArrayLiteral("\xEF\xBF\xBD");

bool exists(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.isEmpty() ? "/" : path.constData(), &info) == 0;
}

// The names in `folder` that read as `part` once their bytes are read as UTF-8.
QList<QByteArray> namesReadingAs(const QByteArray& folder, const QByteArray& part)
{
    QList<QByteArray> names;
    DIR* dir = ::opendir(folder.isEmpty() ? "/" : folder.constData());
    if (!dir)
        return names;
    const QString wanted = QString::fromUtf8(part);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && QString::fromUtf8(name) == wanted)
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// glibc maps a block of more than 32 MiB (the most its mmap threshold ever rises to) of its own
// and gives it back to the system when it is freed. Smaller large blocks, once one has been
// freed, come from the heap of the thread that asked, and a freed one stays resident there: a
// run of file reads on pool threads would keep tens of megabytes for good.
constexpr qint64 mappedOfItsOwn = (qint64(32) << 20) + 1;
constexpr qint64 largeRead = qint64(1) << 20;

// A file is read at most this many times while it keeps changing under the reader, and waited
// for this long in all while it has changed too recently to be read.
constexpr int reads = 3;
constexpr std::chrono::milliseconds stillFor{50};
constexpr std::chrono::milliseconds patience{2000};

// How long ago the file's status last changed (a write changes it too); none for a time ahead of
// the clock, which no wait would reach.
std::chrono::milliseconds sinceChange(const struct stat& info)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 ns = (qint64(now.tv_sec) - info.st_ctim.tv_sec) * 1'000'000'000 + (now.tv_nsec - info.st_ctim.tv_nsec);
    return ns < 0 ? std::chrono::milliseconds::max() : std::chrono::milliseconds(ns / 1'000'000);
}

bool sameVersion(const struct stat& a, const struct stat& b)
{
    const auto same = [](const timespec& x, const timespec& y) { return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec; };
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && same(a.st_mtim, b.st_mtim)
           && same(a.st_ctim, b.st_ctim);
}

// Up to `limit` bytes of the open file from its start, in a buffer sized by what stat says and
// one byte more to see growth.
QByteArray readAll(int fd, const struct stat& info, qint64 limit, const QString& shownPath)
{
    QByteArray bytes;
    const qint64 expected = std::min<qint64>(std::max<qint64>(info.st_size, 0) + 1, limit);
    if (expected >= largeRead)
        bytes.reserve(qsizetype(std::max<qint64>(expected, mappedOfItsOwn)));
    bytes.resize(qsizetype(expected));
    qsizetype filled = 0;
    while (filled < limit) {
        if (filled == bytes.size())
            bytes.resize(qsizetype(std::min<qint64>(limit, qint64(bytes.size()) * 2 + 4096)));
        const ssize_t got = ::pread(fd, bytes.data() + filled, size_t(bytes.size() - filled), off_t(filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileSystemError(FileSystemError::Operation::read, shownPath, systemText(errno));
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

// The file reads now as `bytes` did, chunk by chunk. A write that had already begun when the
// file looked still (a writer held up inside one long write) changes no status after the read
// that saw part of it, but the bytes it puts down after that read show here.
// With `prefix`, the read stopped at its limit and only those bytes are compared.
bool readsAgainAs(int fd, const QByteArray& bytes, bool prefix)
{
    QByteArray chunk(qsizetype(std::min<qint64>(largeRead, std::max<qint64>(bytes.size(), 1)) + 1), Qt::Uninitialized);
    qint64 at = 0;
    for (;;) {
        if (prefix && at == bytes.size())
            return true;
        const qint64 wanted = prefix ? std::min<qint64>(chunk.size(), bytes.size() - at) : chunk.size();
        const ssize_t got = ::pread(fd, chunk.data(), size_t(wanted), off_t(at));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return at == bytes.size();
        if (at + got > bytes.size() || std::memcmp(chunk.constData(), bytes.constData() + at, size_t(got)) != 0)
            return false;
        at += got;
    }
}

} // namespace localFileDetail

QByteArray nativePath(const QUrl& url)
{
    // The fully encoded path is ASCII; decoding its escapes gives back the original bytes.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

std::optional<QByteArray> foundPath(const QUrl& url)
{
    const QByteArray path = nativePath(url);
    if (!path.contains(localFileDetail::replacementCharacter) || localFileDetail::exists(path))
        return path;
    QByteArray found;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty())
            continue;
        const QByteArray next = found + '/' + part;
        if (!part.contains(localFileDetail::replacementCharacter) || localFileDetail::exists(next)) {
            found = next;
            continue;
        }
        const QList<QByteArray> names = localFileDetail::namesReadingAs(found, part);
        if (names.isEmpty())
            return path;
        if (names.size() > 1)
            return std::nullopt;
        found += '/' + names.first();
    }
    return found;
}

QString nameText(const QByteArray& nativeName)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(nativeName);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(nativeName);
}

std::optional<Status> status(const QByteArray& path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        const int error = errno;
        if (localFileDetail::isAbsence(error))
            return std::nullopt;
        throw FileSystemError(FileSystemError::Operation::read, nameText(path), localFileDetail::systemText(error));
    }
    return Status{S_ISREG(info.st_mode), qint64(info.st_size), localFileDetail::kindOf(info.st_mode)};
}

Contents readRegular(const QByteArray& path, qint64 limit, const AfterRead& afterRead, Links links)
{
    return readRegularIn(AT_FDCWD, path, limit, afterRead, links);
}

Contents readRegularIn(int folder, const QByteArray& path, qint64 limit, const AfterRead& afterRead, Links links)
{
    using localFileDetail::systemText;
    const QString shownPath = nameText(path);
    const int noFollow = links == Links::refuse ? O_NOFOLLOW : 0;
    auto file = std::make_shared<OpenFile>(::openat(folder, path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow));
    if (file->fd < 0) {
        const int error = errno;
        if (localFileDetail::isAbsence(error))
            return {Contents::Outcome::missing, {}};
        // O_NOFOLLOW met a link (ELOOP, also a link that loops).
        if (struct stat there {}; noFollow && error == ELOOP
                                  && ::fstatat(folder, path.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(there.st_mode))
            return {Contents::Outcome::notRegular, {}, Kind::link};
        // A socket cannot be opened at all: it says what it is instead.
        if (struct stat there {}; error == ENXIO && ::fstatat(folder, path.constData(), &there, 0) == 0 && !S_ISREG(there.st_mode))
            return {Contents::Outcome::notRegular, {}, localFileDetail::kindOf(there.st_mode)};
        throw FileSystemError(FileSystemError::Operation::read, shownPath, systemText(error));
    }
    struct stat info {};
    const auto look = [&](struct stat& into) {
        if (::fstat(file->fd, &into) != 0)
            throw FileSystemError(FileSystemError::Operation::read, shownPath, systemText(errno));
    };
    look(info);
    if (!S_ISREG(info.st_mode))
        return {Contents::Outcome::notRegular, {}, localFileDetail::kindOf(info.st_mode)};
    // Regular files ignore the flag; reads below wait for the disk as usual.
    const int flags = ::fcntl(file->fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(file->fd, F_SETFL, flags & ~O_NONBLOCK);

    using namespace std::chrono;
    milliseconds waited{0};
    for (int read = 1;; ++read) {
        // Changed a moment ago, the file may still be being written, and a write now could leave
        // the times as they are: it is read once it has been still for a while.
        const milliseconds age = localFileDetail::sinceChange(info);
        if (age < localFileDetail::stillFor) {
            if (waited >= localFileDetail::patience)
                return {Contents::Outcome::changing, {}};
            std::this_thread::sleep_for(localFileDetail::stillFor - age);
            waited += localFileDetail::stillFor - age;
            look(info);
            --read;
            continue;
        }
        Contents contents{Contents::Outcome::read, localFileDetail::readAll(file->fd, info, limit, shownPath)};
        if (afterRead)
            afterRead(read);
        struct stat after {};
        look(after);
        file->cutAtLimit = qint64(contents.bytes.size()) >= limit;
        if (localFileDetail::sameVersion(info, after)
            && localFileDetail::readsAgainAs(file->fd, contents.bytes, file->cutAtLimit)) {
            contents.file = std::move(file);
            return contents;
        }
        // Written while it was read: the bytes may be part one version, part the other.
        if (read >= localFileDetail::reads)
            return {Contents::Outcome::changing, {}};
        info = after;
    }
}

bool stillHolds(const Contents& contents)
{
    if (contents.outcome != Contents::Outcome::read || !contents.file)
        return false;
    return localFileDetail::readsAgainAs(contents.file->fd, contents.bytes, contents.file->cutAtLimit);
}

} // namespace tovan::localFile
