/*
 * Turns an error case and its payload into a finished error object. The named factories place
 * their arguments in two general string slots, and the private constructor has describe() compose
 * the user-facing text from them, so the text is fixed at construction and never recomputed.
 * caseName() is separate: it maps a case to its identifier and looks at no payload.
 */
#include "backend/RailwayClientError.h"

namespace tovan {

// The order matters here: the base class is initialised first, so describe() reads both strings
// while they are still intact, and only then are they moved into the members. describe() has to be
// static because no member exists yet at that point.
RailwayClientError::RailwayClientError(Case c, QString first, QString second, bool retryable)
    : TovanError(describe(c, first, second)), m_case(c), m_first(std::move(first)), m_second(std::move(second)),
      m_retryable(retryable)
{
}

RailwayClientError RailwayClientError::upgradeRequired(QString minimumSupportedVersion, QString maximumSupportedVersion)
{
    return RailwayClientError(Case::upgradeRequired, std::move(minimumSupportedVersion),
                              std::move(maximumSupportedVersion));
}

// The message goes into the second slot and the first stays empty, so describe() and
// serverMessage() can treat this case just like `server`.
RailwayClientError RailwayClientError::generationFailed(QString message)
{
    return RailwayClientError(Case::generationFailed, {}, std::move(message));
}

// The only factory that passes `retryable`; errors from the others keep the constructor's default
// of false.
RailwayClientError RailwayClientError::server(QString code, QString message, bool retryable)
{
    return RailwayClientError(Case::server, std::move(code), std::move(message), retryable);
}

QString RailwayClientError::describe(Case c, const QString& first, const QString& second)
{
    switch (c) {
    case Case::upgradeRequired:
        // With "0.2.0" and "0.9.0" this reads "Update Tovan to a server-supported version
        // (0.2.0–0.9.0)." The bounds are inserted unchecked, so an empty one leaves its side of
        // the dash blank.
        return QStringLiteral("Update Tovan to a server-supported version (") + first + u'\u2013' + second
               + QStringLiteral(").");
    // The backend's message is shown unaltered, and an empty one gives an empty text since there
    // is no fallback. The code of a `server` error does not appear in it.
    case Case::generationFailed:
    case Case::server: return second;
    case Case::invalidResponse: return QStringLiteral("Railway returned an invalid response.");
    case Case::unsupportedAPIContract:
        return QStringLiteral("This version of Tovan does not support the server API contract.");
    case Case::unsupportedProjectionContract:
        return QStringLiteral("This version of Tovan does not support the server projection contract.");
    case Case::unsupportedWorkspaceDeletionContract:
        return QStringLiteral("This version of Tovan does not support the server workspace deletion contract.");
    case Case::unsupportedSourceIngestionContract:
        return QStringLiteral("This version of Tovan does not support the server source-ingestion contract.");
    case Case::unsupportedQuestionAnswerContract:
        return QStringLiteral("This version of Tovan does not support the server question-and-answer contract.");
    case Case::unsupportedLearningRecordContract:
        return QStringLiteral("This version of Tovan does not support the server learning-record contract.");
    case Case::unsupportedReviewContract:
        return QStringLiteral("This version of Tovan does not support the server review-scheduling contract.");
    case Case::unsupportedAssessmentContract:
        return QStringLiteral("This version of Tovan does not support the server assessment contract.");
    case Case::unsupportedExportContract:
        return QStringLiteral("This version of Tovan does not support the server export contract.");
    case Case::unauthorized: return QStringLiteral("Your session is invalid or expired. Please sign in again.");
    case Case::forbidden: return QStringLiteral("That Tovan record is unavailable to your account.");
    }
    // Reached only by a value that matches no label. With no default label in the switch,
    // compilers that check enum switches can point out a newly added case that has no text.
    return {};
}

// The strings repeat the enumerators' spelling by hand, so renaming a case means changing its
// string as well.
QString RailwayClientError::caseName(Case c)
{
    switch (c) {
    case Case::upgradeRequired: return QStringLiteral("upgradeRequired");
    case Case::generationFailed: return QStringLiteral("generationFailed");
    case Case::server: return QStringLiteral("server");
    case Case::invalidResponse: return QStringLiteral("invalidResponse");
    case Case::unsupportedAPIContract: return QStringLiteral("unsupportedAPIContract");
    case Case::unsupportedProjectionContract: return QStringLiteral("unsupportedProjectionContract");
    case Case::unsupportedWorkspaceDeletionContract: return QStringLiteral("unsupportedWorkspaceDeletionContract");
    case Case::unsupportedSourceIngestionContract: return QStringLiteral("unsupportedSourceIngestionContract");
    case Case::unsupportedQuestionAnswerContract: return QStringLiteral("unsupportedQuestionAnswerContract");
    case Case::unsupportedLearningRecordContract: return QStringLiteral("unsupportedLearningRecordContract");
    case Case::unsupportedReviewContract: return QStringLiteral("unsupportedReviewContract");
    case Case::unsupportedAssessmentContract: return QStringLiteral("unsupportedAssessmentContract");
    case Case::unsupportedExportContract: return QStringLiteral("unsupportedExportContract");
    case Case::unauthorized: return QStringLiteral("unauthorized");
    case Case::forbidden: return QStringLiteral("forbidden");
    }
    return {};
}

} // namespace tovan
