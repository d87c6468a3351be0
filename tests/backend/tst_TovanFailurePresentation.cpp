/*
 * Checks how a thrown error and the words for what was being loaded turn into the failure shown to
 * the user: a kind, a title, a message and a retry flag. A table of rows pairs a callable that
 * throws with the expected result; the main test throws, catches whatever arrives as a
 * std::exception_ptr and builds a TovanFailurePresentation from it. A second table maps server
 * codes to kinds, and smaller tests cover the title-casing of the subject and the text names of
 * the kinds. Both tables are function-local statics, built on first use.
 */
#include "ErrorPrinting.h"
#include "TestRegistry.h"

#include "backend/TovanFailurePresentation.h"
#include "backend/RailwayClientError.h"
#include "foundation/TovanError.h"

#include <QTest>

#include <functional>

using namespace tovan;

namespace {

using Thrower = std::function<void()>;

// Wraps an error in a callable that throws it later. E is deduced from the argument, so the throw
// raises exactly that type, and errors of unrelated types fit in one table behind Thrower. E must
// be copyable, because std::function copies its target.
template <typename E> Thrower throwing(E error)
{
    // The closure holds its own copy and each call throws a fresh copy of that, so a row can be
    // thrown more than once.
    return [error] { throw error; };
}

// One case of the table: what is thrown, the subject it is presented with, and the four values
// expected back.
struct Row {
    const char* name;
    Thrower error;
    // Goes into the messages in mid-sentence, so it is written in lower case: "your saved notes"
    // gives "Reconnect to load your saved notes." An empty subject gets no substitute wording.
    QString subject;
    TovanFailureKind kind;
    QString title;
    QString message;
    // Expected separately from kind because kind does not settle it: "rate_limited" gives service
    // both times, yet retryable is false in one row and true in the other.
    bool retryable;
};

const std::vector<Row>& tovanFailurePresentationRows()
{
    using K = TovanFailureKind;
    using T = TransportError::Kind;
    using R = RailwayClientError;
    const QString notes = QStringLiteral("your saved notes");
    // Expected for upgradeRequired, invalidResponse and each unsupported contract error. A server
    // code of the unsupported kind has a different sentence, as the "review_schema_missing" row
    // shows.
    const QString update = QStringLiteral("This Tovan version doesn’t support the server data for your saved notes.");
    // For server errors the flag sent with the code survives only in part. Provider and service
    // codes keep it, so "openai_stream_failed" with true stays true and "grading_failed" with
    // false stays false. Deleted and unsupported codes drop it: "not_found" and
    // "review_schema_missing" both arrive with true and must come out false. The not-found code
    // also matches in capitals, and the server's own text, such as "Server words", is left out of
    // the message.
    static const std::vector<Row> all{
        {"task cancelled", throwing(TaskCancelledError()), notes, K::cancelled, "Cancelled", "The operation was cancelled.", false},
        {"task cancelled, empty subject", throwing(TaskCancelledError()), "", K::cancelled, "Cancelled",
         "The operation was cancelled.", false},
        {"timed out", throwing(TransportError(T::timedOut)), notes, K::timeout, "Request timed out",
         "Tovan couldn’t finish loading your saved notes in time.", true},
        {"not connected", throwing(TransportError(T::notConnectedToInternet)), notes, K::offline, "You’re offline",
         "Reconnect to load your saved notes.", true},
        {"connection dropped on the way", throwing(TransportError(T::networkConnectionLost)), notes, K::offline,
         "Connection lost", "The connection dropped before your saved notes finished loading. Try again.", true},
        {"data not allowed", throwing(TransportError(T::dataNotAllowed)), notes, K::offline, "You’re offline",
         "Reconnect to load your saved notes.", true},
        {"roaming off", throwing(TransportError(T::internationalRoamingOff)), notes, K::offline, "You’re offline",
         "Reconnect to load your saved notes.", true},
        {"offline, empty subject", throwing(TransportError(T::notConnectedToInternet)), "", K::offline, "You’re offline",
         "Reconnect to load .", true},
        {"transfer cancelled is not a task cancellation", throwing(TransportError(T::cancelled)), notes, K::unknown,
         "Couldn’t load your saved notes", "Tovan couldn’t complete this request. Try again.", true},
        {"host not found", throwing(TransportError(T::cannotFindHost)), notes, K::offline, "You’re offline",
         "Reconnect to load your saved notes.", true},
        {"connection refused", throwing(TransportError(T::cannotConnectToHost)), notes, K::offline, "You’re offline",
         "Reconnect to load your saved notes.", true},
        {"secure connection failed", throwing(TransportError(T::secureConnectionFailed)), notes, K::unknown,
         "Couldn’t load your saved notes", "Tovan couldn’t complete this request. Try again.", true},
        {"answer refused as too large", throwing(TransportError(T::dataLengthExceedsMaximum)), notes, K::service,
         "Answer too large", "The server’s answer for your saved notes was larger than Tovan accepts.", false},
        {"file its store does not hold", throwing(FileUnavailableError()), "this source", K::deleted, "File unavailable",
         "The file of this source isn’t available.", false},
        {"file damaged", throwing(DamagedFileError()), "this export", K::service, "Damaged file",
         "The file of this export arrived incomplete or damaged, so Tovan didn’t keep it.", true},
        // The same bytes come again: no "Try again".
        {"file in a coding that cannot be undone", throwing(UndecodableFileError()), "this export", K::service,
         "Unreadable file", "The file of this export came in a form Tovan can’t read, so Tovan didn’t keep it.", false},
        {"a PDF the engine cannot open", throwing(UnreadablePDFError()), "this source", K::service, "Unreadable PDF",
         "The file of this source isn’t a PDF Tovan can open.", false},
        {"upgrade required", throwing(R::upgradeRequired("1", "2")), notes, K::unsupported, "Update required", update, false},
        {"invalid response", throwing(R::invalidResponse()), notes, K::unsupported, "Update required", update, false},
        {"API contract", throwing(R::unsupportedAPIContract()), notes, K::unsupported, "Update required", update, false},
        {"projection contract", throwing(R::unsupportedProjectionContract()), notes, K::unsupported, "Update required", update,
         false},
        {"workspace deletion contract", throwing(R::unsupportedWorkspaceDeletionContract()), notes, K::unsupported,
         "Update required", update, false},
        {"source ingestion contract", throwing(R::unsupportedSourceIngestionContract()), notes, K::unsupported,
         "Update required", update, false},
        {"question and answer contract", throwing(R::unsupportedQuestionAnswerContract()), notes, K::unsupported,
         "Update required", update, false},
        {"learning record contract", throwing(R::unsupportedLearningRecordContract()), notes, K::unsupported,
         "Update required", update, false},
        {"review contract", throwing(R::unsupportedReviewContract()), notes, K::unsupported, "Update required", update, false},
        {"assessment contract", throwing(R::unsupportedAssessmentContract()), notes, K::unsupported, "Update required", update,
         false},
        {"export contract", throwing(R::unsupportedExportContract()), notes, K::unsupported, "Update required", update, false},
        {"generation failed", throwing(R::generationFailed("busy")), notes, K::provider, "AI provider unavailable",
         "Your saved work is safe. Try the explicit generation action again later.", true},
        {"unauthorized", throwing(R::unauthorized()), notes, K::permission, "Access unavailable",
         "Your account no longer has access to your saved notes.", false},
        {"forbidden", throwing(R::forbidden()), notes, K::permission, "Access unavailable",
         "Your account no longer has access to your saved notes.", false},
        {"not found", throwing(R::server("not_found", "Server words", true)), "this notebook", K::deleted,
         "No longer available", "This Notebook was deleted or is no longer available.", false},
        {"NOT_FOUND in capitals", throwing(R::server("NOT_FOUND", "Server words", false)), "this notebook", K::deleted,
         "No longer available", "This Notebook was deleted or is no longer available.", false},
        {"deleted code, three words", throwing(R::server("workspace_deleted", "x", false)), notes, K::deleted,
         "No longer available", "Your Saved Notes was deleted or is no longer available.", false},
        {"provider code keeps retryable true", throwing(R::server("openai_stream_failed", "x", true)), notes, K::provider,
         "Provider unavailable", "The provider couldn’t complete your saved notes. Try again later.", true},
        {"provider code keeps retryable false", throwing(R::server("grading_failed", "x", false)), notes, K::provider,
         "Provider unavailable", "The provider couldn’t complete your saved notes. Try again later.", false},
        {"unsupported code never retryable", throwing(R::server("review_schema_missing", "x", true)), notes, K::unsupported,
         "Update required", "The server data for your saved notes requires a newer version of Tovan.", false},
        {"other code, not retryable", throwing(R::server("rate_limited", "x", false)), notes, K::service,
         "Service unavailable", "Tovan’s service couldn’t complete your saved notes.", false},
        {"other code, retryable", throwing(R::server("rate_limited", "x", true)), notes, K::service, "Service unavailable",
         "Tovan’s service couldn’t complete your saved notes.", true},
        {"decoding error", throwing(DecodingError(DecodingError::Kind::keyNotFound, "a", "b")), notes, K::unknown,
         "Couldn’t load your saved notes", "Tovan couldn’t complete this request. Try again.", true},
        {"other error", throwing(std::runtime_error("x")), notes, K::unknown, "Couldn’t load your saved notes",
         "Tovan couldn’t complete this request. Try again.", true},
        {"not an exception", [] { throw 42; }, notes, K::unknown, "Couldn’t load your saved notes",
         "Tovan couldn’t complete this request. Try again.", true},
    };
    return all;
}

// Every deleted, provider and unsupported code, with the kind its set gives.
const std::vector<std::pair<const char*, TovanFailureKind>>& allCodes()
{
    using K = TovanFailureKind;
    // The last entry is a near miss: "not_found_at_all" begins with a deleted code but must give
    // service, so codes are compared whole and not by prefix.
    static const std::vector<std::pair<const char*, TovanFailureKind>> all{
        {"not_found", K::deleted},
        {"deleted", K::deleted},
        {"workspace_deleted", K::deleted},
        {"source_deleted", K::deleted},
        {"notebook_not_found", K::deleted},
        {"question_not_found", K::deleted},
        {"quiz_attempt_not_found", K::deleted},
        {"quiz_item_not_found", K::deleted},
        {"retake_parent_not_found", K::deleted},
        {"generation_failed", K::provider},
        {"generation_unavailable", K::provider},
        {"grading_failed", K::provider},
        {"principles_failed", K::provider},
        {"principles_unavailable", K::provider},
        {"openai_stream_failed", K::provider},
        {"answer_generation_failed", K::provider},
        {"unsupported", K::unsupported},
        {"unsupported_answer_contract", K::unsupported},
        {"unsupported_assessment_contract", K::unsupported},
        {"unsupported_export_contract", K::unsupported},
        {"unsupported_learning_record_contract", K::unsupported},
        {"unsupported_review_contract", K::unsupported},
        {"unsupported_source_contract", K::unsupported},
        {"unsupported_workspace_deletion_contract", K::unsupported},
        {"projection_schema_missing", K::unsupported},
        {"review_schema_missing", K::unsupported},
        {"source_schema_missing", K::unsupported},
        {"workspace_deletion_schema_missing", K::unsupported},
        {"not_found_at_all", K::service},
    };
    return all;
}

} // namespace

// Qt Test pairs a test slot with its data slot by name, adding "_data", and runs the test once per
// row. Renaming one of a pair without the other leaves the test with no rows to fetch.
class TovanFailurePresentationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void presentation_data()
    {
        // Only an int travels through the Qt Test table and the test looks up the rest, so Row and
        // its std::function need no metatype.
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(tovanFailurePresentationRows().size()); ++i)
            QTest::newRow(tovanFailurePresentationRows()[i].name) << i;
    }
    // Throws the row's error, captures it and compares each field of the resulting presentation.
    void presentation()
    {
        QFETCH(int, index);
        const Row& row = tovanFailurePresentationRows().at(index);
        std::exception_ptr error;
        try {
            row.error();
        } catch (...) {
            // The exception_ptr keeps the thrown object alive past the handler. The handler
            // catches everything, so the row that throws 42 gets here too and not only types
            // derived from std::exception.
            error = std::current_exception();
        }
        const TovanFailurePresentation p(error, row.subject);
        QCOMPARE(p.kind, row.kind);
        QCOMPARE(p.title, row.title);
        QCOMPARE(p.message, row.message);
        QCOMPARE(p.retryable, row.retryable);
        // Builds the expected value from the four fields with the second constructor, which checks
        // that constructor and operator== together.
        QVERIFY(p == TovanFailurePresentation(row.kind, row.title, row.message, row.retryable));
    }

    void codeSets_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<TovanFailureKind>("kind");
        for (const auto& [code, kind] : allCodes())
            QTest::newRow(code) << QString::fromLatin1(code) << kind;
    }
    void codeSets()
    {
        QFETCH(QString, code);
        QFETCH(TovanFailureKind, kind);
        // Here the presentation is built straight from the error, with no exception_ptr. Each code
        // arrives with retryable true, but only the kind is compared; what becomes of the flag is
        // checked in the presentation rows.
        const TovanFailurePresentation p(RailwayClientError::server(code, "Never shown", true), "sources");
        QCOMPARE(p.kind, kind);
        // The server's text must stay out of the message for each kind in the table.
        QVERIFY(!p.message.contains("Never shown"));
    }

    void capitalized_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three words") << "your saved notes" << "Your Saved Notes";
        // Letters after the first are lowered too, so an acronym does not keep its capitals.
        QTest::newRow("rest lower-cased") << "this PDF" << "This Pdf";
        // A tab starts a new word just as a space does, and the white space itself comes through
        // unchanged, including the doubled space.
        QTest::newRow("tabs and double spaces") << "a\tb  c" << "A\tB  C";
        QTest::newRow("accented") << QString::fromUtf8("élan vital") << QString::fromUtf8("Élan Vital");
        QTest::newRow("empty") << "" << "";
    }
    void capitalized()
    {
        QFETCH(QString, subject);
        QFETCH(QString, expected);
        QCOMPARE(TovanFailurePresentation::capitalized(subject), expected);
    }

    void kindRawValues()
    {
        using K = TovanFailureKind;
        // The two lists are matched by position, and the loop bound of 9 is their length. A new
        // kind has to be added at the same place in both and the bound raised.
        const QStringList raw{"offline", "timeout", "provider", "permission", "deleted", "unsupported", "service",
                              "cancelled", "unknown"};
        const K kinds[] = {K::offline, K::timeout, K::provider, K::permission, K::deleted, K::unsupported, K::service,
                           K::cancelled, K::unknown};
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(failureKind::rawValue(kinds[i]), raw[i]);
            // The hash of a kind must equal the hash of its text name, not of its number.
            QCOMPARE(qHash(kinds[i]), qHash(raw[i]));
        }
    }
};

TOVAN_TEST(TovanFailurePresentationTest)
#include "tst_TovanFailurePresentation.moc"
