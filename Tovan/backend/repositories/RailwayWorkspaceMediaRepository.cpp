/*
 * Connects the media repository to the export calls: the methods are ordinary functions that
 * return the Task of a free function directly, so no second coroutine wraps it and its errors
 * reach the caller as they are.
 */
#include "backend/repositories/RailwayWorkspaceMediaRepository.h"

#include "backend/client/RailwayExportCalls.h"

namespace tovan {

QCoro::Task<WorkspaceExportOptions> RailwayWorkspaceMediaRepository::fetchExportOptions(QUuid workspaceID,
                                                                                        std::stop_token stop) const
{
    // The tovan:: qualifier is needed: inside the method the plain name finds the member itself,
    // which hides the free function of that name.
    return tovan::fetchExportOptions(m_client, workspaceID, std::move(stop));
}

QCoro::Task<DownloadedExport> RailwayWorkspaceMediaRepository::downloadStudyGuide(QUuid workspaceID,
                                                                                  StudyGuideExportRequest request,
                                                                                  std::stop_token stop) const
{
    return tovan::downloadStudyGuide(m_client, workspaceID, std::move(request), std::move(stop));
}

QCoro::Task<DownloadedExport> RailwayWorkspaceMediaRepository::downloadAnkiDeck(QUuid workspaceID,
                                                                                AnkiExportRequest request,
                                                                                std::stop_token stop) const
{
    return tovan::downloadAnkiDeck(m_client, workspaceID, std::move(request), std::move(stop));
}

} // namespace tovan
