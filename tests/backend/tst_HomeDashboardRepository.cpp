/*
 * RailwayHomeDashboardRepository is run against a fake HTTP server to check the request it sends
 * and how each reply ends. CallRig supplies server, client and token source; a test starts it,
 * sets the replies, then lets runTask() drive the fetch to an outcome holding a value or an error.
 * The repository returns only the dashboard inside the envelope, and refuses an unsupported
 * envelope with an error of its own.
 */
#include "HomeFixtures.h"
#include "RepoCallSupport.h"
#include "TestRegistry.h"

#include "backend/client/RailwayProjectionCalls.h"
#include "backend/repositories/RailwayHomeDashboardRepository.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

class HomeDashboardRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fetchesTheProjectionAndReturnsItsDashboard()
    {
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/v1/projections/home", FakeReply::json(200, homeEnvelopeJson()));
        RailwayHomeDashboardRepository repository(rig.client());
        const auto outcome = runTask(repository.fetchDashboard());
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        // The expected dashboard is decoded from its own JSON, without the envelope, so this shows
        // that the wrapper has been taken off.
        QCOMPARE(*outcome.value, HomeDashboard::decode(JsonValueRef::parse(homeDashboardJson())));
        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.target, QByteArray("/v1/projections/home"));
        QVERIFY(!r.hasHeader("Content-Type"));
        QVERIFY(!r.hasHeader("X-Tovan-Request-Contract-Version"));
        QVERIFY(r.body.isEmpty());
        // The server cannot observe the client's timeout, so it is read from the request
        // description: 70 seconds.
        QCOMPARE(railwayRequests::homeProjection().timeout, std::chrono::milliseconds(70000));
    }

    void refusedEnvelopes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("decodingError"); // else unsupportedProjectionContract
        QTest::newRow("schema 2") << "schemaVersion" << QJsonValue(2) << false;
        QTest::newRow("other contract") << "contractVersion" << QJsonValue("home-projection-v2") << false;
        // A different zone decodes and then fails the contract check, whereas the null zone below
        // already fails decoding. The flag records which of the two errors is due.
        QTest::newRow("other region") << "timeZone" << QJsonValue("America/New_York") << false;
        QTest::newRow("zone in other case") << "timeZone" << QJsonValue("AMERICA/LOS_ANGELES") << false;
        QTest::newRow("dashboard without searchQuestions") << "dashboard.searchQuestions" << removed() << true;
        QTest::newRow("time zone null") << "timeZone" << QJsonValue(QJsonValue::Null) << true;
    }
    void refusedEnvelopes()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodingError);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/v1/projections/home", FakeReply::json(200, edited(homeEnvelopeJson(), path, value)));
        // The temporary repository lives until the end of this full expression, so it outlasts
        // runTask(). Keeping the task in a variable and running it in a later statement would run
        // it after the repository is gone.
        const auto outcome = runTask(RailwayHomeDashboardRepository(rig.client()).fetchDashboard());
        // Checking done as well separates a fetch that failed from one that never finished.
        QVERIFY(outcome.done && !outcome.value);
        if (decodingError) {
            QVERIFY2(outcome.errorAs<DecodingError>(), qPrintable(outcome.describe()));
        } else {
            // Must precede the next line, which dereferences the same pointer.
            QVERIFY2(outcome.railwayError(), qPrintable(outcome.describe()));
            QCOMPARE(outcome.railwayError()->errorCase(), RailwayClientError::Case::unsupportedProjectionContract);
        }
    }

    // A 403 reaches the caller as forbidden without a token refresh; only the 401 case below
    // refreshes.
    void clientErrorsPassThrough()
    {
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/v1/projections/home", FakeReply::json(403, "{}"));
        const auto outcome = runTask(RailwayHomeDashboardRepository(rig.client()).fetchDashboard());
        QVERIFY2(outcome.railwayError(), qPrintable(outcome.describe()));
        QCOMPARE(outcome.railwayError()->errorCase(), RailwayClientError::Case::forbidden);
        QCOMPARE(rig.tokens->refreshCalls, 0);
    }

    void unauthorizedRefreshesOnceThroughTheClient()
    {
        CallRig rig;
        QVERIFY(rig.start());
        // The same path has to answer differently on each call, so the replies are queued: the 401
        // meets the first attempt and the 200 the retry.
        rig.server.enqueue(FakeReply::json(401, "{}"));
        rig.server.enqueue(FakeReply::json(200, homeEnvelopeJson()));
        const auto outcome = runTask(RailwayHomeDashboardRepository(rig.client()).fetchDashboard());
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        QCOMPARE(rig.tokens->refreshCalls, 1);
        // The last request is the retry, and it must carry the refreshed token and not the one
        // that was turned down.
        QCOMPARE(rig.server.lastRequest().header("Authorization"), QByteArray("Bearer access-token-2"));
    }
};

TOVAN_TEST(HomeDashboardRepositoryTest)
#include "tst_HomeDashboardRepository.moc"
