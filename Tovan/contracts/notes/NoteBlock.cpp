/*
 * Reads one note block from its JSON row and maps block kinds to and from their wire text. The two
 * mapping functions share one spelling table, the switch in rawValue.
 */
#include "contracts/notes/NoteBlock.h"

#include "foundation/WireCoding.h"

namespace tovan {

namespace noteBlockKind {
QString rawValue(NoteBlockKind kind)
{
    switch (kind) {
    case NoteBlockKind::overview: return QStringLiteral("overview");
    case NoteBlockKind::terms: return QStringLiteral("terms");
    case NoteBlockKind::section: return QStringLiteral("section");
    case NoteBlockKind::question: return QStringLiteral("question");
    }
    // Reached only by a value outside the four cases; the result is then a null string.
    return {};
}

std::optional<NoteBlockKind> fromRawValue(const QString& text)
{
    // Searches by comparing with rawValue, so spellings live in one place. A new kind must be
    // added to this list as well, or its text would give nullopt.
    for (NoteBlockKind kind : {NoteBlockKind::overview, NoteBlockKind::terms, NoteBlockKind::section, NoteBlockKind::question})
        if (text == rawValue(kind))
            return kind;
    return std::nullopt;
}
} // namespace noteBlockKind

NoteBlock NoteBlock::decode(const JsonValueRef& ref)
{
    ref.requiredObject();
    NoteBlock b;
    b.id = ref["id"].uuid();
    b.canvasID = ref["canvas_id"].uuid();
    // A block may have no parent, so this id is optional.
    b.parentID = ref["parent_id"].optionalUuid();
    b.blockKey = ref["block_key"].string();
    b.kind = wire::rawValue(ref["kind"], noteBlockKind::fromRawValue, "NoteBlockKind");
    b.title = ref["title"].string();
    b.bodyMarkdown = ref["body_markdown"].string();
    b.position = ref["position"].integer();
    return b;
}

} // namespace tovan
