#include "foundation/UserDefaults.h"

#include "foundation/DurableFile.h"
#include "foundation/PrivateFiles.h"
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

#include <unistd.h>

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

// Leftovers of a copy that stopped mid-write.
void sweepStaleTemporaries(const QString& path)
{
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QStringList names = folder.entryList({info.fileName() + QLatin1String(files::durableTemporaryInfix) + u'*'},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QFileInfo stale(folder.filePath(name));
        if (stale.lastModified().toUTC() < before)
            QFile::remove(stale.absoluteFilePath());
    }
}
} // namespace

UserDefaults::UserDefaults(const QString& filePath) : m_path(filePath)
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
    if (!m_unwritten.isEmpty() && QCoreApplication::instance())
        sync();
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults([] {
        if (!standardPathOverride().isEmpty())
            return standardPathOverride();
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/defaults.ini");
    }());
    // This store outlives the application: what the disk refused gets its last try while the
    // application still stands.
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
    m_unwritten.insert(stored, value);
    return write();
}

bool UserDefaults::remove(const QString& key)
{
    const QString stored = storageKey(key);
    // Nothing to take away: no write (each is a checked, synced rewrite of the file).
    if (!m_values.contains(stored) && !m_unwritten.contains(stored))
        return true;
    m_values.remove(stored);
    m_unwritten.insert(stored, std::nullopt);
    return write();
}

QStringList UserDefaults::keys() const
{
    QStringList out;
    for (const QString& stored : m_values.keys())
        out.push_back(callerKey(stored));
    return out;
}

bool UserDefaults::sync() { return m_unwritten.isEmpty() || write(); }

bool UserDefaults::write()
{
    try {
        // The file as it is now (another copy may have written other keys), with this copy's changes;
        // a file that went away while running is written anew from what this copy holds.
        const QFileInfo file(m_path);
        if (file.exists() && !file.isReadable())
            throw TovanError(QStringLiteral("the file cannot be read"));
        QMap<QString, QVariant> merged = file.exists() ? readCurrentIni(m_path) : m_values;
        for (auto it = m_unwritten.begin(); it != m_unwritten.end(); ++it) {
            if (it.value())
                merged.insert(it.key(), *it.value());
            else
                merged.remove(it.key());
        }
        const QString folder = QFileInfo(m_path).absolutePath();
        if (!QFileInfo::exists(folder))
            files::ensurePrivateFolder(folder);
        files::writeDurably(m_path, iniBytes(m_path, merged), files::privateFile);
        m_values = std::move(merged);
        m_unwritten.clear();
        m_lastWriteFailed = false;
        return true;
    } catch (const TovanError& error) {
        qCWarning(lcDefaults) << "The settings file could not be written:" << error.message();
        if (!std::exchange(m_lastWriteFailed, true) && m_onWriteFailure)
            m_onWriteFailure();
        return false;
    }
}

void UserDefaults::enforcePermissions() const
{
    if (QFile::exists(m_path))
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace tovan
