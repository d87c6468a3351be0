#pragma once

#include "contracts/exports/ExportRequests.h"
#include "contracts/exports/StudyGuideExportSelection.h"
#include "contracts/exports/WorkspaceExportOptions.h"

#include <QColor>
#include <QString>

namespace tovan::exportSheet {

// "1 card", "0 cards", "12000 cards": plain digits, the singular only for exactly one.
QString cardCountText(qint64 count);
QString noteCountText(qint64 count);
// "12 saved notes", for the notebook rows' accessibility labels.
QString savedNoteCountText(qint64 count);

// The cards the deck would hold: the workspace total, or the first listed notebook with that id
// (0 when none has it).
qint64 selectedCardCount(const WorkspaceExportOptions& options, const AnkiExportScope& scope);
// "<workspace> · All review cards", "<workspace> · <notebook title>", or "<workspace> · Notebook"
// for an id the options do not list.
QString deckName(const WorkspaceExportOptions& options, const AnkiExportScope& scope);

qint64 totalNoteCount(const StudyGuideExportSelection& selection);
// "3 of 8 notes selected": the word stays plural whatever the numbers.
QString selectionSummary(const StudyGuideExportSelection& selection);
bool allSelected(const StudyGuideExportSelection& selection);

// The Anki row of the Media menu: "All 1 card as an .apkg deck".
QString mediaMenuCardText(qint64 cardCount);

// What a format card and the footer show for one study-guide format.
struct StudyGuideFormatLook {
    QString title;
    QString description;
    QString symbol;
    QString footerNote;
    bool secondaryTint = false; // symbol and tile in the secondary colour
    QColor tint;                // when not secondary
};
StudyGuideFormatLook formatLook(StudyGuideExportFormat format);

} // namespace tovan::exportSheet
