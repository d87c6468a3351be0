#pragma once

#include "foundation/DurableFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tovan::test::failingdisk {

// The system calls as a disk that fills up, a sync that fails or a folder that refuses changes.
// Plain functions (the seam takes function pointers), so their settings live here.
struct Disk {
    static inline qint64 room = -1;       // bytes the disk still takes; -1: no limit
    static inline int syncError = 0;      // fsync fails with this
    static inline int renameError = 0;    // rename fails with this
    static inline int unlinkError = 0;    // unlink fails with this
    static inline bool toDevFull = false; // writes go to /dev/full, as on a disk with no room

    static void reset()
    {
        room = -1;
        syncError = renameError = unlinkError = 0;
        toDevFull = false;
    }
    static ssize_t write(int fd, const void* bytes, size_t count)
    {
        if (toDevFull) {
            static const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            return ::write(full, bytes, count);
        }
        if (room == 0) {
            errno = ENOSPC;
            return -1;
        }
        const size_t n = room < 0 ? count : std::min<size_t>(count, size_t(room));
        const ssize_t written = ::write(fd, bytes, n);
        if (room > 0 && written > 0)
            room -= written;
        return written;
    }
    static int fsync(int fd) { return syncError ? (errno = syncError, -1) : ::fsync(fd); }
    static int rename(const char* a, const char* b) { return renameError ? (errno = renameError, -1) : ::rename(a, b); }
    static int unlink(const char* p) { return unlinkError ? (errno = unlinkError, -1) : ::unlink(p); }
    static int renameat(int fromFolder, const char* a, int toFolder, const char* b)
    {
        return renameError ? (errno = renameError, -1) : ::renameat(fromFolder, a, toFolder, b);
    }
    static int unlinkat(int folder, const char* p, int flags)
    {
        return unlinkError ? (errno = unlinkError, -1) : ::unlinkat(folder, p, flags);
    }
    static constexpr files::DurableFileCalls calls{write, fsync, rename, unlink, ::ftruncate, renameat, unlinkat};
};

// The disk above for as long as it lives.
struct DiskScope {
    files::DurableFileCallsOverride calls{Disk::calls};
    DiskScope() { Disk::reset(); }
    ~DiskScope() { Disk::reset(); }
};

} // namespace tovan::test::failingdisk
