#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace tovan {

// A date written from an ICU skeleton ("MMMd" → "Dec 16" in English, "16. Dez." in German): the
// locale picks the order and punctuation, which QLocale's fixed formats cannot.
QString formatDateSkeleton(const QDateTime& moment, const QString& skeleton, const QLocale& locale = QLocale(),
                           const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace tovan
