/*
 * Copies a downloaded export to a hidden file next to its destination, renames it into place, and
 * later deletes the download's folder. The slow copy runs on a worker and reports back through a
 * plain value; the coroutine then decides on its own thread whether to throw, discard the copy or
 * rename it. Copying beside the destination keeps both names in one folder, so the final step is a
 * plain rename and a half-written file never appears under the chosen name.
 */
#include "exports/model/ExportFiles.h"

#include "backend/client/ExportFileNames.h"
#include "backend/client/RailwayExportCalls.h"
#include "foundation/FileSystemError.h"
#include "foundation/PrivateFiles.h"
#include "foundation/UuidText.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace tovan::exportFiles {

namespace {

// One mebibyte. The stop token is tested once per piece, so this bounds how much is still copied
// after a stop request.
constexpr qint64 copyChunkBytes = 1 << 20;

// What the worker hands back instead of throwing. The default value means a finished copy, which
// is what `return {}` yields.
struct CopyOutcome {
    enum class Way { copied, cancelled, failed };
    Way way = Way::copied;
    FileSystemError::Operation operation = FileSystemError::Operation::copy;
    QString path;
    QString detail;
};

CopyOutcome failed(FileSystemError::Operation operation, const QString& path, const QString& detail)
{
    return {CopyOutcome::Way::failed, operation, path, detail};
}

// Runs on a worker: nothing here touches an object of the main thread.
CopyOutcome copyInPieces(const QString& from, const QString& to, std::stop_token stop)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return failed(FileSystemError::Operation::read, from, source.errorString());
    QFile target(to);
    // NewOnly makes the open fail when the name is already taken, so the copy cannot overwrite an
    // existing file.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return failed(FileSystemError::Operation::create, to, target.errorString());
    QByteArray buffer(copyChunkBytes, Qt::Uninitialized);
    for (;;) {
        if (stop.stop_requested())
            return {CopyOutcome::Way::cancelled, FileSystemError::Operation::copy, {}, {}};
        const qint64 read = source.read(buffer.data(), buffer.size());
        if (read < 0)
            return failed(FileSystemError::Operation::read, from, source.errorString());
        if (read == 0)
            break;
        if (target.write(buffer.constData(), read) != read)
            return failed(FileSystemError::Operation::write, to, target.errorString());
    }
    // On disk before the rename makes it the learner's file.
    if (!target.flush() || ::fsync(target.handle()) != 0)
        return failed(FileSystemError::Operation::write, to, target.errorString());
    target.close();
    return {};
}

} // namespace

QString siblingPath(const QString& destination, const QUuid& id)
{
    const QFileInfo info(destination);
    const QString tail = QStringLiteral(".tovan-") + uuid::upper(id);
    // Bytes left for the shortened name after the leading dot and the tail. With a 36-character id
    // the tail takes 7 + 36 = 43 bytes, so a limit of 255 leaves 255 - 1 - 43 = 211.
    const int room = exportFileNames::maximumFileNameBytes - 1 - int(tail.toUtf8().size());
    const QString name = exportFileNames::prefixFittingBytes(info.fileName(), room);
    return QDir(info.path()).filePath(u'.' + name + tail);
}

QCoro::Task<void> writeDownloadedExport(QString downloadedFile, QString destination, std::stop_token stop)
{
    const QString sibling = siblingPath(destination, uuid::make());
    // Built outside the co_await expression: g++ 12 mishandles temporaries with captures there.
    QFuture<CopyOutcome> copying = QtConcurrent::run(&copyInPieces, downloadedFile, sibling, stop);
    const CopyOutcome outcome = co_await copying;
    const auto discardSibling = [&sibling] { QFile::remove(sibling); };
    if (outcome.way == CopyOutcome::Way::failed) {
        discardSibling();
        throw FileSystemError(outcome.operation, outcome.path, outcome.detail);
    }
    // The token is asked again because a stop may arrive after the worker's last test, when the
    // copy itself has succeeded.
    if (outcome.way == CopyOutcome::Way::cancelled || stop.stop_requested()) {
        discardSibling();
        throw TaskCancelledError();
    }
    // Asked before the rename, because afterwards the destination exists either way. The answer
    // also picks the operation named in the error.
    const bool replacing = QFileInfo::exists(destination);
    if (replacing)
        QFile::setPermissions(sibling, QFile::permissions(destination));
    // rename(2) swaps the file in one step; QFile::rename refuses an existing target.
    if (::rename(QFile::encodeName(sibling).constData(), QFile::encodeName(destination).constData()) != 0) {
        // Read before the sibling is removed, since that call may overwrite errno.
        const QString detail = QString::fromLocal8Bit(std::strerror(errno));
        discardSibling();
        throw FileSystemError(replacing ? FileSystemError::Operation::replace : FileSystemError::Operation::move,
                              destination, detail);
    }
}

void removeDownloadedExport(const QString& downloadedFile)
{
    // Only a download's own folder under the parking folder goes: a path from anywhere else must
    // never take a folder of the learner's with it.
    const QFileInfo folder(QFileInfo(downloadedFile).absolutePath());
    const QString parking = QFileInfo(exportParkingFolder()).canonicalFilePath();
    // canonicalFilePath is empty for a folder that does not exist; without the first test, two
    // missing folders would compare equal. Only a direct child of the parking folder passes.
    if (parking.isEmpty() || QFileInfo(folder.absolutePath()).canonicalFilePath() != parking)
        return;
    files::removeFolder(folder.absoluteFilePath());
}

} // namespace tovan::exportFiles
