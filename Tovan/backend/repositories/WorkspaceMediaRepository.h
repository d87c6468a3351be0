#pragma once

#include "contracts/exports/DownloadedExport.h"
#include "contracts/exports/ExportRequests.h"
#include "contracts/exports/WorkspaceExportOptions.h"

#include <QCoro/QCoroTask>
#include <QUuid>

#include <stop_token>

namespace tovan {

// What the media model asks of the backend. Each may fail with RailwayClientError, TransportError,
// FileSystemError (parking the download) or TaskCancelledError (the stop token fired).
class WorkspaceMediaRepository {
public:
    virtual ~WorkspaceMediaRepository() = default;

    virtual QCoro::Task<WorkspaceExportOptions> fetchExportOptions(QUuid workspaceID, std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<DownloadedExport> downloadStudyGuide(QUuid workspaceID, StudyGuideExportRequest request,
                                                             std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<DownloadedExport> downloadAnkiDeck(QUuid workspaceID, AnkiExportRequest request,
                                                           std::stop_token stop = {}) const = 0;
};

} // namespace tovan
