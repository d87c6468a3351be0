/*
 * Maps an exception to what the user is shown: a failure kind, a title, a message and whether
 * trying again makes sense. Both error constructors end in present(), which tests the exception's
 * dynamic type step by step and, for server errors, looks the code up in fixed sets. Whatever no
 * step recognises becomes the generic unknown failure, which can be retried. The subject is pasted
 * into the sentences, so it has to read as a noun phrase, such as "your notebook".
 */
#include "backend/TovanFailurePresentation.h"

#include "backend/RailwayClientError.h"
#include "foundation/TovanError.h"

#include <QHash>
#include <QSet>

namespace tovan {

QString failureKind::rawValue(TovanFailureKind kind)
{
    switch (kind) {
    case TovanFailureKind::offline: return QStringLiteral("offline");
    case TovanFailureKind::timeout: return QStringLiteral("timeout");
    case TovanFailureKind::provider: return QStringLiteral("provider");
    case TovanFailureKind::permission: return QStringLiteral("permission");
    case TovanFailureKind::deleted: return QStringLiteral("deleted");
    case TovanFailureKind::unsupported: return QStringLiteral("unsupported");
    case TovanFailureKind::service: return QStringLiteral("service");
    case TovanFailureKind::cancelled: return QStringLiteral("cancelled");
    case TovanFailureKind::unknown: return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enumerators above; the result is then a null string.
    return {};
}

QString failureKind::symbolName(TovanFailureKind kind)
{
    switch (kind) {
    case TovanFailureKind::permission: return QStringLiteral("lock.shield");
    case TovanFailureKind::deleted: return QStringLiteral("trash.slash");
    // Every other kind shares this symbol, cancelled and unsupported included, so a new kind gets
    // it too unless it is given its own case.
    default: return QStringLiteral("wifi.exclamationmark");
    }
}

namespace {

// Entries must be lower case, here and in the two sets below: present() lowers the server's code
// before an exact lookup, so an entry with a capital would never match.
const QSet<QString>& deletedCodes()
{
    static const QSet<QString> codes{
        QStringLiteral("not_found"),          QStringLiteral("deleted"),
        QStringLiteral("workspace_deleted"),  QStringLiteral("source_deleted"),
        QStringLiteral("notebook_not_found"), QStringLiteral("question_not_found"),
        QStringLiteral("quiz_attempt_not_found"), QStringLiteral("quiz_item_not_found"),
        QStringLiteral("retake_parent_not_found"),
    };
    // The set is built on the first call and lives until the program ends, so handing out a
    // reference is fine.
    return codes;
}

const QSet<QString>& providerCodes()
{
    static const QSet<QString> codes{
        QStringLiteral("generation_failed"),    QStringLiteral("generation_unavailable"),
        QStringLiteral("grading_failed"),       QStringLiteral("principles_failed"),
        QStringLiteral("principles_unavailable"), QStringLiteral("openai_stream_failed"),
        QStringLiteral("answer_generation_failed"),
    };
    return codes;
}

const QSet<QString>& unsupportedCodes()
{
    static const QSet<QString> codes{
        QStringLiteral("unsupported"),
        QStringLiteral("unsupported_answer_contract"),
        QStringLiteral("unsupported_assessment_contract"),
        QStringLiteral("unsupported_export_contract"),
        QStringLiteral("unsupported_learning_record_contract"),
        QStringLiteral("unsupported_review_contract"),
        QStringLiteral("unsupported_source_contract"),
        QStringLiteral("unsupported_workspace_deletion_contract"),
        QStringLiteral("projection_schema_missing"),
        QStringLiteral("review_schema_missing"),
        QStringLiteral("source_schema_missing"),
        QStringLiteral("workspace_deletion_schema_missing"),
    };
    return codes;
}

// The fallback for everything unrecognised. It is retryable because nothing is known that would
// rule out a second attempt.
TovanFailurePresentation unknownFailure(const QString& subject)
{
    return {TovanFailureKind::unknown, QStringLiteral("Couldn’t load ") + subject,
            QStringLiteral("Tovan couldn’t complete this request. Try again."), true};
}

// Not retryable: the same app version would meet the same contract again. Shared by the
// client-side contract cases, while server codes for the same situation get their own wording in
// present().
TovanFailurePresentation unsupportedData(const QString& subject)
{
    return {TovanFailureKind::unsupported, QStringLiteral("Update required"),
            QStringLiteral("This Tovan version doesn’t support the server data for ") + subject + u'.', false};
}

// The first matching cast wins, and a cast also matches derived classes, so a more specific error
// type has to be tested before its base. Each branch returns, so later tests see only what the
// earlier ones let through.
TovanFailurePresentation present(const std::exception& error, const QString& subject)
{
    if (dynamic_cast<const TaskCancelledError*>(&error))
        return {TovanFailureKind::cancelled, QStringLiteral("Cancelled"), QStringLiteral("The operation was cancelled."),
                false};

    // The stored file is gone, whatever the link: asking again brings the same answer.
    if (dynamic_cast<const FileUnavailableError*>(&error))
        return {TovanFailureKind::deleted, QStringLiteral("File unavailable"),
                QStringLiteral("The file of ") + subject + QStringLiteral(" isn’t available."), false};

    // What the server sent is not the whole file; nothing was kept.
    if (dynamic_cast<const DamagedFileError*>(&error))
        return {TovanFailureKind::service, QStringLiteral("Damaged file"),
                QStringLiteral("The file of ") + subject + QStringLiteral(" arrived incomplete or damaged, so Tovan didn’t keep it."),
                true};

    // Bytes that cannot be undone or opened come the same way again: nothing to try again.
    if (dynamic_cast<const UndecodableFileError*>(&error))
        return {TovanFailureKind::service, QStringLiteral("Unreadable file"),
                QStringLiteral("The file of ") + subject + QStringLiteral(" came in a form Tovan can’t read, so Tovan didn’t keep it."),
                false};
    // Told apart from the case above only by its wording; kind and retryable are the same.
    if (dynamic_cast<const UnreadablePDFError*>(&error))
        return {TovanFailureKind::service, QStringLiteral("Unreadable PDF"),
                QStringLiteral("The file of ") + subject + QStringLiteral(" isn’t a PDF Tovan can open."), false};

    if (const auto* transport = dynamic_cast<const TransportError*>(&error)) {
        using K = TransportError::Kind;
        // Timeouts and lost or missing connections can be retried, while an oversized answer
        // cannot.
        switch (transport->kind()) {
        case K::timedOut:
            return {TovanFailureKind::timeout, QStringLiteral("Request timed out"),
                    QStringLiteral("Tovan couldn’t finish loading ") + subject + QStringLiteral(" in time."), true};
        case K::networkConnectionLost:
            // The service was reached and the answer started: the connection dropped on the way
            // (a cut upload or answer), which is no sign of being offline.
            return {TovanFailureKind::offline, QStringLiteral("Connection lost"),
                    QStringLiteral("The connection dropped before ") + subject + QStringLiteral(" finished loading. Try again."),
                    true};
        case K::notConnectedToInternet:
        case K::dataNotAllowed:
        case K::internationalRoamingOff:
        // A host that cannot be found or refuses the connection is, to the learner, no network:
        // the start of an offline machine looks like this.
        case K::cannotFindHost:
        case K::cannotConnectToHost:
            return {TovanFailureKind::offline, QStringLiteral("You’re offline"),
                    QStringLiteral("Reconnect to load ") + subject + u'.', true};
        case K::dataLengthExceedsMaximum:
            // Refused before decoding: asking again brings the same answer.
            return {TovanFailureKind::service, QStringLiteral("Answer too large"),
                    QStringLiteral("The server’s answer for ") + subject + QStringLiteral(" was larger than Tovan accepts."),
                    false};
        // Transport kinds without a case of their own get the generic retryable text, so a newly
        // added kind compiles but stays vague until it is listed.
        default: return unknownFailure(subject);
        }
    }

    if (const auto* railway = dynamic_cast<const RailwayClientError*>(&error)) {
        using C = RailwayClientError::Case;
        // There is no default here: a case not listed leaves the switch and reaches the unknown
        // failure at the end of the function.
        switch (railway->errorCase()) {
        case C::upgradeRequired:
        case C::invalidResponse:
        case C::unsupportedAPIContract:
        case C::unsupportedProjectionContract:
        case C::unsupportedWorkspaceDeletionContract:
        case C::unsupportedSourceIngestionContract:
        case C::unsupportedQuestionAnswerContract:
        case C::unsupportedLearningRecordContract:
        case C::unsupportedReviewContract:
        case C::unsupportedAssessmentContract:
        case C::unsupportedExportContract: return unsupportedData(subject);
        // The message points to the explicit generation action, and the subject is not used in it.
        case C::generationFailed:
            return {TovanFailureKind::provider, QStringLiteral("AI provider unavailable"),
                    QStringLiteral("Your saved work is safe. Try the explicit generation action again later."), true};
        // Both cases give the same text and no retry, as repeating the request would not restore
        // access.
        case C::unauthorized:
        case C::forbidden:
            return {TovanFailureKind::permission, QStringLiteral("Access unavailable"),
                    QStringLiteral("Your account no longer has access to ") + subject + u'.', false};
        case C::server: {
            // Lowering makes the lookup blind to case: "NOT_FOUND" becomes "not_found", is found
            // in deletedCodes() and gives the deleted kind with no retry, even if the server
            // marked the error retryable.
            const QString code = railway->code().toLower();
            if (deletedCodes().contains(code))
                return {TovanFailureKind::deleted, QStringLiteral("No longer available"),
                        TovanFailurePresentation::capitalized(subject)
                            + QStringLiteral(" was deleted or is no longer available."),
                        false};
            // Here the server's own retryable flag is passed on, unlike in the deleted and
            // unsupported branches, which fix it to false. The three sets share no code, so the
            // order of these tests matters only if a code is ever added to two of them.
            if (providerCodes().contains(code))
                return {TovanFailureKind::provider, QStringLiteral("Provider unavailable"),
                        QStringLiteral("The provider couldn’t complete ") + subject + QStringLiteral(". Try again later."),
                        railway->retryable()};
            if (unsupportedCodes().contains(code))
                return {TovanFailureKind::unsupported, QStringLiteral("Update required"),
                        QStringLiteral("The server data for ") + subject
                            + QStringLiteral(" requires a newer version of Tovan."),
                        false};
            // An unlisted server code is still a known service failure, so it does not fall to the
            // unknown text, and the server decides about the retry.
            return {TovanFailureKind::service, QStringLiteral("Service unavailable"),
                    QStringLiteral("Tovan’s service couldn’t complete ") + subject + u'.', railway->retryable()};
        }
        }
    }
    return unknownFailure(subject);
}

} // namespace

TovanFailurePresentation::TovanFailurePresentation(TovanFailureKind kind, QString title, QString message,
                                                   bool retryable)
    : kind(kind), title(std::move(title)), message(std::move(message)), retryable(retryable)
{
}

// Delegates through the value present() returns, so the mapping lives in one place.
TovanFailurePresentation::TovanFailurePresentation(const std::exception& error, const QString& subject)
    : TovanFailurePresentation(present(error, subject))
{
}

// Starts as the unknown failure, which then stands for a null pointer and for a thrown object not
// derived from std::exception.
TovanFailurePresentation::TovanFailurePresentation(const std::exception_ptr& error, const QString& subject)
    : TovanFailurePresentation(unknownFailure(subject))
{
    // This check must come before the rethrow, since std::rethrow_exception requires a non-null
    // pointer.
    if (!error)
        return;
    // Rethrowing is the way to get at the object behind an exception_ptr; the catch by reference
    // keeps its dynamic type, which the casts in present() depend on.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        *this = present(e, subject);
    } catch (...) {
    }
}

// Raises the first character of every word and lowers the rest, so "the PDF file" becomes "The Pdf
// File". Acronyms lose their capitals, and white space is copied unchanged.
QString TovanFailurePresentation::capitalized(const QString& subject)
{
    QString out;
    out.reserve(subject.size());
    bool wordStart = true;
    for (qsizetype i = 0; i < subject.size();) {
        // A surrogate pair is taken as one piece of two units, because its halves have no case
        // mapping when converted separately. A lone high surrogate at the very end counts as one
        // unit, which keeps mid() and the index within the string.
        const qsizetype length = subject.at(i).isHighSurrogate() && i + 1 < subject.size() ? 2 : 1;
        const QString piece = subject.mid(i, length);
        const bool space = piece.size() == 1 && piece.at(0).isSpace();
        if (space)
            out += piece;
        else
            out += wordStart ? piece.toUpper() : piece.toLower();
        // Only white space starts a new word: "on-line" becomes "On-line", as the hyphen leaves
        // wordStart false.
        wordStart = space;
        i += length;
    }
    return out;
}

} // namespace tovan
