/*
 * Reads dotted decimal text into a list of numbers, writes it back and orders two such lists.
 * Trailing zeros are kept when parsing and printing; only the comparison evens them out, so two
 * equal versions can print differently.
 */
#include "platform/updates/UpdateVersion.h"

#include <QStringList>

namespace tovan::updates {

std::optional<UpdateVersion> UpdateVersion::parse(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QList<quint32> parts;
    const QStringList segments = text.split(QLatin1Char('.'));
    // split keeps empty pieces, so "1..2" and "1." both bring an empty segment here and are
    // refused.
    for (const QString& segment : segments) {
        // Nine digits always fit in 32 bits; longer parts are not a version anyone releases.
        if (segment.isEmpty() || segment.size() > 9)
            return std::nullopt;
        quint32 value = 0;
        for (QChar c : segment) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + static_cast<quint32>(c.unicode() - '0');
        }
        parts.append(value);
    }
    return UpdateVersion(std::move(parts));
}

QString UpdateVersion::toString() const
{
    QStringList segments;
    for (quint32 part : m_parts)
        segments.append(QString::number(part));
    return segments.join(QLatin1Char('.'));
}

std::strong_ordering operator<=>(const UpdateVersion& a, const UpdateVersion& b)
{
    const qsizetype count = std::max(a.m_parts.size(), b.m_parts.size());
    for (qsizetype i = 0; i < count; ++i) {
        // For "1.4" against "1.4.1" the third pair is 0 and 1, so the shorter one is older.
        const quint32 x = i < a.m_parts.size() ? a.m_parts.at(i) : 0;
        const quint32 y = i < b.m_parts.size() ? b.m_parts.at(i) : 0;
        if (x != y)
            return x <=> y;
    }
    return std::strong_ordering::equal;
}

} // namespace tovan::updates
