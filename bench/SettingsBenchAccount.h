/*
 * Feeds the settings screens fixed account, update and usage data, so a bench needs no service.
 * The program sets the public fields, and the settings code then reaches them through the two
 * interfaces' overrides, which read the fields when called, so a change between calls shows in the
 * next answer. Failures are thrown inside coroutines and so reach whoever awaits the task. The
 * sample envelope is computed from its arguments alone; a bench hands it over by storing it in the
 * account's `usage` and choosing the answering mode.
 */
#pragma once

// A settings account that answers at once from memory, for the settings bench programs.

#include "settings/model/TovanSettingsAccount.h"
#include "settings/model/TovanSettingsUpdater.h"

#include <QCoro/QCoroTimer>
#include <QJsonObject>

#include <chrono>

#include <stdexcept>

namespace tovan::bench {

class MemorySettingsAccount : public TovanSettingsAccount {
public:
    enum class Usage { fails, waits, answers };
    std::optional<SupabaseUser> user;
    bool failSaves = false;
    Usage usageAnswer = Usage::fails;
    AccountUsageEnvelope usage; // what Usage::answers answers

    MemorySettingsAccount()
    {
        SupabaseUser u;
        u.id = QUuid::createUuid();
        u.email = QStringLiteral("ada.lovelace@example.com");
        u.userMetadata = QJsonObject{{QStringLiteral("full_name"), QStringLiteral("Ada Lovelace")}};
        u.createdAt = QDateTime(QDate(2025, 1, 5), QTime(12, 0), Qt::UTC);
        user = u;
    }
    std::optional<SupabaseUser> currentUser() const override { return user; }
    QCoro::Task<void> updateFullName(QString name) override
    {
        // Refusing comes before the insert, so a failed save leaves the stored name as it was.
        if (failSaves)
            throw std::runtime_error("refused");
        if (user)
            user->userMetadata.insert(QStringLiteral("full_name"), name);
        // Makes the body a coroutine, so the throw above is kept in the task and rethrown at the
        // caller's await.
        co_return;
    }
    QCoro::Task<AccountUsageEnvelope> fetchUsage(std::stop_token) override
    {
        // An hour outlasts a bench run, which keeps the screen in its loading state. The mode is
        // read again after the sleep: if it is still `waits`, the call ends in the error below.
        if (usageAnswer == Usage::waits)
            co_await QCoro::sleepFor(std::chrono::hours(1));
        if (usageAnswer != Usage::answers)
            throw std::runtime_error("The usage service is unavailable right now.");
        AccountUsageEnvelope answer = usage;
        co_return answer;
    }
};

// An updater with fixed answers.
class MemorySettingsUpdater : public TovanSettingsUpdater {
public:
    bool canCheck = false;
    bool automatic = false;
    bool configured = false;
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    bool isConfigured() const override { return configured; }
    void checkForUpdates() override {}
    void setAutomaticallyChecksForUpdates(bool) override {}
};

// A month of usage: `days` recent days and, when `everyOperation`, one breakdown row per operation
// with falling token counts.
inline AccountUsageEnvelope sampleUsage(int days, bool everyOperation)
{
    AccountUsageEnvelope u;
    u.schemaVersion = 1;
    u.contractVersion = QStringLiteral("account-usage-v2");
    u.period.startsAt = QDateTime(QDate(2026, 12, 1), QTime(0, 0), Qt::UTC);
    u.period.endsAt = QDateTime(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC);
    const QList<qint64> daily{9800, 0, 21400, 6100, 15800, 1900, 12600};
    for (int i = 0; i < days; ++i) {
        AccountUsageEnvelope::Daily d;
        // The last day is 17 December and the others count back from it: with 7 days, i = 0 gives
        // the 11th and i = 6 the 17th.
        d.date = QDate(2026, 12, 17).addDays(i - days + 1).toString(QStringLiteral("yyyy-MM-dd"));
        d.totalTokens = daily[i % daily.size()];
        // Whole-number division: 9800 tokens give 6 operations and 7 requests, while the day with
        // 0 tokens still has 1 request.
        d.operations = d.totalTokens / 1500;
        d.providerRequests = d.operations + 1;
        u.last7Days.daily.append(d);
        u.last7Days.totals.totalTokens += d.totalTokens;
        u.last7Days.totals.operations += d.operations;
    }
    if (everyOperation) {
        // Integer steps of two thirds: 412000, 274666, 183110 and so on. The first row gets 137
        // operations, 309000 input and 103000 output tokens.
        qint64 tokens = 412000;
        for (AccountUsageOperation operation : accountUsageOperation::allCases()) {
            AccountUsageEnvelope::Breakdown b;
            b.operation = operation;
            b.kind = operation == AccountUsageOperation::sourceEmbedding || operation == AccountUsageOperation::queryEmbedding
                         ? AccountUsageKind::embedding
                         : AccountUsageKind::generation;
            b.counters.operations = tokens / 3000;
            b.counters.succeeded = b.counters.operations;
            b.counters.totalTokens = tokens;
            b.counters.inputTokens = tokens * 3 / 4;
            // Taken as the remainder, so input and output add up to the total whatever the
            // rounding.
            b.counters.outputTokens = tokens - b.counters.inputTokens;
            b.counters.estimatedCostMicrousd = tokens * 3;
            u.breakdown.append(b);
            u.totals.operations += b.counters.operations;
            u.totals.succeeded += b.counters.succeeded;
            u.totals.totalTokens += b.counters.totalTokens;
            u.totals.inputTokens += b.counters.inputTokens;
            u.totals.outputTokens += b.counters.outputTokens;
            u.totals.estimatedCostMicrousd += b.counters.estimatedCostMicrousd;
            tokens = tokens * 2 / 3;
        }
        // The rows count successes only, so the 3 failures are added to the operations here; the
        // request count must follow, since it builds on that sum plus the 4 retries.
        u.totals.failed = 3;
        u.totals.operations += 3;
        u.totals.providerRequests = u.totals.operations + 4;
        u.totals.retries = 4;
        u.totals.cacheReads = 17;
        u.totals.cachedInputTokens = u.totals.inputTokens / 5;
        u.totals.averageLatencyMs = 1840;
    }
    // Copied once the month's totals are complete; only the tokens are then scaled, so the other
    // lifetime counters equal the month's.
    u.lifetime = u.totals;
    u.lifetime.totalTokens = u.totals.totalTokens * 7;
    u.limit.monthlyTokenAllowance = 2'000'000;
    u.limit.resetsAt = u.period.endsAt;
    return u;
}

} // namespace tovan::bench
