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

// `moment` relative to `now` in words, named where the language has a name ("tomorrow",
// "yesterday", "now") and with unabbreviated units otherwise ("in 3 hours", "2 weeks ago"): the
// largest whole unit of the difference, from years down to seconds.
QString formatRelativeDate(const QDateTime& moment, const QDateTime& now, const QLocale& locale = QLocale());

} // namespace tovan
