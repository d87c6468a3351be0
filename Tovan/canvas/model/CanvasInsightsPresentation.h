#pragma once

#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasNoteBlock.h"
#include "contracts/canvas/PrincipleEvidenceState.h"
#include "ui-kit/TovanPalette.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace tovan {

// What the learning record shows, computed from the notebook's data; pure, recomputed on every draw.
namespace canvasInsights {

// The label of a principle's learning state ("Practiced earlier" for fading).
QString statusLabel(PrincipleEvidenceState state);

// How a status label looks, by exact comparison; unknown labels look like "Not encountered" but keep
// the learning icon.
struct PrincipleStatusLook {
    QString symbol;      // "square" or "graduationcap.fill"
    QString explanation;
    // Fixed colour, or (when invalid) the palette's role below.
    QColor fixedColor;
    SemanticColor role = SemanticColor::secondaryLabel;

    QColor color(ColorScheme scheme) const { return fixedColor.isValid() ? fixedColor : TovanPalette::color(role, scheme); }
};
PrincipleStatusLook principleStatusLook(const QString& status);

// The record's green, as the rows draw their accents.
QColor recordGreen();
QColor evidenceGreen();

// The blocks shown in the overview card: titles containing "bird's eye" or "major terms" (any
// case), by position (stable), at most two.
QList<CanvasNoteBlock> overviewBlocks(const QList<CanvasNoteBlock>& notes);
// The notes without the overview blocks, in stored order (the note tree's input).
QList<CanvasNoteBlock> notesOutsideOverview(const QList<CanvasNoteBlock>& notes);

// "2 notes from this canvas".
QString notesSummary(qsizetype noteCount);
// "<practiced> practiced · <encountered> encountered · <not encountered> not encountered" over the
// principles' status labels; other labels are counted in none.
QString principlesSummary(const QStringList& statusLabels);

// The tab bar shows its summary only from this width on.
constexpr int kSummaryMinimumTabBarWidth = 610;

// Leading indents in points.
int noteRowIndent(int depth);      // min(depth, 5) × 17
int principleRowIndent(int depth); // min(depth, 6) × 27
int principleDetailIndent(int depth);

// Where a cited passage is: "p.12", else the citation's section label.
QString citationLocation(const CanvasCitation& citation);
// "Question authored · " and the date as abbreviated month and day in `locale`.
QString questionAuthoredLine(const QDateTime& createdAt, const QLocale& locale = QLocale());

} // namespace canvasInsights

} // namespace tovan
