/*
 * Runs fetchCapabilities against a scripted server and checks the request it sends and the way it
 * ends. Each test starts a CallRig, registers the reply for the route, runs the task, and then
 * reads the outcome, the recorded request or the counters. The call works without credentials, so
 * a 401 is final, and a 200 reply still fails if its body cannot be decoded or names an
 * unsupported contract.
 */
#include "CapabilitiesFixtures.h"
#include "RepoCallSupport.h"
#include "TestRegistry.h"

#include "backend/client/RailwayCapabilitiesCall.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

class CapabilitiesCallTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sentWithoutTokenEvenWithoutSession()
    {
        CallRig rig;
        QVERIFY(rig.start());
        // With no token to be had, a successful outcome shows that the call does not depend on
        // one. accessCalls is checked as well, because an ignored failure would not show in the
        // outcome.
        rig.tokens->accessThrows = true; // no signed-in session
        rig.server.route("GET", "/v1/capabilities", FakeReply::json(200, capabilitiesJson()));
        const auto outcome = runTask(fetchCapabilities(rig.client()));
        // A failed QVERIFY2 leaves the slot, which keeps the dereferences of outcome.value below
        // from running on an empty value.
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        QCOMPARE(outcome.value->clientCompatibility.macos.maximumSupportedVersion, QStringLiteral("99.9.9"));
        QCOMPARE(rig.tokens->accessCalls, 0);
        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.target, QByteArray("/v1/capabilities"));
        QVERIFY(!r.hasHeader("Authorization"));
        QVERIFY(!r.hasHeader("Content-Type"));
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
        QCOMPARE(r.header("X-Tovan-Client-Platform"), QByteArray("macos"));
        QCOMPARE(r.header("X-Tovan-Client-Version"), QByteArray("2.3.4"));
        QCOMPARE(r.header("X-Tovan-Client-Build"), QByteArray("567"));
        QVERIFY(r.body.isEmpty());
        // The timeout is read from the request description, not from the exchange above: 70000 ms
        // is 70 seconds.
        QCOMPARE(railwayRequests::capabilities().timeout, std::chrono::milliseconds(70000));
    }

    void unauthorizedIsNeverRefreshed()
    {
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/v1/capabilities", FakeReply::json(401, "{}"));
        const auto outcome = runTask(fetchCapabilities(rig.client()));
        QVERIFY(outcome.done && outcome.error);
        QCOMPARE(rig.tokens->refreshCalls, 0);
        // One request in total means that the 401 was not followed by a second attempt.
        QCOMPARE(rig.server.requestCount(), 1);
    }

    // The replies all have status 200, so the body alone decides the ending: a wrong shape stops
    // in decoding, while a wrong version or contract name is caught after it.
    void badDocuments_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodingError"); // else unsupportedAPIContract
        QTest::newRow("other api contract, no header")
            << edited(capabilitiesJson(), QStringLiteral("apiContractVersion"), QJsonValue("tovan-api-v2")) << false;
        QTest::newRow("schema 2") << edited(capabilitiesJson(), QStringLiteral("schemaVersion"), QJsonValue(2)) << false;
        QTest::newRow("other document contract")
            << edited(capabilitiesJson(), QStringLiteral("contractVersion"), QJsonValue("api-capabilities-v0")) << false;
        QTest::newRow("other error contract")
            << edited(capabilitiesJson(), QStringLiteral("errorContractVersion"), QJsonValue("api-error-v2")) << false;
        QTest::newRow("endpoint without cache")
            << edited(capabilitiesJson(), QStringLiteral("endpoints.0.cache"), removed()) << true;
        QTest::newRow("no macos range")
            << edited(capabilitiesJson(), QStringLiteral("clientCompatibility.macos"), removed()) << true;
        QTest::newRow("not JSON") << QByteArray("<html>") << true;
    }
    void badDocuments()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodingError);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/v1/capabilities", FakeReply::json(200, body));
        const auto outcome = runTask(fetchCapabilities(rig.client()));
        QVERIFY(outcome.done);
        if (decodingError) {
            QVERIFY2(outcome.errorAs<DecodingError>(), qPrintable(outcome.describe()));
        } else {
            QVERIFY2(outcome.railwayError(), qPrintable(outcome.describe()));
            QCOMPARE(outcome.railwayError()->errorCase(), RailwayClientError::Case::unsupportedAPIContract);
        }
    }

    void droppedConnectionReachesTheCaller()
    {
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/v1/capabilities", FakeReply::dropped());
        const auto outcome = runTask(fetchCapabilities(rig.client()));
        QVERIFY(outcome.done);
        // A lost connection keeps its own error type, so callers can tell it from a bad document
        // or an unsupported contract.
        QVERIFY2(outcome.errorAs<TransportError>(), qPrintable(outcome.describe()));
    }
};

TOVAN_TEST(CapabilitiesCallTest)
#include "tst_CapabilitiesCall.moc"
