#pragma once

#include <QLocale>
#include <QString>

namespace tovan {

// An integer in the locale's short compact notation ("1.2K", "12K", "3.4M" in English, "1234" →
// "1,2 k" in French): QLocale has no compact form.
QString formatCompactNumber(qint64 value, const QLocale& locale = QLocale());

} // namespace tovan
