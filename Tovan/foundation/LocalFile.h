#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace tovan::localFile {

// The bytes of a local file URL's path as the file system spells them. A name that is not UTF-8
// (Latin-1 bytes, say) survives here, where QUrl::toLocalFile would turn its bytes into U+FFFD.
QByteArray nativePath(const QUrl& url);

// A file name's bytes as text: UTF-8 when they are UTF-8, else each byte as its Latin-1 letter.
QString nameText(const QByteArray& nativeName);

struct Status {
    bool isRegular = false;
    qint64 size = 0;
};
// What stat says of the path (links followed); none when nothing is there. Throws
// FileSystemError for any other failure.
std::optional<Status> status(const QByteArray& path);

struct Contents {
    enum class Outcome { read, missing, notRegular, changing };
    Outcome outcome = Outcome::read;
    QByteArray bytes; // at most `limit` bytes
};
// Opens without blocking (a FIFO or device put in the file's place since it was checked neither
// hangs the reader nor is read), checks that what was opened is a regular file, and reads up to
// `limit` bytes of one version of it: a file written while it is read is read again, and one
// that goes on changing (three reads, or two seconds of waiting for it to be still) is
// `changing`, never a mix of versions. Throws FileSystemError when the file cannot be opened or
// read.
Contents readRegular(const QByteArray& path, qint64 limit);

} // namespace tovan::localFile
