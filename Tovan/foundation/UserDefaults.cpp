#include "foundation/UserDefaults.h"

#include "foundation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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
} // namespace

UserDefaults::UserDefaults(const QString& filePath) : m_path(filePath)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QFileInfo::exists(folder) && !files::ensurePrivateFolder(folder))
        qCWarning(lcDefaults) << "The settings folder could not be created";
    // Create the file private before QSettings ever writes it; its atomic rewrite keeps the mode.
    if (!QFile::exists(filePath)) {
        QFile f(filePath);
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }
    enforcePermissions();
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

UserDefaults::~UserDefaults()
{
    if (m_settings)
        sync();
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults([] {
        if (!standardPathOverride().isEmpty())
            return standardPathOverride();
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/defaults.ini");
    }());
    return defaults;
}

void UserDefaults::setStandardPath(const QString& filePath) { standardPathOverride() = filePath; }

QVariant UserDefaults::value(const QString& key) const { return m_settings->value(storageKey(key)); }

QString UserDefaults::string(const QString& key) const { return value(key).toString(); }

std::optional<QString> UserDefaults::optionalString(const QString& key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

QByteArray UserDefaults::data(const QString& key) const { return value(key).toByteArray(); }

bool UserDefaults::contains(const QString& key) const { return m_settings->contains(storageKey(key)); }

void UserDefaults::recoverFromFailedWrite()
{
    if (!m_failed)
        return;
    m_failed = false;
    m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
}

bool UserDefaults::setValue(const QString& key, const QVariant& value)
{
    recoverFromFailedWrite();
    m_settings->setValue(storageKey(key), value);
    return sync();
}

bool UserDefaults::remove(const QString& key)
{
    recoverFromFailedWrite();
    m_settings->remove(storageKey(key));
    return sync();
}

int UserDefaults::removeWithPrefix(const QString& prefix)
{
    recoverFromFailedWrite();
    int removed = 0;
    for (const QString& stored : m_settings->allKeys()) {
        if (callerKey(stored).startsWith(prefix)) {
            m_settings->remove(stored);
            ++removed;
        }
    }
    if (removed)
        sync();
    return removed;
}

QStringList UserDefaults::keys() const
{
    QStringList out;
    for (const QString& stored : m_settings->allKeys())
        out.push_back(callerKey(stored));
    return out;
}

bool UserDefaults::sync()
{
    m_settings->sync();
    enforcePermissions();
    const QSettings::Status status = m_settings->status();
    if (status == QSettings::NoError)
        return true;
    qCWarning(lcDefaults) << "The settings file could not be written:"
                          << (status == QSettings::AccessError ? "no access" : "bad format");
    // QSettings keeps its first error for good: the next write starts over with a fresh one.
    m_failed = true;
    return false;
}

void UserDefaults::enforcePermissions() const
{
    if (QFile::exists(m_path))
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace tovan
