/*
 * Converts note blocks and their evidence links between snake_case JSON rows and structs. The two
 * are joined by id only: a CanvasNoteEvidence names its block through note_block_id and its
 * question through question_id, and nothing here checks that either exists.
 */
#include "contracts/canvas/CanvasNoteBlock.h"

#include "foundation/WireCoding.h"

namespace tovan {

CanvasNoteBlock CanvasNoteBlock::decode(const JsonValueRef& ref)
{
    CanvasNoteBlock b;
    b.id = ref["id"].uuid();
    // Kept in the letter case received, so encode returns the same text; isSection does the case
    // folding when it compares.
    b.kind = ref["kind"].string();
    b.title = ref["title"].string();
    b.position = ref["position"].integer();
    b.canvasId = ref["canvas_id"].uuid();
    // Optional, so a block without a parent has no value here, not a null id that could be taken
    // for a real one.
    b.parentId = ref["parent_id"].optionalUuid();
    b.blockKey = ref["block_key"].string();
    b.bodyMarkdown = ref["body_markdown"].string();
    b.updatedAt = ref["updated_at"].date();
    return b;
}

OrderedJsonObject CanvasNoteBlock::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("kind", kind);
    o.insert("title", title);
    o.insert("position", position);
    o.insert("canvas_id", wire::uuidText(canvasId));
    wire::insertIf(o, "parent_id", parentId);
    o.insert("block_key", blockKey);
    o.insert("body_markdown", bodyMarkdown);
    o.insert("updated_at", wire::dateText(updatedAt));
    return o;
}

CanvasNoteEvidence CanvasNoteEvidence::decode(const JsonValueRef& ref)
{
    CanvasNoteEvidence e;
    e.id = ref["id"].uuid();
    e.questionId = ref["question_id"].uuid();
    e.noteBlockId = ref["note_block_id"].uuid();
    return e;
}

OrderedJsonObject CanvasNoteEvidence::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("question_id", wire::uuidText(questionId));
    o.insert("note_block_id", wire::uuidText(noteBlockId));
    return o;
}

} // namespace tovan
