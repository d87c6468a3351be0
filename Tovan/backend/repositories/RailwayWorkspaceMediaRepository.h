#pragma once

#include "backend/RailwayAPIClient.h"
#include "backend/repositories/WorkspaceMediaRepository.h"

namespace tovan {

// The media model's repository over the backend client: each operation forwards to the export call
// of the same name, unchanged.
class RailwayWorkspaceMediaRepository final : public WorkspaceMediaRepository {
public:
    explicit RailwayWorkspaceMediaRepository(RailwayAPIClient client) : m_client(std::move(client)) {}

    const RailwayAPIClient& client() const { return m_client; }

    QCoro::Task<WorkspaceExportOptions> fetchExportOptions(QUuid workspaceID, std::stop_token stop = {}) const override;
    QCoro::Task<DownloadedExport> downloadStudyGuide(QUuid workspaceID, StudyGuideExportRequest request,
                                                     std::stop_token stop = {}) const override;
    QCoro::Task<DownloadedExport> downloadAnkiDeck(QUuid workspaceID, AnkiExportRequest request,
                                                   std::stop_token stop = {}) const override;

private:
    RailwayAPIClient m_client;
};

} // namespace tovan
