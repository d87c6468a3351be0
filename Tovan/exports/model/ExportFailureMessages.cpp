/*
 * Turns a caught exception into the sentence the user reads, with one entry point for loading
 * options and one for exporting. Both first look for a RailwayClientError that has a text of its
 * own and otherwise fall back to the general failure presentation; the export path also tests for
 * FileSystemError in between. The type is learned by rethrowing the stored exception, so the
 * pointer passed in must not be null.
 */
#include "exports/model/ExportFailureMessages.h"

#include "backend/RailwayClientError.h"
#include "backend/TovanFailurePresentation.h"
#include "foundation/FileSystemError.h"

#include <optional>

namespace tovan {

namespace {

const QString& accessText()
{
    static const QString text = QStringLiteral("You no longer have access to this workspace.");
    return text;
}

// Returns a copy, so the caller can still read the error after the handler has ended. Any other
// exception type gives nullopt.
std::optional<RailwayClientError> clientError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RailwayClientError& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// Also true for a class derived from FileSystemError, which the same handler catches.
bool isFileSystemError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FileSystemError&) {
        return true;
    } catch (...) {
    }
    return false;
}

QString presented(const std::exception_ptr& error, const QString& subject)
{
    const TovanFailurePresentation presentation(error, subject);
    return presentation.title + QStringLiteral(". ") + presentation.message;
}

} // namespace

QString exportOptionsFailureMessage(const std::exception_ptr& error)
{
    using C = RailwayClientError::Case;
    if (const auto e = clientError(error)) {
        if (e->errorCase() == C::unauthorized || e->errorCase() == C::forbidden)
            return accessText();
        if (e->errorCase() == C::unsupportedExportContract)
            return QStringLiteral("Update Tovan to load exports from this server version.");
    }
    return presented(error, QStringLiteral("export options"));
}

QString exportFailureMessage(const std::exception_ptr& error)
{
    using C = RailwayClientError::Case;
    if (const auto e = clientError(error)) {
        if (e->errorCase() == C::unauthorized || e->errorCase() == C::forbidden)
            return accessText();
        if (e->errorCase() == C::unsupportedExportContract)
            return QStringLiteral("Update Tovan before exporting from this server version.");
        // A server error whose code matches none of these leaves the block and goes on to the
        // tests below.
        if (e->errorCase() == C::server) {
            if (e->code() == QLatin1String("no_notes"))
                return QStringLiteral("No organized notes are ready to export yet. Ask and answer questions in a notebook first.");
            if (e->code() == QLatin1String("not_found"))
                return QStringLiteral("The notebook selection changed. Reopen the Media menu and try again.");
            if (e->code() == QLatin1String("no_cards"))
                return QStringLiteral("No flashcards are ready to export yet. Organized question notes become review cards automatically.");
        }
    }
    if (isFileSystemError(error))
        return QStringLiteral("Tovan prepared the export but couldn’t save it at that location. Choose another location and try again.");
    return presented(error, QStringLiteral("this export"));
}

} // namespace tovan
