#pragma once

// Small helpers shared by the NotebookCanvasModel source files (not for other users).

#include "foundation/TovanError.h"

#include <QString>

#include <exception>

namespace tovan::canvasmodel_detail {

// The error's own description, as the learner reads it on a card or in the message line.
inline QString describeError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TovanError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("An unknown error occurred.");
}

inline bool isCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TaskCancelledError&) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace tovan::canvasmodel_detail
