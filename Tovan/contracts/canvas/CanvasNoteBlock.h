#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

namespace tovan {

// One block of a notebook's notes (snake_case keys).
struct CanvasNoteBlock {
    QUuid id;
    QUuid canvasId;
    std::optional<QUuid> parentId;
    QString blockKey;
    QString kind;
    QString title;
    QString bodyMarkdown;
    qint64 position = 0;
    QDateTime updatedAt;

    // "section" in any letter case marks a section heading.
    bool isSection() const { return kind.compare(u"section", Qt::CaseInsensitive) == 0; }

    static CanvasNoteBlock decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasNoteBlock&) const = default;
};

// One link from a note block to the question that supports it (snake_case keys).
struct CanvasNoteEvidence {
    QUuid id;
    QUuid questionId;
    QUuid noteBlockId;

    static CanvasNoteEvidence decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasNoteEvidence&) const = default;
};

} // namespace tovan
