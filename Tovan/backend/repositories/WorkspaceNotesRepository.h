#pragma once

#include "backend/repositories/WorkspaceLearningRecord.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <stop_token>

namespace tovan {

// One notebook of a workspace as the notes screen knows it.
struct WorkspaceNotesCanvas {
    QUuid id;
    QUuid workspaceID;
    QString title;

    friend bool operator==(const WorkspaceNotesCanvas&, const WorkspaceNotesCanvas&) = default;
};

// What the workspace notes model reads the learning records through.
class WorkspaceNotesRepository {
public:
    virtual ~WorkspaceNotesRepository() = default;
    // The workspace's records in reply order; none, without asking, when no canvas is the workspace's.
    virtual QCoro::Task<QList<WorkspaceLearningRecord>> fetchLearningRecords(QUuid workspaceID,
                                                                             QList<WorkspaceNotesCanvas> canvases,
                                                                             std::stop_token stop = {}) const = 0;
};

} // namespace tovan
