/*
 * Turns a caught failure into the line a learner reads, and decides whether a cached overview may
 * still be shown after it. Each of the two takes an exception reference or an exception_ptr: the
 * text overloads meet in joinedFailureText, while the pointer form of keepsCachedSnapshot rethrows
 * and hands the caught object to the reference form. No state is kept between calls.
 */
#include "assessments/model/AssessmentFailureMessage.h"

#include "backend/RailwayClientError.h"
#include "backend/TovanFailurePresentation.h"
#include "foundation/TovanError.h"

namespace tovan {

namespace {
const QString kAssessmentSubject = QStringLiteral("this assessment");

QString joinedFailureText(const TovanFailurePresentation& presentation, const QString& fallback)
{
    // The unknown kind is tested first, so its own title and message are never joined; the
    // caller's fallback comes back unchanged.
    if (presentation.kind == TovanFailureKind::unknown)
        return fallback;
    return presentation.title + QStringLiteral(". ") + presentation.message;
}
} // namespace

QString assessmentFailureMessage(const std::exception& error, const QString& fallback)
{
    return joinedFailureText(TovanFailurePresentation(error, kAssessmentSubject), fallback);
}

QString assessmentFailureMessage(const std::exception_ptr& error, const QString& fallback)
{
    return joinedFailureText(TovanFailurePresentation(error, kAssessmentSubject), fallback);
}

bool keepsCachedSnapshot(const std::exception& error)
{
    // The cast looks at the object's real type, so the error must arrive by reference; a copy made
    // as a plain std::exception would match neither branch and give false.
    if (const auto* railway = dynamic_cast<const RailwayClientError*>(&error)) {
        const auto c = railway->errorCase();
        return c != RailwayClientError::Case::unauthorized && c != RailwayClientError::Case::forbidden;
    }
    if (const auto* transport = dynamic_cast<const TransportError*>(&error)) {
        using K = TransportError::Kind;
        switch (transport->kind()) {
        case K::timedOut:
        case K::notConnectedToInternet:
        case K::networkConnectionLost:
        case K::cannotFindHost:
        case K::cannotConnectToHost:
        case K::internationalRoamingOff:
        case K::dataNotAllowed: return true;
        default: return false;
        }
    }
    return false;
}

bool keepsCachedSnapshot(const std::exception_ptr& error)
{
    // std::rethrow_exception must not be given a null pointer, so an absent error is answered
    // before the try.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return keepsCachedSnapshot(e);
    } catch (...) {
        // A thrown value that is no std::exception has no type to sort by, so it does not keep the
        // cache.
        return false;
    }
}

bool quizSnapshotDiffers(const std::optional<WorkspaceQuizSnapshot>& current,
                         const std::optional<WorkspaceQuizSnapshot>& next)
{
    return current != next;
}

} // namespace tovan
