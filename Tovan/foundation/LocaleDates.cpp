/*
 * Writes moments as text through ICU, either from a skeleton whose layout the locale decides or as
 * a distance from another moment. The skeleton path looks up a ready formatter in a per-thread
 * cache and builds one on a miss, while the relative path picks a unit and count first and makes
 * its formatter on every call. An invalid moment gives an empty string. When ICU fails, the first
 * path falls back to Qt's short date and the second to an empty string.
 */
#include "foundation/LocaleDates.h"

#include "foundation/IcuLocale.h"

#include <unicode/dtptngen.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <QHashFunctions>

#include <memory>
#include <unordered_map>

namespace tovan {

namespace {
namespace localedates_detail {

icu::UnicodeString toUnicode(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromUnicode(const icu::UnicodeString& text)
{
    // The ICU buffer need not end in a zero, so the length has to be passed along.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The largest unit in which the difference is at least one whole unit, and that many units.
std::pair<URelativeDateTimeUnit, double> relativeUnit(qint64 seconds)
{
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    const int sign = seconds < 0 ? -1 : 1;
    // Months and years have fixed lengths here, so 364 days is still 12 months and 365 days is 1
    // year.
    constexpr qint64 minute = 60, hour = 60 * minute, day = 24 * hour, week = 7 * day, month = 30 * day,
                     year = 365 * day;
    const std::pair<qint64, URelativeDateTimeUnit> units[] = {
        {year, UDAT_REL_UNIT_YEAR}, {month, UDAT_REL_UNIT_MONTH}, {week, UDAT_REL_UNIT_WEEK},
        {day, UDAT_REL_UNIT_DAY},   {hour, UDAT_REL_UNIT_HOUR},   {minute, UDAT_REL_UNIT_MINUTE},
    };
    // Longest unit first, so the first match is the largest. The division drops the remainder: -90
    // seconds gives minute and -1, 90000 seconds (25 hours) gives day and 1.
    for (const auto& [length, unit] : units)
        if (magnitude >= length)
            return {unit, double(sign * (magnitude / length))};
    return {UDAT_REL_UNIT_SECOND, double(seconds)};
}

} // namespace localedates_detail
} // namespace

QString formatDateSkeleton(const QDateTime& moment, const QString& skeleton, const QLocale& locale, const QTimeZone& zone)
{
    using namespace localedates_detail;
    if (!moment.isValid())
        return {};
    // Making the locale's pattern and formatter costs about a millisecond, formatting with a made
    // one a few microseconds: lists write many dates, so each thread keeps its formatters.
    struct Key {
        QString locale;
        QString skeleton;
        QByteArray zone;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return qHashMulti(0, k.locale, k.skeleton, k.zone); }
    };
    // No other thread sees this map, so formatters are used without a lock.
    thread_local std::unordered_map<Key, std::unique_ptr<icu::SimpleDateFormat>, KeyHash> formatters;
    const Key key{locale.name(), skeleton, zone.id()};
    auto found = formatters.find(key);
    if (found == formatters.end()) {
        // Emptied before the new entry goes in, so the map never holds more than 65. `found` is
        // the end iterator here and is set again by the emplace below.
        if (formatters.size() > 64)
            formatters.clear();
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale icuLocale = icuLocaleOf(locale);
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icuLocale, status));
        std::unique_ptr<icu::SimpleDateFormat> format;
        if (U_SUCCESS(status) && generator) {
            // ICU calls do nothing once `status` holds a failure, so the one check after the
            // constructor covers the pattern too.
            const icu::UnicodeString pattern = generator->getBestPattern(toUnicode(skeleton), status);
            format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
            if (U_FAILURE(status))
                format.reset();
            else
                format->adoptTimeZone(icu::TimeZone::createTimeZone(toUnicode(QString::fromUtf8(key.zone))));
        }
        // A locale ICU cannot serve is remembered too, so it falls back without trying again.
        found = formatters.emplace(key, std::move(format)).first;
    }
    if (!found->second)
        return QLocale(locale).toString(moment.toTimeZone(zone).date(), QLocale::ShortFormat);
    icu::UnicodeString out;
    // The instant is passed without a zone; the formatter applies the one from the key, whatever
    // zone `moment` itself carries.
    found->second->format(UDate(moment.toMSecsSinceEpoch()), out);
    return fromUnicode(out);
}

QString formatRelativeDate(const QDateTime& moment, const QDateTime& now, const QLocale& locale)
{
    using namespace localedates_detail;
    if (!moment.isValid() || !now.isValid())
        return {};
    // Positive when `moment` lies ahead. Elapsed time counts, not calendar dates: 3 hours ahead is
    // hour and 3, even past midnight.
    const auto [unit, amount] = relativeUnit(now.secsTo(moment));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icuLocaleOf(locale);
    icu::RelativeDateTimeFormatter formatter(icuLocale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE,
                                             status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString out;
    // This overload uses names such as "tomorrow" where the language has them; formatNumeric would
    // always write the number.
    formatter.format(amount, unit, out, status);
    if (U_FAILURE(status))
        return {};
    return fromUnicode(out);
}

} // namespace tovan
