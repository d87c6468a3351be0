/*
 * Writes an integer in compact form through ICU's number formatter, or in full through QLocale
 * when ICU reports an error.
 */
#include "foundation/LocaleNumbers.h"

#include "foundation/IcuLocale.h"

#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

namespace tovan {

QString formatCompactNumber(qint64 value, const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icuLocaleOf(locale);
    const icu::number::LocalizedNumberFormatter formatter =
        icu::number::NumberFormatter::withLocale(icuLocale).notation(icu::number::Notation::compactShort());
    // Both calls share one status, so the check below covers formatting and conversion alike.
    const icu::UnicodeString text = formatter.formatInt(int64_t(value), status).toString(status);
    if (U_FAILURE(status))
        return locale.toString(value);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace tovan
