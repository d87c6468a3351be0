#include "foundation/UnsentTextFiles.h"

#include "foundation/DurableFile.h"
#include "foundation/FileSystemError.h"
#include "foundation/Json.h"
#include "foundation/LocalFile.h"
#include "foundation/PrivateFiles.h"
#include "foundation/TextFolding.h"
#include "foundation/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcUnsentText, "Tovan.UnsentText")

namespace tovan {

namespace unsenttextfiles_detail {
namespace {
using Place = UnsentTextStore::Place;

const char* placeName(Place place)
{
    switch (place) {
    case Place::composer: return "composer";
    case Place::quizAnswer: return "quizAnswer";
    case Place::practiceAnswer: return "practiceAnswer";
    }
    return "composer";
}

bool fits(const UnsentTextFiles::Entry& entry)
{
    return !text::trimmed(entry.text).isEmpty() && entry.revision >= 0;
}

QByteArray line(const UnsentTextFiles::Entry& entry)
{
    OrderedJsonObject object;
    object.insert("place", placeName(entry.key.place));
    object.insert("id", uuid::lower(entry.key.id));
    object.insert("text", entry.text);
    if (entry.revision != 0)
        object.insert("revision", entry.revision);
    if (!entry.workspace.isNull())
        object.insert("workspace", uuid::lower(entry.workspace));
    if (!entry.quiz.isNull())
        object.insert("quiz", uuid::lower(entry.quiz));
    return object.toJson() + '\n';
}

QUuid owner(const JsonValueRef& value)
{
    try {
        return value.optionalUuid().value_or(QUuid());
    } catch (const TovanError&) {
        return {};
    }
}

std::optional<UnsentTextFiles::Entry> decodeLine(QByteArrayView bytes)
{
    try {
        const JsonValueRef object = JsonValueRef::parse(bytes);
        object.requiredObject();
        UnsentTextFiles::Entry entry;
        entry.key.place = object["place"].required().enumeration<Place>(
            {{"composer", Place::composer}, {"quizAnswer", Place::quizAnswer}, {"practiceAnswer", Place::practiceAnswer}});
        entry.key.id = object["id"].required().uuid();
        entry.text = object["text"].required().string();
        entry.revision = object["revision"].optionalInteger().value_or(0);
        if (!fits(entry))
            return std::nullopt;
        // Only what it belonged to is lost with a garbled one: the text stays.
        entry.workspace = owner(object["workspace"]);
        entry.quiz = owner(object["quiz"]);
        return entry;
    } catch (const TovanError&) {
        return std::nullopt;
    }
}

QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// What the folder is: only a folder of its own (not a link to one) is read or written.
enum class Folder { usable, missing, refused };

// The folder opened once for one read or write: every name is looked up in this descriptor, never
// through the folder's path again, so a folder swapped for a link meanwhile receives nothing.
class OpenFolder {
public:
    explicit OpenFolder(const QString& path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd < 0) {
            const int error = errno;
            if (error == ENOENT) {
                m_state = Folder::missing;
            } else if (error == ELOOP || error == ENOTDIR) {
                qCWarning(lcUnsentText) << "The folder of unsent texts is a link or not a folder; it is left as it is";
            } else {
                qCWarning(lcUnsentText) << "The folder of unsent texts cannot be used:" << systemWords(error);
            }
            return;
        }
        struct stat info {};
        if (::fstat(m_fd, &info) != 0) {
            qCWarning(lcUnsentText) << "The folder of unsent texts cannot be used:" << systemWords(errno);
            return;
        }
        m_device = info.st_dev;
        m_inode = info.st_ino;
        m_state = Folder::usable;
    }
    ~OpenFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    Folder state() const { return m_state; }
    int fd() const { return m_fd; }
    // Whether `path` still names this folder itself (not a link, nor another folder moved there).
    bool isStillAt(const QString& path) const
    {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
            && info.st_dev == m_device && info.st_ino == m_inode;
    }
    // Whether the entry `name` may be replaced or removed: nothing is there, or a regular file
    // (never a link, a pipe, a device or a folder that stands in its place).
    bool isMissingOrRegular(const QString& name) const
    {
        struct stat info {};
        if (::fstatat(m_fd, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        return S_ISREG(info.st_mode);
    }
    // The names of the regular files in it, links not followed.
    QStringList regularFiles() const
    {
        QStringList names;
        const int listing = ::dup(m_fd);
        DIR* folder = listing >= 0 ? ::fdopendir(listing) : nullptr;
        if (!folder) {
            if (listing >= 0)
                ::close(listing);
            return names;
        }
        ::rewinddir(folder);
        while (const dirent* entry = ::readdir(folder)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (name != QLatin1String(".") && name != QLatin1String("..") && isMissingOrRegular(name))
                names.append(name);
        }
        ::closedir(folder);
        return names;
    }

private:
    int m_fd = -1;
    Folder m_state = Folder::refused;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

// Makes the missing levels of `folder`, each private to the user; those that exist keep their mode.
void makeFolder(const QString& folder)
{
    QStringList missing;
    for (QString level = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !level.isEmpty();) {
        struct stat info {};
        if (::lstat(QFile::encodeName(level).constData(), &info) == 0 || errno != ENOENT)
            break;
        missing.prepend(level);
        const QString parent = QFileInfo(level).absolutePath();
        if (parent == level)
            break;
        level = parent;
    }
    for (const QString& level : std::as_const(missing)) {
        const QByteArray encoded = QFile::encodeName(level);
        if (::mkdir(encoded.constData(), 0700) != 0) {
            if (errno != EEXIST)
                throw FileSystemError(FileSystemError::Operation::createFolder, level, systemWords(errno));
            continue; // made meanwhile by someone else: theirs, left as it is
        }
        // Whatever the umask took away; through the folder made, never a link put there since.
        if (const int made = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); made >= 0) {
            ::fchmod(made, 0700);
            ::close(made);
        }
    }
}

// The names this store writes: "<id in lower case>.jsonl" and the temporaries of its writes.
bool isOwnName(const QString& name)
{
    constexpr qsizetype idLength = 36;
    const QLatin1String suffix(".jsonl");
    if (name.size() < idLength + suffix.size())
        return false;
    const QString id = name.left(idLength);
    const std::optional<QUuid> parsed = uuid::parse(id);
    if (!parsed || uuid::lower(*parsed) != id || QStringView(name).sliced(idLength, suffix.size()) != suffix)
        return false;
    const QStringView rest = QStringView(name).sliced(idLength + suffix.size());
    const QLatin1String infix(files::durableTemporaryInfix);
    if (rest.isEmpty())
        return true;
    return rest.startsWith(infix) && rest.size() > infix.size()
        && std::all_of(rest.begin() + infix.size(), rest.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'); });
}
} // namespace
} // namespace unsenttextfiles_detail
namespace utf = unsenttextfiles_detail;

UnsentTextFiles::UnsentTextFiles(QString folder) : m_folder(std::move(folder))
{
    m_worker.setMaxThreadCount(1);
}

UnsentTextFiles::~UnsentTextFiles() { wait(); }

QString UnsentTextFiles::defaultFolder()
{
    const QString base = files::applicationSupportLocation();
    return base.isEmpty() ? QString() : base + QStringLiteral("/unsent-texts-v1");
}

QString UnsentTextFiles::filePath(const QUuid& account) const
{
    return m_folder + QLatin1Char('/') + uuid::lower(account) + QStringLiteral(".jsonl");
}

QList<UnsentTextFiles::Entry> UnsentTextFiles::read(const QUuid& account)
{
    wait();
    const auto readable = [&](bool is) {
        QMutexLocker lock(&m_lock);
        if (is)
            m_untouchable.remove(account);
        else
            m_untouchable.insert(account);
    };
    const utf::OpenFolder folder(m_folder);
    switch (folder.state()) {
    case utf::Folder::missing: readable(true); return {};
    // A folder put right later in this run may hold a file that was never read: it stays as it is.
    case utf::Folder::refused: readable(false); return {};
    case utf::Folder::usable: break;
    }
    const QString name = QFileInfo(filePath(account)).fileName();
    try {
        // A device is not even opened (opening some has effects of its own); what takes the file's
        // place after this look is opened without waiting and without following a link, and is
        // named, never read.
        if (!folder.isMissingOrRegular(name))
            throw FileSystemError(FileSystemError::Operation::read, filePath(account), QStringLiteral("not a regular file"));
        const localFile::Contents contents = localFile::readRegularIn(folder.fd(), QFile::encodeName(name),
                                                                      maximumFileBytes, {}, localFile::Links::refuse);
        switch (contents.outcome) {
        case localFile::Contents::Outcome::missing: readable(true); return {};
        case localFile::Contents::Outcome::read: readable(true); return decode(contents.bytes);
        case localFile::Contents::Outcome::notRegular:
            qCWarning(lcUnsentText) << "Something other than a file stands where the unsent texts belong; it is left as it is";
            break;
        case localFile::Contents::Outcome::changing:
            qCWarning(lcUnsentText) << "The file of unsent texts kept changing while it was read; it is left as it is";
            break;
        }
    } catch (const FileSystemError& error) {
        qCWarning(lcUnsentText) << "The unsent texts could not be read; the file is left as it is:" << error.detail();
    }
    // Written over, the texts it may hold would be gone: the account's texts stay in memory.
    readable(false);
    return {};
}

void UnsentTextFiles::write(const QUuid& account, QList<Entry> entries)
{
    m_worker.start([this, account, entries = std::move(entries)] {
        store(account, entries);
        if (m_written)
            m_written();
    });
}

bool UnsentTextFiles::writeNow(const QUuid& account, const QList<Entry>& entries)
{
    wait();
    return store(account, entries);
}

void UnsentTextFiles::removeAllBut(const QUuid& account)
{
    m_worker.start([this, kept = uuid::lower(account) + QStringLiteral(".jsonl")] { removeOthers(kept); });
}

void UnsentTextFiles::wait() { m_worker.waitForDone(); }

QSet<QUuid> UnsentTextFiles::refused()
{
    QMutexLocker lock(&m_lock);
    return m_refused;
}

void UnsentTextFiles::setRefused(const QUuid& account, bool refused)
{
    QMutexLocker lock(&m_lock);
    if (refused)
        m_refused.insert(account);
    else
        m_refused.remove(account);
}

bool UnsentTextFiles::store(const QUuid& account, const QList<Entry>& entries)
{
    const QString path = filePath(account);
    try {
        {
            QMutexLocker lock(&m_lock);
            if (m_untouchable.contains(account))
                throw FileSystemError(FileSystemError::Operation::write, path, QStringLiteral("the file could not be read"));
        }
        bool whole = true;
        const QByteArray bytes = encode(entries, &whole);
        const QString name = QFileInfo(path).fileName();
        std::optional<utf::OpenFolder> folder(std::in_place, m_folder);
        if (folder->state() == utf::Folder::missing) {
            if (bytes.isEmpty()) {
                setRefused(account, !whole);
                return whole;
            }
            utf::makeFolder(m_folder);
            folder.emplace(m_folder);
        }
        if (folder->state() != utf::Folder::usable)
            throw FileSystemError(FileSystemError::Operation::write, m_folder, QStringLiteral("not a folder of its own"));
        if (!folder->isMissingOrRegular(name))
            throw FileSystemError(FileSystemError::Operation::write, path, QStringLiteral("not a regular file"));
        if (m_beforeAct)
            m_beforeAct();
        if (bytes.isEmpty())
            files::removeDurablyIn(folder->fd(), name, path);
        else
            files::writeDurablyIn(folder->fd(), name, bytes, files::privateFile, path);
        // Written into a folder moved away meanwhile, the texts are not where the next start reads.
        if (!folder->isStillAt(m_folder))
            throw FileSystemError(FileSystemError::Operation::write, m_folder, QStringLiteral("the folder was moved while it was written"));
        setRefused(account, !whole);
        return whole;
    } catch (const TovanError& error) {
        // The texts stay in memory; the account's next write tries again.
        qCWarning(lcUnsentText) << "The unsent texts could not be saved:" << error.message();
        setRefused(account, true);
        return false;
    }
}

void UnsentTextFiles::removeOthers(const QString& keptName)
{
    const utf::OpenFolder folder(m_folder);
    if (folder.state() != utf::Folder::usable)
        return;
    if (m_beforeAct)
        m_beforeAct();
    for (const QString& name : folder.regularFiles()) {
        // A learner's own file beside ours, or a link, is not ours to remove.
        if (name == keptName || !utf::isOwnName(name))
            continue;
        try {
            files::removeDurablyIn(folder.fd(), name, m_folder + QLatin1Char('/') + name);
        } catch (const TovanError& error) {
            qCWarning(lcUnsentText) << "Another account's unsent texts could not be removed:" << error.message();
        }
    }
}

QByteArray UnsentTextFiles::encode(const QList<Entry>& entries, bool* whole)
{
    // The most recently kept texts first, within the limits; written in their own order.
    QList<QByteArray> lines;
    qsizetype size = 0;
    qsizetype left = 0;
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
        if (!utf::fits(*entry))
            continue;
        if (lines.size() == maximumEntries) {
            ++left;
            continue;
        }
        QByteArray line = utf::line(*entry);
        // An older, shorter text may still fit.
        if (size + line.size() > maximumFileBytes) {
            ++left;
            continue;
        }
        size += line.size();
        lines.append(std::move(line));
    }
    if (left > 0)
        qCWarning(lcUnsentText) << left << "unsent texts do not fit the file; they last until Tovan quits";
    if (whole)
        *whole = left == 0;
    QByteArray bytes;
    bytes.reserve(size);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        bytes.append(*line);
    return bytes;
}

QList<UnsentTextFiles::Entry> UnsentTextFiles::decode(QByteArrayView bytes)
{
    QList<Entry> entries;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        if (std::optional<Entry> entry = utf::decodeLine(bytes.sliced(start, end - start))) {
            entries.removeIf([&](const Entry& e) { return e.key == entry->key; });
            entries.append(std::move(*entry));
        }
        start = end + 1;
    }
    if (entries.size() > maximumEntries)
        entries.remove(0, entries.size() - maximumEntries);
    return entries;
}

} // namespace tovan
