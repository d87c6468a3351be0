#include "review/model/PendingReviewQueue.h"

#include "foundation/FileSystemError.h"
#include "foundation/Json.h"
#include "foundation/PrivateFiles.h"
#include "foundation/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcPendingReviewQueue, "Tovan.WorkspaceReview")

namespace tovan {

namespace pendingqueue_detail {
namespace {
constexpr QFileDevice::Permissions privateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Only "no such file" means none: any other failure (a folder that cannot be searched, a file in
// place of a folder) might hide ratings, which a save would then overwrite.
bool fileExists(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            throw FileSystemError(FileSystemError::Operation::read, path, QStringLiteral("not a regular file"));
        return true;
    }
    if (errno == ENOENT)
        return false;
    throw FileSystemError(FileSystemError::Operation::read, path, QString::fromLocal8Bit(std::strerror(errno)));
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(FileSystemError::Operation::read, path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(FileSystemError::Operation::read, path, file.errorString());
    return bytes;
}

void removeIgnoringFailure(const QString& path)
{
    QFile::remove(path);
}
} // namespace
} // namespace pendingqueue_detail
namespace pq = pendingqueue_detail;

PendingReviewQueue::Location PendingReviewQueue::defaultLocation()
{
    QString base = files::applicationSupportLocation();
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/Tovan");
    return {base + QStringLiteral("/pending-review-events/auth-rls-cache-v1"),
            base + QStringLiteral("/pending-review-events-v2.json")};
}

PendingReviewQueue::Location PendingReviewQueue::locationForFile(const QString& filePath)
{
    const QFileInfo info(filePath);
    const QString suffix = info.suffix();
    QString stem = info.filePath();
    if (!suffix.isEmpty())
        stem.chop(suffix.size() + 1);
    return {stem + QStringLiteral(".auth-rls-cache-v1"), std::nullopt};
}

PendingReviewQueue::PendingReviewQueue() : PendingReviewQueue(defaultLocation()) {}

PendingReviewQueue::PendingReviewQueue(Location location) : m_location(std::move(location)) {}

QString PendingReviewQueue::accountFilePath(const QUuid& accountID) const
{
    return m_location.directory + QLatin1Char('/') + uuid::lower(accountID) + QStringLiteral(".json");
}

QString PendingReviewQueue::quarantineName(const QString& fileName, const QDateTime& now)
{
    return fileName + QStringLiteral(".damaged-") + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// ---- operations ---------------------------------------------------------------------------------

QList<PendingReviewEvent> PendingReviewQueue::pendingEvents(const QUuid& accountID, std::optional<QUuid> workspaceID)
{
    const Entries& entries = loadEvents(accountID);
    QList<PendingReviewEvent> out;
    out.reserve(entries.size());
    for (const Entry& entry : entries)
        if (!workspaceID || entry.event.workspaceID == *workspaceID)
            out.push_back(entry.event);
    return out;
}

QList<QUuid> PendingReviewQueue::workspacesWithPendingEvents(const QUuid& accountID)
{
    QList<QUuid> out;
    for (const Entry& entry : loadEvents(accountID))
        if (!out.contains(entry.event.workspaceID))
            out.push_back(entry.event.workspaceID);
    std::sort(out.begin(), out.end(), [](const QUuid& a, const QUuid& b) { return uuid::upper(a) < uuid::upper(b); });
    return out;
}

PendingReviewEvent PendingReviewQueue::enqueue(const PendingReviewEvent& event)
{
    Entries entries = loadEvents(event.accountID);
    entries.removeIf([&](const Entry& entry) { return entry.event.id == event.id; });
    entries.push_back(entryFor(event));
    saveEntries(std::move(entries), event.accountID);
    return event;
}

void PendingReviewQueue::removeEvent(const QUuid& id, const QUuid& accountID)
{
    Entries entries = loadEvents(accountID);
    entries.removeIf([&](const Entry& entry) { return entry.event.id == id; });
    saveEntries(std::move(entries), accountID);
}

void PendingReviewQueue::saveEvents(const QList<PendingReviewEvent>& events, const QUuid& accountID)
{
    Entries entries;
    entries.reserve(events.size());
    for (const PendingReviewEvent& event : events)
        entries.push_back(entryFor(event));
    saveEntries(std::move(entries), accountID);
}

// ---- steps --------------------------------------------------------------------------------------

const PendingReviewQueue::Entries& PendingReviewQueue::loadEvents(const QUuid& accountID)
{
    if (const auto cached = m_cachedEventsByAccount.constFind(accountID); cached != m_cachedEventsByAccount.cend())
        return *cached;
    const QString path = accountFilePath(accountID);
    Entries entries;
    if (!pq::fileExists(path)) {
        entries = migrateLegacyEvents(accountID);
        // The migration's save may have filled the cache already; what it returned is the same list.
    } else if (std::optional<Entries> read = readFile(path)) {
        entries.reserve(read->size());
        for (Entry& entry : *read)
            if (entry.event.accountID == accountID)
                entries.push_back(std::move(entry));
    }
    return *m_cachedEventsByAccount.insert(accountID, std::move(entries));
}

void PendingReviewQueue::saveEntries(Entries entries, const QUuid& accountID)
{
    const QString path = accountFilePath(accountID);
    if (entries.isEmpty()) {
        pq::removeIgnoringFailure(path);
        m_cachedEventsByAccount.insert(accountID, {});
        return;
    }
    makeFolders();
    files::writeAtomically(path, encode(entries), files::privateFile);
    m_cachedEventsByAccount.insert(accountID, std::move(entries));
}

PendingReviewQueue::Entries PendingReviewQueue::migrateLegacyEvents(const QUuid& accountID)
{
    if (!m_location.legacyFile || !pq::fileExists(*m_location.legacyFile))
        return {};
    const QString legacy = *m_location.legacyFile;
    std::optional<Entries> all = readFile(legacy);
    if (!all)
        return {}; // set aside: nothing to move
    Entries mine;
    Entries others;
    for (Entry& entry : *all)
        (entry.event.accountID == accountID ? mine : others).push_back(std::move(entry));
    if (!mine.isEmpty())
        saveEntries(mine, accountID);
    if (others.isEmpty())
        pq::removeIgnoringFailure(legacy);
    else
        files::writeAtomically(legacy, encode(others), files::privateFile);
    return mine;
}

std::optional<PendingReviewQueue::Entries> PendingReviewQueue::readFile(const QString& path)
{
    const QByteArray bytes = pq::readWhole(path);
    Entries entries;
    try {
        const JsonValueRef root = JsonValueRef::parse(bytes);
        const QList<JsonValueRef> items = root.array();
        entries.reserve(items.size());
        for (const JsonValueRef& item : items)
            entries.push_back(entryFor(PendingReviewEvent::decode(item)));
        return entries;
    } catch (const DecodingError& error) {
        // Kept for whoever looks into it; the account carries on with what it rates from now on.
        const QString aside = QFileInfo(path).absolutePath() + QLatin1Char('/')
                              + quarantineName(QFileInfo(path).fileName(), QDateTime::currentDateTimeUtc());
        QString target = aside;
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = aside + QLatin1Char('-') + QString::number(n);
        if (!QFile::rename(path, target))
            throw FileSystemError(FileSystemError::Operation::move, path, QStringLiteral("could not set a damaged file aside"));
        QFile::setPermissions(target, files::privateFile);
        qCWarning(lcPendingReviewQueue).noquote() << "Set aside a damaged file of pending ratings:"
                                                  << QFileInfo(target).fileName() << "-" << error.message();
        return std::nullopt;
    }
}

void PendingReviewQueue::makeFolders() const
{
    // Each missing level is made private to the user; folders that exist are left as they are.
    QStringList missing;
    for (QString folder = QDir::cleanPath(QFileInfo(m_location.directory).absoluteFilePath());
         !folder.isEmpty() && !QFileInfo(folder).exists();) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString& folder : missing) {
        if (!QDir().mkdir(folder) && !QFileInfo(folder).isDir())
            throw FileSystemError(FileSystemError::Operation::createFolder, folder);
        QFile::setPermissions(folder, pq::privateFolder);
    }
}

PendingReviewQueue::Entry PendingReviewQueue::entryFor(const PendingReviewEvent& event)
{
    return {event, event.encode().toSortedKeysJson()};
}

QByteArray PendingReviewQueue::encode(const Entries& entries)
{
    qsizetype size = 2;
    for (const Entry& entry : entries)
        size += entry.json.size() + 1;
    QByteArray out;
    out.reserve(size);
    out.append('[');
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append(entries.at(i).json);
    }
    out.append(']');
    return out;
}

} // namespace tovan
