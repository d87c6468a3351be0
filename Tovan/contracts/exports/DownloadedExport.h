#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

namespace tovan {

// A rendered export parked in a folder of its own until the media model writes it in place.
struct DownloadedExport {
    QUrl temporaryFileURL; // the parked copy (a file URL)
    QString filename;          // the parked file's name
    QString mimeType;
    QDateTime snapshotAt;
    QString contentFingerprint;

    friend bool operator==(const DownloadedExport&, const DownloadedExport&) = default;
};

} // namespace tovan
