#pragma once

#include "backend/RailwayAPIClient.h"
#include "contracts/workspaces/DeletionResponses.h"
#include "contracts/workspaces/Workspace.h"
#include "backend/repositories/WorkspaceRepository.h"

#include <QPointer>

namespace tovan {

class SupabaseClient;

// The workspace list from the "workspaces" table, and deletion through the backend. Reading and
// creating first pass the backend's capabilities handshake; its failure stops them before the table.
class SupabaseWorkspaceRepository final : public WorkspaceRepository {
public:
    SupabaseWorkspaceRepository(QPointer<SupabaseClient> client, RailwayAPIClient railway)
        : m_client(std::move(client)), m_railway(std::move(railway))
    {
    }

    // Every row the session may read, most recently updated first, as the service orders them.
    QCoro::Task<QList<Workspace>> fetchWorkspaces(std::stop_token stop = {}) const override;
    // Inserts {id, name, user_id, gradient_index 0} and returns the stored row.
    QCoro::Task<Workspace> createWorkspace(QUuid id, QUuid userID, QString name, std::stop_token stop = {}) const override;
    QCoro::Task<WorkspaceDeletionResponse> deleteWorkspace(QUuid workspaceID, std::stop_token stop = {}) const override;

    static QString columns(); // "id,name,gradient_index,created_at,updated_at"
    static OrderedJsonObject insertRow(const QUuid& id, const QUuid& userID, const QString& name);

private:
    QPointer<SupabaseClient> m_client;
    RailwayAPIClient m_railway;
};

} // namespace tovan
