/*
 * Builds the update dialogs in two steps: static functions turn versions, reasons and paths into
 * texts, and makeBox puts those texts into a message box. The notices all go through inform, while
 * the offer adds its own buttons and passes the choice to a callback. Boxes are opened without
 * blocking, so the caller continues before the user has answered.
 */
#include "app/UpdateDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace tovan::updates {

namespace {
const QString& title()
{
    static const QString value = QStringLiteral("Software Update");
    return value;
}
} // namespace

UpdateMessage UpdateDialogs::offerMessage(const UpdateOffer& offer)
{
    // With version 2.1 offered and 2.0 running, the text names 2.1 and the informative text names
    // 2.0.
    return {title(), QStringLiteral("Tovan %1 is available.").arg(offer.version),
            QStringLiteral("You have version %1. Download the new version now? Tovan checks its signature and then "
                           "shows the file in your file manager, so you can install it from there.")
                .arg(offer.runningVersion)};
}

UpdateMessage UpdateDialogs::upToDateMessage(const QString& runningVersion)
{
    return {title(), QStringLiteral("You’re up to date."),
            QStringLiteral("Tovan %1 is the newest version available.").arg(runningVersion)};
}

UpdateMessage UpdateDialogs::checkFailedMessage(const QString& reason)
{
    // The reason comes first and a sentence follows it, so it should be a full sentence: "No
    // connection." gives "No connection. Try again later."
    return {title(), QStringLiteral("Tovan couldn’t check for updates."),
            QStringLiteral("%1 Try again later.").arg(reason)};
}

UpdateMessage UpdateDialogs::downloadFailedMessage(const QString& reason)
{
    return {title(), QStringLiteral("Tovan couldn’t download the update."),
            QStringLiteral("%1 Nothing was installed.").arg(reason)};
}

UpdateMessage UpdateDialogs::verificationFailedMessage(const QString& version)
{
    return {title(), QStringLiteral("The update couldn’t be verified."),
            QStringLiteral("The file downloaded for Tovan %1 doesn’t carry a valid signature, so it was deleted. "
                           "Nothing was installed.")
                .arg(version)};
}

UpdateMessage UpdateDialogs::downloadedMessage(const QString& version, const QString& filePath)
{
    // The path is inserted by a single arg call, so a percent sign and digit inside it are not
    // replaced again.
    return {title(), QStringLiteral("Tovan %1 has been downloaded.").arg(version),
            QStringLiteral("Its signature has been verified. The file is shown in your file manager; install it "
                           "from there. Tovan doesn’t open or run downloaded files.\n\n%1")
                .arg(filePath)};
}

QMessageBox* UpdateDialogs::makeBox(const UpdateMessage& message)
{
    // With no active window the parent is null and the box stands as a window of its own.
    auto* box = new QMessageBox(QApplication::activeWindow());
    // No caller keeps the box, so closing it must also free it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(message.title);
    box->setText(message.text);
    box->setInformativeText(message.informativeText);
    // QMessageBox leaves its informative label in AutoText, which would render markup.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    return box;
}

void UpdateDialogs::inform(const UpdateMessage& message, bool warning)
{
    QMessageBox* box = makeBox(message);
    box->setIcon(warning ? QMessageBox::Warning : QMessageBox::Information);
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
}

void UpdateDialogs::offerUpdate(const UpdateOffer& offer, std::function<void(bool download)> answer)
{
    QMessageBox* box = makeBox(offerMessage(offer));
    box->setIcon(QMessageBox::Information);
    QPushButton* download = box->addButton(QStringLiteral("Download"), QMessageBox::AcceptRole);
    QPushButton* later = box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    box->setDefaultButton(download);
    box->setEscapeButton(later);
    // The shared pointer lets the handler empty the stored callback, although the lambda's own
    // captures are const.
    auto once = std::make_shared<std::function<void(bool)>>(std::move(answer));
    QObject::connect(box, &QMessageBox::finished, box, [box, download, once] {
        if (!*once)
            return;
        // The callback is moved out and the stored one cleared before the call, so a second
        // finish, even one caused by the callback itself, finds nothing to run.
        auto fn = std::move(*once);
        *once = nullptr;
        // Only the Download button answers true; Not Now and Escape, which is mapped to it, answer
        // false.
        fn(box->clickedButton() == download);
    });
    box->open();
}

void UpdateDialogs::showUpToDate(const QString& runningVersion) { inform(upToDateMessage(runningVersion), false); }
void UpdateDialogs::showCheckFailed(const QString& reason) { inform(checkFailedMessage(reason), true); }
void UpdateDialogs::showDownloadFailed(const QString& reason) { inform(downloadFailedMessage(reason), true); }
void UpdateDialogs::showVerificationFailed(const QString& version)
{
    inform(verificationFailedMessage(version), true);
}
void UpdateDialogs::showDownloaded(const QString& version, const QString& filePath)
{
    inform(downloadedMessage(version, filePath), false);
}

} // namespace tovan::updates
