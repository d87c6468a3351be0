#pragma once

#include "contracts/assessments/WorkspaceQuizSnapshot.h"

#include <QString>

#include <exception>
#include <optional>

namespace tovan {

// The one line a failed assessment operation shows: the failure presentation's title, ". " and
// message for "this assessment", or the operation's own fallback when the failure is of no kind
// the presentation knows (a decoding failure, the model's own error).
QString assessmentFailureMessage(const std::exception& error, const QString& fallback);
QString assessmentFailureMessage(const std::exception_ptr& error, const QString& fallback);

// Whether a failed overview refresh may put the cached overview on screen: every client error but a
// refused account, and the transport failures that mean the backend could not be reached. Never a
// cancellation.
bool keepsCachedSnapshot(const std::exception& error);
bool keepsCachedSnapshot(const std::exception_ptr& error);

// Whether the shown overview changes: absent and absent are the same, absent and present differ,
// two present ones by equality.
bool quizSnapshotDiffers(const std::optional<WorkspaceQuizSnapshot>& current,
                         const std::optional<WorkspaceQuizSnapshot>& next);

} // namespace tovan
