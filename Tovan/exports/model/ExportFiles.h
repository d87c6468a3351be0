#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUuid>

#include <stop_token>

// Writing a downloaded export where the learner chose, and removing the download afterwards.
namespace tovan::exportFiles {

// The hidden file beside `destination` that the export is copied into first:
// "." + its name + ".tovan-" + the upper-case id, the name shortened at a character boundary when
// the whole would not fit 255 bytes.
QString siblingPath(const QString& destination, const QUuid& id);

// Copies `downloadedFile` into a hidden sibling of `destination` on a worker thread, checking
// `stop` between pieces; then, on the calling (main) thread, after a last check, renames the sibling
// over the destination in one step (an existing file is replaced and keeps its permissions). A
// failure throws FileSystemError, a stop TaskCancelledError; either way the sibling is removed and
// an existing file at the destination is untouched. The downloaded file is copied, not moved.
QCoro::Task<void> writeDownloadedExport(QString downloadedFile, QString destination, std::stop_token stop = {});

// Removes the folder that holds the downloaded file (its own folder under the parking folder),
// ignoring errors; a file anywhere else is left alone.
void removeDownloadedExport(const QString& downloadedFile);

} // namespace tovan::exportFiles
