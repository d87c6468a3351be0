/*
 * Decodes the learning records reply from the outside in: the envelope reads its list of records,
 * and each record reads its blocks, links and questions.
 */
#include "contracts/notes/WorkspaceLearningRecordsEnvelope.h"

namespace tovan {

WorkspaceLearningRecordsEnvelope::Record WorkspaceLearningRecordsEnvelope::Record::decode(const JsonValueRef& ref)
{
    ref.requiredObject();
    Record r;
    r.canvasId = ref["canvasId"].uuid();
    r.canvasTitle = ref["canvasTitle"].string();
    r.blocks = ref["blocks"].arrayOf<NoteBlock>();
    // Links name blocks and questions by id; they are not matched against the other two lists
    // here.
    r.evidenceLinks = ref["evidenceLinks"].arrayOf<NoteEvidenceLink>();
    r.evidenceQuestions = ref["evidenceQuestions"].arrayOf<NoteEvidenceQuestion>();
    return r;
}

WorkspaceLearningRecordsEnvelope WorkspaceLearningRecordsEnvelope::decode(const JsonValueRef& ref)
{
    ref.requiredObject();
    WorkspaceLearningRecordsEnvelope e;
    // Both version fields are stored as received, with no comparison at this point.
    e.schemaVersion = ref["schemaVersion"].integer();
    e.contractVersion = ref["contractVersion"].string();
    e.workspaceId = ref["workspaceId"].uuid();
    e.records = ref["records"].arrayOf<Record>();
    return e;
}

} // namespace tovan
