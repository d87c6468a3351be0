#include "foundation/LocaleDates.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace tovan {

namespace {
namespace localedates_detail {

icu::UnicodeString toUnicode(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromUnicode(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace localedates_detail
} // namespace

QString formatDateSkeleton(const QDateTime& moment, const QString& skeleton, const QLocale& locale, const QTimeZone& zone)
{
    using namespace localedates_detail;
    if (!moment.isValid())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status) || !generator)
        return QLocale(locale).toString(moment.toTimeZone(zone).date(), QLocale::ShortFormat);
    const icu::UnicodeString pattern = generator->getBestPattern(toUnicode(skeleton), status);
    icu::SimpleDateFormat format(pattern, icuLocale, status);
    if (U_FAILURE(status))
        return QLocale(locale).toString(moment.toTimeZone(zone).date(), QLocale::ShortFormat);
    format.adoptTimeZone(icu::TimeZone::createTimeZone(toUnicode(QString::fromUtf8(zone.id()))));
    icu::UnicodeString out;
    format.format(UDate(moment.toMSecsSinceEpoch()), out);
    return fromUnicode(out);
}

} // namespace tovan
