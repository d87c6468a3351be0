#pragma once

#include <QString>

namespace tovan {

// The letter of a choice row: "A" for the first, then on through Unicode. A position whose scalar
// is not a Unicode scalar value (a surrogate, or past U+10FFFF) has no letter and shows "?".
inline QString quizChoiceLetter(qint64 index)
{
    if (index < -65 || index > 0x10FFFF - 65)
        return QStringLiteral("?");
    const auto scalar = char32_t(65 + index);
    if (scalar >= 0xD800 && scalar <= 0xDFFF)
        return QStringLiteral("?");
    return QString::fromUcs4(&scalar, 1);
}

} // namespace tovan
