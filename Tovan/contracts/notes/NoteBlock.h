#pragma once

#include "foundation/Json.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// What a note block is; there is no fallback for an unknown kind.
enum class NoteBlockKind { overview, terms, section, question };

namespace noteBlockKind {
QString rawValue(NoteBlockKind kind);
std::optional<NoteBlockKind> fromRawValue(const QString& text);
} // namespace noteBlockKind

// One block of a notebook's organised notes (snake_case keys).
struct NoteBlock {
    QUuid id;
    QUuid canvasID;
    std::optional<QUuid> parentID;
    QString blockKey;
    NoteBlockKind kind = NoteBlockKind::section;
    QString title;
    QString bodyMarkdown;
    qint64 position = 0;

    static NoteBlock decode(const JsonValueRef& ref);
    friend bool operator==(const NoteBlock&, const NoteBlock&) = default;
};

} // namespace tovan
