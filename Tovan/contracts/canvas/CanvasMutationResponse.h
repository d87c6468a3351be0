#pragma once

#include "contracts/canvas/CanvasQuestion.h"
#include "foundation/Json.h"

#include <optional>

namespace tovan {

// The envelope returned for a question update or delete.
struct CanvasMutationResponse {
    qint64 schemaVersion = 1;
    std::optional<QString> contractVersion;
    std::optional<CanvasQuestion> question;
    std::optional<bool> removed;
    std::optional<bool> autoSpaced;

    static CanvasMutationResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasMutationResponse&) const = default;
};

} // namespace tovan
