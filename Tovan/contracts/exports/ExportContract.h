#pragma once

#include <QString>

namespace tovan::exportContract {

inline constexpr qint64 schemaVersion = 1;
inline const QString& contractVersion()
{
    static const QString version = QStringLiteral("learning-export-v1");
    return version;
}
inline const QString& rendererVersion()
{
    static const QString version = QStringLiteral("learning-export-renderer-v1");
    return version;
}
// Exactly 64 lower-case hexadecimal digits; upper case is refused.
bool isContentFingerprint(const QString& text);

} // namespace tovan::exportContract
