/*
 * Lets a test hold a repository call in flight and decide when it ends. A fake's fetch or create
 * call notes itself, then suspends in passGate until the test releases its Gate, and only then
 * runs its scripted answer. begin starts a task and returns shared state the test can poll.
 * NavigatorRig joins the fakes to real models, caches and stores, and lends them out as raw
 * pointers, so it must outlive whatever uses its services.
 */
#pragma once

// Fakes of the workspace list's repositories for the app tests: answers from scripts, a held call
// waits for its gate.

#include "TestAwait.h"

#include "ManualClock.h"

#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListNavigator.h"
#include "app/routing/TovanNavigationRestorationStore.h"
#include "app/routing/TovanRouteCoordinator.h"
#include "backend/RailwayClientError.h"
#include "backend/caches/HomeDashboardCache.h"
#include "foundation/UserDefaults.h"
#include "backend/repositories/HomeDashboardRepository.h"
#include "backend/repositories/WorkspaceRepository.h"
#include "contracts/home/HomeDashboard.h"
#include "contracts/workspaces/DeletionResponses.h"
#include "contracts/workspaces/Workspace.h"
#include "foundation/UuidText.h"

#include <QCoro/QCoroSignal>
#include <QTemporaryDir>

namespace tovan::test {

// The flag and the signal work together: the signal wakes a call that is already waiting, and the
// flag lets through a call that arrives after the release and would have missed the signal.
class Gate : public QObject {
    Q_OBJECT
public:
    bool open = false;
    void release()
    {
        // Set before the signal, so code resumed by it that reaches this gate again does not wait
        // for a second release.
        open = true;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

// A null gate means no wait, so a fake without one goes straight to its answer.
inline QCoro::Task<void> passGate(Gate* gate)
{
    if (gate && !gate->open)
        co_await qCoro(gate, &Gate::opened);
}

// `updatedMinutes` counts from the creation time, so 3 gives 00:03 UTC on 1 January 2026. The id
// must be a valid UUID, since the parse result is dereferenced unchecked.
inline Workspace ws(const char* id, const QString& name, int updatedMinutes)
{
    Workspace w;
    w.id = *uuid::parse(QString::fromLatin1(id));
    w.name = name;
    w.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    w.updatedAt = w.createdAt.addSecs(60 * updatedMinutes);
    return w;
}

inline const char* kA = "aaaaaaaa-0000-4000-8000-000000000001";
inline const char* kB = "bbbbbbbb-0000-4000-8000-000000000002";
inline const char* kC = "cccccccc-0000-4000-8000-000000000003";
inline const QUuid kUser = *uuid::parse(QStringLiteral("11111111-2222-4333-8444-555555555555"));

// Answers from scripts; a held call waits for its gate. Records what it was asked.
class FakeWorkspaceRepository : public WorkspaceRepository {
public:
    struct CreateCall {
        QUuid id, userID;
        QString name;
    };
    // The overridden methods are const, so the records and the answer queue they change have to be
    // mutable.
    mutable int fetchCalls = 0;
    mutable QList<CreateCall> createCalls;
    mutable QList<std::function<QList<Workspace>()>> fetchAnswers; // first in, first out
    // By default the new workspace echoes the request: kC only satisfies ws and is then replaced
    // by the caller's id.
    std::function<Workspace(const CreateCall&)> createAnswer = [](const CreateCall& c) {
        Workspace w = ws(kC, c.name, 30);
        w.id = c.id;
        return w;
    };
    Gate* fetchGate = nullptr;
    Gate* createGate = nullptr;

    QCoro::Task<QList<Workspace>> fetchWorkspaces(std::stop_token) const override
    {
        ++fetchCalls;
        // The answer is taken before the wait, so answers go to calls in the order they were made.
        // It runs after the wait, so it can throw or read state as of the release. With no script
        // left, the list is empty.
        auto answer = fetchAnswers.isEmpty() ? [] { return QList<Workspace>{}; } : fetchAnswers.takeFirst();
        co_await passGate(fetchGate);
        co_return answer();
    }
    QCoro::Task<Workspace> createWorkspace(QUuid id, QUuid userID, QString name, std::stop_token) const override
    {
        const CreateCall call{id, userID, name};
        // Recorded before the wait, so a test can inspect the request while it is still held.
        createCalls.append(call);
        co_await passGate(createGate);
        co_return createAnswer(call);
    }
    QCoro::Task<WorkspaceDeletionResponse> deleteWorkspace(QUuid, std::stop_token) const override
    {
        // The co_return after the throw is never reached, but it makes this a coroutine, so the
        // error surfaces when the task is awaited and not at the call.
        throw RailwayClientError::invalidResponse();
        co_return WorkspaceDeletionResponse{};
    }
};

// Starts a task and notes when it has ended.
template <typename T> std::shared_ptr<std::optional<T>> begin(QCoro::Task<T> task)
{
    // Empty until the task yields a value. A task that throws also leaves it empty, as the
    // exception is dropped. The callback holds its own share, so it can write even after the
    // caller has let go.
    auto result = std::make_shared<std::optional<T>>();
    static QObject owner;
    async::start(&owner, std::move(task), [result](T value) { *result = std::move(value); }, [](std::exception_ptr) {});
    return result;
}
inline std::shared_ptr<bool> begin(QCoro::Task<void> task)
{
    // Stays false when the task throws, so a failure looks the same as a task still running.
    auto done = std::make_shared<bool>(false);
    static QObject owner;
    async::start(&owner, std::move(task), [done] { *done = true; }, [](std::exception_ptr) {});
    return done;
}

// Declared ahead because the fake below uses it for its default answer.
inline HomeDashboard dashboardWith(const QList<QUuid>& ids);

// One dashboard answer per call, first in first out; a held call waits for its gate.
class FakeHomeDashboardRepository : public HomeDashboardRepository {
public:
    mutable int calls = 0;
    mutable QList<std::function<HomeDashboard()>> answers;
    QList<Gate*> gates; // the gate of each call in turn, when given

    QCoro::Task<HomeDashboard> fetchDashboard(std::stop_token) const override
    {
        const int index = calls++;
        auto answer = answers.isEmpty() ? [] { return dashboardWith({}); } : answers.takeFirst();
        // The index was taken before suspending, so overlapping calls keep their own gates. With
        // gates {nullptr, &g} the first call passes, the second waits for g, and a third passes
        // because the list has run out.
        co_await passGate(index < gates.size() ? gates[index] : nullptr);
        co_return answer();
    }
};

inline HomeDashboard dashboardWith(const QList<QUuid>& ids)
{
    HomeDashboard d;
    for (const QUuid& id : ids) {
        HomeWorkspace w;
        w.id = id;
        w.name = uuid::lower(id).left(4);
        w.lastActivityAt = QDateTime(QDate(2026, 1, 2), QTime(1, 0), Qt::UTC);
        d.workspaces.append(w);
    }
    d.fetchedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    return d;
}

// Every service of the signed-in root, real but for the two repositories; the list answers Alpha, Beta.
struct NavigatorRig {
    // Members are destroyed in reverse order: the model goes before the clock and repository it
    // was given, and the folder holding the settings file goes last.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    ManualClock clock;
    FakeWorkspaceRepository workspaces;
    FakeHomeDashboardRepository home;
    std::unique_ptr<HomeDashboardCache> cache;
    std::unique_ptr<TovanNavigationRestorationStore> store;
    std::unique_ptr<WorkspaceListModel> model;
    std::unique_ptr<RouteLoadingCoordinator> routeLoading;
    TovanRouteCoordinator coordinator;

    NavigatorRig()
    {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        cache = std::make_unique<HomeDashboardCache>(*defaults);
        store = std::make_unique<TovanNavigationRestorationStore>(*defaults, TovanNavigationRestorationStore::defaultPrefix(),
                                                                  TovanNavigationRestorationStore::defaultMaximumAge);
        model = std::make_unique<WorkspaceListModel>(workspaces);
        // The model and the route loading share this one clock, so a test moves time for both at
        // once.
        model->setClock(clock);
        routeLoading = std::make_unique<RouteLoadingCoordinator>(RouteLoadingCoordinator::defaultSafetyTimeout,
                                                                 RouteLoadingCoordinator::defaultCompletionDelay,
                                                                 &RouteLoadingCoordinator::randomHue, clock);
        // This is a single answer: a second fetch gets an empty list unless the test adds another.
        // Alpha was updated at 00:03 and Beta at 00:02, so Alpha is the more recent.
        workspaces.fetchAnswers = {[] { return QList{ws(kA, QStringLiteral("Alpha"), 3), ws(kB, QStringLiteral("Beta"), 2)}; }};
    }
    WorkspaceListNavigator::Services services(std::function<QDateTime()> now = {})
    {
        return {model.get(), routeLoading.get(), &coordinator, store.get(), &home, cache.get(), std::move(now)};
    }
};

} // namespace tovan::test
