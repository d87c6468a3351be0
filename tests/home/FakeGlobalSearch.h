#pragma once

#include "foundation/Async.h"
#include "home/model/GlobalSearchService.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>

#include <memory>

namespace tovan::test {

// A global search whose passes the test answers one by one: every call is recorded with its query
// and mode and waits until answered with hits or an error.
class FakeGlobalSearch final : public GlobalSearchService {
public:
    struct Call {
        QString query;
        GlobalSearchMode mode;
        bool answered = false;
        std::optional<GlobalSearchResponse> response;
        std::exception_ptr error;
        async::Wakeup wake;
    };
    mutable QList<std::shared_ptr<Call>> calls;

    QCoro::Task<GlobalSearchResponse> search(QString query, GlobalSearchMode mode, std::stop_token) const override
    {
        auto call = std::make_shared<Call>();
        call->query = query;
        call->mode = mode;
        calls.push_back(call);
        return wait(call);
    }

    QStringList sent() const
    {
        QStringList out;
        for (const auto& c : calls)
            out << c->query + QLatin1Char('/') + globalSearchMode::rawValue(c->mode);
        return out;
    }
    // Answers the oldest waiting call; false when none waits.
    bool answer(GlobalSearchResponse response) { return settle(std::move(response), nullptr); }
    bool fail(std::exception_ptr error = std::make_exception_ptr(TovanError(QStringLiteral("offline"))))
    {
        return settle(std::nullopt, error);
    }
    int waiting() const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c->answered ? 0 : 1;
        return n;
    }
    // Ends whatever still waits so no frame is left suspended after the test.
    void drain()
    {
        while (fail(std::make_exception_ptr(TaskCancelledError())))
            ;
    }

    static GlobalSearchResponse hits(const QList<GlobalSearchItem>& items)
    {
        GlobalSearchResponse r;
        r.schemaVersion = 1;
        r.items = items;
        return r;
    }

    // Lets resumed callers run.
    static void settleEvents()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

private:
    bool settle(std::optional<GlobalSearchResponse> response, std::exception_ptr error)
    {
        for (const auto& c : calls) {
            if (c->answered)
                continue;
            c->answered = true;
            c->response = std::move(response);
            c->error = error;
            Q_EMIT c->wake.fire();
            settleEvents();
            return true;
        }
        return false;
    }
    static QCoro::Task<GlobalSearchResponse> wait(std::shared_ptr<Call> call)
    {
        if (!call->answered)
            co_await qCoro(&call->wake, &async::Wakeup::fire);
        if (call->error)
            std::rethrow_exception(call->error);
        co_return GlobalSearchResponse(*call->response);
    }
};

} // namespace tovan::test
