#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// A link from a note block to a canvas question that supports it (snake_case keys).
struct NoteEvidenceLink {
    QUuid id;
    QUuid canvasID;
    QUuid questionID;
    QUuid noteBlockID;

    static NoteEvidenceLink decode(const JsonValueRef& ref);
    friend bool operator==(const NoteEvidenceLink&, const NoteEvidenceLink&) = default;
};

// A canvas question cited as evidence by a block (snake_case keys).
struct NoteEvidenceQuestion {
    QUuid id;
    QUuid canvasID;
    QString questionText;
    std::optional<QDateTime> createdAt;

    static NoteEvidenceQuestion decode(const JsonValueRef& ref);
    friend bool operator==(const NoteEvidenceQuestion&, const NoteEvidenceQuestion&) = default;
};

} // namespace tovan
