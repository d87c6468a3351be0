/*
 * Accepts a fingerprint by its length, then by each UTF-16 unit.
 */
#include "contracts/exports/ExportContract.h"

namespace tovan::exportContract {

bool isContentFingerprint(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Plain ASCII ranges, because QChar::isDigit would also accept digits of other scripts.
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

} // namespace tovan::exportContract
