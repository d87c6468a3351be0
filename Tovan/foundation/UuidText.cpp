/*
 * Parsing checks the plain dashed form character by character before Qt converts it, since Qt also
 * accepts braces.
 */
#include "foundation/UuidText.h"

namespace tovan::uuid {

std::optional<QUuid> parse(const QString& text)
{
    // Must come first: the loop below reads indices 0 to 35 unchecked.
    if (text.size() != 36)
        return std::nullopt;
    for (int i = 0; i < 36; ++i) {
        const QChar c = text.at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return std::nullopt;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return std::nullopt;
        }
    }
    const QUuid id = QUuid::fromString(text);
    // Qt returns the null id on failure too, so null counts only when the text spells it.
    if (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

QString lower(const QUuid& id) { return id.toString(QUuid::WithoutBraces); }
QString upper(const QUuid& id) { return lower(id).toUpper(); }
QUuid make() { return QUuid::createUuid(); }

} // namespace tovan::uuid
