#pragma once

#include "contracts/canvas/CanvasQuestion.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace tovan {

// What the notebook's canvas area shows: the reader of one source beside the thread, the learning
// record beside the thread, or the canvas alone.
enum class CanvasWorkspaceLayout { sourceSplit, learningRecordSplit, canvas };

struct CanvasWorkspaceChoice {
    CanvasWorkspaceLayout layout = CanvasWorkspaceLayout::canvas;
    std::optional<QUuid> sourceID; // the source of the source split

    bool operator==(const CanvasWorkspaceChoice&) const = default;

    // A companion source that is not in the detached window wins, then the learning record; the
    // mind map plays no part.
    static CanvasWorkspaceChoice choose(const std::optional<QUuid>& companionSourceID, bool sourceDetached,
                                        bool insightsVisible);
};

// The arithmetic of both splits: a left pane whose width follows a fraction, a one-point divider,
// and the thread pane on the right, which keeps its room before the left pane gets any.
namespace canvasPaneSplit {

constexpr double minimumThreadPaneWidth = 440;
constexpr double preferredMinimumLeftPaneWidth = 520;
constexpr double defaultFraction = 0.53;
constexpr double accessibilityStep = 0.04;
constexpr double lowestAdjustedFraction = 0.25;
constexpr double highestAdjustedFraction = 0.75;
constexpr double dividerWidth = 1;
constexpr double handleWidth = 24;
constexpr double handleHeight = 72;

enum class Adjustment { increment, decrement };

// The left pane's width for a total width: 0 up to 440, exactly W − 440 up to 960, then W × f
// held between 520 and W − 440.
double leftPaneWidth(double totalWidth, double fraction);
// What the thread pane gets beside a left pane of `leftWidth` and the divider.
double threadPaneWidth(double totalWidth, double leftWidth);
// The fraction that a drag of the divider to `dividerX` stores; only the pixel bounds apply.
// 0.53 when the total width is not positive.
double paneFraction(double totalWidth, double dividerX);
// One accessibility step, the result held within 0.25 … 0.75 whatever the direction.
double adjustedFraction(double fraction, Adjustment adjustment);
// The displayed share of the left pane in whole percent, truncated toward zero.
int percentValue(double leftWidth, double totalWidth);

} // namespace canvasPaneSplit

// The thread of the learning-record split: the whole question tree that holds the selected
// question, in creation order; empty without a selection or when it names no question. A parent
// chain that loops ends at its first repeated id; a parent that is not loaded ends the walk.
QList<CanvasQuestion> learningRecordThread(const QList<CanvasQuestion>& questions,
                                           const std::optional<QUuid>& selectedQuestionID);

} // namespace tovan
