#include "foundation/PrivateFiles.h"

#include "foundation/TovanError.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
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

void setRootOverride(const QString& root) { rootOverride() = root; }

bool ensurePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, privateFolder);
}

QString applicationSupportLocation()
{
    return rootOverride().isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                    : rootOverride() + QStringLiteral("/support");
}

QString applicationSupport()
{
    const QString path = applicationSupportLocation();
    ensurePrivateFolder(path);
    return path;
}

QString temporaryFolder(const QString& purpose)
{
    const QString base = rootOverride().isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                             : rootOverride() + QStringLiteral("/cache");
    ensurePrivateFolder(base);
    const QString path = base + QStringLiteral("/tmp/") + purpose;
    ensurePrivateFolder(base + QStringLiteral("/tmp"));
    ensurePrivateFolder(path);
    return path;
}

void writeAtomically(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TovanError(QStringLiteral("Tovan couldn’t save the file: %1").arg(file.errorString()));
    if (!file.setPermissions(permissions)) {
        file.cancelWriting();
        throw TovanError(QStringLiteral("Tovan couldn’t protect the file it was saving."));
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        throw TovanError(QStringLiteral("Tovan couldn’t save the file: %1").arg(file.errorString()));
    }
    if (!file.commit())
        throw TovanError(QStringLiteral("Tovan couldn’t save the file: %1").arg(file.errorString()));
}

bool removeFolder(const QString& path)
{
    QDir dir(path);
    if (!dir.exists())
        return true;
    return dir.removeRecursively();
}

} // namespace tovan::files
