#pragma once

// The directory's fakes: a repository whose deletion answers from a script and may wait for a gate,
// and dashboards of made-up workspaces.

#include "WorkspaceFakes.h"

#include "contracts/home/HomeDashboard.h"
#include "contracts/workspaces/DeletionResponses.h"
#include "foundation/UuidText.h"

namespace tovan::test {

class FakeDeletingRepository : public FakeWorkspaceRepository {
public:
    mutable QList<QUuid> deleteCalls;
    std::function<void(QUuid)> deleteAnswer = [](QUuid) {}; // throws to fail
    Gate* deleteGate = nullptr;

    QCoro::Task<WorkspaceDeletionResponse> deleteWorkspace(QUuid id, std::stop_token) const override
    {
        deleteCalls.append(id);
        co_await passGate(deleteGate);
        deleteAnswer(id);
        WorkspaceDeletionResponse response;
        response.schemaVersion = 1;
        response.contractVersion = QStringLiteral("workspace-deletion-v1");
        response.deletion.workspaceId = id;
        co_return response;
    }
};

inline QUuid directoryID(int n)
{
    return *uuid::parse(QStringLiteral("aaaaaaaa-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline const QDateTime kDirectoryNow = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// A workspace named `name`, last active `hoursAgo` before kDirectoryNow.
inline HomeWorkspace homeWorkspace(int n, const QString& name, double hoursAgo, qint64 questions = 0,
                                   qint64 sources = 0, qint64 notebooks = 0,
                                   std::optional<QString> focus = QStringLiteral("Focus"))
{
    HomeWorkspace w;
    w.id = directoryID(n);
    w.name = name;
    w.lastActivityAt = kDirectoryNow.addSecs(static_cast<qint64>(-hoursAgo * 3600));
    w.questionCount = questions;
    w.sourceCount = sources;
    w.notebookCount = notebooks;
    w.focus = std::move(focus);
    return w;
}

// `count` workspaces "Workspace 1" … , the first the newest, an hour apart.
inline HomeDashboard directoryDashboard(int count)
{
    HomeDashboard d;
    for (int n = 1; n <= count; ++n)
        d.workspaces.append(homeWorkspace(n, QStringLiteral("Workspace %1").arg(n), n, n));
    d.fetchedAt = kDirectoryNow;
    return d;
}

} // namespace tovan::test
