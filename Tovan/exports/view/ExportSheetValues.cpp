/*
 * Works out the words, counts and looks that the export sheets and the Media menu show. The
 * functions keep no state and answer from their arguments alone, so they can be called again after
 * each change of choice. The card count and the deck name resolve a scope the same way: the
 * workspace first, then a lookup by notebook id, with a fallback if the id is not listed.
 */
#include "exports/view/ExportSheetValues.h"

#include "foundation/CountedNoun.h"

#include <algorithm>

namespace tovan::exportSheet {

namespace {

// Has a space on either side, so joined names read like "Biology · Cells".
const QString separator = QStringLiteral(" \u00B7 ");

// The result points into options.notebooks, so it must not be kept after that list changes or goes
// away. Null means that no notebook has the id.
const ExportNotebookOption* notebookWithID(const WorkspaceExportOptions& options, const QUuid& id)
{
    const auto it = std::find_if(options.notebooks.begin(), options.notebooks.end(),
                                 [&](const ExportNotebookOption& n) { return n.id == id; });
    return it == options.notebooks.end() ? nullptr : &*it;
}

} // namespace

QString cardCountText(qint64 count)
{
    return countedNoun(count, QStringLiteral("card"), QStringLiteral("cards"));
}

QString noteCountText(qint64 count)
{
    return countedNoun(count, QStringLiteral("note"), QStringLiteral("notes"));
}

QString savedNoteCountText(qint64 count)
{
    return countedNoun(count, QStringLiteral("saved note"), QStringLiteral("saved notes"));
}

qint64 selectedCardCount(const WorkspaceExportOptions& options, const AnkiExportScope& scope)
{
    // The workspace count comes from the stored total and is not summed from the notebooks. Past
    // this check the id is dereferenced, so a scope that is not the workspace has to carry one.
    if (scope.isWorkspace())
        return options.totals.cardCount;
    const ExportNotebookOption* notebook = notebookWithID(options, *scope.notebookID);
    return notebook ? notebook->cardCount : 0;
}

// An unlisted id still yields a usable name, although selectedCardCount() gives 0 for it. A listed
// notebook's title is used as it is, even when empty.
QString deckName(const WorkspaceExportOptions& options, const AnkiExportScope& scope)
{
    if (scope.isWorkspace())
        return options.workspace.name + separator + QStringLiteral("All review cards");
    const ExportNotebookOption* notebook = notebookWithID(options, *scope.notebookID);
    return options.workspace.name + separator + (notebook ? notebook->title : QStringLiteral("Notebook"));
}

// Adds up every notebook in the list without asking whether it is selected; an empty list gives 0.
qint64 totalNoteCount(const StudyGuideExportSelection& selection)
{
    qint64 total = 0;
    for (const ExportNotebookOption& notebook : selection.notebooks)
        total += notebook.noteCount;
    return total;
}

// The noun is chosen by the total, not by the selected count: with notebooks of 5 and 3 notes and
// one note selected, it reads "1 of 8 notes selected".
QString selectionSummary(const StudyGuideExportSelection& selection)
{
    return QString::number(selection.selectedNoteCount()) + QStringLiteral(" of ")
         + countedNoun(totalNoteCount(selection), QStringLiteral("note"), QStringLiteral("notes"))
         + QStringLiteral(" selected");
}

bool allSelected(const StudyGuideExportSelection& selection)
{
    return selection.allNotebooksSelected();
}

QString mediaMenuCardText(qint64 cardCount)
{
    return QStringLiteral("All ") + cardCountText(cardCount) + QStringLiteral(" as an .apkg deck");
}

// Formats with secondaryTint set leave tint as an invalid colour, so check the flag before using
// it.
StudyGuideFormatLook formatLook(StudyGuideExportFormat format)
{
    const QString builtFromNotes = QStringLiteral("Built from saved notes, no AI generation");
    switch (format) {
    case StudyGuideExportFormat::pdf:
        return {QStringLiteral("PDF"), QStringLiteral("A polished, printable study guide"), QStringLiteral("doc.richtext"),
                builtFromNotes, false, QColor::fromRgbF(0.12f, 0.49f, 0.27f)};
    case StudyGuideExportFormat::markdown:
        return {QStringLiteral("Markdown"), QStringLiteral("Portable headings and nested notes"),
                QStringLiteral("text.document"), builtFromNotes, true, {}};
    case StudyGuideExportFormat::notion:
        return {QStringLiteral("Notion"), QStringLiteral("Import-ready ZIP with notebook pages and nested toggles"),
                QStringLiteral("rectangle.stack.badge.plus"),
                QStringLiteral("Import the ZIP in Notion. No account connection is needed."), true, {}};
    case StudyGuideExportFormat::googleDocs:
        return {QStringLiteral("Google Docs"), QStringLiteral("A DOCX file ready to upload or open in Google Docs"),
                QStringLiteral("doc.badge.arrow.up"),
                QStringLiteral("Upload the DOCX to Google Docs. No account connection is needed."), false,
                QColor::fromRgbF(0.2f, 0.38f, 0.82f)};
    }
    // Reached only by a value outside the listed formats; its texts are empty and its tint is
    // invalid.
    return {};
}

} // namespace tovan::exportSheet
