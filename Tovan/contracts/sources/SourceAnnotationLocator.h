#pragma once

#include "foundation/Json.h"

#include <QString>
#include <optional>

namespace tovan {

// Where a passage sits inside a source; shared by highlights, anchored questions and citations.
// Every member is optional; an empty locator is the empty JSON object.
struct SourceAnnotationLocator {
    std::optional<qint64> pageNumber;
    std::optional<QString> sectionLabel;
    std::optional<double> timestamp;
    std::optional<qint64> startOffset;
    std::optional<qint64> endOffset;
    std::optional<QString> type;
    std::optional<QString> sourceFingerprint;
    std::optional<QString> chunkerVersion;

    static SourceAnnotationLocator decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const SourceAnnotationLocator&) const = default;
};

} // namespace tovan
