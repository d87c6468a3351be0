#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace tovan::test {

// Rewrites files in place, over and over, from a thread of its own: each pass writes each file
// whole with one of two versions of the same size, in turn, as an editor that saves into the same
// file does. Runs until it is destroyed, or for `runFor` when that is more than zero, and leaves
// every file as `second`.
class FileRewriter {
public:
    FileRewriter(QList<QByteArray> paths, QByteArray first, QByteArray second,
                 std::chrono::milliseconds runFor = std::chrono::milliseconds(0))
        : m_thread([this, paths = std::move(paths), first = std::move(first), second = std::move(second), runFor] {
              QList<int> files;
              for (const QByteArray& path : paths)
                  if (const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC); fd >= 0)
                      files.append(fd);
              const auto started = std::chrono::steady_clock::now();
              const auto going = [&] {
                  return !m_stop && (runFor.count() <= 0 || std::chrono::steady_clock::now() - started < runFor);
              };
              for (bool odd = false; !files.isEmpty() && going(); odd = !odd) {
                  const QByteArray& version = odd ? second : first;
                  for (const int fd : files)
                      ::pwrite(fd, version.constData(), size_t(version.size()), 0);
                  ++m_passes;
              }
              // The version it ends on.
              for (const int fd : files) {
                  ::pwrite(fd, second.constData(), size_t(second.size()), 0);
                  ::close(fd);
              }
              m_done = true;
          })
    {
        while (m_passes == 0 && !m_done)
            std::this_thread::yield(); // under way before anyone reads
    }
    ~FileRewriter()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_passes{0};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace tovan::test
