#include "foundation/UserDefaults.h"

#include "foundation/DurableFile.h"
#include "foundation/FileLock.h"
#include "foundation/PrivateFiles.h"
#include "foundation/Async.h"
#include "foundation/SignalAwait.h"
#include "foundation/TovanError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <utility>

namespace tovan {

Q_LOGGING_CATEGORY(lcDefaults, "Tovan.Defaults")

namespace {
// QSettings treats "/" as a group separator and mangles some characters in ini keys; encoding keys
// keeps the caller's key text exactly as given.
QString storageKey(const QString& key) { return QString::fromLatin1(key.toUtf8().toPercentEncoding("._-")); }
QString callerKey(const QString& stored) { return QString::fromUtf8(QByteArray::fromPercentEncoding(stored.toLatin1())); }

QString& standardPathOverride()
{
    static QString path;
    return path;
}

// QSettings keeps every file it has read in a process-wide cache and trusts it while the file's
// size and time are unchanged; a name used once gets a reading of the file itself.
QString freshName(const QString& path)
{
    return path + QLatin1String(files::durableTemporaryInfix) + QStringLiteral("settings-") +
           QString::number(QRandomGenerator::global()->generate64(), 36);
}

QMap<QString, QVariant> readIni(const QString& path)
{
    QMap<QString, QVariant> values;
    if (!QFileInfo::exists(path))
        return values;
    const QSettings file(path, QSettings::IniFormat);
    for (const QString& key : file.allKeys())
        values.insert(key, file.value(key));
    return values;
}

bool sameValue(const QVariant& written, const QVariant& read)
{
    return written == read || written.toString() == read.toString();
}

// The file as QSettings writes it, checked by a second reading: on a full disk Qt 6.4's save file
// can report a cut file as written.
QByteArray iniBytes(const QString& path, const QMap<QString, QVariant>& values)
{
    const QString staged = freshName(path);
    const QString reread = freshName(path);
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(staged);
        QFile::remove(reread);
    });
    {
        // Private before QSettings writes it: its save file keeps the mode of the file it replaces.
        QFile placeholder(staged);
        if (!placeholder.open(QIODevice::WriteOnly) || !placeholder.setPermissions(files::privateFile))
            throw TovanError(placeholder.errorString());
        placeholder.close();
        QSettings out(staged, QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            out.setValue(it.key(), it.value());
        out.sync();
        if (out.status() != QSettings::NoError)
            throw TovanError(QStringLiteral("QSettings could not write the file"));
    }
    QFile file(staged);
    if (!file.open(QIODevice::ReadOnly))
        throw TovanError(file.errorString());
    const QByteArray bytes = file.readAll();
    file.close();
    if (!QFile::rename(staged, reread))
        throw TovanError(QStringLiteral("the written file could not be checked"));
    const QMap<QString, QVariant> back = readIni(reread);
    if (back.size() != values.size())
        throw TovanError(QStringLiteral("the written file is short"));
    for (auto it = values.begin(); it != values.end(); ++it) {
        const auto found = back.constFind(it.key());
        if (found == back.constEnd() || !sameValue(it.value(), *found))
            throw TovanError(QStringLiteral("the written file is short"));
    }
    return bytes;
}

// The file's text written here, as QSettings reads it, for the keys and values this store writes
// (letters, digits and "._-%" in keys; text, bytes, flags and whole numbers): QSettings itself
// writes only through a save file that it syncs, and the file is synced once, by writeDurably.
// None for anything else (a group or a value of another kind that another copy wrote).
std::optional<QByteArray> iniKey(const QString& key)
{
    QByteArray out;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-')
            out += char(u);
        else if (u == '%')
            out += "%25";
        else
            return std::nullopt;
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

// The value as QSettings spells it before escaping: "@" doubled in front of text, bytes as
// "@ByteArray(…)" (one character a byte).
std::optional<QString> iniValueText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        QString text = value.toString();
        if (text.contains(QChar::Null))
            return std::nullopt;
        return text.startsWith(u'@') ? u'@' + text : text;
    }
    case QMetaType::QByteArray: return QStringLiteral("@ByteArray(") + QString::fromLatin1(value.toByteArray()) + u')';
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return value.toString();
    default: return std::nullopt;
    }
}

bool isHexDigit(char16_t u) { return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'); }

// Quoted where QSettings would read it otherwise (a list at a comma, a comment at a semicolon,
// spaces trimmed at either end); a "\x" escape runs on over hex digits, so one that follows it is
// escaped too. Bytes (`latin1`) keep to ASCII, text is UTF-8.
QByteArray iniEscaped(const QString& text, bool latin1)
{
    const bool quoted = !text.isEmpty()
                        && (text.front().isSpace() || text.back().isSpace() || text.contains(u';') || text.contains(u',')
                            || text.contains(u'=') || text.contains(u'"'));
    QByteArray out;
    out.reserve(text.size() + 8);
    if (quoted)
        out += '"';
    bool afterHex = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        const auto hex = [&] {
            out += "\\x";
            out += QByteArray::number(uint(u), 16);
            afterHex = true;
        };
        if (afterHex && isHexDigit(u)) {
            hex();
            continue;
        }
        afterHex = false;
        switch (u) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        default: break;
        }
        if (u < 0x20 || u == 0x7f || (latin1 && u >= 0x80)) {
            hex();
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // A surrogate pair is one character in UTF-8.
            const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
            out += QStringView(text).sliced(i, length).toUtf8();
            i += length - 1;
        }
    }
    if (quoted)
        out += '"';
    return out;
}

std::optional<QByteArray> iniText(const QMap<QString, QVariant>& values)
{
    QByteArray out;
    if (values.isEmpty())
        return out;
    out += "[General]\n";
    for (auto it = values.begin(); it != values.end(); ++it) {
        const std::optional<QByteArray> key = iniKey(it.key());
        const std::optional<QString> text = iniValueText(it.value());
        if (!key || !text)
            return std::nullopt;
        out += *key;
        out += '=';
        out += iniEscaped(*text, it.value().typeId() == QMetaType::QByteArray);
        out += '\n';
    }
    return out;
}

// The file as it is on disk now. QSettings would answer from its cache for a file rewritten at the
// same size within its clock's resolution, and a value written a moment ago would be undone; a name
// used once has no cache entry.
QMap<QString, QVariant> readCurrentIni(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    const QString alias = freshName(path);
    const auto cleanUp = qScopeGuard([&] { QFile::remove(alias); });
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(alias).constData()) != 0 && !QFile::copy(path, alias))
        throw TovanError(QStringLiteral("the file cannot be read"));
    return readIni(alias);
}

// The lock every copy of Tovan takes around a read-merge-write of the file, so that no copy writes
// over a change another copy was told had landed.
QString writerLockPath(const QString& path) { return path + QStringLiteral(".writer-lock"); }

// Whether `name` is one of the temporaries this store makes beside the file "<file>":
// "<file>.writing-<base 36>" (writeDurably) or "<file>.writing-settings-<base 36>" (freshName).
bool isOwnTemporary(const QString& name, const QString& fileName)
{
    const QString prefix = fileName + QLatin1String(files::durableTemporaryInfix);
    if (!name.startsWith(prefix))
        return false;
    QStringView rest = QStringView(name).sliced(prefix.size());
    if (rest.startsWith(u"settings-"))
        rest = rest.sliced(9);
    return !rest.isEmpty() && rest.size() <= 13 && std::all_of(rest.begin(), rest.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z');
    });
}

// Leftovers of a copy that stopped mid-write. Every copy writes them only while it holds the
// writer lock: holding it, each one there is a leftover. Without it (another copy writes just now),
// only those too old to be of a write that runs.
void sweepStaleTemporaries(const QString& path)
{
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    if (!folder.exists())
        return;
    files::FileLock lock(writerLockPath(path));
    const bool alone = lock.tryLock() == files::FileLock::Outcome::taken;
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QStringList names = folder.entryList({info.fileName() + QLatin1String(files::durableTemporaryInfix) + u'*'},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isOwnTemporary(name, info.fileName()))
            continue;
        const QFileInfo stale(folder.filePath(name));
        // Only a regular file of that name: a link is left alone, whatever it points at.
        if (stale.isSymLink() || !stale.isFile())
            continue;
        if (alone || stale.lastModified().toUTC() < before)
            QFile::remove(stale.absoluteFilePath());
    }
}
} // namespace

// One background write: the changes it takes (and what to write when the file is gone), and,
// once it ran, the file's values as written or the failure.
struct UserDefaults::Write {
    QString path;
    QMap<QString, std::optional<QVariant>> changes;
    QMap<QString, QVariant> ifMissing;
    quint64 upTo = 0; // the last change it takes
    bool landed = false;
    QMap<QString, QVariant> written;
    QString failure;
    QString obstruction; // what the learner is told when something not ours blocks the lock
};

// What a waiter of written() reads, shared with it so the store may go first.
struct UserDefaults::Progress {
    quint64 attempted = 0; // the last change whose write ended, landed or not
    quint64 landed = 0;    // the last change known to be on disk
    async::Wakeup ended;
};

namespace userdefaults_detail {
namespace {
// The file as it is now (another copy may have written other keys), with this copy's changes; a
// file that went away while running is written anew from what this copy holds.
void writeFile(UserDefaults::Write& write)
{
    try {
        // Held from the reading to the rename: a copy that read before another wrote would put the
        // file back without that copy's change.
        files::FileLock lock(writerLockPath(write.path));
        const QString folderPath = QFileInfo(write.path).absolutePath();
        if (!QFileInfo::exists(folderPath))
            files::ensurePrivateFolder(folderPath);
        switch (lock.lock(UserDefaults::writerLockWaitMs)) {
        case files::FileLock::Outcome::taken: break;
        case files::FileLock::Outcome::held:
            throw TovanError(QStringLiteral("another copy of Tovan is writing the settings"));
        case files::FileLock::Outcome::unsupported:
            break; // nobody can hold one here: a lone copy writes as it did before the locks
        case files::FileLock::Outcome::failed:
            if (lock.obstruction()) {
                // Holding the home, this copy is the only writer: the block costs no setting.
                if (files::holdsHome()) {
                    qCWarning(lcDefaults).noquote() << "Writing the settings without their lock:"
                                                    << lock.obstructionText();
                    break;
                }
                write.obstruction = lock.obstructionText();
            }
            throw TovanError(QStringLiteral("the settings lock cannot be taken: ") + lock.errorString());
        }
        const QFileInfo file(write.path);
        if (file.exists() && !file.isReadable())
            throw TovanError(QStringLiteral("the file cannot be read"));
        QMap<QString, QVariant> merged = file.exists() ? readCurrentIni(write.path) : write.ifMissing;
        for (auto it = write.changes.begin(); it != write.changes.end(); ++it) {
            if (it.value())
                merged.insert(it.key(), *it.value());
            else
                merged.remove(it.key());
        }
        const std::optional<QByteArray> text = iniText(merged);
        files::writeDurably(write.path, text ? *text : iniBytes(write.path, merged), files::privateFile);
        write.written = std::move(merged);
        write.landed = true;
    } catch (const TovanError& error) {
        write.failure = error.message();
    } catch (const std::exception& error) {
        write.failure = QString::fromLocal8Bit(error.what());
    }
}
} // namespace
} // namespace userdefaults_detail
namespace ud = userdefaults_detail;

UserDefaults::UserDefaults(const QString& filePath)
    : m_path(filePath), m_progress(std::make_shared<Progress>()), m_context(std::make_unique<QObject>())
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QFileInfo::exists(folder) && !files::ensurePrivateFolder(folder))
        qCWarning(lcDefaults) << "The settings folder could not be created";
    enforcePermissions();
    sweepStaleTemporaries(filePath);
    // A damaged file gives what can still be read; the next write replaces it with that.
    m_values = readIni(filePath);
}

UserDefaults::~UserDefaults()
{
    // Past the application's end Qt's own settings machinery is gone, and QSettings would crash.
    if (QCoreApplication::instance())
        sync();
    else
        m_writer.waitForIdle();
    // A waiter still waiting hears the last outcome.
    m_progress->attempted = m_changes;
    Q_EMIT m_progress->ended.fire();
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults([] {
        if (!standardPathOverride().isEmpty())
            return standardPathOverride();
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/defaults.ini");
    }());
    // This store outlives the application: what is unwritten, or what the disk refused, is written
    // while the application still stands.
    static const bool lastTry = [] {
        qAddPostRoutine([] { defaults.sync(); });
        return true;
    }();
    Q_UNUSED(lastTry);
    return defaults;
}

void UserDefaults::setStandardPath(const QString& filePath) { standardPathOverride() = filePath; }

QVariant UserDefaults::value(const QString& key) const { return m_values.value(storageKey(key)); }

QString UserDefaults::string(const QString& key) const { return value(key).toString(); }

std::optional<QString> UserDefaults::optionalString(const QString& key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

QByteArray UserDefaults::data(const QString& key) const { return value(key).toByteArray(); }

bool UserDefaults::contains(const QString& key) const { return m_values.contains(storageKey(key)); }

bool UserDefaults::setValue(const QString& key, const QVariant& value)
{
    const QString stored = storageKey(key);
    m_values.insert(stored, value);
    change(stored, value);
    return true;
}

bool UserDefaults::remove(const QString& key)
{
    const QString stored = storageKey(key);
    // Nothing to take away: no write (each is a checked, synced rewrite of the file).
    if (!m_values.contains(stored) && !m_unwritten.contains(stored))
        return true;
    m_values.remove(stored);
    change(stored, std::nullopt);
    return true;
}

QStringList UserDefaults::keys() const
{
    QStringList out;
    for (const QString& stored : m_values.keys())
        out.push_back(callerKey(stored));
    return out;
}

void UserDefaults::change(const QString& stored, std::optional<QVariant> value)
{
    m_unwritten.insert(stored, {std::move(value), ++m_changes});
    scheduleWrite();
}

void UserDefaults::scheduleWrite()
{
    // The changes of this turn go out together; those made while a write runs follow it in one.
    if (m_writeScheduled || m_running)
        return;
    if (!QCoreApplication::instance()) {
        sync();
        return;
    }
    m_writeScheduled = true;
    QTimer::singleShot(0, m_context.get(), [this] {
        m_writeScheduled = false;
        startWrite();
    });
}

std::shared_ptr<UserDefaults::Write> UserDefaults::makeWrite() const
{
    auto write = std::make_shared<Write>();
    write->path = m_path;
    for (auto it = m_unwritten.begin(); it != m_unwritten.end(); ++it)
        write->changes.insert(it.key(), it->value);
    write->ifMissing = m_values;
    write->upTo = m_changes;
    return write;
}

void UserDefaults::startWrite()
{
    if (m_running || m_unwritten.isEmpty())
        return;
    std::shared_ptr<Write> write = makeWrite();
    m_running = write;
    // The context outlives every job: the store waits for its writer before letting it go.
    QObject* context = m_context.get();
    m_writer.post([this, write, context] {
        ud::writeFile(*write);
        // Dropped when the store goes first; its destructor takes the outcome itself.
        QMetaObject::invokeMethod(
            context, [this, write] { finishWrite(write); }, Qt::QueuedConnection);
    });
}

void UserDefaults::finishWrite(std::shared_ptr<Write> write)
{
    if (write != m_running)
        return; // taken already, by sync()
    m_running.reset();
    bool writtenAgain = false;
    if (write->landed) {
        // What came after it stays unwritten, laid over the file as written.
        m_unwritten.removeIf([&](const auto& entry) { return entry->change <= write->upTo; });
        m_values = write->written;
        for (auto it = m_unwritten.begin(); it != m_unwritten.end(); ++it) {
            if (it->value)
                m_values.insert(it.key(), *it->value);
            else
                m_values.remove(it.key());
        }
        writtenAgain = std::exchange(m_lastWriteFailed, false);
        m_lastObstruction.clear();
        m_progress->landed = write->upTo;
    } else {
        m_lastObstruction = write->obstruction;
        qCWarning(lcDefaults) << "The settings file could not be written:" << write->failure;
    }
    m_progress->attempted = std::max(m_progress->attempted, write->upTo);
    // A change made while it ran goes now; one the disk refused goes with the next change.
    const bool newer = std::any_of(m_unwritten.cbegin(), m_unwritten.cend(),
                                   [&](const Unwritten& entry) { return entry.change > write->upTo; });
    if (newer)
        scheduleWrite();
    Q_EMIT m_progress->ended.fire();
    if (!write->landed && !std::exchange(m_lastWriteFailed, true) && m_onWriteFailure)
        m_onWriteFailure();
    if (writtenAgain && m_onWrittenAgain)
        m_onWrittenAgain();
}

bool UserDefaults::sync()
{
    m_writer.waitForIdle();
    if (m_running)
        finishWrite(m_running);
    if (m_unwritten.isEmpty())
        return true;
    std::shared_ptr<Write> write = makeWrite();
    m_running = write;
    ud::writeFile(*write);
    finishWrite(write);
    return m_unwritten.isEmpty();
}

QCoro::Task<bool> UserDefaults::written()
{
    const quint64 wanted = m_changes;
    const std::shared_ptr<Progress> progress = m_progress;
    while (progress->attempted < wanted)
        co_await async::signalled(&progress->ended, &async::Wakeup::fire);
    co_return progress->landed >= wanted;
}

void UserDefaults::enforcePermissions() const
{
    if (QFile::exists(m_path))
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace tovan
