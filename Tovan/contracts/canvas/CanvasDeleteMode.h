#pragma once

#include "foundation/Json.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovan {

// How a question leaves a canvas: with its whole branch, or alone with its children promoted or
// detached. Travels as its raw string.
enum class CanvasDeleteMode { subtree, promote, detach };

namespace canvasDeleteMode {
const QList<CanvasDeleteMode>& allCases();
QString rawValue(CanvasDeleteMode mode);
std::optional<CanvasDeleteMode> fromRawValue(const QString& raw); // exact, case-sensitive
CanvasDeleteMode decode(const JsonValueRef& ref);                 // DecodingError for any other text
} // namespace canvasDeleteMode

inline size_t qHash(CanvasDeleteMode mode, size_t seed = 0) { return qHash(canvasDeleteMode::rawValue(mode), seed); }

} // namespace tovan
