/*
 * Cuts the answer stream of a question after a chosen number of bytes or events and checks how
 * many events the client delivered and what ended the reading. Each data row sets one of the two
 * limits; the test signs in, arms the fault for the questions route and only then starts the
 * stream. eventsUntilTheEnd() folds count and ending into one string, so a single comparison
 * covers both.
 */
#include "BackendTestSupport.h"
#include "StandinTestClient.h"
#include "TestRegistry.h"

#include "StandinServer.h"
#include "StandinStore.h"

#include "backend/RailwayAPIClient.h"
#include "backend/RailwayEventStream.h"
#include "foundation/TovanError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace standintest;

namespace standinstreamcut {

const QString kVerifier = QString(50, QLatin1Char('v'));

// The events read until the stream ends, then "end" or what it failed with.
QCoro::Task<QString> eventsUntilTheEnd(RailwayEventStream stream)
{
    int events = 0;
    try {
        // The count rises only once next() has given an event, so a throw leaves the number fully
        // delivered: a cut after two gives "2 events, then networkConnectionLost".
        while (co_await stream.next())
            ++events;
    } catch (const TransportError& error) {
        // The kind's name goes into the string instead of the message, so the rows can expect a
        // fixed word.
        co_return QString::number(events) + QStringLiteral(" events, then ") + TransportError::kindName(error.kind());
    } catch (const std::exception& error) {
        // An unexpected error becomes part of the string as well and shows up with its message
        // when the comparison fails.
        co_return QString::number(events) + QStringLiteral(" events, then ") + QString::fromUtf8(error.what());
    }
    co_return QString::number(events) + QStringLiteral(" events, then the end");
}

} // namespace standinstreamcut

// The answer stream cut by the stand-in at a chosen byte, so the client's reading of a cut is
// checked wherever the cut falls instead of where the timing happens to put it.
class StandinStreamCutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aCutBeforeTheFirstEventIsALostConnection_data()
    {
        QTest::addColumn<int>("cutAfterBytes");
        QTest::addColumn<int>("cutAfterEvents");
        QTest::addColumn<QString>("expected");
        // -1 marks the limit a row does not use. 0 cannot do that, because it is a real limit
        // here: no byte of the body arrives.
        QTest::newRow("right after the headers") << 0 << -1 << QStringLiteral("0 events, then networkConnectionLost");
        // An event that has only partly arrived must not be counted, so 8 and 40 bytes both still
        // expect 0 events.
        QTest::newRow("inside the event line") << 8 << -1 << QStringLiteral("0 events, then networkConnectionLost");
        QTest::newRow("inside the first data") << 40 << -1 << QStringLiteral("0 events, then networkConnectionLost");
        QTest::newRow("after two events") << -1 << 2 << QStringLiteral("2 events, then networkConnectionLost");
    }
    void aCutBeforeTheFirstEventIsALostConnection()
    {
        using namespace standinstreamcut;
        QFETCH(int, cutAfterBytes);
        QFETCH(int, cutAfterEvents);
        QFETCH(QString, expected);
        const auto server = seededStandin();
        QVERIFY(server);
        auto tokens = std::make_shared<FakeTokens>();
        tokens->access = Wire(server->baseURL()).signIn(kVerifier).json().value(QStringLiteral("access_token")).toString();
        QVERIFY(!tokens->access.isEmpty());
        standin::RouteFault fault;
        fault.cutAfterBytes = cutAfterBytes;
        fault.cutAfterEvents = cutAfterEvents;
        // Armed after the sign-in and for this one route, so the stream request below is the one
        // that meets the fault.
        QVERIFY(server->failNext(QStringLiteral("POST /v1/questions"), fault));
        const QJsonObject body{
            {QStringLiteral("schemaVersion"), 1},
            {QStringLiteral("contractVersion"), QStringLiteral("claim-citations-v1")},
            {QStringLiteral("canvasId"), standin::wire::id(standin::StandinStore::seedId(QStringLiteral("notebook:Energy in the Cell")))},
            {QStringLiteral("idempotencyKey"), standin::wire::id(QUuid::createUuid())},
            {QStringLiteral("questionText"), QStringLiteral("What is ATP?")}};
        const RailwayAPIClient client = makeTestClient(QUrl(server->baseURL()), tokens);
        const auto read = runTask(eventsUntilTheEnd(client.startEventStream(QStringLiteral("/v1/questions"),
                                                                   QJsonDocument(body).toJson(QJsonDocument::Compact))),
                                  20000);
        // A reading that never finishes fails here, before the value is dereferenced.
        QVERIFY(read.done);
        QCOMPARE(*read.value, expected);
    }
};

TOVAN_TEST(StandinStreamCutTest)
#include "tst_StandinStreamCut.moc"
