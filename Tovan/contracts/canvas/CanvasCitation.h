#pragma once

#include "foundation/Json.h"
#include "contracts/sources/SourceAnnotationLocator.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace tovan {

// One claim of an answer with the source passage that supports it.
struct CanvasCitation {
    QUuid id;
    QUuid questionId;
    QUuid claimId;
    QString claimMarkdown;
    QUuid chunkId;
    QUuid sourceId;
    QString sourceTitle;
    std::optional<qint64> pageNumber;
    QString sectionLabel;
    QString quoteText;
    bool sourceAvailable = false;
    std::optional<SourceAnnotationLocator> locator;

    static CanvasCitation decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasCitation&) const = default;
};

} // namespace tovan
