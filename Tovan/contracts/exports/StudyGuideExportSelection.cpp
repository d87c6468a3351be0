/*
 * Keeps the choice of notebooks for a study guide and turns it into a request. The constructor
 * filters the offered notebooks and selects them all, toggle then edits the set of ids, and
 * request reads the result. The queries walk the notebook list and look ids up in the set, so a
 * stray id in the set adds nothing.
 */
#include "contracts/exports/StudyGuideExportSelection.h"

namespace tovan {

StudyGuideExportSelection::StudyGuideExportSelection(const QList<ExportNotebookOption>& all,
                                                     StudyGuideExportFormat chosenFormat)
    : format(chosenFormat)
{
    // Note counts 3, 0 and 2 keep the first and third notebooks, and selectedNoteCount then starts
    // at 5.
    for (const ExportNotebookOption& notebook : all)
        if (notebook.noteCount >= 1)
            notebooks.append(notebook);
    selectAll();
}

void StudyGuideExportSelection::selectAll()
{
    selectedNotebookIDs.clear();
    for (const ExportNotebookOption& notebook : notebooks)
        selectedNotebookIDs.insert(notebook.id);
}

void StudyGuideExportSelection::toggle(const QUuid& id)
{
    const bool known = std::any_of(notebooks.cbegin(), notebooks.cend(),
                                   [&id](const ExportNotebookOption& n) { return n.id == id; });
    if (!known)
        return;
    // QSet::remove returns false when the id was not there, which is the case where it must be
    // added.
    if (!selectedNotebookIDs.remove(id))
        selectedNotebookIDs.insert(id);
}

qint64 StudyGuideExportSelection::selectedNoteCount() const
{
    qint64 sum = 0;
    for (const ExportNotebookOption& notebook : notebooks)
        if (selectedNotebookIDs.contains(notebook.id))
            sum += notebook.noteCount;
    return sum;
}

QList<QUuid> StudyGuideExportSelection::selectedNotebookIdsInOrder() const
{
    QList<QUuid> ids;
    // A QSet has no stable order, so the ids are taken in list order instead.
    for (const ExportNotebookOption& notebook : notebooks)
        if (selectedNotebookIDs.contains(notebook.id))
            ids.append(notebook.id);
    return ids;
}

bool StudyGuideExportSelection::allNotebooksSelected() const
{
    // Every listed notebook, not a count: an id from elsewhere in the set must not make a partial
    // selection read as whole.
    if (notebooks.isEmpty())
        return false;
    return std::all_of(notebooks.cbegin(), notebooks.cend(),
                       [this](const ExportNotebookOption& n) { return selectedNotebookIDs.contains(n.id); });
}

StudyGuideExportRequest StudyGuideExportSelection::request() const
{
    StudyGuideExportRequest r;
    r.format = format;
    r.notebookIds = selectedNotebookIdsInOrder();
    // The ids are filled in even when this flag is true.
    r.allNotebooks = allNotebooksSelected();
    return r;
}

} // namespace tovan
