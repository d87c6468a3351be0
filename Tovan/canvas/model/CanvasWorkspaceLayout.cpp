/*
 * Chooses what the canvas area shows, divides its width between two panes, and gathers the
 * question tree for the learning record. The pane functions share leftPaneBounds, so a drawn width
 * and a dragged divider obey the same limits. The thread is found by climbing from the selected
 * question to its root and then collecting everything below it.
 */
#include "canvas/model/CanvasWorkspaceLayout.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace tovan {

CanvasWorkspaceChoice CanvasWorkspaceChoice::choose(const std::optional<QUuid>& companionSourceID, bool sourceDetached,
                                                    bool insightsVisible)
{
    // A detached source does not end the choice here; it falls through, so the learning record can
    // still take the space.
    if (companionSourceID && !sourceDetached)
        return {CanvasWorkspaceLayout::sourceSplit, companionSourceID};
    if (insightsVisible)
        return {CanvasWorkspaceLayout::learningRecordSplit, std::nullopt};
    return {};
}

namespace canvasPaneSplit {

namespace {

struct LeftPaneBounds {
    double lower;
    double upper;
};

LeftPaneBounds leftPaneBounds(double totalWidth)
{
    // The lower bound shrinks with the window so that it never exceeds the upper. A width of 1200
    // gives 520 to 760, 700 gives 260 for both, and 300 gives 0 for both.
    const double hi = totalWidth - minimumThreadPaneWidth;
    const double lo = std::min(std::max(hi, 0.0), preferredMinimumLeftPaneWidth);
    return {lo, std::max(hi, lo)};
}

} // namespace

double leftPaneWidth(double totalWidth, double fraction)
{
    // Written as a negation so that NaN is caught along with zero and negative widths.
    if (!(totalWidth > 0))
        return 0;
    const LeftPaneBounds bounds = leftPaneBounds(totalWidth);
    return std::min(std::max(totalWidth * fraction, bounds.lower), bounds.upper);
}

double threadPaneWidth(double totalWidth, double leftWidth)
{
    // The divider's point comes out of the thread pane: 1200 with a left pane of 636 leaves 563.
    return std::max(totalWidth - leftWidth - dividerWidth, 0.0);
}

double paneFraction(double totalWidth, double dividerX)
{
    if (!(totalWidth > 0))
        return defaultFraction;
    const LeftPaneBounds bounds = leftPaneBounds(totalWidth);
    // Clamping comes before the division, so a drag to 400 in 1200 stores 520 / 1200, about 0.433.
    return std::min(std::max(dividerX, bounds.lower), bounds.upper) / totalWidth;
}

double adjustedFraction(double fraction, Adjustment adjustment)
{
    const double step = adjustment == Adjustment::increment ? accessibilityStep : -accessibilityStep;
    return std::min(std::max(fraction + step, lowestAdjustedFraction), highestAdjustedFraction);
}

int percentValue(double leftWidth, double totalWidth)
{
    // Multiplying first keeps whole shares whole (29 of 100 is 29, where 0.29 × 100 truncates to 28).
    return int(std::trunc(leftWidth * 100 / std::max(totalWidth, 1.0)));
}

} // namespace canvasPaneSplit

QList<CanvasQuestion> learningRecordThread(const QList<CanvasQuestion>& questions,
                                           const std::optional<QUuid>& selectedQuestionID)
{
    if (!selectedQuestionID)
        return {};
    // One index of the questions by id (the first of each id wins, as a lookup would) and one of
    // the children by parent, so the walk up and the collection down are both linear.
    QHash<QUuid, qsizetype> byID;
    QHash<QUuid, QList<qsizetype>> childrenOf;
    byID.reserve(questions.size());
    for (qsizetype i = 0; i < questions.size(); ++i) {
        const CanvasQuestion& q = questions[i];
        // Looking up with i as the default writes back an index already there, so a repeated id
        // keeps its first question.
        byID.insert(q.id, byID.value(q.id, i));
        if (q.parentId)
            childrenOf[*q.parentId].append(i);
    }
    const auto selected = byID.constFind(*selectedQuestionID);
    if (selected == byID.cend())
        return {};

    qsizetype root = *selected;
    QSet<QUuid> visited;
    // The root moves only once a parent is found, so it always names a loaded question. In a loop
    // of A and B, starting at A, the climb goes to B, back to A, and stops when B comes up again.
    while (const std::optional<QUuid>& parent = questions[root].parentId) {
        if (visited.contains(*parent))
            break;
        visited.insert(*parent);
        const auto found = byID.constFind(*parent);
        if (found == byID.cend())
            break;
        root = *found;
    }

    QSet<QUuid> ids{questions[root].id};
    QList<QUuid> pending{questions[root].id};
    while (!pending.isEmpty()) {
        const QUuid id = pending.takeLast();
        for (qsizetype child : childrenOf.value(id)) {
            const QUuid& childID = questions[child].id;
            if (!ids.contains(childID)) {
                // Marking an id before it is queued means each is expanded once, which ends the
                // walk even when parents form a loop.
                ids.insert(childID);
                pending.append(childID);
            }
        }
    }

    QList<CanvasQuestion> thread;
    thread.reserve(ids.size());
    // Filtering the input rather than the id set also keeps questions that share an id.
    for (const CanvasQuestion& q : questions)
        if (ids.contains(q.id))
            thread.append(q);
    CanvasQuestion::sortByCreation(thread);
    return thread;
}

} // namespace tovan
