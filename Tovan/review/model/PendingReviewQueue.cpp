#include "review/model/PendingReviewQueue.h"

#include "foundation/Async.h"
#include "foundation/DurableFile.h"
#include "foundation/FileLock.h"
#include "foundation/FileSystemError.h"
#include "foundation/PrivateFiles.h"
#include "foundation/SignalAwait.h"
#include "foundation/UuidText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>
#include <cctype>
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

// A list this large takes changes as journal lines; a smaller one is rewritten whole, which costs
// little and keeps a short queue in one file.
constexpr qint64 journalFromListSize = 64 * 1024;
// A journal past this size (or past the list, when the list is larger) is folded into the list.
constexpr qint64 journalFoldSize = 256 * 1024;

// The temporary files of a write that never finished: ours ("<name>.writing-…") and those of
// QSaveFile in earlier versions ("<name>.XXXXXX").
bool isStaleTemporary(const QString& fileName, const QString& listName)
{
    if (!fileName.startsWith(listName) || fileName.size() <= listName.size() + 1 || fileName.at(listName.size()) != QLatin1Char('.'))
        return false;
    const QStringView rest = QStringView(fileName).sliced(listName.size());
    if (rest.startsWith(QLatin1String(files::durableTemporaryInfix)))
        return true;
    if (rest.size() != 7)
        return false;
    return std::all_of(rest.begin() + 1, rest.end(), [](QChar c) {
        return c.unicode() < 128 && std::isalnum(static_cast<unsigned char>(c.unicode()));
    });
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

PendingReviewQueue::PendingReviewQueue(Location location)
    : m_location(std::move(location)), m_context(std::make_unique<QObject>()),
      m_writer(std::make_unique<BackgroundWriter>())
{
}

PendingReviewQueue::~PendingReviewQueue()
{
    // Every change asked for lands, and whoever waits on one hears of it before the queue goes:
    // a told turn dropped with its context would leave its caller suspended for ever.
    m_writer->waitForIdle();
    if (m_context->thread() == QThread::currentThread())
        QCoreApplication::sendPostedEvents(m_context.get(), QEvent::MetaCall);
    m_writer->waitForIdle();
}

PendingReviewQueue& PendingReviewQueue::operator=(PendingReviewQueue&& other)
{
    waitForWrites();
    other.waitForWrites();
    std::scoped_lock locks(m_operationMutex, m_stateMutex, other.m_operationMutex, other.m_stateMutex);
    m_location = std::move(other.m_location);
    m_accounts = std::move(other.m_accounts);
    m_held = std::move(other.m_held);
    m_writing = std::move(other.m_writing);
    m_unreadableRatings = std::move(other.m_unreadableRatings);
    m_locks = std::move(other.m_locks);
    return *this;
}

void PendingReviewQueue::waitForWrites() { m_writer->waitForIdle(); }

// One change run on the queue's thread, and the caller waiting for it on its own.
namespace pendingqueue_detail {
namespace {
// The last hold on a turn may go on the queue's thread (Qt lets go of a queued call on the thread
// that posted it, once the caller's thread has run it), while its wakeup lives on the caller's: it is
// let go there, never deleted across threads.
struct LetGoOnItsThread {
    void operator()(QObject* object) const { object->deleteLater(); }
};
struct Turn {
    std::exception_ptr error;
    bool done = false;
    std::unique_ptr<async::Wakeup, LetGoOnItsThread> ended{new async::Wakeup};
};
} // namespace
} // namespace pendingqueue_detail

QCoro::Task<void> PendingReviewQueue::runInTurn(std::function<void()> job)
{
    auto turn = std::make_shared<pq::Turn>();
    QObject* context = m_context.get();
    m_writer->post([job = std::move(job), turn, context]() mutable {
        try {
            job();
        } catch (...) {
            turn->error = std::current_exception();
        }
        // Told on the caller's thread, where its wakeup lives.
        QMetaObject::invokeMethod(
            context,
            [turn = std::move(turn)] {
                turn->done = true;
                Q_EMIT turn->ended->fire();
            },
            Qt::QueuedConnection);
    });
    while (!turn->done)
        co_await async::signalled(turn->ended.get(), &async::Wakeup::fire);
    if (turn->error)
        std::rethrow_exception(turn->error);
}

QCoro::Task<PendingReviewEvent> PendingReviewQueue::enqueueAsync(PendingReviewEvent event)
{
    underState([&] { m_writing[event.accountID].append(event); });
    co_await runInTurn([this, event] { enqueue(event); });
    co_return event;
}

QCoro::Task<void> PendingReviewQueue::writesEnded()
{
    co_await runInTurn([] {});
}

QList<PendingReviewEvent> PendingReviewQueue::writingEvents(const QUuid& accountID, std::optional<QUuid> workspaceID) const
{
    return eventsOf(m_writing, accountID, workspaceID);
}

QCoro::Task<void> PendingReviewQueue::removeEventAsync(QUuid id, QUuid accountID)
{
    co_await runInTurn([this, id, accountID] { removeEvent(id, accountID); });
}

std::optional<PendingReviewQueue::Entries> PendingReviewQueue::cachedEntries(const QUuid& accountID) const
{
    std::lock_guard lock(m_stateMutex);
    if (const auto cached = m_accounts.constFind(accountID); cached != m_accounts.cend())
        return cached->entries;
    return std::nullopt;
}

PendingReviewQueue::Entries PendingReviewQueue::entriesOf(const QUuid& accountID)
{
    if (std::optional<Entries> cached = cachedEntries(accountID))
        return std::move(*cached);
    // The first read of an account loads it, in turn with the writes.
    std::lock_guard operation(m_operationMutex);
    const Entries& loaded = loadEvents(accountID);
    std::lock_guard lock(m_stateMutex);
    return loaded;
}

QString PendingReviewQueue::accountFilePath(const QUuid& accountID) const
{
    return m_location.directory + QLatin1Char('/') + uuid::lower(accountID) + QStringLiteral(".json");
}

QString PendingReviewQueue::quarantineName(const QString& fileName, const QDateTime& now)
{
    return fileName + QStringLiteral(".damaged-") + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QString PendingReviewQueue::journalFilePath(const QUuid& accountID) const
{
    return pendingreviewfile::journalPath(accountFilePath(accountID));
}

QString PendingReviewQueue::lockFilePath(const QUuid& accountID) const
{
    return accountFilePath(accountID) + QStringLiteral(".lock");
}

bool PendingReviewQueue::takeUnreadableRatingsNotice(const QUuid& accountID)
{
    std::lock_guard lock(m_stateMutex);
    return m_unreadableRatings.remove(accountID);
}

// ---- operations ---------------------------------------------------------------------------------

QList<PendingReviewEvent> PendingReviewQueue::pendingEvents(const QUuid& accountID, std::optional<QUuid> workspaceID)
{
    const Entries entries = entriesOf(accountID);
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
    for (const Entry& entry : entriesOf(accountID))
        if (!out.contains(entry.event.workspaceID))
            out.push_back(entry.event.workspaceID);
    std::sort(out.begin(), out.end(), [](const QUuid& a, const QUuid& b) { return uuid::upper(a) < uuid::upper(b); });
    return out;
}

PendingReviewEvent PendingReviewQueue::enqueue(const PendingReviewEvent& event)
{
    std::lock_guard operation(m_operationMutex);
    // Held no more, and (for enqueueAsync) no longer being written: it is stored, or held anew.
    const auto forget = [&] {
        if (const auto held = m_held.find(event.accountID); held != m_held.end()) {
            held->removeIf([&](const PendingReviewEvent& e) { return e.id == event.id; });
            if (held->isEmpty())
                m_held.erase(held);
        }
        if (const auto writing = m_writing.find(event.accountID); writing != m_writing.end()) {
            const auto one = std::find_if(writing->begin(), writing->end(), [&](const PendingReviewEvent& e) { return e.id == event.id; });
            if (one != writing->end())
                writing->erase(one);
            if (writing->isEmpty())
                m_writing.erase(writing);
        }
    };
    try {
        Account& account = loadAccount(event.accountID, Need::write);
        Entry entry = Entry::of(event);
        const QByteArray line = pendingreviewfile::storedLine(entry);
        commitChange(account, line, event.accountID, [&](Entries& entries) {
            entries.removeIf([&](const Entry& e) { return e.event.id == event.id; });
            entries.push_back(std::move(entry));
        });
    } catch (...) {
        underState([&] {
            forget();
            m_held[event.accountID].push_back(event);
        });
        throw;
    }
    underState(forget);
    return event;
}

QList<PendingReviewEvent> PendingReviewQueue::heldEvents(const QUuid& accountID, std::optional<QUuid> workspaceID) const
{
    return eventsOf(m_held, accountID, workspaceID);
}

QList<PendingReviewEvent> PendingReviewQueue::eventsOf(const QHash<QUuid, QList<PendingReviewEvent>>& events,
                                                       const QUuid& accountID, std::optional<QUuid> workspaceID) const
{
    std::unique_lock lock(m_stateMutex);
    QList<PendingReviewEvent> out = events.value(accountID);
    lock.unlock();
    if (workspaceID)
        out.removeIf([&](const PendingReviewEvent& e) { return e.workspaceID != *workspaceID; });
    return out;
}

void PendingReviewQueue::removeEvent(const QUuid& id, const QUuid& accountID)
{
    std::lock_guard operation(m_operationMutex);
    underState([&] {
        if (const auto held = m_held.find(accountID); held != m_held.end()) {
            held->removeIf([&](const PendingReviewEvent& e) { return e.id == id; });
            if (held->isEmpty())
                m_held.erase(held);
        }
    });
    const auto matches = [&](const Entry& entry) { return entry.event.id == id; };
    const auto countIn = [&](const Account& account) {
        return std::count_if(account.entries.cbegin(), account.entries.cend(), matches);
    };
    if (countIn(loadAccount(accountID, Need::read)) == 0)
        return; // nothing on disk would change
    Account& account = loadAccount(accountID, Need::write);
    const qsizetype count = countIn(account);
    if (count == 0)
        return;
    const QByteArray line = pendingreviewfile::removedLine(id);
    if (count == account.entries.size())
        writeList(account, {}, accountID, line);
    else
        commitChange(account, line, accountID, [&](Entries& entries) { entries.removeIf(matches); });
}

void PendingReviewQueue::saveEvents(const QList<PendingReviewEvent>& events, const QUuid& accountID)
{
    std::lock_guard operation(m_operationMutex);
    Entries entries;
    entries.reserve(events.size());
    for (const PendingReviewEvent& event : events)
        entries.push_back(Entry::of(event));
    saveEntries(std::move(entries), accountID);
}

// ---- steps --------------------------------------------------------------------------------------

PendingReviewQueue::Account& PendingReviewQueue::loadAccount(const QUuid& accountID, Need need)
{
    const bool locked = m_locks.count(accountID) > 0;
    if (const auto cached = m_accounts.find(accountID); cached != m_accounts.end() && (locked || need == Need::read))
        return *cached;
    if (!locked && !takeLock(accountID, need)) {
        Account account = readWithoutLock(accountID);
        std::lock_guard lock(m_stateMutex);
        return *m_accounts.insert(accountID, std::move(account));
    }
    // Held now: whatever a read without it took may be out of date, so the files are read again.
    sweepTemporaries(accountID);
    const bool hasList = pq::fileExists(accountFilePath(accountID));
    const bool hasJournal = pq::fileExists(journalFilePath(accountID));
    Account account;
    if (!hasList && !hasJournal) {
        underState([&] { m_accounts.remove(accountID); });
        account.entries = migrateLegacyEvents(accountID);
        // The migration's save may have cached the account already: that entry is the truth.
        if (const auto saved = m_accounts.find(accountID); saved != m_accounts.end())
            return *saved;
    } else {
        account = readAccount(accountID, hasList, hasJournal);
    }
    std::lock_guard lock(m_stateMutex);
    return *m_accounts.insert(accountID, std::move(account));
}

bool PendingReviewQueue::takeLock(const QUuid& accountID, Need need)
{
    if (!QFileInfo(m_location.directory).isDir()) {
        // No folder yet: a read leaves it so (and finds nothing of the account), unless the old
        // shared file may hand it ratings, which are moved into its own file.
        if (need == Need::read && !(m_location.legacyFile && pq::fileExists(*m_location.legacyFile)))
            return false;
        makeFolders();
    }
    auto lock = std::make_unique<files::FileLock>(lockFilePath(accountID));
    switch (lock->tryLock()) {
    case files::FileLock::Outcome::taken: m_locks.emplace(accountID, std::move(lock)); return true;
    case files::FileLock::Outcome::held:
        if (need == Need::write)
            throw FileSystemError(FileSystemError::Operation::write, accountFilePath(accountID),
                                  QStringLiteral("another copy of Tovan is using these ratings"));
        return false;
    case files::FileLock::Outcome::unsupported:
        // Nobody can hold a lock on this file system: one copy alone keeps its ratings as before
        // the locks (the home rule keeps a second copy from starting where it can).
        m_locks.emplace(accountID, std::move(lock));
        return true;
    case files::FileLock::Outcome::failed:
        if (lock->obstruction() && files::holdsHome()) {
            // This copy holds the home, so no other one writes here: what blocks the lock costs
            // no rating.
            qCWarning(lcPendingReviewQueue).noquote() << "Writing pending ratings without their lock:"
                                                      << lock->obstructionText();
            m_locks.emplace(accountID, std::move(lock));
            return true;
        }
        if (need == Need::write) {
            if (lock->obstruction())
                throw files::LockObstructedError(*lock);
            throw FileSystemError(FileSystemError::Operation::write, lockFilePath(accountID), lock->errorString());
        }
        return false;
    }
    return false;
}

PendingReviewQueue::Account PendingReviewQueue::readWithoutLock(const QUuid& accountID)
{
    const QString listPath = accountFilePath(accountID);
    const QString journalPath = journalFilePath(accountID);
    const bool hasList = pq::fileExists(listPath);
    const bool hasJournal = pq::fileExists(journalPath);
    pendingreviewfile::Read read;
    if (hasList)
        read = pendingreviewfile::readList(pq::readWhole(listPath));
    else if (!hasJournal && m_location.legacyFile && pq::fileExists(*m_location.legacyFile))
        read = pendingreviewfile::readList(pq::readWhole(*m_location.legacyFile));
    if (hasJournal)
        pendingreviewfile::applyJournal(pq::readWhole(journalPath), read.entries);
    Account account;
    account.journalSize = -1; // never appended to without the lock, which reads the files again
    for (Entry& entry : read.entries)
        if (entry.event.accountID == accountID)
            account.entries.push_back(std::move(entry));
    return account;
}

PendingReviewQueue::Account PendingReviewQueue::readAccount(const QUuid& accountID, bool hasList, bool hasJournal)
{
    const QString listPath = accountFilePath(accountID);
    const QString journalPath = journalFilePath(accountID);
    Account account;
    pendingreviewfile::Read list;
    if (hasList) {
        list = readListFile(listPath);
        account.listSize = QFileInfo(listPath).size();
    }
    qsizetype unreadable = list.unreadable;
    qint64 wholeJournal = 0;
    if (hasJournal) {
        const QByteArray bytes = pq::readWhole(journalPath);
        const pendingreviewfile::JournalRead journal = pendingreviewfile::applyJournal(bytes, list.entries);
        if (journal.unreadable > 0)
            setAside(journalPath, bytes, journal.unreadable);
        unreadable += journal.unreadable;
        account.journalSize = bytes.size();
        wholeJournal = journal.wholeLinesSize;
    }
    account.entries.reserve(list.entries.size());
    for (Entry& entry : list.entries)
        if (entry.event.accountID == accountID)
            account.entries.push_back(std::move(entry));
    if (unreadable > 0)
        underState([&] { m_unreadableRatings.insert(accountID); });
    if (!hasJournal && list.whole && unreadable == 0)
        return account;
    // Fold what was read into one sound list, so the damage or the half-written line stays behind.
    try {
        Entries entries = account.entries;
        writeList(account, std::move(entries), accountID);
    } catch (const TovanError& error) {
        // The files stay as they are (read the same way next time); only a torn last line must go
        // before anything is appended after it.
        qCWarning(lcPendingReviewQueue).noquote() << "Could not rewrite the list of pending ratings:" << error.message();
        if (hasJournal && wholeJournal != account.journalSize) {
            files::truncateDurably(journalPath, wholeJournal);
            account.journalSize = wholeJournal;
        }
    }
    return account;
}

void PendingReviewQueue::commitChange(Account& account, const QByteArray& line, const QUuid& accountID,
                                      const std::function<void(Entries&)>& change)
{
    makeFolders();
    const auto wholeList = [&] {
        Entries entries = account.entries;
        change(entries);
        writeList(account, std::move(entries), accountID);
    };
    if (account.journalSize == 0 && account.listSize < pq::journalFromListSize)
        return wholeList();
    if (account.journalSize < 0)
        return wholeList();
    try {
        account.journalSize = files::appendDurably(journalFilePath(accountID), line, account.journalSize, files::privateFile);
    } catch (const FileSystemError& error) {
        qCWarning(lcPendingReviewQueue).noquote() << "Writing the whole list of pending ratings instead of one line:"
                                                  << error.message() << error.detail();
        return wholeList();
    }
    underState([&] { change(account.entries); });
    if (account.journalSize <= std::max(pq::journalFoldSize, account.listSize))
        return;
    // Stored already; folding is tidying, and it is tried again with the next change.
    try {
        Entries all = account.entries;
        writeList(account, std::move(all), accountID);
    } catch (const TovanError& error) {
        qCWarning(lcPendingReviewQueue).noquote() << "Could not fold the journal of pending ratings:" << error.message();
    }
}

void PendingReviewQueue::writeList(Account& account, Entries entries, const QUuid& accountID, const QByteArray& removedLines)
{
    const QString listPath = accountFilePath(accountID);
    const QString journalPath = journalFilePath(accountID);
    if (entries.isEmpty()) {
        // A journal that ends with these removals reads as empty over any list: once they are
        // written the change is made, and removing the two files is tidying.
        if (account.journalSize > 0 && !removedLines.isEmpty()) {
            bool recorded = false;
            try {
                account.journalSize = files::appendDurably(journalPath, removedLines, account.journalSize, files::privateFile);
                recorded = true;
                underState([&] { account.entries = {}; });
                files::removeDurably(listPath);
                account.listSize = 0;
                files::removeDurably(journalPath);
                account.journalSize = 0;
                return;
            } catch (const FileSystemError& error) {
                if (recorded) {
                    qCWarning(lcPendingReviewQueue).noquote() << "Could not remove the emptied files of pending ratings:"
                                                              << error.message() << error.detail();
                    return;
                }
                account.journalSize = -1;
            }
        }
        // Otherwise the list's removal is the change, and a removal that did not happen throws.
        files::removeDurably(listPath);
        account.listSize = 0;
        if (account.journalSize != 0)
            files::removeDurably(journalPath);
        account.journalSize = 0;
        underState([&] { account.entries = {}; });
        return;
    }
    makeFolders();
    const QByteArray bytes = pendingreviewfile::listBytes(entries);
    files::writeDurably(listPath, bytes, files::privateFile);
    account.listSize = bytes.size();
    underState([&] { account.entries = std::move(entries); });
    // The new list holds what the journal says; reading the journal again over it changes nothing.
    try {
        files::removeDurably(journalPath);
        account.journalSize = 0;
    } catch (const FileSystemError&) {
        account.journalSize = -1;
    }
}

void PendingReviewQueue::saveEntries(Entries entries, const QUuid& accountID)
{
    // Emptying an account that has nothing anywhere makes no folder.
    if (entries.isEmpty() && loadAccount(accountID, Need::read).entries.isEmpty()
        && !pq::fileExists(accountFilePath(accountID)) && !pq::fileExists(journalFilePath(accountID)))
        return;
    Account& account = loadAccount(accountID, Need::write);
    QByteArray removed;
    if (entries.isEmpty())
        for (const Entry& entry : std::as_const(account.entries))
            removed += pendingreviewfile::removedLine(entry.event.id);
    writeList(account, std::move(entries), accountID, removed);
}

PendingReviewQueue::Entries PendingReviewQueue::migrateLegacyEvents(const QUuid& accountID)
{
    if (!m_location.legacyFile || !pq::fileExists(*m_location.legacyFile))
        return {};
    const QString legacy = *m_location.legacyFile;
    pendingreviewfile::Read all = readListFile(legacy);
    if (all.unreadable > 0)
        underState([&] { m_unreadableRatings.insert(accountID); });
    Entries mine;
    Entries others;
    for (Entry& entry : all.entries)
        (entry.event.accountID == accountID ? mine : others).push_back(std::move(entry));
    if (!mine.isEmpty()) {
        Account account;
        writeList(account, mine, accountID);
        underState([&] { m_accounts.insert(accountID, std::move(account)); });
    }
    if (others.isEmpty())
        pq::removeIgnoringFailure(legacy);
    else
        files::writeAtomically(legacy, pendingreviewfile::listBytes(others), files::privateFile);
    return mine;
}

pendingreviewfile::Read PendingReviewQueue::readListFile(const QString& path)
{
    const QByteArray bytes = pq::readWhole(path);
    pendingreviewfile::Read read = pendingreviewfile::readList(bytes);
    if (read.unreadable > 0)
        setAside(path, bytes, read.unreadable);
    return read;
}

void PendingReviewQueue::setAside(const QString& path, const QByteArray& bytes, qsizetype unreadable) const
{
    // Kept for whoever looks into it; the account carries on with what could be read.
    const QString aside = QFileInfo(path).absolutePath() + QLatin1Char('/')
                          + quarantineName(QFileInfo(path).fileName(), QDateTime::currentDateTimeUtc());
    QString target = aside;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = aside + QLatin1Char('-') + QString::number(n);
    files::writeDurably(target, bytes, files::privateFile);
    qCWarning(lcPendingReviewQueue).noquote() << "Set aside a damaged file of pending ratings:"
                                              << QFileInfo(target).fileName() << "-" << unreadable
                                              << "entries could not be read";
}

void PendingReviewQueue::sweepTemporaries(const QUuid& accountID) const
{
    const QString listName = QFileInfo(accountFilePath(accountID)).fileName();
    const QDir folder(m_location.directory);
    for (const QString& name : folder.entryList({listName + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System))
        if (pq::isStaleTemporary(name, listName))
            QFile::remove(folder.filePath(name));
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

} // namespace tovan
