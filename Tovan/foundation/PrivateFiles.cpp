/*
 * Picks the support and temporary folders, makes folders private to their owner, and writes files
 * or removes folders at given paths. Both locations read one shared root override on each call, so
 * paths handed out earlier do not follow a later change.
 */
#include "foundation/PrivateFiles.h"

#include "foundation/DurableFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tovan::files {

namespace {
QString& rootOverride()
{
    static QString root;
    return root;
}
constexpr QFileDevice::Permissions privateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
} // namespace

// An empty root brings back the standard locations.
void setRootOverride(const QString& root) { rootOverride() = root; }

bool ensurePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    // Only the last folder of the path is narrowed; parents that mkpath makes keep default
    // permissions.
    return QFile::setPermissions(path, privateFolder);
}

QString applicationSupportLocation()
{
    return rootOverride().isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                    : rootOverride() + QStringLiteral("/support");
}

QString temporaryFolder(const QString& purpose)
{
    const QString base = rootOverride().isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                             : rootOverride() + QStringLiteral("/cache");
    // Each level is made in turn so that each becomes private: root "/r" and purpose "x" give
    // "/r/cache", "/r/cache/tmp", "/r/cache/tmp/x".
    ensurePrivateFolder(base);
    const QString path = base + QStringLiteral("/tmp/") + purpose;
    ensurePrivateFolder(base + QStringLiteral("/tmp"));
    ensurePrivateFolder(path);
    return path;
}

void writeAtomically(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Not QSaveFile: in Qt 6.4 its commit() can report success on a full disk.
    writeDurably(path, bytes, permissions);
}

bool removeFolder(const QString& path)
{
    QDir dir(path);
    // A folder already gone counts as removed.
    if (!dir.exists())
        return true;
    return dir.removeRecursively();
}

} // namespace tovan::files
