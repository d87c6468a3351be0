#pragma once

#include "contracts/account/AccountUsageEnvelope.h"

#include <QList>
#include <QLocale>
#include <QString>

namespace tovan {

// The texts of the AI usage figures. Counts follow the locale; money and durations never do.
namespace usageFormats {
// Grouped digits: 1,234,567 in US English.
QString standardNumber(qint64 value, const QLocale& locale = QLocale());
// The locale's short compact notation: 999, 1.2K, 12K, 3.4M in US English.
QString compactNumber(qint64 value, const QLocale& locale = QLocale());
// Succeeded of succeeded + failed, a whole percent with halves away from zero; "—" without either.
QString successRateText(const AccountUsageEnvelope::Totals& totals);
// "$%.4f" below a cent, "$%.2f" from a cent on.
QString estimatedCostText(qint64 microusd);
// "850 ms" up to 999 ms, "1.5 s" from a second on.
QString latencyText(qint64 milliseconds);
// The allowance in standard format, "No limit set" without one.
QString monthlyLimitText(const AccountUsageEnvelope::Limit& limit, const QLocale& locale = QLocale());
// "1 event", "0 events", "1234 events": plain digits.
QString eventCountText(qint64 count);
// "June 2025 · Resets July 1 UTC" from the UTC months of the period; "Current UTC calendar month"
// when either end is unusable.
QString usagePeriodText(const AccountUsageEnvelope::Period& period);
QString fallbackPeriodText();
} // namespace usageFormats

// The last-days chart's arithmetic.
namespace usageTrend {
// The largest day's tokens, at least 1 (also with no days).
qint64 maxTokens(const QList<AccountUsageEnvelope::Daily>& days);
// The short weekday of a "yyyy-MM-dd" day key read as a UTC calendar day; a key that is not such a
// day is returned unchanged.
QString dayLabel(const QString& key, const QLocale& locale = QLocale());
constexpr double chartHeight = 112;
constexpr double tallestBar = 72;
constexpr double shortestBar = 5;
// tokens × 72 ÷ max, never below 5.
double barHeight(qint64 tokens, qint64 maxTokens);
// Full only for the day(s) at the maximum.
double barOpacity(qint64 tokens, qint64 maxTokens);
QString accessibleName(const AccountUsageEnvelope::Daily& day);
QString accessibleValue(const AccountUsageEnvelope::Daily& day);
} // namespace usageTrend

// The share bars of the breakdown, scaled against its largest entry.
namespace usageBreakdown {
// The largest entry's tokens, or 1 when that is below 2 (or there is none).
qint64 divisor(const QList<AccountUsageEnvelope::Breakdown>& breakdown);
double share(qint64 tokens, qint64 divisor);
double shareOpacity(double share);
} // namespace usageBreakdown

} // namespace tovan
