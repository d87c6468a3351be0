#pragma once

#include <QString>

#include <exception>

namespace tovan {

// The error's own description, as a learner reads it on a card or in a message line: our errors'
// message, else what the exception says.
QString errorDescription(const std::exception_ptr& error);
// True when the error is the caller's own cancellation (TaskCancelledError).
bool isTaskCancellation(const std::exception_ptr& error);

} // namespace tovan
