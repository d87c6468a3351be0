#pragma once

#include "backend/client/RailwayRequest.h"
#include "contracts/exports/DownloadedExport.h"
#include "contracts/exports/ExportRequests.h"
#include "contracts/exports/WorkspaceExportOptions.h"

#include <QDateTime>
#include <QString>

namespace tovan {

inline constexpr std::chrono::milliseconds exportDownloadTimeout{300000};
// The most an export may be once its coding is undone: a small body that expands past it is refused
// as too large instead of filling the disk.
inline constexpr qint64 exportMaximumBytes = qint64(4) << 30;

// GET /v1/workspaces/{id}/exports/options. Options of another schema, contract or renderer, or with
// a fingerprint that is not 64 lower-case hex digits, are unsupportedExportContract. The options'
// workspace is not compared here (the media model does that).
QCoro::Task<WorkspaceExportOptions> fetchExportOptions(RailwayAPIClient client, QUuid workspaceID,
                                                       std::stop_token stop = {});

// POST …/exports/study-guide and …/exports/anki: the rendered file, parked in a folder of its own.
// Both download alike: one refresh on 401; a 404 with an error body is `server` with the body's
// code, message and retryable flag unmapped; other error replies go through validateResponse. On
// 2xx the API contract header, the endpoint contract header (compared directly with
// "learning-export-v1", the body is not read for it) and the export headers are checked before
// anything is parked. The body streams into a file as it arrives, never into memory (only an error
// body is read); that file is gone when the call ends, whatever the ending: once parked it is
// moved into the export's own folder, otherwise it is removed. Whether the body is kept, and what a
// refusal says, is download::checkWhole's: the length it announced or its coding's checked end
// proves the transfer, else its format's own end; a ZIP's entries and a Markdown guide's UTF-8 are
// checked either way. The body is undone, written and judged off the main thread.
QCoro::Task<DownloadedExport> downloadStudyGuide(RailwayAPIClient client, QUuid workspaceID,
                                                 StudyGuideExportRequest request, std::stop_token stop = {});
QCoro::Task<DownloadedExport> downloadAnkiDeck(RailwayAPIClient client, QUuid workspaceID, AnkiExportRequest request,
                                               std::stop_token stop = {});


// What the export headers give once every one is present and passes (header names match without
// regard to case, values are taken as they came); anything else is unsupportedExportContract.
struct ExportReplyHeaders {
    QDateTime snapshotAt;
    QString contentFingerprint;
};
ExportReplyHeaders checkExportHeaders(const RailwayHTTPResponse& response);

// The folder downloads are parked in (per user, 0700); the account purge removes it.
QString exportParkingFolder();

namespace railwayRequests {
RailwayRequest fetchExportOptions(const QUuid& workspaceID);
RailwayRequest downloadStudyGuide(const QUuid& workspaceID, const StudyGuideExportRequest& request);
RailwayRequest downloadAnkiDeck(const QUuid& workspaceID, const AnkiExportRequest& request);
} // namespace railwayRequests

} // namespace tovan
