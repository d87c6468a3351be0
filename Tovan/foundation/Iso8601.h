#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace tovan::iso8601 {

// Internet date-time "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "+HH:MM"/"-HH:MM"; whole seconds only.
// Returns a UTC QDateTime. A fractional form, a missing zone or an impossible date gives nullopt.
std::optional<QDateTime> parse(const QString& text);
// Same, but a fraction of any length after the seconds is accepted (kept to milliseconds).
std::optional<QDateTime> parseFractional(const QString& text);
// "YYYY-MM-DDTHH:MM:SSZ" in UTC, fractional seconds dropped.
QString format(const QDateTime& date);
// "YYYY-MM-DDTHH:MM:SS.sssZ" in UTC.
QString formatFractional(const QDateTime& date);

} // namespace tovan::iso8601
