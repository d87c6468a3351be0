/*
 * Turns one decoded reply record into the form the notes screens hold, checking it first and
 * copying second. One entry that names another canvas rejects the whole record by exception, so a
 * caller gets no partly filled result.
 */
#include "backend/repositories/WorkspaceLearningRecord.h"

#include "backend/RailwayClientError.h"

namespace tovan {

WorkspaceLearningRecord WorkspaceLearningRecord::fromRecord(const WorkspaceLearningRecordsEnvelope::Record& record)
{
    for (const NoteBlock& block : record.blocks)
        if (block.canvasID != record.canvasId)
            throw RailwayClientError::invalidResponse();
    for (const NoteEvidenceLink& link : record.evidenceLinks)
        if (link.canvasID != record.canvasId)
            throw RailwayClientError::invalidResponse();
    for (const NoteEvidenceQuestion& question : record.evidenceQuestions)
        if (question.canvasID != record.canvasId)
            throw RailwayClientError::invalidResponse();
    WorkspaceLearningRecord converted;
    converted.canvasID = record.canvasId;
    converted.canvasTitle = record.canvasTitle;
    converted.blocks = record.blocks;
    converted.evidenceLinks = record.evidenceLinks;
    converted.evidenceQuestions.reserve(record.evidenceQuestions.size());
    // The hash drops the reply order of the questions, and repeated ids can leave it smaller than
    // the reply's list.
    for (const NoteEvidenceQuestion& question : record.evidenceQuestions)
        converted.evidenceQuestions.insert(question.id, question);
    return converted;
}

} // namespace tovan
