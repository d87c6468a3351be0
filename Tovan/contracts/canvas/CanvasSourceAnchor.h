#pragma once

#include "foundation/Json.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace tovan {

// One image attached to a question, carried whole as a data URL.
struct CanvasQuestionAttachment {
    QString id; // "file-…" or "capture-…", chosen by the composer
    QString name;
    QString mimeType;
    qint64 size = 0;
    QString dataUrl;

    static CanvasQuestionAttachment decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasQuestionAttachment&) const = default;
};

// Where in a workspace source a question points, and the images attached to it. An anchor with
// nothing set is valid and is the empty object; an empty attachments list differs from none.
struct CanvasSourceAnchor {
    std::optional<QUuid> annotationId;
    std::optional<qint64> pageNumber;
    std::optional<QString> sectionLabel;
    std::optional<double> timestamp;
    std::optional<QString> quoteText;
    std::optional<qint64> startOffset;
    std::optional<qint64> endOffset;
    std::optional<QList<CanvasQuestionAttachment>> attachments;

    static CanvasSourceAnchor decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasSourceAnchor&) const = default;
};

} // namespace tovan
