#pragma once

#include "contracts/exports/ExportRequests.h"
#include "contracts/exports/StudyGuideExportFormat.h"
#include "contracts/exports/WorkspaceExportOptions.h"

#include <QList>
#include <QSet>
#include <QUuid>

namespace tovan {

// What the study-guide sheet edits: the format and which of the exportable notebooks are chosen.
struct StudyGuideExportSelection {
    StudyGuideExportFormat format = StudyGuideExportFormat::pdf;
    QSet<QUuid> selectedNotebookIDs;
    QList<ExportNotebookOption> notebooks; // only notebooks with at least one saved note

    StudyGuideExportSelection() = default;
    // Keeps, in order, the notebooks with a saved note and selects all of them.
    StudyGuideExportSelection(const QList<ExportNotebookOption>& notebooks, StudyGuideExportFormat format);

    void selectAll();
    // Ids that are not among the notebooks change nothing.
    void toggle(const QUuid& id);
    qint64 selectedNoteCount() const;

    // The selected ids in the order of `notebooks`.
    QList<QUuid> selectedNotebookIdsInOrder() const;
    // True when the list is not empty and every notebook in it is selected.
    bool allNotebooksSelected() const;
    StudyGuideExportRequest request() const;

    friend bool operator==(const StudyGuideExportSelection&, const StudyGuideExportSelection&) = default;
};

} // namespace tovan
