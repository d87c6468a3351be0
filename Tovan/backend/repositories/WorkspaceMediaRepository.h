#pragma once

#include <QCoro/QCoroTask>
#include <QUuid>

#include <stop_token>

namespace tovan {

// Export types of the exports area.
struct WorkspaceExportOptions;
struct StudyGuideExportRequest;
struct AnkiExportRequest;
struct DownloadedExport;

// What the media model asks: the export options and the two downloads.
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
