/*
 * Lets tests of the workspace screen decide what the repository returns, when it returns and
 * whether it fails. Each call on the fake is recorded first, then waits at its gate, and only then
 * runs its scripted answer, so a test can look at a request while it is still pending. The scripts
 * and gates are set by the test before the call; the records are mutable because the overridden
 * methods are const.
 */
#pragma once

// The workspace screen's fakes: a repository whose projection, creation and deletion answer from
// scripts and may wait at gates, and small projections.

#include "WorkspaceFakes.h"

#include "backend/RailwayClientError.h"
#include "backend/repositories/WorkspaceExperienceRepository.h"
#include "contracts/workspaces/WorkspaceProjection.h"
#include "foundation/TovanError.h"
#include "foundation/UuidText.h"

#include <QStringList>

namespace tovan::test {

inline QUuid experienceID(int n)
{
    // Pads n to twelve decimal digits, so 7 ends in 000000000007. n must not be negative, as the
    // sign would spoil the UUID text.
    return *uuid::parse(QStringLiteral("eeeeeeee-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Shares the number range of the notebooks, so a notebook numbered 100 would get the workspace's
// own id.
inline const QUuid kExperienceWorkspace = experienceID(100);

inline WorkspaceNotebook experienceNotebook(int n, const QString& title)
{
    WorkspaceNotebook notebook;
    notebook.id = experienceID(n);
    notebook.workspaceID = kExperienceWorkspace;
    notebook.title = title;
    notebook.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    notebook.updatedAt = notebook.createdAt;
    return notebook;
}

// A projection named `name` holding notebooks 1…count ("Notebook 1", …).
inline WorkspaceProjection experienceProjection(const QString& name, int count, qint64 sources = 0, qint64 notes = 0)
{
    WorkspaceProjection p;
    p.workspace.id = kExperienceWorkspace;
    p.workspace.name = name;
    for (int n = 1; n <= count; ++n)
        p.notebooks.append(experienceNotebook(n, QStringLiteral("Notebook %1").arg(n)));
    // Matches the list above, while the source and note counts are bare numbers with no items
    // behind them.
    p.metrics.notebookCount = count;
    p.metrics.sourceCount = sources;
    p.metrics.noteCount = notes;
    p.fetchedAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    return p;
}

class FakeExperienceRepository : public WorkspaceExperienceRepository {
public:
    struct CreateCall {
        QUuid id;
        QUuid workspaceID;
        QString title;
    };
    // Each fetch takes the next answer (the last one repeats); an answer throws to fail.
    mutable QList<std::function<WorkspaceProjection()>> fetchAnswers;
    // A gate for the fetch with that index (0 the first).
    mutable QHash<int, Gate*> fetchGates;
    mutable int fetchCalls = 0;
    mutable QList<CreateCall> createCalls;
    // Echoes the request back, so the created notebook keeps the id the caller chose. Its dates
    // stay unset.
    std::function<WorkspaceNotebook(const CreateCall&)> createAnswer = [](const CreateCall& call) {
        WorkspaceNotebook notebook;
        notebook.id = call.id;
        notebook.workspaceID = call.workspaceID;
        notebook.title = call.title;
        return notebook;
    };
    // Not owned: the test keeps the gate alive for as long as a call may wait at it.
    Gate* createGate = nullptr;
    mutable QList<QList<QUuid>> deleteCalls;
    std::function<void()> deleteAnswer = [] {};
    Gate* deleteGate = nullptr;
    // What happened, in order ("fetch", "fetched", "create", "delete").
    mutable QStringList log;

    QCoro::Task<WorkspaceProjection> fetchProjection(QUuid, std::stop_token) const override
    {
        // Index and answer are both taken before the wait. Overlapping fetches thus keep the
        // answers of the order they started in, even when their gates open in another order.
        const int index = fetchCalls++;
        log << QStringLiteral("fetch");
        std::function<WorkspaceProjection()> answer =
            fetchAnswers.isEmpty() ? [] { return WorkspaceProjection{}; }
                                   : fetchAnswers.size() > 1 ? fetchAnswers.takeFirst() : fetchAnswers.first();
        co_await passGate(fetchGates.value(index));
        // Logged before the answer runs, so a fetch that throws leaves this entry too.
        log << QStringLiteral("fetched");
        co_return answer();
    }
    // The arguments come by value, so they live in the coroutine and stay valid while it waits at
    // the gate.
    QCoro::Task<WorkspaceNotebook> createNotebook(QUuid id, QUuid workspaceID, QString title,
                                                  std::stop_token) const override
    {
        const CreateCall call{id, workspaceID, title};
        createCalls.append(call);
        log << QStringLiteral("create");
        co_await passGate(createGate);
        co_return createAnswer(call);
    }
    QCoro::Task<QList<QUuid>> deleteNotebooks(QList<QUuid> ids, QUuid, std::stop_token) const override
    {
        deleteCalls.append(ids);
        log << QStringLiteral("delete");
        co_await passGate(deleteGate);
        deleteAnswer();
        // Reports every requested id as deleted; a failure can only come from deleteAnswer
        // throwing.
        co_return ids;
    }
};

inline std::function<WorkspaceProjection()> answering(WorkspaceProjection p)
{
    // Holds its own copy and returns a fresh one per call, which the last answer in fetchAnswers
    // needs because it repeats.
    return [p] { return p; };
}

inline std::function<WorkspaceProjection()> failingOffline()
{
    // The return type must be spelled out: a lambda that only throws is deduced as void and would
    // not convert to this std::function.
    return []() -> WorkspaceProjection { throw TransportError(TransportError::Kind::notConnectedToInternet); };
}

} // namespace tovan::test
