#pragma once

#include "contracts/exports/ExportContract.h"
#include "contracts/exports/StudyGuideExportFormat.h"
#include "foundation/Json.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace tovan {

// The deck's scope: every saved review card of the workspace, or those of one notebook.
struct AnkiExportScope {
    std::optional<QUuid> notebookID; // empty: the workspace

    static AnkiExportScope workspace() { return {}; }
    static AnkiExportScope notebook(const QUuid& id) { return {id}; }
    bool isWorkspace() const { return !notebookID.has_value(); }
    friend bool operator==(const AnkiExportScope&, const AnkiExportScope&) = default;
};

// The study-guide request body; all six keys are always written.
struct StudyGuideExportRequest {
    qint64 schemaVersion = exportContract::schemaVersion;
    QString contractVersion = exportContract::contractVersion();
    QString rendererVersion = exportContract::rendererVersion();
    StudyGuideExportFormat format = StudyGuideExportFormat::pdf;
    QList<QUuid> notebookIds;
    bool allNotebooks = false;

    OrderedJsonObject encode() const;
    friend bool operator==(const StudyGuideExportRequest&, const StudyGuideExportRequest&) = default;
};

// The deck request body. "notebookId" is left out for the workspace scope, never written as null.
struct AnkiExportRequest {
    qint64 schemaVersion = exportContract::schemaVersion;
    QString contractVersion = exportContract::contractVersion();
    QString rendererVersion = exportContract::rendererVersion();
    std::optional<QUuid> notebookId;

    OrderedJsonObject encode() const;
    friend bool operator==(const AnkiExportRequest&, const AnkiExportRequest&) = default;
};

} // namespace tovan
