/*
 * Builds account usage reports as JSON bytes whose figures agree with each other. usageCounters
 * turns a plain list of numbers into named counters, and usageJson places several such sets in one
 * report. emptyUsageJson edits that report rather than building its own, so a change to the full
 * report's shape carries over to the empty one.
 */
#pragma once

#include "TestJson.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

namespace tovan::test {

// Sixteen counters in wire order, from a list of values.
inline QJsonObject usageCounters(std::initializer_list<qint64> values, QJsonObject into = {})
{
    // The value at position i gets the key at position i, so reordering this array changes the
    // meaning of every list below. A shorter list leaves the later keys out; a list must not be
    // longer than the array.
    static const char* keys[] = {"operations", "succeeded", "failed", "processing", "reused", "providerRequests",
                                 "retries", "cacheReads", "inputTokens", "cachedInputTokens", "cacheWriteInputTokens",
                                 "outputTokens", "embeddingTokens", "totalTokens", "averageLatencyMs",
                                 "estimatedCostMicrousd"};
    int i = 0;
    for (qint64 v : values)
        into.insert(QString::fromLatin1(keys[i++]), v);
    // Fields already in `into` stay beside the counters, which is how the breakdown rows carry
    // their operation and kind.
    return into;
}

// A consistent December report: two breakdown rows that add up to the totals, two recent days that
// add up to the week's three summed counters, and an allowance that resets when the period ends.
inline QByteArray usageJson()
{
    QJsonObject o;
    o.insert(QStringLiteral("schemaVersion"), 1);
    o.insert(QStringLiteral("contractVersion"), QStringLiteral("account-usage-v2"));
    o.insert(QStringLiteral("period"), QJsonObject{{QStringLiteral("startsAt"), QStringLiteral("2026-12-01T00:00:00Z")},
                                                   {QStringLiteral("endsAt"), QStringLiteral("2027-01-01T00:00:00Z")}});
    // The 10 operations are 6 succeeded, 2 failed, 1 processing and 1 reused, and the 1400 total
    // tokens are 1000 input plus 400 output. Each counter here is the sum of the two breakdown
    // rows, except averageLatencyMs, which is an average and does not add up; change a row and its
    // total together.
    o.insert(QStringLiteral("totals"), usageCounters({10, 6, 2, 1, 1, 12, 2, 3, 1000, 300, 200, 400, 100, 1400, 850, 12500}));
    QJsonArray daily{
        QJsonObject{{QStringLiteral("date"), QStringLiteral("2026-12-15")}, {QStringLiteral("operations"), 4},
                    {QStringLiteral("providerRequests"), 5}, {QStringLiteral("totalTokens"), 600}},
        QJsonObject{{QStringLiteral("date"), QStringLiteral("2026-12-16")}, {QStringLiteral("operations"), 3},
                    {QStringLiteral("providerRequests"), 4}, {QStringLiteral("totalTokens"), 500}},
    };
    // The end is exclusive: the week covers the 10th to the 16th. The two days give 4 + 3 = 7
    // operations, 5 + 4 = 9 requests and 600 + 500 = 1100 tokens.
    o.insert(QStringLiteral("last7Days"),
             QJsonObject{{QStringLiteral("period"), QJsonObject{{QStringLiteral("startsAt"), QStringLiteral("2026-12-10T00:00:00Z")},
                                                                 {QStringLiteral("endsAt"), QStringLiteral("2026-12-17T00:00:00Z")}}},
                         {QStringLiteral("totals"), usageCounters({7, 7, 0, 0, 0, 9, 0, 0, 800, 0, 0, 300, 0, 1100, 700, 9000})},
                         {QStringLiteral("daily"), daily}});
    o.insert(QStringLiteral("lifetime"), usageCounters({40, 30, 5, 1, 4, 50, 6, 9, 5000, 900, 600, 2000, 400, 7000, 800, 60000}));
    o.insert(QStringLiteral("breakdown"),
             QJsonArray{usageCounters({7, 4, 2, 1, 0, 9, 2, 2, 800, 300, 200, 380, 0, 1180, 900, 11000},
                                      {{QStringLiteral("operation"), QStringLiteral("answer")},
                                       {QStringLiteral("kind"), QStringLiteral("generation")}}),
                        usageCounters({3, 2, 0, 0, 1, 3, 0, 1, 200, 0, 0, 20, 100, 220, 120, 1500},
                                      {{QStringLiteral("operation"), QStringLiteral("query_embedding")},
                                       {QStringLiteral("kind"), QStringLiteral("embedding")}})});
    // What remains is the allowance less the period's total tokens: 1000000 - 1400 = 998600.
    o.insert(QStringLiteral("limit"), QJsonObject{{QStringLiteral("monthlyTokenAllowance"), 1000000},
                                                  {QStringLiteral("monthlyTokensRemaining"), 998600},
                                                  {QStringLiteral("resetsAt"), QStringLiteral("2027-01-01T00:00:00Z")}});
    return compactJson(o);
}

// A report where everything is zero and nothing is listed.
inline QByteArray emptyUsageJson()
{
    // Only the two lists and the three counter sets are replaced. The periods and the limit keep
    // their values, so the remaining allowance still reads 998600.
    QByteArray json = edited(usageJson(), QStringLiteral("breakdown"), QJsonArray());
    json = edited(json, QStringLiteral("last7Days.daily"), QJsonArray());
    const QJsonObject zero = usageCounters({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (const char* path : {"totals", "last7Days.totals", "lifetime"})
        json = edited(json, QString::fromLatin1(path), zero);
    return json;
}

} // namespace tovan::test
