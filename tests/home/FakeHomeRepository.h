/*
 * Lets a test hold dashboard fetches open and decide when and how each one ends. A fetch records a
 * Call and suspends on its wakeup; settle() stores the outcome, fires the wakeup and runs the
 * event loop so that the caller can continue before the test does. Ended calls stay in the list,
 * so an index keeps naming the same fetch.
 */
#pragma once

#include "backend/repositories/HomeDashboardRepository.h"
#include "contracts/home/HomeDashboard.h"
#include "foundation/Async.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>

#include <memory>

namespace tovan::test {

// A home repository whose fetches the test ends one by one, in any order.
class FakeHomeRepository final : public HomeDashboardRepository {
public:
    struct Call {
        bool answered = false;
        std::optional<HomeDashboard> dashboard;
        std::exception_ptr error;
        async::Wakeup wake;
    };
    // Mutable because fetchDashboard is const yet has to record the call.
    mutable QList<std::shared_ptr<Call>> calls;

    // The stop token is ignored, so a cancelled fetch keeps waiting until the test ends it.
    QCoro::Task<HomeDashboard> fetchDashboard(std::stop_token) const override
    {
        auto call = std::make_shared<Call>();
        calls.push_back(call);
        return wait(call);
    }

    int waiting() const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c->answered ? 0 : 1;
        return n;
    }
    // Ends call `index` (in the order made); false when it already ended.
    bool answer(int index, HomeDashboard dashboard) { return settle(index, std::move(dashboard), nullptr); }
    bool fail(int index, std::exception_ptr error) { return settle(index, std::nullopt, error); }
    // The oldest waiting call.
    bool answer(HomeDashboard dashboard) { return answer(firstWaiting(), std::move(dashboard)); }
    bool fail(std::exception_ptr error) { return fail(firstWaiting(), error); }
    // Counts again after each failure, so a fetch started by a resumed caller is ended too.
    void drain()
    {
        while (waiting() > 0)
            fail(std::make_exception_ptr(TaskCancelledError()));
    }

private:
    int firstWaiting() const
    {
        for (int i = 0; i < calls.size(); ++i)
            if (!calls[i]->answered)
                return i;
        // settle() rejects -1, so answering with nothing waiting returns false.
        return -1;
    }
    bool settle(int index, std::optional<HomeDashboard> dashboard, std::exception_ptr error)
    {
        if (index < 0 || index >= calls.size() || calls[index]->answered)
            return false;
        const auto& c = calls[index];
        // The outcome must be stored before the wakeup fires, because the resumed coroutine reads
        // it at once.
        c->answered = true;
        c->dashboard = std::move(dashboard);
        c->error = error;
        Q_EMIT c->wake.fire();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        return true;
    }
    // Holding the shared pointer by value keeps the Call alive in the suspended coroutine.
    static QCoro::Task<HomeDashboard> wait(std::shared_ptr<Call> call)
    {
        // A wakeup fired before anyone waits would be missed, hence the check.
        if (!call->answered)
            co_await qCoro(&call->wake, &async::Wakeup::fire);
        if (call->error)
            std::rethrow_exception(call->error);
        co_return HomeDashboard(*call->dashboard);
    }
};

} // namespace tovan::test
