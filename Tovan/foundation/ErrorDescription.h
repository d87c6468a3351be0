#pragma once

#include <QString>

#include <exception>

namespace tovan {

// The error's own description, as a learner reads it on a card or in a message line: our errors'
// message, a sentence for a failed allocation, else what the exception says.
QString errorDescription(const std::exception_ptr& error);
// What a learner reads when memory ran out.
QString outOfMemoryText();
// True when the error is the caller's own cancellation (TaskCancelledError).
bool isTaskCancellation(const std::exception_ptr& error);

} // namespace tovan
