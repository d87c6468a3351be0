#pragma once

#include "backend/RailwayClientError.h"
#include "backend/repositories/WorkspaceReviewRepository.h"
#include "foundation/Async.h"

#include <QStringList>

#include <chrono>
#include <memory>

namespace tovan::test {

// A dashboard source that follows a script, one step per fetch: "ok", "offline", "server", or "hold"
// (answers, once released, with the dashboard as it was when the fetch began). Exhausted: "ok".
class FakeReviewRepository final : public WorkspaceReviewRepository {
public:
    struct State {
        WorkspaceReviewDashboard dashboard; // what the backend holds now
        QStringList script;
        int calls = 0;
        int holding = 0;
        bool released = false;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    QCoro::Task<WorkspaceReviewDashboard> fetchReviewDashboard(QUuid, std::stop_token stop = {}) const override
    {
        return answer(state, std::move(stop));
    }

private:
    static QCoro::Task<WorkspaceReviewDashboard> answer(std::shared_ptr<State> s, std::stop_token stop)
    {
        ++s->calls;
        const WorkspaceReviewDashboard snapshot = s->dashboard;
        const QString step = s->script.isEmpty() ? QStringLiteral("ok") : s->script.takeFirst();
        if (step == QLatin1String("hold")) {
            ++s->holding;
            while (!s->released)
                co_await async::sleep(std::chrono::milliseconds(5), stop);
            --s->holding;
            s->released = false;
        }
        if (step == QLatin1String("offline"))
            throw TransportError(TransportError::Kind::notConnectedToInternet);
        if (step == QLatin1String("server"))
            throw RailwayClientError::server(QStringLiteral("internal_error"), QStringLiteral("<b>Down</b>"), true);
        co_return snapshot;
    }
};

} // namespace tovan::test
