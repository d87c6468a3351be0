#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace tovan {

enum class AccountUsageKind { generation, embedding };

enum class AccountUsageOperation {
    answer,
    answerRegeneration,
    simplerAnswer,
    answerFollowups,
    learningRecords,
    quizGeneration,
    quizGrading,
    sourcePrinciples,
    sourceExtraction,
    sourceEmbedding,
    queryEmbedding,
};

namespace accountUsageKind {
QString rawValue(AccountUsageKind kind);
std::optional<AccountUsageKind> fromRawValue(const QString& text);
} // namespace accountUsageKind

namespace accountUsageOperation {
QString rawValue(AccountUsageOperation operation);
std::optional<AccountUsageOperation> fromRawValue(const QString& text);
// The label a breakdown row is shown with (not localised).
QString displayName(AccountUsageOperation operation);
const QList<AccountUsageOperation>& allCases();
} // namespace accountUsageOperation

// Hashed by their raw texts.
inline size_t qHash(AccountUsageKind kind, size_t seed = 0) { return qHash(accountUsageKind::rawValue(kind), seed); }
inline size_t qHash(AccountUsageOperation operation, size_t seed = 0)
{
    return qHash(accountUsageOperation::rawValue(operation), seed);
}

// What the account has spent on AI work (GET /v1/account/usage, "account-usage-v2"): the current
// period, the last seven days, all time, one row per operation and the monthly allowance.
struct AccountUsageEnvelope {
    struct Period {
        QDateTime startsAt;
        QDateTime endsAt;
        static Period decode(const JsonValueRef& ref);
        OrderedJsonObject encode() const;
        friend bool operator==(const Period&, const Period&) = default;
    };
    // The sixteen counters, in wire order.
    struct Totals {
        qint64 operations = 0;
        qint64 succeeded = 0;
        qint64 failed = 0;
        qint64 processing = 0;
        qint64 reused = 0;
        qint64 providerRequests = 0;
        qint64 retries = 0;
        qint64 cacheReads = 0;
        qint64 inputTokens = 0;
        qint64 cachedInputTokens = 0;
        qint64 cacheWriteInputTokens = 0;
        qint64 outputTokens = 0;
        qint64 embeddingTokens = 0;
        qint64 totalTokens = 0;
        qint64 averageLatencyMs = 0;
        qint64 estimatedCostMicrousd = 0;
        static Totals decode(const JsonValueRef& ref);
        void encodeInto(OrderedJsonObject& o) const;
        OrderedJsonObject encode() const;
        // The counters in wire order, with their keys.
        QList<std::pair<const char*, qint64>> counters() const;
        friend bool operator==(const Totals&, const Totals&) = default;
    };
    struct Daily {
        QString date; // "yyyy-MM-dd", a UTC calendar day
        qint64 operations = 0;
        qint64 providerRequests = 0;
        qint64 totalTokens = 0;
        static Daily decode(const JsonValueRef& ref);
        OrderedJsonObject encode() const;
        friend bool operator==(const Daily&, const Daily&) = default;
    };
    struct RecentUsage {
        Period period;
        Totals totals;
        QList<Daily> daily;
        static RecentUsage decode(const JsonValueRef& ref);
        OrderedJsonObject encode() const;
        friend bool operator==(const RecentUsage&, const RecentUsage&) = default;
    };
    struct Breakdown {
        AccountUsageOperation operation = AccountUsageOperation::answer;
        AccountUsageKind kind = AccountUsageKind::generation;
        Totals counters;
        static Breakdown decode(const JsonValueRef& ref);
        OrderedJsonObject encode() const;
        friend bool operator==(const Breakdown&, const Breakdown&) = default;
    };
    struct Limit {
        std::optional<qint64> monthlyTokenAllowance;
        std::optional<qint64> monthlyTokensRemaining;
        QDateTime resetsAt;
        static Limit decode(const JsonValueRef& ref);
        OrderedJsonObject encode() const;
        friend bool operator==(const Limit&, const Limit&) = default;
    };

    qint64 schemaVersion = 0;
    QString contractVersion;
    Period period;
    Totals totals;
    RecentUsage last7Days;
    Totals lifetime;
    QList<Breakdown> breakdown;
    Limit limit;

    static inline const QString contract = QStringLiteral("account-usage-v2");

    static AccountUsageEnvelope decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const AccountUsageEnvelope&, const AccountUsageEnvelope&) = default;

    // Whether the figures agree with one another. Sums that leave the 64-bit range count as
    // disagreeing. Reads only; never throws.
    bool isConsistent() const;
    // The number (1 to 15) of the first consistency test that fails; none when all pass.
    std::optional<int> firstInconsistency() const;
};

} // namespace tovan
