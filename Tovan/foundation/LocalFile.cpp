#include "foundation/LocalFile.h"

#include "foundation/FileSystemError.h"

#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovan::localFile {

namespace localFileDetail {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool isAbsence(int error) { return error == ENOENT || error == ENOTDIR; }

// Closes the descriptor however the read ends.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace localFileDetail

QByteArray nativePath(const QUrl& url)
{
    // The fully encoded path is ASCII; decoding its escapes gives back the original bytes.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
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
    return Status{S_ISREG(info.st_mode), qint64(info.st_size)};
}

Contents readRegular(const QByteArray& path, qint64 limit)
{
    using localFileDetail::systemText;
    const QString shownPath = nameText(path);
    localFileDetail::Descriptor file{::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        const int error = errno;
        if (localFileDetail::isAbsence(error))
            return {Contents::Outcome::missing, {}};
        throw FileSystemError(FileSystemError::Operation::read, shownPath, systemText(error));
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        throw FileSystemError(FileSystemError::Operation::read, shownPath, systemText(errno));
    if (!S_ISREG(info.st_mode))
        return {Contents::Outcome::notRegular, {}};
    // Regular files ignore the flag; reads below wait for the disk as usual.
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);

    Contents contents;
    QByteArray& bytes = contents.bytes;
    // Sized by what stat says, one byte more to see growth; never past the limit.
    bytes.resize(qsizetype(std::min<qint64>(std::max<qint64>(info.st_size, 0) + 1, limit)));
    qsizetype filled = 0;
    while (filled < limit) {
        if (filled == bytes.size())
            bytes.resize(qsizetype(std::min<qint64>(limit, qint64(bytes.size()) * 2 + 4096)));
        const ssize_t got = ::read(file.fd, bytes.data() + filled, size_t(bytes.size() - filled));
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
    return contents;
}

} // namespace tovan::localFile
