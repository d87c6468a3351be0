/*
 * Checks the account usage report on its way from JSON to the client call: which bodies decode,
 * which decoded figures contradict each other, and which replies the call refuses. Rows of JSON
 * start from a fixture report, change it at dotted paths and go to the slot of the same name
 * without the _data suffix. Decoding throws on a wrong shape; a report that decodes then goes
 * through numbered checks, and the number of the first to fail is the result. The call tests put
 * both stages behind a fake server and tell their two kinds of error apart.
 */
#include "RepoCallSupport.h"
#include "TestRegistry.h"
#include "UsageFixtures.h"

#include "backend/client/RailwayAccountCalls.h"

#include <QTest>
#include <QTimeZone>

using namespace tovan;
using namespace tovan::test;

using UsageEdit = std::function<void(AccountUsageEnvelope&)>;
// Test columns are stored as QVariant, so the function type needs a metatype before
// overflowingSums can add and fetch it. The macro has to stand at global scope.
Q_DECLARE_METATYPE(UsageEdit)

namespace {
AccountUsageEnvelope decodeUsage(const QByteArray& json) { return AccountUsageEnvelope::decode(JsonValueRef::parse(json)); }
// Applies the edits from left to right, each to the result of the one before. The document is
// taken by value, so a base shared by many rows stays as it was. Path parts that are numbers pick
// array elements: "breakdown.0.cacheReads" is a counter of the first row.
QByteArray edit(QByteArray json, std::initializer_list<std::pair<const char*, QJsonValue>> edits)
{
    for (const auto& [path, value] : edits)
        json = edited(json, QString::fromLatin1(path), value);
    return json;
}
} // namespace

// Qt Test runs each private slot as a test and takes the rows for it from the slot of the same
// name ending in _data. Because Q_OBJECT is used in a .cpp file, the .moc include at the end is
// needed for the build.
class AccountUsageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesEveryField()
    {
        const AccountUsageEnvelope usage = decodeUsage(usageJson());
        QCOMPARE(usage.schemaVersion, 1);
        QCOMPARE(usage.period.endsAt, QDateTime(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(usage.totals.estimatedCostMicrousd, 12500);
        QCOMPARE(usage.totals.averageLatencyMs, 850);
        QCOMPARE(usage.last7Days.daily.size(), 2);
        QCOMPARE(usage.last7Days.daily[1].date, QStringLiteral("2026-12-16"));
        QCOMPARE(usage.breakdown.size(), 2);
        QCOMPARE(usage.breakdown[1].operation, AccountUsageOperation::queryEmbedding);
        QCOMPARE(usage.breakdown[1].kind, AccountUsageKind::embedding);
        QCOMPARE(usage.breakdown[1].counters.embeddingTokens, 100);
        QCOMPARE(usage.limit.monthlyTokenAllowance, std::optional<qint64>(1000000));
        // The fixture has to pass all the checks, since the consistency rows below rely on their
        // edit being what breaks it.
        QVERIFY(usage.isConsistent());
        // Encoding writes what decoding read.
        QCOMPARE(decodeUsage(usage.encode().toJson()), usage);
    }

    // The allowance and the remaining tokens are optional: a missing key and a null both decode to
    // no value, and neither makes the report inconsistent.
    void absentAllowanceIsLeftOutWhenEncoded()
    {
        const AccountUsageEnvelope usage = decodeUsage(
            edit(usageJson(), {{"limit.monthlyTokenAllowance", removed()}, {"limit.monthlyTokensRemaining", QJsonValue::Null}}));
        QCOMPARE(usage.limit.monthlyTokenAllowance, std::nullopt);
        QCOMPARE(usage.limit.monthlyTokensRemaining, std::nullopt);
        // One search covers both keys, as monthlyTokenAllowance and monthlyTokensRemaining share
        // this beginning. It would also find a key written with null, so the keys must be gone and
        // not just empty.
        QVERIFY(!usage.encode().toJson().contains("monthlyToken"));
        QVERIFY(usage.isConsistent());
    }

    // Each row spoils one place of a body that otherwise decodes, so the refusal can be put down
    // to that place.
    void refusedBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("totals without retries") << edited(usageJson(), "totals.retries", removed());
        QTest::newRow("null cost in a breakdown row") << edited(usageJson(), "breakdown.0.estimatedCostMicrousd", QJsonValue::Null);
        QTest::newRow("null daily date") << edited(usageJson(), "last7Days.daily.0.date", QJsonValue::Null);
        QTest::newRow("null resetsAt") << edited(usageJson(), "limit.resetsAt", QJsonValue::Null);
        QTest::newRow("no lifetime") << edited(usageJson(), "lifetime", removed());
        QTest::newRow("unknown operation") << edited(usageJson(), "breakdown.0.operation", "answers");
        QTest::newRow("operation in another case") << edited(usageJson(), "breakdown.0.operation", "Answer");
        QTest::newRow("unknown kind") << edited(usageJson(), "breakdown.1.kind", "vision");
        // Instants are read in whole seconds with a zone. This row has a zone but a fraction of a
        // second; the next one has whole seconds but no zone.
        QTest::newRow("fractional resetsAt") << edited(usageJson(), "limit.resetsAt", "2027-01-01T00:00:00.250Z");
        QTest::newRow("zone-less start") << edited(usageJson(), "period.startsAt", "2026-12-01T00:00:00");
        QTest::newRow("counter as text") << edited(usageJson(), "totals.operations", "10");
        QTest::newRow("fractional counter") << edited(usageJson(), "totals.inputTokens", 1000.5);
        // Optional does not mean lenient: the allowance may be absent or null, but a number
        // written as text is refused.
        QTest::newRow("allowance as text") << edited(usageJson(), "limit.monthlyTokenAllowance", "1000000");
    }
    void refusedBodies()
    {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeUsage(body));
    }

    void operationsAndKinds()
    {
        // The list's length, first and last entries are fixed here, so adding or moving an
        // operation at either end means changing this test as well.
        const QList<AccountUsageOperation>& all = accountUsageOperation::allCases();
        QCOMPARE(all.size(), 11);
        QCOMPARE(all.first(), AccountUsageOperation::answer);
        QCOMPARE(all.last(), AccountUsageOperation::queryEmbedding);
        // Takes each operation to its raw text and back. The parser returns an optional, so an
        // operation it does not know comes back empty and fails the comparison.
        for (AccountUsageOperation operation : all)
            QCOMPARE(accountUsageOperation::fromRawValue(accountUsageOperation::rawValue(operation)), operation);
        QCOMPARE(accountUsageOperation::rawValue(AccountUsageOperation::answerFollowups), QStringLiteral("answer_followups"));
        QCOMPARE(accountUsageOperation::displayName(AccountUsageOperation::sourceExtraction), QStringLiteral("Source maps"));
        QCOMPARE(accountUsageOperation::displayName(AccountUsageOperation::learningRecords), QStringLiteral("Notes and principles"));
        // The wire text is answer_followups; the enumerator's own spelling is not accepted in its
        // place.
        QCOMPARE(accountUsageOperation::fromRawValue(QStringLiteral("answerFollowups")), std::nullopt);
        QCOMPARE(accountUsageKind::fromRawValue(QStringLiteral("embedding")), AccountUsageKind::embedding);
        QCOMPARE(accountUsageKind::fromRawValue(QStringLiteral("Embedding")), std::nullopt);
    }

    // One row per consistency test that passes at its edge and one that fails it; the number is the
    // test expected to fail first (0: consistent).
    void consistency_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("firstFailing");
        const QByteArray base = usageJson();
        QTest::newRow("the fixture") << base << 0;
        QTest::newRow("all zero, nothing listed") << emptyUsageJson() << 0;
        QTest::newRow("1: negative cache reads in totals")
            << edit(base, {{"totals.cacheReads", -1}, {"breakdown.0.cacheReads", -3}}) << 1;
        // With reused at zero the outcomes come to 6 + 2 + 1 + 0 = 9, one short of the 10
        // operations. The breakdown row loses its reused count too, which keeps the edit from
        // being a mismatch between rows and totals.
        QTest::newRow("2: 6+2+1+0 of 10")
            << edit(base, {{"totals.reused", 0}, {"breakdown.1.reused", 0}}) << 2;
        QTest::newRow("3: total below input plus output")
            << edit(base, {{"totals.totalTokens", 1399}, {"breakdown.0.totalTokens", 1179}}) << 3;
        QTest::newRow("3: total equal to input plus output") << base << 0;
        // Cached and written tokens may use up the input exactly: 60 + 40 = 100. The breakdown row
        // repeats the token counts of the totals, because a consistent report must also pass check
        // 15, where the rows have to add up.
        QTest::newRow("4: 100 input with 60 cached and 40 written")
            << edit(emptyUsageJson(), {{"totals.inputTokens", 100}, {"totals.cachedInputTokens", 60},
                                       {"totals.cacheWriteInputTokens", 40}, {"totals.totalTokens", 100},
                                       {"breakdown", QJsonArray{usageCounters({0, 0, 0, 0, 0, 0, 0, 0, 100, 60, 40, 0, 0, 100, 0, 0},
                                                                              {{"operation", "answer"}, {"kind", "generation"}})}}})
            << 0;
        // 60 + 41 = 101 exceeds the input of 100. No breakdown row is needed here, as check 4
        // answers before the rows are added up.
        QTest::newRow("4: 41 written")
            << edit(emptyUsageJson(), {{"totals.inputTokens", 100}, {"totals.cachedInputTokens", 60},
                                       {"totals.cacheWriteInputTokens", 41}, {"totals.totalTokens", 100}})
            << 4;
        QTest::newRow("5: embedding above input")
            << edit(emptyUsageJson(), {{"totals.embeddingTokens", 1}}) << 5;
        QTest::newRow("6: a week that starts where it ends")
            << edited(base, "last7Days.period.startsAt", "2026-12-17T00:00:00Z") << 6;
        QTest::newRow("7: reset one second after the period")
            << edited(base, "limit.resetsAt", "2027-01-01T00:00:01Z") << 7;
        QTest::newRow("7: reset at the week's end, not the period's")
            << edited(base, "limit.resetsAt", "2026-12-17T00:00:00Z") << 7;
        // 16:00 at eight hours behind UTC is midnight UTC on 1 January, the end of the period.
        // Check 7 therefore compares instants and not their text.
        QTest::newRow("7: the same instant in another zone")
            << edited(base, "limit.resetsAt", "2026-12-31T16:00:00-08:00") << 0;
        // The second row keeps its embedding kind, so the two rows differ in kind and are still
        // refused: an operation may appear once, whatever its kind.
        QTest::newRow("8: answer twice, once per kind")
            << edit(base, {{"breakdown.1.operation", "answer"}}) << 8;
        QTest::newRow("9: one day twice")
            << edited(base, "last7Days.daily.1.date", "2026-12-15") << 9;
        // Days are compared as text, not as calendar dates. "2026-12-5" and "2026-12-05" count as
        // two different days.
        QTest::newRow("9: one day with and without leading zeros")
            << edit(base, {{"last7Days.daily.0.date", "2026-12-5"}, {"last7Days.daily.1.date", "2026-12-05"}}) << 0;
        QTest::newRow("10: negative week retries") << edited(base, "last7Days.totals.retries", -1) << 10;
        QTest::newRow("11: negative lifetime retries") << edited(base, "lifetime.retries", -1) << 11;
        // Lifetime figures are not held against the period: 1 lifetime operation beside 10 in the
        // period is accepted.
        QTest::newRow("11: lifetime below the period") << edited(base, "lifetime.operations", 1) << 0;
        // Named for check 12, but the week's total of -100 is itself negative, so check 10 answers
        // first. The next row shows check 12 alone: -1 + 10 = 9 matches a week that is not
        // negative.
        QTest::newRow("12: a day of negative tokens")
            << edit(base, {{"last7Days.daily.0.totalTokens", -600}, {"last7Days.totals.totalTokens", -100}}) << 10;
        QTest::newRow("12: a day of negative requests, week matching")
            << edit(base, {{"last7Days.daily.0.providerRequests", -1}, {"last7Days.daily.1.providerRequests", 10},
                           {"last7Days.totals.providerRequests", 9}})
            << 12;
        QTest::newRow("13: days short of the week's operations") << edited(base, "last7Days.totals.operations", 8) << 13;
        QTest::newRow("13: days short of the week's tokens") << edited(base, "last7Days.totals.totalTokens", 1101) << 13;
        // Operations and tokens are set to zero to match the empty list, which leaves the week's
        // provider requests as the figure that no day accounts for.
        QTest::newRow("13: no days and a week of requests")
            << edit(base, {{"last7Days.daily", QJsonArray()}, {"last7Days.totals.operations", 0},
                           {"last7Days.totals.totalTokens", 0}})
            << 13;
        QTest::newRow("14: a breakdown row of negative latency") << edited(base, "breakdown.0.averageLatencyMs", -1) << 14;
        QTest::newRow("15: rows short of the cost") << edited(base, "breakdown.0.estimatedCostMicrousd", 10999) << 15;
        // Averages cannot be added, so check 15 leaves latency out. The next row shows the same
        // with no breakdown at all: a latency of 250 passes, while a cost of 1 does not, since no
        // rows add up to 0.
        QTest::newRow("15: latencies that do not add up") << edited(base, "breakdown.0.averageLatencyMs", 5) << 0;
        QTest::newRow("15: empty breakdown, latency only")
            << edit(emptyUsageJson(), {{"totals.averageLatencyMs", 250}}) << 0;
        QTest::newRow("15: empty breakdown, one microdollar")
            << edit(emptyUsageJson(), {{"totals.estimatedCostMicrousd", 1}}) << 15;
    }
    void consistency()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, firstFailing);
        const AccountUsageEnvelope usage = decodeUsage(body);
        // An empty result means that no check failed. It is mapped to 0, which is free because the
        // checks are numbered from 1.
        QCOMPARE(usage.firstInconsistency().value_or(0), firstFailing);
        QCOMPARE(usage.isConsistent(), firstFailing == 0);
    }

    // Sums that leave the 64-bit range refuse the report instead of wrapping round to a match. The
    // shared decoder reads integers up to 2^53 only, so these reports are made in memory.
    void overflowingSums_data()
    {
        QTest::addColumn<UsageEdit>("edit");
        QTest::addColumn<int>("firstFailing");
        // The largest value is 2^63 - 1. Twice that is 2^64 - 2, so adding 2 more gives 2^64,
        // which is 0 in 64 bits.
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        QTest::newRow("outcomes wrap to the operations") << UsageEdit([](AccountUsageEnvelope& u) {
            u.totals.succeeded = max;
            u.totals.failed = max;
            u.totals.processing = 2; // max + max + 2 wraps to 0
        }) << 2;
        // Wrapped, the sum would be -2 and the total would seem large enough, so a plain
        // comparison would let this through.
        QTest::newRow("input plus output") << UsageEdit([](AccountUsageEnvelope& u) {
            u.totals.inputTokens = max;
            u.totals.outputTokens = max;
            u.totals.totalTokens = max;
        }) << 3;
        // Input and total are raised together so that check 3 holds. The wrapped sum of cached and
        // written tokens would be negative and so seem to fit the input.
        QTest::newRow("cached plus written") << UsageEdit([](AccountUsageEnvelope& u) {
            u.totals.inputTokens = max;
            u.totals.totalTokens = max;
            u.totals.cachedInputTokens = max;
            u.totals.cacheWriteInputTokens = 2;
        }) << 4;
        QTest::newRow("daily tokens") << UsageEdit([](AccountUsageEnvelope& u) {
            // max + max + 2 wraps to the week's 0.
            u.last7Days.daily = {{QStringLiteral("2026-12-14"), 0, 0, max}, {QStringLiteral("2026-12-15"), 0, 0, max},
                                 {QStringLiteral("2026-12-16"), 0, 0, 2}};
        }) << 13;
        QTest::newRow("breakdown cost wraps to the total") << UsageEdit([](AccountUsageEnvelope& u) {
            AccountUsageEnvelope::Breakdown a;
            a.counters.estimatedCostMicrousd = max;
            AccountUsageEnvelope::Breakdown b = a;
            // The rows need different operations, or check 8 would refuse them as duplicates
            // before the costs are added.
            b.operation = AccountUsageOperation::quizGrading;
            AccountUsageEnvelope::Breakdown c = a;
            c.operation = AccountUsageOperation::answerFollowups;
            c.counters.estimatedCostMicrousd = 2; // max + max + 2 wraps to the total's 0
            u.breakdown = {a, b, c};
            u.totals.estimatedCostMicrousd = 0;
        }) << 15;
    }
    void overflowingSums()
    {
        QFETCH(UsageEdit, edit);
        QFETCH(int, firstFailing);
        // The starting report is all zeros and consistent, so just the figures set by the edit can
        // fail a check.
        AccountUsageEnvelope usage = decodeUsage(emptyUsageJson());
        edit(usage);
        QCOMPARE(usage.firstInconsistency().value_or(0), firstFailing);
    }

    void callSendsTheRequestAndReturnsTheReport()
    {
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/v1/account/usage", FakeReply::json(200, usageJson()));
        const auto outcome = runTask(fetchAccountUsage(rig.client()));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        QCOMPARE(*outcome.value, decodeUsage(usageJson()));
        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.target, QByteArray("/v1/account/usage"));
        QVERIFY(r.header("Authorization").startsWith("Bearer "));
        QVERIFY(r.body.isEmpty());
        // The timeout does not travel with the request, so it is read from the request builder.
        QCOMPARE(railwayRequests::accountUsage().timeout, std::chrono::milliseconds(15000));
    }

    void callRefusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodingError"); // else unsupportedAPIContract
        QTest::newRow("schema 2") << edited(usageJson(), "schemaVersion", 2) << false;
        QTest::newRow("contract v1") << edited(usageJson(), "contractVersion", "account-usage-v1") << false;
        QTest::newRow("contract in capitals") << edited(usageJson(), "contractVersion", "ACCOUNT-USAGE-V2") << false;
        // The period must start before it ends. Equal instants are refused here and reversed ones
        // in the next row, both as an unsupported contract.
        QTest::newRow("period of no length") << edited(usageJson(), "period.startsAt", "2027-01-01T00:00:00Z") << false;
        QTest::newRow("period backwards") << edited(usageJson(), "period.startsAt", "2027-02-01T00:00:00Z") << false;
        // Three failed operations no longer fit the ten in total. The call reports such a
        // contradiction with the same error as a wrong version.
        QTest::newRow("inconsistent figures") << edited(usageJson(), "totals.failed", 3) << false;
        QTest::newRow("unknown operation") << edited(usageJson(), "breakdown.0.operation", "summary") << true;
        // Decoding comes before every rule: a body of schema 2 that does not decode is a decoding error.
        QTest::newRow("schema 2 and a missing key")
            << edited(edited(usageJson(), "schemaVersion", 2), "limit", removed()) << true;
    }
    void callRefusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodingError);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/v1/account/usage", FakeReply::json(200, body));
        const auto outcome = runTask(fetchAccountUsage(rig.client()));
        // A call that has not finished is caught here, before the kind of its error is looked at.
        QVERIFY(outcome.done);
        if (decodingError) {
            QVERIFY2(outcome.errorAs<DecodingError>(), qPrintable(outcome.describe()));
        } else {
            QVERIFY2(outcome.railwayError(), qPrintable(outcome.describe()));
            QCOMPARE(outcome.railwayError()->errorCase(), RailwayClientError::Case::unsupportedAPIContract);
        }
    }
};

TOVAN_TEST(AccountUsageTest)
#include "tst_AccountUsage.moc"
