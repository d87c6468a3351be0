/*
 * Works out the tab's screen, counts, notices and measurements from values passed in, keeping no
 * state between calls. The screen depends on the snapshot first and the phase second, while the
 * measurements depend on width alone.
 */
#include "assessments/model/WorkspaceQuizzesTabLayout.h"
#include "foundation/CountedNoun.h"


#include <algorithm>

namespace tovan::quizzesTab {

using Case = WorkspaceQuizzesPhase::Case;

Screen screenFor(bool hasSnapshot, const WorkspaceQuizzesPhase& phase)
{
    if (hasSnapshot)
        return Screen::list;
    if (phase.is(Case::idle) || phase.is(Case::loading))
        return Screen::loading;
    if (phase.is(Case::failed))
        return Screen::failure;
    // Without a snapshot the remaining phases, such as stale or refreshing, also land on the list.
    return Screen::list;
}

qint64 savedCount(const std::optional<WorkspaceQuizSnapshot>& snapshot)
{
    return snapshot ? snapshot->savedAssessments.size() : 0;
}

qint64 completionTotal(const std::optional<WorkspaceQuizSnapshot>& snapshot)
{
    qint64 total = 0;
    if (snapshot)
        for (const SavedAssessment& assessment : snapshot->savedAssessments)
            total += assessment.completedAttemptCount;
    return total;
}

QString countsText(qint64 saved, qint64 completions)
{
    return QStringLiteral("%1 saved \u00B7 %2")
        .arg(QString::number(saved), countedNoun(completions, QStringLiteral("completion"), QStringLiteral("completions")));
}

int horizontalPadding(double width)
{
    // Tested from the widest down, so the first match wins: 1600 gives 48, 1599 gives 36 and 1099
    // gives 32.
    if (width >= 1600)
        return 48;
    if (width >= kCompactBelow)
        return 36;
    return 32;
}

bool isCompact(double width) { return width < kCompactBelow; }

// The floor holds to about 1595 and the cap from about 1830: 1100 gives 258.5, raised to 375; 1800
// gives 423; 2000 gives 470, cut to 430.
double builderWidth(double width) { return std::min(std::max(0.235 * width, 375.0), 430.0); }

bool showsBusyIndicator(const WorkspaceQuizzesPhase& phase)
{
    return phase.is(Case::refreshing) || phase.is(Case::startingAttempt);
}

std::optional<QString> staleNotice(const WorkspaceQuizzesPhase& phase)
{
    if (phase.is(Case::stale))
        return phase.text;
    return std::nullopt;
}

} // namespace tovan::quizzesTab
