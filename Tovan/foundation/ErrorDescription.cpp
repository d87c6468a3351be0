/*
 * Sorts a stored exception by rethrowing it and letting the catch clauses match its type, to get
 * either a text to show or a yes or no on cancellation. The pointer must not be null, as
 * rethrowing a null one is undefined.
 */
#include "foundation/ErrorDescription.h"

#include "foundation/TovanError.h"

#include <new>

namespace tovan {

QString outOfMemoryText()
{
    return QStringLiteral("There wasn’t enough memory to finish this. Close other programs and try again.");
}

QString errorDescription(const std::exception_ptr& error)
{
    // The first matching handler wins, so bad_alloc must come before std::exception, its base.
    try {
        std::rethrow_exception(error);
    } catch (const TovanError& e) {
        return e.message();
    } catch (const std::bad_alloc&) {
        // The library's own words ("std::bad_alloc") tell a learner nothing.
        return outOfMemoryText();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("An unknown error occurred.");
}

bool isTaskCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TaskCancelledError&) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace tovan
