/*
 * Reads the two kinds of evidence row; a link joins a block to a question by id alone, so neither
 * decode needs the other's result.
 */
#include "contracts/notes/NoteEvidence.h"

namespace tovan {

NoteEvidenceLink NoteEvidenceLink::decode(const JsonValueRef& ref)
{
    ref.requiredObject();
    NoteEvidenceLink l;
    l.id = ref["id"].uuid();
    l.canvasID = ref["canvas_id"].uuid();
    l.questionID = ref["question_id"].uuid();
    l.noteBlockID = ref["note_block_id"].uuid();
    return l;
}

NoteEvidenceQuestion NoteEvidenceQuestion::decode(const JsonValueRef& ref)
{
    ref.requiredObject();
    NoteEvidenceQuestion q;
    q.id = ref["id"].uuid();
    q.canvasID = ref["canvas_id"].uuid();
    q.questionText = ref["question_text"].string();
    // The only field of the two rows that may be absent.
    q.createdAt = ref["created_at"].optionalDate();
    return q;
}

} // namespace tovan
