/*
 * Data-driven Qt Test cases that pin the exact text and numbers of the usage formatters, the trend
 * chart's bars and the breakdown's share bars. Each function ending in _data fills a table, and Qt
 * Test runs the function of the same name once per row, reading the columns by name through
 * QFETCH. Some tests pass a locale outright. Others set the process-wide default locale to one
 * that would change the result if a formatter read it, then set the C locale again as their last
 * step, so the next row starts from a known state.
 */
#include "SettingsMetaTypes.h"
#include "TestRegistry.h"

#include "settings/model/UsageFormats.h"

#include <QTest>
#include <QTimeZone>

#include <limits>

using namespace tovan;

namespace usage_formats_tests {

// Passed explicitly, so that expected grouping such as 1,000,000 does not depend on the machine's
// own locale.
const QLocale kUS(QLocale::English, QLocale::UnitedStates);

// Built in UTC so that the period rows mean the same instants on a machine in any zone. The time
// defaults to midnight: utc(2025, 7, 1) is the very instant July begins.
QDateTime utc(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc());
}

// The key is stored as given and not parsed, so a caller can put any text in the date.
AccountUsageEnvelope::Daily day(const QString& key, qint64 tokens, qint64 operations = 0)
{
    AccountUsageEnvelope::Daily d;
    d.date = key;
    d.totalTokens = tokens;
    d.operations = operations;
    return d;
}

AccountUsageEnvelope::Breakdown entry(AccountUsageOperation operation, qint64 tokens)
{
    AccountUsageEnvelope::Breakdown b;
    b.operation = operation;
    b.counters.totalTokens = tokens;
    return b;
}

// 9,223,372,036,854,775,807: one more no longer fits, so rows using it show whether a formatter's
// arithmetic leaves the range of qint64.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

class UsageFormatsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Amounts are in millionths of a dollar. Below 10000, which is one cent, the text has four
    // decimals, and from there on two: 4200 is $0.0042 and 1234567 is $1.23.
    void cost_data()
    {
        QTest::addColumn<qint64>("microusd");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << QStringLiteral("$0.0000");
        QTest::newRow("a fraction of a cent") << qint64(4200) << QStringLiteral("$0.0042");
        // The number of decimals is chosen from the unrounded amount. 0.009999 rounds to a whole
        // cent but is still below one, so it keeps four decimals and reads $0.0100, not $0.01.
        QTest::newRow("just below a cent") << qint64(9999) << QStringLiteral("$0.0100");
        QTest::newRow("a cent") << qint64(10000) << QStringLiteral("$0.01");
        QTest::newRow("dollars") << qint64(1234567) << QStringLiteral("$1.23");
        QTest::newRow("no grouping") << qint64(1234567890123) << QStringLiteral("$1234567.89");
        // The amount is 9223372036854.775807 dollars, which must round up to .78 with no digit
        // lost before the point.
        QTest::newRow("far beyond any bill") << kMax << QStringLiteral("$9223372036854.78");
    }
    void cost()
    {
        QFETCH(qint64, microusd);
        QFETCH(QString, text);
        // Money never follows the locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(usageFormats::estimatedCostText(microusd), text);
        QLocale::setDefault(QLocale::c());
    }

    // Below 1000 the text is whole milliseconds, and from 1000 on it is seconds with one decimal:
    // 12345 is 12.345 s and shows as 12.3 s.
    void latency_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0 ms");
        QTest::newRow("under a second") << qint64(850) << QStringLiteral("850 ms");
        QTest::newRow("just under a second") << qint64(999) << QStringLiteral("999 ms");
        QTest::newRow("a second") << qint64(1000) << QStringLiteral("1.0 s");
        QTest::newRow("a second and a half") << qint64(1500) << QStringLiteral("1.5 s");
        QTest::newRow("twelve seconds") << qint64(12345) << QStringLiteral("12.3 s");
    }
    void latency()
    {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, text);
        // French writes a decimal comma, so a text that followed the default locale would read 1,5
        // s and fail.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QCOMPARE(usageFormats::latencyText(milliseconds), text);
        QLocale::setDefault(QLocale::c());
    }

    // The rate is succeeded / (succeeded + failed). Operations still processing stay out of it: 9
    // succeeded with 3 processing is 100%, not 75%.
    void successRate_data()
    {
        QTest::addColumn<qint64>("succeeded");
        QTest::addColumn<qint64>("failed");
        QTest::addColumn<qint64>("processing");
        QTest::addColumn<QString>("text");
        QTest::newRow("no outcomes") << qint64(0) << qint64(0) << qint64(0) << QStringLiteral("—");
        // With no finished operation the divisor would be zero, so a dash stands for "no rate
        // yet". That differs from 0%, which needs at least one failure.
        QTest::newRow("only processing") << qint64(0) << qint64(0) << qint64(5) << QStringLiteral("—");
        QTest::newRow("a third") << qint64(1) << qint64(2) << qint64(0) << QStringLiteral("33%");
        QTest::newRow("a half") << qint64(1) << qint64(1) << qint64(0) << QStringLiteral("50%");
        // 1 of 8 is 12.5%. Halves round up to 13, where rounding half to even would give 12.
        QTest::newRow("12.5 away from zero") << qint64(1) << qint64(7) << qint64(0) << QStringLiteral("13%");
        QTest::newRow("87.5 away from zero") << qint64(7) << qint64(1) << qint64(0) << QStringLiteral("88%");
        QTest::newRow("all failed") << qint64(0) << qint64(4) << qint64(0) << QStringLiteral("0%");
        QTest::newRow("all succeeded") << qint64(9) << qint64(0) << qint64(3) << QStringLiteral("100%");
        // Adding these two counts as qint64 would overflow, so 50% comes out only if the sum is
        // formed in a way that can hold it.
        QTest::newRow("at the limit") << kMax << kMax << qint64(0) << QStringLiteral("50%");
    }
    void successRate()
    {
        QFETCH(qint64, succeeded);
        QFETCH(qint64, failed);
        QFETCH(qint64, processing);
        QFETCH(QString, text);
        AccountUsageEnvelope::Totals totals;
        totals.succeeded = succeeded;
        totals.failed = failed;
        totals.processing = processing;
        // Set in each row to show that reused operations do not count. If they did, 1 succeeded
        // and 1 failed would be 1 of 13, or 8%, instead of 50%.
        totals.reused = 11;
        QCOMPARE(usageFormats::successRateText(totals), text);
    }

    // Only a count of exactly one takes the singular; zero takes the plural.
    void events_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << qint64(1) << QStringLiteral("1 event");
        QTest::newRow("none") << qint64(0) << QStringLiteral("0 events");
        QTest::newRow("twelve") << qint64(12) << QStringLiteral("12 events");
        QTest::newRow("no grouping") << qint64(1234) << QStringLiteral("1234 events");
    }
    void events()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        // The US locale groups thousands, so a count that followed the default would show 1,234
        // events.
        QLocale::setDefault(kUS);
        QCOMPARE(usageFormats::eventCountText(count), text);
        QLocale::setDefault(QLocale::c());
    }

    void limit_data()
    {
        QTest::addColumn<std::optional<qint64>>("allowance");
        QTest::addColumn<QString>("text");
        // An empty optional means that no limit exists, while an allowance of 0 is a real limit
        // and is shown as a number.
        QTest::newRow("none") << std::optional<qint64>() << QStringLiteral("No limit set");
        QTest::newRow("a million") << std::optional<qint64>(1000000) << QStringLiteral("1,000,000");
        QTest::newRow("zero") << std::optional<qint64>(0) << QStringLiteral("0");
    }
    void limit()
    {
        QFETCH(std::optional<qint64>, allowance);
        QFETCH(QString, text);
        AccountUsageEnvelope::Limit limit;
        limit.monthlyTokenAllowance = allowance;
        // A remainder unlike any allowance in the table: text built from it would show 5 and fail.
        limit.monthlyTokensRemaining = 5;
        QCOMPARE(usageFormats::monthlyLimitText(limit, kUS), text);
    }

    // The compact form scales to K, M, B or T, with one decimal below ten units and none from ten
    // on: 1234 is 1.2K, 12345 is 12K.
    void numbers_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("standard");
        QTest::addColumn<QString>("compact");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0") << QStringLiteral("0");
        QTest::newRow("below a thousand") << qint64(999) << QStringLiteral("999") << QStringLiteral("999");
        QTest::newRow("a thousand") << qint64(1000) << QStringLiteral("1,000") << QStringLiteral("1K");
        QTest::newRow("one decimal below ten") << qint64(1234) << QStringLiteral("1,234") << QStringLiteral("1.2K");
        QTest::newRow("whole from ten") << qint64(12345) << QStringLiteral("12,345") << QStringLiteral("12K");
        QTest::newRow("hundreds of thousands") << qint64(123456) << QStringLiteral("123,456") << QStringLiteral("123K");
        QTest::newRow("millions") << qint64(3400000) << QStringLiteral("3,400,000") << QStringLiteral("3.4M");
        QTest::newRow("a group of millions") << qint64(1234567) << QStringLiteral("1,234,567") << QStringLiteral("1.2M");
        QTest::newRow("billions") << qint64(7200000000) << QStringLiteral("7,200,000,000") << QStringLiteral("7.2B");
        QTest::newRow("trillions") << qint64(45000000000000) << QStringLiteral("45,000,000,000,000") << QStringLiteral("45T");
        // T is the largest unit, so the scaled number itself grows: 9223372036854775807 / 10^12 is
        // about 9223372.04, shown whole and grouped.
        QTest::newRow("the largest count") << kMax << QStringLiteral("9,223,372,036,854,775,807")
                                           << QStringLiteral("9,223,372T");
    }
    void numbers()
    {
        QFETCH(qint64, value);
        QFETCH(QString, standard);
        QFETCH(QString, compact);
        QCOMPARE(usageFormats::standardNumber(value, kUS), standard);
        QCOMPARE(usageFormats::compactNumber(value, kUS), compact);
    }

    void compactFollowsTheLocale()
    {
        const QLocale german(QLocale::German, QLocale::Germany);
        // The German short form leaves thousands unabridged, so 1234 stays as it is, without a
        // grouping dot. From a million on it uses Mio. after a no-break space.
        QCOMPARE(usageFormats::compactNumber(1234, german), QStringLiteral("1234"));
        QCOMPARE(usageFormats::compactNumber(1234567, german), QString::fromUtf8("1,2\u00A0Mio."));
        QLocale::setDefault(german);
        // Without a locale argument the functions use the default locale, which was set to German
        // just above.
        QCOMPARE(usageFormats::compactNumber(1234567), QString::fromUtf8("1,2\u00A0Mio."));
        QCOMPARE(usageFormats::standardNumber(1234567), QStringLiteral("1.234.567"));
        QLocale::setDefault(QLocale::c());
    }

    void period_data()
    {
        QTest::addColumn<QDateTime>("startsAt");
        QTest::addColumn<QDateTime>("endsAt");
        QTest::addColumn<QString>("text");
        // The end is exclusive: midnight on July 1 is the first instant after June, which is why
        // the same date serves as the reset day.
        QTest::newRow("June") << utc(2025, 6, 1) << utc(2025, 7, 1) << QStringLiteral("June 2025 · Resets July 1 UTC");
        QTest::newRow("year end") << utc(2025, 12, 1) << utc(2026, 1, 1)
                                  << QStringLiteral("December 2025 · Resets January 1 UTC");
        // 22:30 on 30 June two hours west of Greenwich is already July in UTC, and 23:30 on 31 July
        // there already August: the local months are June and July, the UTC ones July and August.
        QTest::newRow("UTC month, not the local one")
            << QDateTime(QDate(2025, 6, 30), QTime(22, 30), QTimeZone(-7200))
            << QDateTime(QDate(2025, 7, 31), QTime(23, 30), QTimeZone(-7200))
            << QStringLiteral("July 2025 · Resets August 1 UTC");
        // A default-constructed QDateTime is invalid. One invalid end is enough to replace the
        // whole line with the general text; the valid end is not shown alone.
        QTest::newRow("no start") << QDateTime() << utc(2025, 7, 1) << QStringLiteral("Current UTC calendar month");
        QTest::newRow("no end") << utc(2025, 6, 1) << QDateTime() << QStringLiteral("Current UTC calendar month");
        QTest::newRow("a five-digit year") << utc(10000, 3, 1) << utc(10000, 4, 1)
                                           << QStringLiteral("March 10000 · Resets April 1 UTC");
    }
    void period()
    {
        QFETCH(QDateTime, startsAt);
        QFETCH(QDateTime, endsAt);
        QFETCH(QString, text);
        // Month names stay English whatever the locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(usageFormats::usagePeriodText({startsAt, endsAt}), text);
        QLocale::setDefault(QLocale::c());
    }

    // The maximum is the largest day but never below 1, so it can always be a divisor. Heights are
    // tokens / maximum * 72 with a floor of 5: 100 of 400 gives 18, while 1 of 10000 gives 0.0072
    // and is raised to 5. A day equal to the maximum has opacity 1, others 0.3.
    void trendMaximum_data()
    {
        QTest::addColumn<QList<qint64>>("tokens");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<QList<double>>("heights");
        QTest::addColumn<QList<double>>("opacities");
        QTest::newRow("no days") << QList<qint64>{} << qint64(1) << QList<double>{} << QList<double>{};
        // The maximum becomes 1, which no day reaches, so none is highlighted and each bar keeps
        // the minimum height.
        QTest::newRow("all zero") << QList<qint64>{0, 0, 0} << qint64(1) << QList<double>{5, 5, 5}
                                  << QList<double>{0.3, 0.3, 0.3};
        QTest::newRow("one largest") << QList<qint64>{100, 400, 200} << qint64(400) << QList<double>{18, 72, 36}
                                     << QList<double>{0.3, 1, 0.3};
        QTest::newRow("a tie at the top") << QList<qint64>{300, 100, 300} << qint64(300) << QList<double>{72, 24, 72}
                                          << QList<double>{1, 0.3, 1};
        QTest::newRow("a small day keeps five") << QList<qint64>{10000, 1} << qint64(10000) << QList<double>{72, 5}
                                                << QList<double>{1, 0.3};
        QTest::newRow("one token") << QList<qint64>{1} << qint64(1) << QList<double>{72} << QList<double>{1};
    }
    void trendMaximum()
    {
        QFETCH(QList<qint64>, tokens);
        QFETCH(qint64, maximum);
        QFETCH(QList<double>, heights);
        QFETCH(QList<double>, opacities);
        QList<AccountUsageEnvelope::Daily> days;
        for (qint64 t : tokens)
            days.append(day(QStringLiteral("2026-12-01"), t));
        QCOMPARE(usageTrend::maxTokens(days), maximum);
        for (int i = 0; i < days.size(); ++i) {
            // QCOMPARE compares doubles with a small relative tolerance, so 100 / 300 * 72 need
            // not equal 24 to the last bit.
            QCOMPARE(usageTrend::barHeight(days[i].totalTokens, maximum), heights[i]);
            QCOMPARE(usageTrend::barOpacity(days[i].totalTokens, maximum), opacities[i]);
        }
    }

    // Only a key that is exactly a real calendar date becomes a weekday name. Anything else comes
    // back unchanged, including February 30 and a date followed by a time.
    void dayLabel_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("a Tuesday") << QStringLiteral("2026-12-15") << QStringLiteral("Tue");
        QTest::newRow("a Sunday at a year end") << QStringLiteral("2028-12-31") << QStringLiteral("Sun");
        QTest::newRow("a leap day") << QStringLiteral("2028-02-29") << QStringLiteral("Tue");
        QTest::newRow("not a day") << QStringLiteral("day-4") << QStringLiteral("day-4");
        QTest::newRow("no such day") << QStringLiteral("2026-02-30") << QStringLiteral("2026-02-30");
        QTest::newRow("an instant") << QStringLiteral("2026-12-15T00:00:00Z") << QStringLiteral("2026-12-15T00:00:00Z");
        QTest::newRow("empty") << QString() << QString();
    }
    void dayLabel()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        // A calendar day is the same day in every zone.
        qputenv("TZ", "Pacific/Kiritimati");
        // This zone is 14 hours ahead of UTC: local midnight on December 15 is 10:00 UTC on the
        // 14th, so a label that went by way of an instant could read Mon instead of Tue.
        QCOMPARE(usageTrend::dayLabel(key, kUS), label);
        qunsetenv("TZ");
    }

    // The name uses the full date key rather than the weekday, and the value writes its counts
    // without grouping.
    void dayAccessibility()
    {
        const auto d = day(QStringLiteral("2026-12-15"), 12345, 7);
        QCOMPARE(usageTrend::accessibleName(d), QStringLiteral("Day 2026-12-15"));
        QCOMPARE(usageTrend::accessibleValue(d), QStringLiteral("12345 tokens across 7 activities"));
    }

    // The divisor is the largest token count among the rows, wherever it stands, and at least 1.
    // Each share is tokens / divisor: with 300 and 100 they are 1 and 1/3, and a lone zero is 0 /
    // 1 = 0.
    void shareBars_data()
    {
        QTest::addColumn<QList<qint64>>("tokens");
        QTest::addColumn<qint64>("divisor");
        QTest::addColumn<QList<double>>("shares");
        QTest::newRow("none") << QList<qint64>{} << qint64(1) << QList<double>{};
        QTest::newRow("one token fills") << QList<qint64>{1} << qint64(1) << QList<double>{1};
        QTest::newRow("zero tokens, bare track") << QList<qint64>{0} << qint64(1) << QList<double>{0};
        QTest::newRow("a third") << QList<qint64>{300, 100} << qint64(300) << QList<double>{1, 1.0 / 3};
        QTest::newRow("the largest later") << QList<qint64>{100, 400, 0} << qint64(400) << QList<double>{0.25, 1, 0};
        QTest::newRow("two tokens scale") << QList<qint64>{2, 1} << qint64(2) << QList<double>{1, 0.5};
    }
    void shareBars()
    {
        QFETCH(QList<qint64>, tokens);
        QFETCH(qint64, divisor);
        QFETCH(QList<double>, shares);
        QList<AccountUsageEnvelope::Breakdown> rows;
        for (qint64 t : tokens)
            rows.append(entry(AccountUsageOperation::answer, t));
        QCOMPARE(usageBreakdown::divisor(rows), divisor);
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(usageBreakdown::share(rows[i].counters.totalTokens, divisor), shares[i]);
    }

    void shareOpacity()
    {
        QCOMPARE(usageBreakdown::shareOpacity(1), 1.0);
        QCOMPARE(usageBreakdown::shareOpacity(0), 0.35);
        // The opacity runs in a straight line from 0.35 to 1: 0.35 + 0.65 / 3 is 0.56667. The
        // expected value is rounded to four places, too coarse for QCOMPARE, hence the explicit
        // tolerance.
        QVERIFY(qAbs(usageBreakdown::shareOpacity(1.0 / 3) - 0.5667) < 0.0001);
    }
};

TOVAN_TEST(UsageFormatsTest)

} // namespace usage_formats_tests

#include "tst_UsageFormats.moc"
