#pragma once

#include <QByteArray>

#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tovan::test {

// A file the test writes at the moments it chooses, in halves: "ab" is a first half of 'a' and a
// second half of 'b', as a writer stopped half way through rewriting "aa" as "bb" leaves it.
// Written through a shared mapping, bytes land without a write call, and once every page has been
// written so (the constructor does that) without changing the file's times either; written with a
// call, they change its status as a save does.
class MappedFile {
public:
    MappedFile(QByteArray path, qsizetype size, const QByteArray& halves) : m_path(std::move(path)), m_size(size)
    {
        m_fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (m_fd < 0 || ::ftruncate(m_fd, off_t(size)) != 0)
            return;
        void* mapped = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        if (mapped != MAP_FAILED)
            m_bytes = static_cast<char*>(mapped);
        writeThroughMapping(halves);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile()
    {
        if (m_bytes)
            ::munmap(m_bytes, size_t(m_size));
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool isMapped() const { return m_bytes != nullptr; }
    const QByteArray& path() const { return m_path; }

    void writeThroughMapping(const QByteArray& halves)
    {
        if (!m_bytes)
            return;
        std::memset(m_bytes, halves.at(0), size_t(m_size / 2));
        std::memset(m_bytes + m_size / 2, halves.at(1), size_t(m_size - m_size / 2));
    }
    bool writeWithACall(const QByteArray& halves) const
    {
        const QByteArray bytes = contents(m_size, halves);
        return ::pwrite(m_fd, bytes.constData(), size_t(bytes.size()), 0) == ssize_t(bytes.size());
    }

    // The bytes of a file of `size` in these halves.
    static QByteArray contents(qsizetype size, const QByteArray& halves)
    {
        return QByteArray(size / 2, halves.at(0)) + QByteArray(size - size / 2, halves.at(1));
    }
    // `bytes` as the halves they are, or how many of them are which letter when they are not.
    static QByteArray halvesOf(const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return {};
        const QByteArray halves = QByteArray(1, bytes.front()) + bytes.back();
        if (bytes == contents(bytes.size(), halves))
            return halves;
        return QByteArray::number(bytes.size()) + " bytes, " + QByteArray::number(bytes.count('a')) + " of them 'a'";
    }

private:
    QByteArray m_path;
    qsizetype m_size;
    int m_fd = -1;
    char* m_bytes = nullptr;
};

} // namespace tovan::test
