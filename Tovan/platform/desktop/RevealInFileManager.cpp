/*
 * Asks the desktop's file manager over the session bus to show a file, and falls back to opening
 * its folder. Without a bus the fallback runs at once; otherwise it waits for an error reply to
 * the asynchronous call.
 */
#include "platform/desktop/RevealInFileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReveal, "Tovan.Desktop")

namespace tovan {

namespace {
const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

void openContainingFolder(const QString& filePath, const std::function<bool(const QUrl&)>& openFolder,
                          const std::function<void()>& unavailable)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(filePath).absolutePath());
    // A given opener's answer is final: when it returns false, the desktop's handler is not tried
    // as well.
    const bool opened = openFolder ? openFolder(folder) : QDesktopServices::openUrl(folder);
    if (opened)
        return;
    qCWarning(lcReveal) << "No file manager took the exported file's folder";
    if (unavailable)
        unavailable();
}
} // namespace

void revealInFileManager(const QString& filePath, std::function<bool(const QUrl&)> openFolder,
                         std::function<void()> unavailable)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(filePath, openFolder, unavailable);
        return;
    }
    // Asked without a look-up first: the bus starts an activatable file manager itself, and an
    // absent one answers with an error, which falls back to the folder.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("ShowItems"));
    // ShowItems takes URIs, not paths, so a space in the name travels as %20. The second argument
    // is a startup ID, left empty.
    call << QStringList{QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The watcher has no parent and deletes itself once answered. The callbacks move into the
    // lambda and may run after this function has returned, so what they refer to must live until
    // then.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, filePath, openFolder = std::move(openFolder), unavailable = std::move(unavailable)] {
                         watcher->deleteLater();
                         if (watcher->isError())
                             openContainingFolder(filePath, openFolder, unavailable);
                     });
}

} // namespace tovan
