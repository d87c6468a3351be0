/*
 * Holds a simpler-answer reply in which the text itself may be unset, so readers must test it
 * before use, whatever cached says.
 */
#pragma once

#include "foundation/Json.h"

#include <QString>
#include <optional>

namespace tovan {

// The reply to a simpler-answer request.
struct CanvasSimplerResponse {
    qint64 schemaVersion = 1;
    std::optional<QString> contractVersion;
    std::optional<QString> text;
    bool cached = false;

    static CanvasSimplerResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasSimplerResponse&) const = default;
};

} // namespace tovan
