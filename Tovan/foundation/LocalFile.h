#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tovan::localFile {

// The bytes of a local file URL's path as the file system spells them. A name that is not UTF-8
// (Latin-1 bytes, say) survives here, where QUrl::toLocalFile would turn its bytes into U+FFFD.
QByteArray nativePath(const QUrl& url);

// The bytes of the file `url` names, as `nativePath` gives them, unless nothing is there and the
// path holds U+FFFD: a file chooser that read a name that is not UTF-8 as UTF-8 (and QString
// cannot hold such a name) hands over U+FFFD where its bytes were. Each such part of the path is
// then the one name in its folder that reads the same way. None when several names do; the path
// as given when none does.
std::optional<QByteArray> foundPath(const QUrl& url);

// A file name's bytes as text: UTF-8 when they are UTF-8, else each byte as its Latin-1 letter.
QString nameText(const QByteArray& nativeName);

// What a path names: only a regular file has bytes to read; a pipe, a socket or a device would
// wait for a writer, refuse or never end.
enum class Kind { regular, directory, namedPipe, socket, device, link, other };

struct Status {
    bool isRegular = false;
    qint64 size = 0;
    Kind kind = Kind::regular;
};
// What stat says of the path (links followed); none when nothing is there. Throws
// FileSystemError for any other failure.
std::optional<Status> status(const QByteArray& path);

// A regular file as it was opened for a read: the same file however its name moves later.
class OpenFile;

struct Contents {
    enum class Outcome { read, missing, notRegular, changing };
    Outcome outcome = Outcome::read;
    QByteArray bytes; // at most `limit` bytes
    Kind found = Kind::regular; // what was there, for `notRegular`
    // What was read, kept open while any copy of this holds it; none unless read.
    std::shared_ptr<const OpenFile> file;
};

// Called after each read of the file and before that read is checked against it, with the count
// of reads so far: a test changes the file at exactly that moment.
using AfterRead = std::function<void(int read)>;

// Whether a symbolic link in the file's own place is followed. Refused, the link is named for what
// it is (`link`) and nothing it points to is opened.
enum class Links { follow, refuse };

// Opens without blocking (a FIFO or device put in the file's place since it was checked neither
// hangs the reader nor is read), checks that what was opened is a regular file, and reads up to
// `limit` bytes of it. A read is checked against the file's status and a second read of its bytes:
// a file written while it is read is read again, and one that goes on changing (three reads, or
// two seconds of waiting for it to be still) is `changing`.
// What no check here can see is a writer paused across both the read and its check: stopped part
// way through its write, it leaves the file part one version, part the other, and that is what
// the file holds and what is read. `stillHolds`, asked later, sees such a writer once it has gone on.
// Throws FileSystemError when the file cannot be opened or read.
Contents readRegular(const QByteArray& path, qint64 limit, const AfterRead& afterRead = {},
                     Links links = Links::follow);
// The same for `path` looked up in the open folder `folder` (a name in it, for a store that acts
// on its folder through one descriptor).
Contents readRegularIn(int folder, const QByteArray& path, qint64 limit, const AfterRead& afterRead = {},
                       Links links = Links::follow);

// Whether the file that `contents` was read from holds just `contents.bytes` now (their first
// `limit` bytes, for a read cut at its limit), read again from its start. False when it was not
// read, or cannot be read now. Safe on any thread.
bool stillHolds(const Contents& contents);

} // namespace tovan::localFile
