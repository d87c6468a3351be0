/*
 * Cuts overlong text for display; the ellipsis comes on top of the limit.
 */
#include "foundation/ShownText.h"

#include <algorithm>

namespace tovan {

ShownText shownText(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return {text, false};
    // A negative limit counts as zero, leaving only the ellipsis.
    qsizetype end = std::max<qsizetype>(limit, 0);
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return {text.left(end) + QChar(0x2026), true};
}

} // namespace tovan
