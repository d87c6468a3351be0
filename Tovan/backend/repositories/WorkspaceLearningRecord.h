#pragma once

#include "contracts/notes/WorkspaceLearningRecordsEnvelope.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

namespace tovan {

// The organised notes of one notebook as the notes screens hold them; identified by its canvas.
struct WorkspaceLearningRecord {
    QUuid canvasID;
    QString canvasTitle;
    QList<NoteBlock> blocks;                          // reply order
    QList<NoteEvidenceLink> evidenceLinks;            // reply order
    QHash<QUuid, NoteEvidenceQuestion> evidenceQuestions; // by question id

    // Every block, link and question must name the record's canvas (else invalidResponse). A later
    // question with an id already seen replaces the earlier one; nothing is sorted.
    static WorkspaceLearningRecord fromRecord(const WorkspaceLearningRecordsEnvelope::Record& record);

    friend bool operator==(const WorkspaceLearningRecord&, const WorkspaceLearningRecord&) = default;
};

} // namespace tovan
