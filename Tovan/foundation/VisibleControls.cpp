/*
 * Copies a text one code point at a time, swapping control characters, direction marks and line
 * separators for printable text.
 */
#include "foundation/VisibleControls.h"

namespace tovan::text {

namespace visibleControlsDetail {

bool reordersOrBreaks(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)
        || c == 0x2028 || c == 0x2029;
}

} // namespace visibleControlsDetail

QString withControlsVisible(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        // Adding 0x2400 lands on the matching picture: 0x0A becomes U+240A. Codes without one are
        // spelled out, padded to four digits: 0x85 gives "[U+0085]".
        if (c < 0x20)
            out += QChar(char16_t(0x2400 + c)); // ␀ … ␟
        else if (c == 0x7F)
            out += QChar(char16_t(0x2421)); // ␡
        else if ((c >= 0x80 && c < 0xA0) || visibleControlsDetail::reordersOrBreaks(c))
            out += QStringLiteral("[U+%1]").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

} // namespace tovan::text
