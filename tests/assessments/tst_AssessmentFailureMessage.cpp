/*
 * Checks three decisions about assessments: which text a failed operation shows, which failures
 * leave the cached overview in place, and whether two overviews differ. Each check is a pair of
 * slots: QtTest runs the _data slot first to fill a table, then the plain slot once per row, which
 * fetches the columns by name. Errors travel as std::exception_ptr, so unrelated exception types
 * fit in one column. No Rig is built here; the rig's header supplies the metatype and
 * snapshotOf().
 */
#include "QuizModelRig.h"
#include "TestRegistry.h"

#include "assessments/model/AssessmentFailureMessage.h"
#include "assessments/model/QuizModelError.h"
#include "backend/RailwayClientError.h"
#include "foundation/TovanError.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test::quizmodel;

namespace assessmentfailure_test {

// The exception is stored as the deduced type E, so pass the concrete error: through a base-class
// reference it would be sliced, and handlers for the derived type would miss it.
template <typename E> std::exception_ptr errorOf(E e) { return std::make_exception_ptr(std::move(e)); }

// The text of a failed assessment operation, the cached-overview test and the overview change test.
class AssessmentFailureMessageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failureMessage_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("expected");
        // Where an error has wording of its own, title and message are joined by a space and the
        // fallback is not shown.
        QTest::newRow("offline: the presentation's title and message")
            << errorOf(TransportError(TransportError::Kind::notConnectedToInternet))
            << QStringLiteral("You’re offline. Reconnect to load this assessment.");
        QTest::newRow("timed out")
            << errorOf(TransportError(TransportError::Kind::timedOut))
            << QStringLiteral("Request timed out. Tovan couldn’t finish loading this assessment in time.");
        // The message sent by the server, "gone", must not appear in the text.
        QTest::newRow("deleted on the server")
            << errorOf(RailwayClientError::server(QStringLiteral("not_found"), QStringLiteral("gone"), false))
            << QStringLiteral("No longer available. This Assessment was deleted or is no longer available.");
        QTest::newRow("refused account")
            << errorOf(RailwayClientError::forbidden())
            << QStringLiteral("Access unavailable. Your account no longer has access to this assessment.");
        QTest::newRow("undecodable reply: the fallback exactly")
            << errorOf(DecodingError(DecodingError::Kind::keyNotFound, QStringLiteral("items"), QStringLiteral("missing")))
            << QStringLiteral("Couldn’t open that assessment.");
        QTest::newRow("the model's own error: the fallback")
            << errorOf(QuizModelError::generatedAssessmentMissing()) << QStringLiteral("Couldn’t open that assessment.");
        QTest::newRow("a refused certificate is of no known kind")
            << errorOf(TransportError(TransportError::Kind::secureConnectionFailed))
            << QStringLiteral("Couldn’t open that assessment.");
        // Rethrowing a null exception_ptr is undefined, so null has to be handled before the
        // error's kind is examined.
        QTest::newRow("no error at all") << std::exception_ptr() << QStringLiteral("Couldn’t open that assessment.");
    }
    void failureMessage()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, expected);
        // The fallback passed here is repeated in the rows above, so the two change together.
        QCOMPARE(assessmentFailureMessage(error, QStringLiteral("Couldn’t open that assessment.")), expected);
    }

    void keepsCachedSnapshot_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<bool>("keeps");
        using K = TransportError::Kind;
        // The kinds marked true are failures to reach the server or to hear from it; a refused
        // certificate, a bad reply or a cancellation does not count as one.
        const QList<std::pair<K, bool>> transport{
            {K::timedOut, true},          {K::notConnectedToInternet, true}, {K::networkConnectionLost, true},
            {K::cannotFindHost, true},    {K::cannotConnectToHost, true},     {K::internationalRoamingOff, true},
            {K::dataNotAllowed, true},    {K::secureConnectionFailed, false}, {K::badServerResponse, false},
            {K::cancelled, false},        {K::badURL, false},                 {K::unknown, false},
            {K::dataLengthExceedsMaximum, false},
        };
        // The kind is part of the row name, so a failing row says which one it was.
        for (const auto& [kind, keeps] : transport)
            QTest::addRow("transport %s", qPrintable(TransportError::kindName(kind))) << errorOf(TransportError(kind)) << keeps;
        QTest::newRow("server not_found") << errorOf(RailwayClientError::server(QStringLiteral("not_found"), {}, false))
                                          << true;
        QTest::newRow("unsupported assessment contract") << errorOf(RailwayClientError::unsupportedAssessmentContract())
                                                         << true;
        QTest::newRow("invalid response") << errorOf(RailwayClientError::invalidResponse()) << true;
        QTest::newRow("upgrade required") << errorOf(RailwayClientError::upgradeRequired({}, {})) << true;
        QTest::newRow("generation failed") << errorOf(RailwayClientError::generationFailed({})) << true;
        // A refused account gives up the cached overview, unlike the client errors above.
        QTest::newRow("unauthorized") << errorOf(RailwayClientError::unauthorized()) << false;
        QTest::newRow("forbidden") << errorOf(RailwayClientError::forbidden()) << false;
        QTest::newRow("cancellation") << errorOf(TaskCancelledError()) << false;
        QTest::newRow("decoding") << errorOf(DecodingError(DecodingError::Kind::typeMismatch, {}, {})) << false;
        // An int gets past catch (const std::exception&), so this row needs a catch-all to come
        // out false.
        QTest::newRow("not even a std::exception") << std::make_exception_ptr(42) << false;
    }
    void keepsCachedSnapshot()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(bool, keeps);
        // Qualified because inside the class the plain name finds the test slot, which takes no
        // argument.
        QCOMPARE(tovan::keepsCachedSnapshot(error), keeps);
    }

    void overviewChange_data()
    {
        QTest::addColumn<bool>("currentPresent");
        QTest::addColumn<bool>("nextPresent");
        QTest::addColumn<bool>("nextEdited");
        QTest::addColumn<bool>("differs");
        // nextEdited has an effect only in rows where next is present.
        QTest::newRow("none and none") << false << false << false << false;
        QTest::newRow("none and one") << false << true << false << true;
        QTest::newRow("one and none") << true << false << false << true;
        QTest::newRow("equal ones") << true << true << false << false;
        QTest::newRow("one field apart") << true << true << true << true;
    }
    void overviewChange()
    {
        QFETCH(bool, currentPresent);
        QFETCH(bool, nextPresent);
        QFETCH(bool, nextEdited);
        QFETCH(bool, differs);
        std::optional<WorkspaceQuizSnapshot> current;
        std::optional<WorkspaceQuizSnapshot> next;
        if (currentPresent)
            current = snapshotOf();
        if (nextPresent) {
            // Built anew and not copied from current, so the row of equal ones rests on values.
            // The edit changes one count of the practice test, at index 1, and leaves the IDs and
            // the total of 2 alone, so comparing only those would miss it.
            next = snapshotOf();
            if (nextEdited)
                next->savedAssessments[1].completedAttemptCount = 4;
        }
        QCOMPARE(quizSnapshotDiffers(current, next), differs);
    }
};

TOVAN_TEST(AssessmentFailureMessageTest)

} // namespace assessmentfailure_test

#include "tst_AssessmentFailureMessage.moc"
