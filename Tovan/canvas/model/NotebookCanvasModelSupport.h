#pragma once

// Small helpers shared by the NotebookCanvasModel source files (not for other users).

#include "foundation/ErrorDescription.h"
#include "foundation/TovanError.h"

#include <QString>

#include <exception>

namespace tovan::canvasmodel_detail {

inline QString describeError(const std::exception_ptr& error) { return errorDescription(error); }
inline bool isCancellation(const std::exception_ptr& error) { return isTaskCancellation(error); }

} // namespace tovan::canvasmodel_detail
