#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <stop_token>

namespace tovan {

struct WorkspaceProjection;
struct WorkspaceNotebook;

// What the workspace screen's model asks: the projection, and creating and deleting notebooks.
class WorkspaceExperienceRepository {
public:
    virtual ~WorkspaceExperienceRepository() = default;

    virtual QCoro::Task<WorkspaceProjection> fetchProjection(QUuid workspaceID, std::stop_token stop = {}) const = 0;
    // The caller has trimmed the title and cut it to 80 characters.
    virtual QCoro::Task<WorkspaceNotebook> createNotebook(QUuid id, QUuid workspaceID, QString title,
                                                          std::stop_token stop = {}) const = 0;
    // The ids this request deleted (those already gone before are left out).
    virtual QCoro::Task<QList<QUuid>> deleteNotebooks(QList<QUuid> ids, QUuid workspaceID,
                                                      std::stop_token stop = {}) const = 0;
};

} // namespace tovan
