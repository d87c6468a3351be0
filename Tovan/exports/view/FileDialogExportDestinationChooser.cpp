#include "exports/view/FileDialogExportDestinationChooser.h"

#include "foundation/Async.h"
#include "foundation/SignalAwait.h"
#include "ui-kit/FileDialogFolder.h"

#include <QFileDialog>

namespace tovan {

void FileDialogExportDestinationChooser::configure(QFileDialog& dialog, const QString& suggestedName,
                                                   const QString& extension)
{
    // A fresh account often has no Downloads folder; the dialog would then open where Tovan was started.
    dialog.setDirectory(fileDialogStartFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(QStringLiteral("Save Tovan Export"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
    dialog.setNameFilter(QStringLiteral("*.") + extension);
    // The suffix is added before the dialog asks about replacing, so it asks about the final name.
    dialog.setDefaultSuffix(extension);
    dialog.selectFile(strippingFileExtension(suggestedName, extension));
}

QCoro::Task<std::optional<QString>> FileDialogExportDestinationChooser::destination(QString suggestedName,
                                                                                  QString extension)
{
    QPointer<QFileDialog> dialog = new QFileDialog(m_parent.data());
    configure(*dialog, suggestedName, extension);
    // Its own window, not a sheet of the workspace's (open() would make it window-modal).
    dialog->setWindowModality(Qt::ApplicationModal);
    auto* wake = new async::Wakeup;
    QObject::connect(dialog.data(), &QDialog::finished, wake, &async::Wakeup::fire);
    QObject::connect(dialog.data(), &QObject::destroyed, wake, &async::Wakeup::fire);
    dialog->show();
    if (onOpened)
        onOpened(*dialog);
    if (dialog && dialog->isVisible())
        co_await async::signalled(wake, &async::Wakeup::fire);
    wake->deleteLater();
    std::optional<QString> chosen;
    if (dialog && dialog->result() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = normalizedExportDestination(dialog->selectedFiles().constFirst(), extension);
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

} // namespace tovan
