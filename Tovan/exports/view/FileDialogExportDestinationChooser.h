#pragma once

#include "exports/model/ExportDestinationChoosing.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QFileDialog;

namespace tovan {

// Asks for the export's place in the desktop's save dialog: the Downloads folder first (else
// Documents, else home, never the process's working folder), the accept
// button "Export", and the extension as the default suffix, so the overwrite question is about the
// name that will really be written.
class FileDialogExportDestinationChooser final : public ExportDestinationChoosing {
public:
    explicit FileDialogExportDestinationChooser(QWidget* parent = nullptr) : m_parent(parent) {}

    QCoro::Task<std::optional<QString>> destination(QString suggestedName, QString extension) override;

    // Sets the dialog up as `destination` shows it; for the tests, which answer it themselves.
    static void configure(QFileDialog& dialog, const QString& suggestedName, const QString& extension);

    // Test seam: called with each dialog once it is open.
    std::function<void(QFileDialog&)> onOpened;

private:
    QPointer<QWidget> m_parent;
};

} // namespace tovan
