#pragma once

#include <QLocale>

#include <unicode/locid.h>

namespace tovan {

// The ICU locale for a Qt locale. Qt's "C" locale (a desktop started with LANG=C, as containers
// and plain sessions are) is ICU's root locale, whose rules write "in 1 minutes" and dates such as
// "2026 M12 19": Tovan's words are English, so it reads as US English there.
inline icu::Locale icuLocaleOf(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US");
    return icu::Locale(locale.name().toUtf8().constData());
}

} // namespace tovan
