#pragma once

// Small helpers shared by the NotebookCanvasModel source files (not for other users).

#include "foundation/ErrorDescription.h"
#include "foundation/TovanError.h"

#include <QString>

#include <exception>

namespace tovan::canvasmodel_detail {

inline QString describeError(const std::exception_ptr& error) { return errorDescription(error); }
inline bool isCancellation(const std::exception_ptr& error) { return isTaskCancellation(error); }
// Whether an answer stream ended because it ran past what Tovan reads of one (a line without end,
// or the stream as a whole): the answer was cut, not lost.
inline bool isAnswerCut(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const TransportError& e) {
        return e.kind() == TransportError::Kind::dataLengthExceedsMaximum;
    } catch (...) {
    }
    return false;
}

} // namespace tovan::canvasmodel_detail
