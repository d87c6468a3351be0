/*
 * Puts a chosen path into the one form exports are written to, stripping repeated extensions
 * before adding a single one back.
 */
#include "exports/model/ExportDestinationChoosing.h"

#include <QDir>
#include <QFileInfo>

namespace tovan {

QString strippingFileExtension(const QString& name, const QString& extension)
{
    const QString suffix = u'.' + extension.toLower();
    QString result = name;
    // The strict size test keeps at least one character, so normalizing ".pdf" with "pdf" gives
    // ".pdf.pdf".
    while (suffix.size() < result.size() && result.toLower().endsWith(suffix))
        result.chop(suffix.size());
    return result;
}

QString normalizedExportDestination(const QString& chosenPath, const QString& extension)
{
    const QFileInfo info(chosenPath);
    const QString name = strippingFileExtension(info.fileName(), extension) + u'.' + extension;
    return QDir(info.path()).filePath(name);
}

} // namespace tovan
