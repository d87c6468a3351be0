#pragma once

#include "backend/RailwayAPIClient.h"
#include "contracts/workspaces/WorkspaceProjection.h"
#include "backend/repositories/WorkspaceExperienceRepository.h"

#include <QPointer>

namespace tovan {

class PostgrestError;
class SupabaseClient;

// One workspace screen's data: the projection and notebook deletion through the backend, notebook
// creation in the "canvases" table after the capabilities handshake.
class SupabaseWorkspaceExperienceRepository final : public WorkspaceExperienceRepository {
public:
    SupabaseWorkspaceExperienceRepository(QPointer<SupabaseClient> client, RailwayAPIClient railway)
        : m_client(std::move(client)), m_railway(std::move(railway))
    {
    }

    // Only schema 1 under "workspace-projection-v1" (else unsupportedProjectionContract), and only
    // the workspace that was asked for (else invalidResponse).
    QCoro::Task<WorkspaceProjection> fetchProjection(QUuid workspaceID, std::stop_token stop = {}) const override;
    // Inserts {id, workspace_id, title} and returns the stored row. A duplicate-key refusal reads
    // the row with that id back: in this workspace it is the notebook an earlier attempt created.
    QCoro::Task<WorkspaceNotebook> createNotebook(QUuid id, QUuid workspaceID, QString title,
                                                  std::stop_token stop = {}) const override;
    QCoro::Task<QList<QUuid>> deleteNotebooks(QList<QUuid> ids, QUuid workspaceID, std::stop_token stop = {}) const override;

    static bool isDuplicateKey(const PostgrestError& error); // 409 with "23505"
    static QString columns(); // "id,workspace_id,title,created_at,updated_at"
    static OrderedJsonObject insertRow(const QUuid& id, const QUuid& workspaceID, const QString& title);
    // The acceptance rule and the conversion.
    static WorkspaceProjection acceptedProjection(const WorkspaceProjectionEnvelope& envelope, const QUuid& workspaceID);

private:
    QPointer<SupabaseClient> m_client;
    RailwayAPIClient m_railway;
};

} // namespace tovan
