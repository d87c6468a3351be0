/*
 * Converts internet date-times to UTC QDateTime values and back. Both parse functions share one
 * scanner that works by fixed positions: 19 characters of date and time, an optional fraction,
 * then a required zone that must end the text. Rejected text gives nullopt, with no reason
 * attached. Both format functions move to UTC first, because the Z they write is a literal.
 */
#include "foundation/Iso8601.h"

#include <QTimeZone>

namespace tovan::iso8601 {

namespace {

// Takes ASCII digits only, so signs and spaces fail. A range past the end also fails, and out is
// written only on success.
bool digits(const QString& s, int from, int count, int& out)
{
    if (from + count > s.size())
        return false;
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = s.at(i);
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    out = v;
    return true;
}

std::optional<QDateTime> parseImpl(const QString& s, bool allowFraction)
{
    // 0123456789012345678
    // YYYY-MM-DDTHH:MM:SS
    int y, mo, d, h, mi, se;
    // 19 characters plus at least "Z"; this also covers the fixed positions read below.
    if (s.size() < 20)
        return std::nullopt;
    if (!digits(s, 0, 4, y) || s.at(4) != u'-' || !digits(s, 5, 2, mo) || s.at(7) != u'-' || !digits(s, 8, 2, d))
        return std::nullopt;
    const QChar t = s.at(10);
    if (t != u'T' && t != u't')
        return std::nullopt;
    if (!digits(s, 11, 2, h) || s.at(13) != u':' || !digits(s, 14, 2, mi) || s.at(16) != u':' || !digits(s, 17, 2, se))
        return std::nullopt;
    int pos = 19;
    int msec = 0;
    if (pos < s.size() && s.at(pos) == u'.') {
        if (!allowFraction)
            return std::nullopt;
        ++pos;
        const int start = pos;
        // ".1234" adds 100, 20 and 3; then scale is 0 and further digits add nothing, so msec
        // stays below 1000.
        int scale = 100;
        while (pos < s.size() && s.at(pos) >= u'0' && s.at(pos) <= u'9') {
            msec += (s.at(pos).unicode() - u'0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start)
            return std::nullopt;
    }
    if (pos >= s.size())
        return std::nullopt;
    int offsetSeconds = 0;
    const QChar z = s.at(pos);
    if (z == u'Z' || z == u'z') {
        ++pos;
    } else if (z == u'+' || z == u'-') {
        int oh, om;
        if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s.at(pos + 3) != u':' || !digits(s, pos + 4, 2, om))
            return std::nullopt;
        if (oh > 23 || om > 59)
            return std::nullopt;
        offsetSeconds = (oh * 3600 + om * 60) * (z == u'-' ? -1 : 1);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;
    const QDate date(y, mo, d);
    // A leap second (60) and hour 24 are refused.
    if (!date.isValid() || h > 23 || mi > 59 || se > 59)
        return std::nullopt;
    QDateTime dt(date, QTime(h, mi, se, msec), Qt::UTC);
    if (!dt.isValid())
        return std::nullopt;
    // Local time minus offset is UTC: 12:00:00+02:00 has offset 7200 and gives 10:00:00.
    return dt.addSecs(-offsetSeconds);
}

} // namespace

std::optional<QDateTime> parse(const QString& text) { return parseImpl(text, false); }
std::optional<QDateTime> parseFractional(const QString& text) { return parseImpl(text, true); }

QString format(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QString formatFractional(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

} // namespace tovan::iso8601
