#pragma once

#include <QString>

#include <exception>

namespace tovan {

// The text a failed options load shows in place of the options.
QString exportOptionsFailureMessage(const std::exception_ptr& error);
// The text of a failed export job's card.
QString exportFailureMessage(const std::exception_ptr& error);

} // namespace tovan
