#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QUuid>

#include <stop_token>

namespace tovan {

struct WorkspaceNotesCanvas;
struct WorkspaceLearningRecord;

// What the notes model asks: the learning records of a workspace's notebooks.
class WorkspaceNotesRepository {
public:
    virtual ~WorkspaceNotesRepository() = default;

    // Asks nothing when no listed notebook belongs to the workspace.
    virtual QCoro::Task<QList<WorkspaceLearningRecord>> fetchLearningRecords(QUuid workspaceID,
                                                                             QList<WorkspaceNotesCanvas> notebooks,
                                                                             std::stop_token stop = {}) const = 0;
};

} // namespace tovan
