/*
 * Describes a failed backend call as a value: a case, up to two strings and a retry flag. Objects
 * are created through the static factories, because the constructor is private, and callers branch
 * on errorCase() before reading the payload that belongs to that case. The strings sit in shared
 * slots whose meaning depends on the case. The text is handed to the TovanError base at
 * construction, and message() gives it back.
 */
#pragma once

#include "foundation/TovanError.h"

#include <QString>

namespace tovan {

// The one error type of the backend client. Every case has a fixed text a learner may read
// (message()); `server` and `generationFailed` show the backend's own message.
class RailwayClientError : public TovanError {
public:
    // A new case needs a factory here and an entry in both describe() and caseName(); without
    // those entries the two functions return an empty string for it.
    enum class Case {
        upgradeRequired,
        generationFailed,
        server,
        invalidResponse,
        unsupportedAPIContract,
        unsupportedProjectionContract,
        unsupportedWorkspaceDeletionContract,
        unsupportedSourceIngestionContract,
        unsupportedQuestionAnswerContract,
        unsupportedLearningRecordContract,
        unsupportedReviewContract,
        unsupportedAssessmentContract,
        unsupportedExportContract,
        unauthorized,
        forbidden,
    };

    static RailwayClientError upgradeRequired(QString minimumSupportedVersion, QString maximumSupportedVersion);
    static RailwayClientError generationFailed(QString message);
    static RailwayClientError server(QString code, QString message, bool retryable);
    static RailwayClientError invalidResponse() { return RailwayClientError(Case::invalidResponse); }
    static RailwayClientError unsupportedAPIContract() { return RailwayClientError(Case::unsupportedAPIContract); }
    static RailwayClientError unsupportedProjectionContract() { return RailwayClientError(Case::unsupportedProjectionContract); }
    static RailwayClientError unsupportedWorkspaceDeletionContract()
    {
        return RailwayClientError(Case::unsupportedWorkspaceDeletionContract);
    }
    static RailwayClientError unsupportedSourceIngestionContract()
    {
        return RailwayClientError(Case::unsupportedSourceIngestionContract);
    }
    static RailwayClientError unsupportedQuestionAnswerContract()
    {
        return RailwayClientError(Case::unsupportedQuestionAnswerContract);
    }
    static RailwayClientError unsupportedLearningRecordContract()
    {
        return RailwayClientError(Case::unsupportedLearningRecordContract);
    }
    static RailwayClientError unsupportedReviewContract() { return RailwayClientError(Case::unsupportedReviewContract); }
    static RailwayClientError unsupportedAssessmentContract() { return RailwayClientError(Case::unsupportedAssessmentContract); }
    static RailwayClientError unsupportedExportContract() { return RailwayClientError(Case::unsupportedExportContract); }
    static RailwayClientError unauthorized() { return RailwayClientError(Case::unauthorized); }
    static RailwayClientError forbidden() { return RailwayClientError(Case::forbidden); }

    // Decides how the payload accessors are to be read, so look at it first.
    Case errorCase() const { return m_case; }

    // Payloads; empty / false for cases that do not carry them.
    QString minimumSupportedVersion() const { return m_first; }   // upgradeRequired
    QString maximumSupportedVersion() const { return m_second; }  // upgradeRequired
    // The case is checked because the same slot holds the minimum version in an upgradeRequired
    // error, which must not pass for a server code.
    QString code() const { return m_case == Case::server ? m_first : QString(); }
    QString serverMessage() const { return m_second; }             // server, generationFailed
    bool retryable() const { return m_retryable; }                 // server

    // The fixed description of the case (what message() returns).
    QString description() const { return message(); }

    // Same case and equal payloads, `retryable` included.
    friend bool operator==(const RailwayClientError& a, const RailwayClientError& b)
    {
        // The text needs no comparison of its own, since describe() derives it from the case and
        // the two strings alone.
        return a.m_case == b.m_case && a.m_first == b.m_first && a.m_second == b.m_second
               && a.m_retryable == b.m_retryable;
    }
    friend bool operator!=(const RailwayClientError& a, const RailwayClientError& b) { return !(a == b); }

    static QString caseName(Case c);

private:
    // Private so that only the factories decide which slot a value goes into. The defaults serve
    // the cases that carry no payload.
    explicit RailwayClientError(Case c, QString first = {}, QString second = {}, bool retryable = false);
    static QString describe(Case c, const QString& first, const QString& second);

    Case m_case;
    // The minimum version for upgradeRequired, the backend's code for `server`, otherwise empty.
    QString m_first;
    // The maximum version for upgradeRequired, the message for `server` and generationFailed,
    // otherwise empty.
    QString m_second;
    bool m_retryable = false;
};

} // namespace tovan
