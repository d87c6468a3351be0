#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <stop_token>

namespace tovan {

struct Workspace;
struct WorkspaceDeletionResponse;

// What the workspace list and the workspace directory ask: list, create and delete workspaces.
class WorkspaceRepository {
public:
    virtual ~WorkspaceRepository() = default;

    // Most recently updated first.
    virtual QCoro::Task<QList<Workspace>> fetchWorkspaces(std::stop_token stop = {}) const = 0;
    // The caller has trimmed the name and cut it to 80 characters.
    virtual QCoro::Task<Workspace> createWorkspace(QUuid id, QUuid userID, QString name,
                                                   std::stop_token stop = {}) const = 0;
    virtual QCoro::Task<WorkspaceDeletionResponse> deleteWorkspace(QUuid workspaceID, std::stop_token stop = {}) const = 0;
};

} // namespace tovan
