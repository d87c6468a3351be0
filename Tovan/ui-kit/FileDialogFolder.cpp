/*
 * Walks the candidates in order and returns the first usable folder.
 */
#include "ui-kit/FileDialogFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace tovan {

QString fileDialogStartFolder(QStringList candidates)
{
    if (candidates.isEmpty())
        candidates = {QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
    // The empty test comes first because QDir takes an empty path as the current directory, which
    // would pass exists().
    for (const QString& folder : candidates)
        if (!folder.isEmpty() && QDir(folder).exists())
            return folder;
    return QDir::homePath();
}

} // namespace tovan
