/*
 * Answers GET /v1/account/usage with a report worked out afresh from fixed sample figures. usage()
 * builds one Counters per operation with operationMonth() and sums them into the month's totals;
 * the week comes from a separate daily pattern, and the lifetime figures are the month plus a
 * fixed past. Because the totals are summed from the same rows that go into the breakdown, the two
 * agree unless a test asks otherwise. Such wishes sit in UsageFaults in the server's area state: a
 * test sets a flag through usageFaults(), and the next report takes and clears it.
 */
#include "StandinSettings.h"

#include "StandinServer.h"

#include <QJsonArray>
#include <QTimeZone>

// The account's AI usage ("account-usage-v2"): the current UTC month with a row for every operation,
// the last seven days day by day, all time and a monthly allowance, every figure agreeing with the
// others as the backend's report does.

namespace standin {

namespace {
const QString kAccountUsage = QStringLiteral("account-usage-v2");

// One set of figures in the shape the report repeats for month, week, lifetime and operation rows.
// A new counter must also be listed in fields(), because add() and json() reach the members
// through that list and would otherwise leave it out.
struct Counters {
    qint64 operations = 0, succeeded = 0, failed = 0, processing = 0, reused = 0, providerRequests = 0, retries = 0,
           cacheReads = 0, inputTokens = 0, cachedInputTokens = 0, cacheWriteInputTokens = 0, outputTokens = 0,
           embeddingTokens = 0, totalTokens = 0, averageLatencyMs = 0, estimatedCostMicrousd = 0;

    // The pointers lead into this very object, so the list is good while the object lives and does
    // not follow a copy; a copy has to call fields() itself.
    QList<std::pair<const char*, qint64*>> fields()
    {
        return {{"operations", &operations}, {"succeeded", &succeeded}, {"failed", &failed},
                {"processing", &processing}, {"reused", &reused}, {"providerRequests", &providerRequests},
                {"retries", &retries}, {"cacheReads", &cacheReads}, {"inputTokens", &inputTokens},
                {"cachedInputTokens", &cachedInputTokens}, {"cacheWriteInputTokens", &cacheWriteInputTokens},
                {"outputTokens", &outputTokens}, {"embeddingTokens", &embeddingTokens}, {"totalTokens", &totalTokens},
                {"averageLatencyMs", &averageLatencyMs}, {"estimatedCostMicrousd", &estimatedCostMicrousd}};
    }
    // Takes a copy because fields() hands out writable pointers and so cannot be called on a const
    // object. Both lists have the same order, so one index means the same counter in both.
    void add(Counters other)
    {
        auto mine = fields();
        auto theirs = other.fields();
        // Averages cannot be summed, so this one is passed over; usage() works out the month's
        // average itself.
        for (int i = 0; i < mine.size(); ++i)
            if (QByteArrayView(mine[i].first) != "averageLatencyMs")
                *mine[i].second += *theirs[i].second;
    }
    // Adds the counters to the object passed in, which lets a breakdown row start from its
    // operation and kind.
    QJsonObject json(QJsonObject into = {})
    {
        for (const auto& [key, value] : fields())
            into.insert(QString::fromLatin1(key), *value);
        return into;
    }
};

// One operation's month: `n` operations, of which one failed and one was reused when there are
// enough, with tokens in proportion.
Counters operationMonth(qint64 n, qint64 inputPer, qint64 outputPer, bool embedding, qint64 latency, qint64 costPer)
{
    // With n = 38, 2400 input and 620 output tokens each: 1 failed and 1 reused leave 36
    // succeeded, and the 37 not reused give 88800 input, 22940 output and 111740 total tokens.
    Counters c;
    c.operations = n;
    c.failed = n >= 4 ? 1 : 0;
    c.reused = n >= 6 ? 1 : 0;
    c.succeeded = n - c.failed - c.reused;
    // A reused result costs no request and a failure adds one retry, so n = 5 (one failed, none
    // reused) makes 6 requests.
    c.providerRequests = n - c.reused + c.failed;
    c.retries = c.failed;
    c.cacheReads = c.reused;
    c.inputTokens = (n - c.reused) * inputPer;
    c.cachedInputTokens = embedding ? 0 : c.inputTokens / 4;
    c.cacheWriteInputTokens = embedding ? 0 : c.inputTokens / 10;
    c.outputTokens = (n - c.reused) * outputPer;
    // For an embedding these are the input tokens again under another name, so the total below
    // leaves them out rather than count them twice.
    c.embeddingTokens = embedding ? c.inputTokens : 0;
    c.totalTokens = c.inputTokens + c.outputTokens;
    c.averageLatencyMs = latency;
    c.estimatedCostMicrousd = (n - c.reused) * costPer;
    return c;
}

HttpResponse usage(RouteContext& c)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDate today = now.date();
    const QDateTime monthStart(QDate(today.year(), today.month(), 1), QTime(0, 0), Qt::UTC);
    // The end is exclusive: the first moment of the next month, which is also when the allowance
    // resets.
    const QDateTime monthEnd = monthStart.addMonths(1);

    struct Row {
        const char* operation;
        const char* kind;
        Counters counters;
    };
    QList<Row> rows{
        {"answer", "generation", operationMonth(38, 2400, 620, false, 2300, 5200)},
        {"answer_regeneration", "generation", operationMonth(5, 2500, 640, false, 2400, 5400)},
        {"simpler_answer", "generation", operationMonth(7, 1600, 380, false, 1700, 3100)},
        {"answer_followups", "generation", operationMonth(21, 900, 120, false, 800, 900)},
        {"learning_records", "generation", operationMonth(9, 3100, 900, false, 4100, 7400)},
        {"quiz_generation", "generation", operationMonth(4, 5200, 2100, false, 9800, 16500)},
        {"quiz_grading", "generation", operationMonth(12, 700, 160, false, 1100, 800)},
        {"source_principles", "generation", operationMonth(3, 8800, 1500, false, 12400, 21000)},
        {"source_extraction", "generation", operationMonth(3, 9600, 2400, false, 15800, 26000)},
        {"source_embedding", "embedding", operationMonth(6, 12000, 0, true, 1200, 240)},
        {"query_embedding", "embedding", operationMonth(30, 40, 0, true, 90, 2)},
    };
    UsageFaults& faults = usageFaults(c.server);
    // A month without any activity yet.
    if (std::exchange(faults.emptyBreakdownNext, false))
        rows.clear();
    Counters totals;
    qint64 latencySum = 0;
    QJsonArray breakdown;
    for (Row& row : rows) {
        totals.add(row.counters);
        // Weighted by operations, so a slow but rare operation counts for little: the full rows
        // sum to 311900 ms over 138 operations, an average of 2260 ms. The division is guarded for
        // the month whose rows were cleared.
        latencySum += row.counters.averageLatencyMs * row.counters.operations;
        breakdown.append(row.counters.json({{QStringLiteral("operation"), QString::fromLatin1(row.operation)},
                                            {QStringLiteral("kind"), QString::fromLatin1(row.kind)}}));
    }
    totals.averageLatencyMs = totals.operations > 0 ? latencySum / totals.operations : 0;

    // The last seven days, today last; the week's summed counters are the days'.
    QJsonArray daily;
    Counters week;
    const bool undated = std::exchange(faults.undatedDayNext, false);
    // Per day, oldest first: operations, provider requests, total tokens. The second day is all
    // zero, so the report also has a day without activity.
    const qint64 pattern[7][3] = {{6, 7, 9800}, {0, 0, 0}, {11, 13, 21400}, {4, 5, 6100}, {9, 10, 15800}, {2, 2, 1900}, {7, 8, 12600}};
    for (int i = 0; i < 7; ++i) {
        // i = 0 is six days ago and i = 6 is today.
        const QDate day = today.addDays(i - 6);
        // A day key that is no calendar day is shown as it came.
        const QString key = undated && i == 3 ? QStringLiteral("day-4") : day.toString(QStringLiteral("yyyy-MM-dd"));
        daily.append(QJsonObject{{QStringLiteral("date"), key},
                                 {QStringLiteral("operations"), pattern[i][0]},
                                 {QStringLiteral("providerRequests"), pattern[i][1]},
                                 {QStringLiteral("totalTokens"), pattern[i][2]}});
        week.operations += pattern[i][0];
        week.succeeded += pattern[i][0];
        week.providerRequests += pattern[i][1];
        week.totalTokens += pattern[i][2];
        week.inputTokens += pattern[i][2] * 3 / 4;
        // Output takes what the rounded-down input share leaves, so the two add up to the day's
        // total exactly: 6100 splits into 4575 and 1525.
        week.outputTokens += pattern[i][2] - pattern[i][2] * 3 / 4;
    }
    week.averageLatencyMs = 1800;
    week.estimatedCostMicrousd = week.totalTokens * 2;
    // Midnight UTC six days ago; seven days on is the start of tomorrow, so the period takes in
    // the whole of today.
    const QDateTime weekStart(today.addDays(-6), QTime(0, 0), Qt::UTC);

    // Copied before the fault below is applied, so the lifetime figures stay consistent even when
    // the month's do not.
    Counters lifetime = totals;
    lifetime.add(operationMonth(140, 2100, 540, false, 2100, 4800));

    // Changes the totals after the breakdown was written: 122 succeeded, 10 failed and 7 reused
    // make 139 against 138 operations.
    if (std::exchange(faults.inconsistentNext, false))
        totals.failed += 1;

    // The full rows use 358440 tokens, which leaves 1641560; the remainder is held at zero should
    // the rows ever outgrow the allowance.
    const qint64 allowance = 2'000'000;
    return backend::ok(QJsonObject{
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("contractVersion"), kAccountUsage},
        {QStringLiteral("period"), QJsonObject{{QStringLiteral("startsAt"), wire::date(monthStart)},
                                               {QStringLiteral("endsAt"), wire::date(monthEnd)}}},
        {QStringLiteral("totals"), totals.json()},
        {QStringLiteral("last7Days"),
         QJsonObject{{QStringLiteral("period"), QJsonObject{{QStringLiteral("startsAt"), wire::date(weekStart)},
                                                            {QStringLiteral("endsAt"), wire::date(weekStart.addDays(7))}}},
                     {QStringLiteral("totals"), week.json()},
                     {QStringLiteral("daily"), daily}}},
        {QStringLiteral("lifetime"), lifetime.json()},
        {QStringLiteral("breakdown"), breakdown},
        {QStringLiteral("limit"), QJsonObject{{QStringLiteral("monthlyTokenAllowance"), allowance},
                                              {QStringLiteral("monthlyTokensRemaining"), std::max<qint64>(0, allowance - totals.totalTokens)},
                                              {QStringLiteral("resetsAt"), wire::date(monthEnd)}}},
    });
}

void addRoutes(RouteTable& table, StandinServer&)
{
    table.answer("GET", QStringLiteral("/v1/account/usage"), usage, kAccountUsage);
}

// Constructing this constant hands the area's routes over at program start. The last slot, for
// loading a seed, is empty because the figures are built in code.
const StandinArea::Registration registration({"settings", addRoutes, nullptr});
} // namespace

// Tests and usage() reach the same object here, since the server keeps one instance per type.
UsageFaults& usageFaults(StandinServer& server) { return server.areaState<UsageFaults>(); }

} // namespace standin
