/*
 * Turns the account usage figures into display texts, and into the sizes and opacities of the
 * chart and breakdown bars. The functions keep no figures between calls. Bars take two steps: a
 * caller finds the scale with maxTokens or divisor, then passes it with each entry's tokens to
 * barHeight, barOpacity or share. Both scales are at least 1, so empty or all-zero data still
 * gives usable bars.
 */
#include "settings/model/UsageFormats.h"

#include "foundation/CountedNoun.h"
#include "foundation/LocaleNumbers.h"

#include <QDate>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace tovan {

namespace usageFormats {

QString standardNumber(qint64 value, const QLocale& locale) { return locale.toString(value); }

QString compactNumber(qint64 value, const QLocale& locale) { return formatCompactNumber(value, locale); }

QString successRateText(const AccountUsageEnvelope::Totals& totals)
{
    // Wide enough that counters near the 64-bit limit neither overflow nor lose digits.
    const __int128 succeeded = totals.succeeded;
    const __int128 outcomes = succeeded + __int128(totals.failed);
    // Also catches a negative sum, so the division below has a positive divisor.
    if (outcomes < 1)
        return QStringLiteral("—");
    // 2 succeeded and 1 failed make this 400 with 3 outcomes, and (400 + 3) / 6 gives 67. For 1 of
    // 8 the exact share is 12.5, and (200 + 8) / 16 gives 13.
    const __int128 twice = 200 * succeeded;
    // Halves away from zero: floor((2·100·s + n) ÷ 2n) for a non-negative share, mirrored below zero.
    const __int128 rounded = twice >= 0 ? (twice + outcomes) / (2 * outcomes) : -((-twice + outcomes) / (2 * outcomes));
    return QString::number(qint64(rounded)) + u'%';
}

QString estimatedCostText(qint64 microusd)
{
    const double dollars = double(microusd) / 1'000'000.0;
    // 10,000 microusd is exactly the cent and reads "$0.01", while 9,999 still takes four decimals
    // and rounds to "$0.0100". Zero and negative amounts take the four-decimal form too.
    return dollars < 0.01 ? QString::asprintf("$%.4f", dollars) : QString::asprintf("$%.2f", dollars);
}

QString latencyText(qint64 milliseconds)
{
    if (milliseconds <= 999)
        return QString::number(milliseconds) + QStringLiteral(" ms");
    // There is no unit above seconds: 1,000 gives "1.0 s" and a full minute "60.0 s".
    return QString::asprintf("%.1f s", double(milliseconds) / 1000.0);
}

QString monthlyLimitText(const AccountUsageEnvelope::Limit& limit, const QLocale& locale)
{
    // Tests whether an allowance is present, not its size: an allowance of 0 is printed as "0".
    if (!limit.monthlyTokenAllowance)
        return QStringLiteral("No limit set");
    return standardNumber(*limit.monthlyTokenAllowance, locale);
}

QString eventCountText(qint64 count)
{
    return countedNoun(count, QStringLiteral("event"), QStringLiteral("events"));
}

QString fallbackPeriodText() { return QStringLiteral("Current UTC calendar month"); }

QString usagePeriodText(const AccountUsageEnvelope::Period& period)
{
    static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    if (!period.startsAt.isValid() || !period.endsAt.isValid())
        return fallbackPeriodText();
    // Read in UTC, since a local zone behind UTC would move a midnight start on the 1st into the
    // month before.
    const QDate start = period.startsAt.toTimeZone(QTimeZone::utc()).date();
    const QDate end = period.endsAt.toTimeZone(QTimeZone::utc()).date();
    if (!start.isValid() || !end.isValid() || start.month() < 1 || start.month() > 12 || end.month() < 1
        || end.month() > 12)
        return fallbackPeriodText();
    // The day after the reset month is fixed text; only the month is taken from the end. The year
    // is the start's, so a period from December 2025 into January reads "December 2025 · Resets
    // January 1 UTC".
    return QStringLiteral("%1 %2 · Resets %3 1 UTC")
        .arg(QString::fromLatin1(months[start.month() - 1]), QString::number(start.year()),
             QString::fromLatin1(months[end.month() - 1]));
}

} // namespace usageFormats

namespace usageTrend {

qint64 maxTokens(const QList<AccountUsageEnvelope::Daily>& days)
{
    qint64 most = 1;
    for (const auto& day : days)
        most = std::max(most, day.totalTokens);
    return most;
}

QString dayLabel(const QString& key, const QLocale& locale)
{
    // A calendar day, so no time zone can move it to a neighbour.
    const QDate date = QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return key;
    return locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
}

double barHeight(qint64 tokens, qint64 maxTokens)
{
    // With a maximum of 1,000, a day of 500 tokens is 36 high. One of 50 comes to 3.6 and is
    // raised to 5 below, so even a day without tokens keeps a visible bar.
    const double height = double(tokens) * tallestBar / double(std::max<qint64>(1, maxTokens));
    return std::max(shortestBar, height);
}

// When all days are zero, maxTokens returns 1, which no day equals, so every bar stays at 0.3.
double barOpacity(qint64 tokens, qint64 maxTokens) { return tokens == maxTokens ? 1.0 : 0.3; }

QString accessibleName(const AccountUsageEnvelope::Daily& day) { return QStringLiteral("Day ") + day.date; }

QString accessibleValue(const AccountUsageEnvelope::Daily& day)
{
    return countedNoun(day.totalTokens, QStringLiteral("token"), QStringLiteral("tokens")) + QStringLiteral(" across ")
         + countedNoun(day.operations, QStringLiteral("activity"), QStringLiteral("activities"));
}

} // namespace usageTrend

namespace usageBreakdown {

qint64 divisor(const QList<AccountUsageEnvelope::Breakdown>& breakdown)
{
    qint64 most = 0;
    for (const auto& entry : breakdown)
        most = std::max(most, entry.counters.totalTokens);
    return most < 2 ? 1 : most;
}

// The lower bound is repeated here for a caller that passes a scale not made by divisor.
double share(qint64 tokens, qint64 divisor) { return double(tokens) / double(std::max<qint64>(1, divisor)); }

// Runs from 0.35 for an empty share to 1.0 for the largest entry; a half share gives 0.675.
double shareOpacity(double share) { return 0.35 + 0.65 * share; }

} // namespace usageBreakdown

} // namespace tovan
