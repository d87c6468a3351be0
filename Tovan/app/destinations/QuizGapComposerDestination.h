#pragma once

class QWidget;

namespace tovan {

struct DestinationScreenRequest;

// The builder the destination table names for the quiz-gap composer: the composer over a new
// canvas repository, going back to the workspace's Quizzes section, ending the route's capsule
// when it comes on.
QWidget* quizGapComposerScreen(const DestinationScreenRequest& request);

} // namespace tovan
