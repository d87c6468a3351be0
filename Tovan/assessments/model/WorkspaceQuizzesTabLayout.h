#pragma once

#include "assessments/model/WorkspaceQuizzesPhase.h"
#include "contracts/assessments/WorkspaceQuizSnapshot.h"

#include <QString>

#include <optional>

namespace tovan {

// What the assessments tab shows and how wide its parts are, from the model's phase, its snapshot
// and the tab's width W. Pure, so the rules are tested without a window.
namespace quizzesTab {

enum class Screen { loading, failure, list };

// A snapshot on hand always gives the list; without one, idle and loading wait and a failure says so.
Screen screenFor(bool hasSnapshot, const WorkspaceQuizzesPhase& phase);

// Entries of the snapshot (not its total count), and the completions summed over them; 0 without one.
qint64 savedCount(const std::optional<WorkspaceQuizSnapshot>& snapshot);
qint64 completionTotal(const std::optional<WorkspaceQuizSnapshot>& snapshot);
// "N saved · M completion(s)": the singular only for exactly 1.
QString countsText(qint64 saved, qint64 completions);

constexpr int kCompactBelow = 1100;
// The column's side inset: 48 from 1600, 36 from 1100, 32 below.
int horizontalPadding(double width);
bool isCompact(double width);
// The builder's fixed width in the wide row: min(max(0.235 W, 375), 430).
double builderWidth(double width);

bool showsBusyIndicator(const WorkspaceQuizzesPhase& phase);
// The stale text, when the last refresh left the list out of date.
std::optional<QString> staleNotice(const WorkspaceQuizzesPhase& phase);

} // namespace quizzesTab
} // namespace tovan
