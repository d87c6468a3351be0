/*
 * Turns the account usage reply into typed values and back, and tests whether its figures agree
 * with one another. Usage::decode hands each nested object to that type's own decode, and encode
 * walks the same tree to write the keys in a fixed order. Decoding compares no figures, so a
 * caller that depends on them has to ask isConsistent or firstInconsistency afterwards.
 * Totals::counters is the shared list of keys and values behind both the encoding and the checks,
 * while operationRows supplies the texts for operations.
 */
#include "contracts/account/AccountUsageEnvelope.h"

#include "foundation/Iso8601.h"

#include <QSet>

namespace tovan {

namespace {

struct OperationRow {
    AccountUsageOperation operation;
    const char* raw;
    const char* displayName;
};

// A new operation needs a row here and an entry in the map in Breakdown::decode, which spells the
// raw texts out again. Row order is the order allCases returns, and the first row doubles as the
// fallback of rowOf.
constexpr OperationRow operationRows[] = {
    {AccountUsageOperation::answer, "answer", "Answers"},
    {AccountUsageOperation::answerRegeneration, "answer_regeneration", "Regenerated answers"},
    {AccountUsageOperation::simplerAnswer, "simpler_answer", "Simpler explanations"},
    {AccountUsageOperation::answerFollowups, "answer_followups", "Follow-up ideas"},
    {AccountUsageOperation::learningRecords, "learning_records", "Notes and principles"},
    {AccountUsageOperation::quizGeneration, "quiz_generation", "Quiz creation"},
    {AccountUsageOperation::quizGrading, "quiz_grading", "Quiz grading"},
    {AccountUsageOperation::sourcePrinciples, "source_principles", "Source principles"},
    {AccountUsageOperation::sourceExtraction, "source_extraction", "Source maps"},
    {AccountUsageOperation::sourceEmbedding, "source_embedding", "Source indexing"},
    {AccountUsageOperation::queryEmbedding, "query_embedding", "Semantic search"},
};

const OperationRow& rowOf(AccountUsageOperation operation)
{
    for (const OperationRow& row : operationRows)
        if (row.operation == operation)
            return row;
    // An operation without a row is given the first one, so it reads as "answer" instead of
    // failing.
    return operationRows[0];
}

// a + b, or none when the sum leaves the signed 64-bit range.
std::optional<qint64> add(std::optional<qint64> a, qint64 b)
{
    qint64 sum = 0;
    // An empty a is handed on as none, so a chain of calls needs only one check at its end. The
    // builtin returns true on overflow, and testing !a first keeps *a from being read when there
    // is no value.
    if (!a || __builtin_add_overflow(*a, b, &sum))
        return std::nullopt;
    return sum;
}

bool allNonNegative(const AccountUsageEnvelope::Totals& t)
{
    // Covers whatever counters() lists, the average latency and the cost included.
    for (const auto& [key, value] : t.counters())
        if (value < 0)
            return false;
    return true;
}

// The left side must reach at least the sum; an overflowing sum fails.
bool atLeast(qint64 value, qint64 a, qint64 b)
{
    // Equality passes: with a = 6 and b = 4, a value of 10 is enough and 9 is not.
    const auto sum = add(a, b);
    return sum && value >= *sum;
}

} // namespace

namespace accountUsageKind {
QString rawValue(AccountUsageKind kind)
{
    return kind == AccountUsageKind::embedding ? QStringLiteral("embedding") : QStringLiteral("generation");
}
std::optional<AccountUsageKind> fromRawValue(const QString& text)
{
    // The match is exact and case-sensitive, so "Generation" gives none.
    if (text == QLatin1String("generation"))
        return AccountUsageKind::generation;
    if (text == QLatin1String("embedding"))
        return AccountUsageKind::embedding;
    return std::nullopt;
}
} // namespace accountUsageKind

namespace accountUsageOperation {
QString rawValue(AccountUsageOperation operation) { return QString::fromLatin1(rowOf(operation).raw); }
std::optional<AccountUsageOperation> fromRawValue(const QString& text)
{
    for (const OperationRow& row : operationRows)
        if (text == QLatin1String(row.raw))
            return row.operation;
    return std::nullopt;
}
QString displayName(AccountUsageOperation operation) { return QString::fromUtf8(rowOf(operation).displayName); }
const QList<AccountUsageOperation>& allCases()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. It is filled from the table, so it cannot drift from the rows.
    static const QList<AccountUsageOperation> cases = [] {
        QList<AccountUsageOperation> out;
        for (const OperationRow& row : operationRows)
            out.append(row.operation);
        return out;
    }();
    return cases;
}
} // namespace accountUsageOperation

using Usage = AccountUsageEnvelope;

Usage::Period Usage::Period::decode(const JsonValueRef& ref)
{
    Period p;
    p.startsAt = ref["startsAt"].date();
    p.endsAt = ref["endsAt"].date();
    return p;
}

OrderedJsonObject Usage::Period::encode() const
{
    OrderedJsonObject o;
    o.insert("startsAt", iso8601::format(startsAt));
    o.insert("endsAt", iso8601::format(endsAt));
    return o;
}

// The order here matters twice: encodeInto writes the keys in it, and firstInconsistency pairs a
// total with the breakdown rows by index. A counter missing from this list would be decoded but
// neither written nor checked.
QList<std::pair<const char*, qint64>> Usage::Totals::counters() const
{
    return {{"operations", operations},
            {"succeeded", succeeded},
            {"failed", failed},
            {"processing", processing},
            {"reused", reused},
            {"providerRequests", providerRequests},
            {"retries", retries},
            {"cacheReads", cacheReads},
            {"inputTokens", inputTokens},
            {"cachedInputTokens", cachedInputTokens},
            {"cacheWriteInputTokens", cacheWriteInputTokens},
            {"outputTokens", outputTokens},
            {"embeddingTokens", embeddingTokens},
            {"totalTokens", totalTokens},
            {"averageLatencyMs", averageLatencyMs},
            {"estimatedCostMicrousd", estimatedCostMicrousd}};
}

Usage::Totals Usage::Totals::decode(const JsonValueRef& ref)
{
    // Keys are looked up by name, so their order in the reply does not matter. The names must
    // match those in counters() for a decoded value to encode back under the same key.
    Totals t;
    t.operations = ref["operations"].integer();
    t.succeeded = ref["succeeded"].integer();
    t.failed = ref["failed"].integer();
    t.processing = ref["processing"].integer();
    t.reused = ref["reused"].integer();
    t.providerRequests = ref["providerRequests"].integer();
    t.retries = ref["retries"].integer();
    t.cacheReads = ref["cacheReads"].integer();
    t.inputTokens = ref["inputTokens"].integer();
    t.cachedInputTokens = ref["cachedInputTokens"].integer();
    t.cacheWriteInputTokens = ref["cacheWriteInputTokens"].integer();
    t.outputTokens = ref["outputTokens"].integer();
    t.embeddingTokens = ref["embeddingTokens"].integer();
    t.totalTokens = ref["totalTokens"].integer();
    t.averageLatencyMs = ref["averageLatencyMs"].integer();
    t.estimatedCostMicrousd = ref["estimatedCostMicrousd"].integer();
    return t;
}

void Usage::Totals::encodeInto(OrderedJsonObject& o) const
{
    // Appends to whatever the object already holds, which lets Breakdown::encode set the counters
    // beside its own two keys.
    for (const auto& [key, value] : counters())
        o.insert(key, value);
}

OrderedJsonObject Usage::Totals::encode() const
{
    OrderedJsonObject o;
    encodeInto(o);
    return o;
}

Usage::Daily Usage::Daily::decode(const JsonValueRef& ref)
{
    Daily d;
    d.date = ref["date"].string();
    d.operations = ref["operations"].integer();
    d.providerRequests = ref["providerRequests"].integer();
    d.totalTokens = ref["totalTokens"].integer();
    return d;
}

OrderedJsonObject Usage::Daily::encode() const
{
    OrderedJsonObject o;
    o.insert("date", date);
    o.insert("operations", operations);
    o.insert("providerRequests", providerRequests);
    o.insert("totalTokens", totalTokens);
    return o;
}

Usage::RecentUsage Usage::RecentUsage::decode(const JsonValueRef& ref)
{
    RecentUsage r;
    r.period = Period::decode(ref["period"]);
    r.totals = Totals::decode(ref["totals"]);
    r.daily = ref["daily"].arrayOf<Daily>();
    return r;
}

OrderedJsonObject Usage::RecentUsage::encode() const
{
    OrderedJsonObject o;
    o.insert("period", period.encode());
    o.insert("totals", totals.encode());
    JsonWriterValue::Array days;
    for (const Daily& d : daily)
        days.emplace_back(d.encode());
    o.insert("daily", std::move(days));
    return o;
}

Usage::Breakdown Usage::Breakdown::decode(const JsonValueRef& ref)
{
    Breakdown b;
    // These texts must stay equal to the raw column of operationRows, because encode writes from
    // that table and this map reads the result back.
    b.operation = ref["operation"].enumeration<AccountUsageOperation>({
        {"answer", AccountUsageOperation::answer},
        {"answer_regeneration", AccountUsageOperation::answerRegeneration},
        {"simpler_answer", AccountUsageOperation::simplerAnswer},
        {"answer_followups", AccountUsageOperation::answerFollowups},
        {"learning_records", AccountUsageOperation::learningRecords},
        {"quiz_generation", AccountUsageOperation::quizGeneration},
        {"quiz_grading", AccountUsageOperation::quizGrading},
        {"source_principles", AccountUsageOperation::sourcePrinciples},
        {"source_extraction", AccountUsageOperation::sourceExtraction},
        {"source_embedding", AccountUsageOperation::sourceEmbedding},
        {"query_embedding", AccountUsageOperation::queryEmbedding},
    });
    b.kind = ref["kind"].enumeration<AccountUsageKind>(
        {{"generation", AccountUsageKind::generation}, {"embedding", AccountUsageKind::embedding}});
    // The counters lie flat in the row, next to "operation" and "kind", so the row's own ref is
    // passed on and not a nested object.
    b.counters = Totals::decode(ref);
    return b;
}

OrderedJsonObject Usage::Breakdown::encode() const
{
    OrderedJsonObject o;
    o.insert("operation", accountUsageOperation::rawValue(operation));
    o.insert("kind", accountUsageKind::rawValue(kind));
    counters.encodeInto(o);
    return o;
}

Usage::Limit Usage::Limit::decode(const JsonValueRef& ref)
{
    Limit l;
    l.monthlyTokenAllowance = ref["monthlyTokenAllowance"].optionalInteger();
    l.monthlyTokensRemaining = ref["monthlyTokensRemaining"].optionalInteger();
    l.resetsAt = ref["resetsAt"].date();
    return l;
}

OrderedJsonObject Usage::Limit::encode() const
{
    OrderedJsonObject o;
    // An unset figure leaves its key out, while a figure of zero is written as 0, so "no allowance
    // given" and "nothing left" stay distinct.
    if (monthlyTokenAllowance)
        o.insert("monthlyTokenAllowance", *monthlyTokenAllowance);
    if (monthlyTokensRemaining)
        o.insert("monthlyTokensRemaining", *monthlyTokensRemaining);
    o.insert("resetsAt", iso8601::format(resetsAt));
    return o;
}

Usage Usage::decode(const JsonValueRef& ref)
{
    Usage u;
    u.schemaVersion = ref["schemaVersion"].integer();
    u.contractVersion = ref["contractVersion"].string();
    u.period = Period::decode(ref["period"]);
    u.totals = Totals::decode(ref["totals"]);
    u.last7Days = RecentUsage::decode(ref["last7Days"]);
    u.lifetime = Totals::decode(ref["lifetime"]);
    u.breakdown = ref["breakdown"].arrayOf<Breakdown>();
    u.limit = Limit::decode(ref["limit"]);
    return u;
}

OrderedJsonObject Usage::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("period", period.encode());
    o.insert("totals", totals.encode());
    o.insert("last7Days", last7Days.encode());
    o.insert("lifetime", lifetime.encode());
    JsonWriterValue::Array rows;
    for (const Breakdown& b : breakdown)
        rows.emplace_back(b.encode());
    o.insert("breakdown", std::move(rows));
    o.insert("limit", limit.encode());
    return o;
}

bool Usage::isConsistent() const { return !firstInconsistency().has_value(); }

// Runs the tests in ascending order and stops at the first failure, so a result of 9 means tests 1
// to 8 passed. Moving a test changes which number is reported for data that fails several.
std::optional<int> Usage::firstInconsistency() const
{
    const Totals& t = totals;
    if (!allNonNegative(t))
        return 1;
    // Each operation is counted under exactly one outcome: 7 succeeded, 1 failed, 0 processing and
    // 2 reused require operations to be 10. An overflowing sum is none and fails as well.
    const auto outcomes = add(add(add(t.succeeded, t.failed), t.processing), t.reused);
    if (!outcomes || *outcomes != t.operations)
        return 2;
    // The total may exceed input plus output but not fall below it.
    if (!atLeast(t.totalTokens, t.inputTokens, t.outputTokens))
        return 3;
    // Cached and cache-write tokens are parts of the input, not additions to it: with 100 input
    // tokens, 60 cached and 40 written pass, 60 and 41 do not.
    if (!atLeast(t.inputTokens, t.cachedInputTokens, t.cacheWriteInputTokens))
        return 4;
    if (t.inputTokens < t.embeddingTokens)
        return 5;
    // The comparison is strict, so a period that starts and ends at the same instant fails.
    if (!(last7Days.period.startsAt < last7Days.period.endsAt))
        return 6;
    if (limit.resetsAt != period.endsAt)
        return 7;
    QSet<AccountUsageOperation> operations;
    // One row per operation. A repeated row fails here even if its counters are all zero.
    for (const Breakdown& row : breakdown) {
        if (operations.contains(row.operation))
            return 8;
        operations.insert(row.operation);
    }
    QSet<QString> dates;
    // Days are compared as text, so only identical strings count as the same date.
    for (const Daily& day : last7Days.daily) {
        if (dates.contains(day.date))
            return 9;
        dates.insert(day.date);
    }
    if (!allNonNegative(last7Days.totals))
        return 10;
    if (!allNonNegative(lifetime))
        return 11;
    // Signs are tested before the sums below, since a negative day could otherwise cancel out
    // another: 5 and -2 would pass for a total of 3.
    for (const Daily& day : last7Days.daily)
        if (day.operations < 0 || day.providerRequests < 0 || day.totalTokens < 0)
            return 12;
    // Three of the seven-day totals are also given per day and must equal the sum of the days.
    // With no days at all the sums stay 0, so these three totals must be 0 too.
    std::optional<qint64> dayOperations = 0, dayRequests = 0, dayTokens = 0;
    for (const Daily& day : last7Days.daily) {
        dayOperations = add(dayOperations, day.operations);
        dayRequests = add(dayRequests, day.providerRequests);
        dayTokens = add(dayTokens, day.totalTokens);
    }
    if (!dayOperations || *dayOperations != last7Days.totals.operations || !dayRequests
        || *dayRequests != last7Days.totals.providerRequests || !dayTokens || *dayTokens != last7Days.totals.totalTokens)
        return 13;
    // Comes before the column sums for the same reason as the daily signs: a negative row must not
    // be able to offset another.
    for (const Breakdown& row : breakdown)
        if (!allNonNegative(row.counters))
            return 14;
    // Each counter of the current period must equal the sum of that counter over the breakdown
    // rows. Both sides come from counters(), so index i names the same counter in each.
    const auto expected = t.counters();
    for (int i = 0; i < expected.size(); ++i) {
        // Averages do not add up: rows averaging 100 ms and 300 ms do not make a total average of
        // 400 ms. The view compares the characters of the key, not the pointers.
        if (QByteArrayView(expected[i].first) == "averageLatencyMs")
            continue;
        // Without breakdown rows the sum stays 0, so an empty breakdown passes only when the
        // period's counters, the average aside, are zero.
        std::optional<qint64> sum = 0;
        for (const Breakdown& row : breakdown)
            sum = add(sum, row.counters.counters()[i].second);
        if (!sum || *sum != expected[i].second)
            return 15;
    }
    return std::nullopt;
}

} // namespace tovan
