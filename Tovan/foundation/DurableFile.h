#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <sys/types.h>

namespace tovan::files {

// The system calls that durable writes go through. Tests swap them (DurableFileCallsOverride) to act
// out a full disk, a short write, a sync that fails or a folder that refuses changes, which root in a
// container cannot be refused for real.
struct DurableFileCalls {
    ssize_t (*write)(int fd, const void* bytes, size_t count);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*ftruncate)(int fd, off_t length);
    // The calls of the writes made inside an open folder; left out (null), the system's own.
    int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to) = nullptr;
    int (*unlinkat)(int folder, const char* name, int flags) = nullptr;
};

// For tests: the calls in force while it lives.
class DurableFileCallsOverride {
public:
    explicit DurableFileCallsOverride(const DurableFileCalls& calls);
    ~DurableFileCallsOverride();
    DurableFileCallsOverride(const DurableFileCallsOverride&) = delete;
    DurableFileCallsOverride& operator=(const DurableFileCallsOverride&) = delete;

private:
    DurableFileCalls m_previous;
};

// The infix of the temporary files writeDurably leaves behind when the process dies mid-write:
// "<name>.writing-<random>", in the same folder as the file.
inline constexpr char durableTemporaryInfix[] = ".writing-";

// Replaces `path` with `bytes`: a temporary file in the same folder gets every byte (each write
// checked), `permissions`, a sync and a check of its size and content, and only then is renamed over
// the file, whose folder is synced after. Throws FileSystemError on any failure; the old file is then
// untouched and the temporary file gone.
void writeDurably(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions);

// The same, for the entry `name` of the folder open as `folder`: the temporary, the rename and the
// sync all go through that descriptor, so that whatever later takes the folder's path (a link to
// another folder) receives nothing. `shownPath` names the file in errors.
void writeDurablyIn(int folder, const QString& name, const QByteArray& bytes, QFileDevice::Permissions permissions,
                    const QString& shownPath);

// Appends `bytes` to `path` (created with `permissions` when missing, its folder synced then) and
// syncs it. `expectedSize` is what the caller knows the file to hold; a file of another size is not
// appended to. Returns the new size. On failure the file is cut back to `expectedSize` and
// FileSystemError is thrown.
qint64 appendDurably(const QString& path, const QByteArray& bytes, qint64 expectedSize,
                     QFileDevice::Permissions permissions);

// Removes `path` and syncs its folder; a missing file counts as removed. Throws FileSystemError when
// the file is still there.
void removeDurably(const QString& path);

// The same, for the entry `name` of the folder open as `folder`.
void removeDurablyIn(int folder, const QString& name, const QString& shownPath);

// Cuts `path` to `size` bytes and syncs it. Throws FileSystemError on failure.
void truncateDurably(const QString& path, qint64 size);

} // namespace tovan::files
