#pragma once

#include "foundation/Json.h"

#include <QList>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace tovan {

// Follow-up prompts generated on request for one question.
struct CanvasFollowupBackfillItem {
    QUuid questionId;
    QStringList prompts;

    static CanvasFollowupBackfillItem decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasFollowupBackfillItem&) const = default;
};

// The reply to the follow-up backfill request.
struct CanvasFollowupBackfillResponse {
    qint64 schemaVersion = 1;
    std::optional<QString> contractVersion;
    QList<CanvasFollowupBackfillItem> followups;
    qint64 remaining = 0;

    static CanvasFollowupBackfillResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasFollowupBackfillResponse&) const = default;
};

} // namespace tovan
