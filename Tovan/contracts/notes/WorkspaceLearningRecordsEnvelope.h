#pragma once

#include "contracts/notes/NoteBlock.h"
#include "contracts/notes/NoteEvidence.h"
#include "foundation/Json.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace tovan {

// The reply of GET /v1/workspaces/{id}/learning-records: one record per notebook. The envelope and
// the record use camelCase keys, the rows inside a record snake_case.
struct WorkspaceLearningRecordsEnvelope {
    struct Record {
        QUuid canvasId;
        QString canvasTitle;
        QList<NoteBlock> blocks;
        QList<NoteEvidenceLink> evidenceLinks;
        QList<NoteEvidenceQuestion> evidenceQuestions;

        static Record decode(const JsonValueRef& ref);
        friend bool operator==(const Record&, const Record&) = default;
    };

    qint64 schemaVersion = 0;
    QString contractVersion;
    QUuid workspaceId;
    QList<Record> records;

    static WorkspaceLearningRecordsEnvelope decode(const JsonValueRef& ref);
    friend bool operator==(const WorkspaceLearningRecordsEnvelope&, const WorkspaceLearningRecordsEnvelope&) = default;
};

} // namespace tovan
