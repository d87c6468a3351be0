#pragma once

#include "settings/model/TovanSettingsAccount.h"
#include "foundation/Async.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QJsonObject>

#include <memory>

namespace tovan::test {

// The account settings talk to, with every call held at a gate until the test releases it (in any
// order), unless `autoRelease` answers at once.
class FakeSettingsAccount : public TovanSettingsAccount {
public:
    struct Gate {
        bool released = false;
        std::exception_ptr error;
        std::optional<AccountUsageEnvelope> usage;
        async::Wakeup wake;
    };

    std::optional<SupabaseUser> user;
    QStringList savedNames;    // every name handed to updateFullName, in order
    int usageRequests = 0;
    bool autoRelease = false;
    AccountUsageEnvelope usage; // what an automatic or value-less release answers
    std::exception_ptr failure; // with autoRelease: every call fails with it
    QList<std::shared_ptr<Gate>> saveGates;
    QList<std::shared_ptr<Gate>> usageGates;

    std::optional<SupabaseUser> currentUser() const override { return user; }

    QCoro::Task<void> updateFullName(QString name) override
    {
        savedNames.append(name);
        co_await pass(saveGates, {});
        // The auth client keeps the updated user.
        if (user) {
            user->userMetadata.insert(QStringLiteral("full_name"), name);
        }
    }

    QCoro::Task<AccountUsageEnvelope> fetchUsage(std::stop_token stop) override
    {
        ++usageRequests;
        auto gate = co_await pass(usageGates, stop);
        // A copy: QCoro moves from what it is given.
        AccountUsageEnvelope answer = gate && gate->usage ? *gate->usage : usage;
        co_return answer;
    }

    static bool release(QList<std::shared_ptr<Gate>>& gates, int index, std::exception_ptr error = nullptr,
                        std::optional<AccountUsageEnvelope> value = std::nullopt)
    {
        if (index >= gates.size() || gates[index]->released)
            return false;
        gates[index]->released = true;
        gates[index]->error = error;
        gates[index]->usage = std::move(value);
        Q_EMIT gates[index]->wake.fire();
        settle();
        return true;
    }
    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    // Ends every waiting call with a cancellation, so none resumes after its test.
    void cancelWaiting()
    {
        for (auto* list : {&saveGates, &usageGates})
            for (int i = 0; i < list->size(); ++i)
                release(*list, i, std::make_exception_ptr(TaskCancelledError()));
    }

    static SupabaseUser makeUser(QJsonObject metadata, std::optional<QString> email,
                                 std::optional<QDateTime> createdAt = std::nullopt)
    {
        SupabaseUser u;
        u.id = QUuid::createUuid();
        u.email = std::move(email);
        u.userMetadata = std::move(metadata);
        u.createdAt = createdAt;
        return u;
    }

private:
    QCoro::Task<std::shared_ptr<Gate>> pass(QList<std::shared_ptr<Gate>>& gates, std::stop_token stop)
    {
        if (autoRelease) {
            if (failure)
                std::rethrow_exception(failure);
            co_return std::shared_ptr<Gate>();
        }
        auto gate = std::make_shared<Gate>();
        gates.append(gate);
        std::stop_callback onStop(stop, [gate] {
            QMetaObject::invokeMethod(&gate->wake, &async::Wakeup::fire, Qt::QueuedConnection);
        });
        while (!gate->released && !stop.stop_requested())
            co_await qCoro(&gate->wake, &async::Wakeup::fire);
        if (!gate->released)
            throw TaskCancelledError();
        if (gate->error)
            std::rethrow_exception(gate->error);
        co_return gate;
    }
};

} // namespace tovan::test
