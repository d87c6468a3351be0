/*
 * Lets a fake server answer the review route with the time zone it was sent, fetches the dashboard
 * through the environment's repository, and checks the result, the bearer token and the query.
 */
#include "AppEnvironmentRig.h"
#include "BackendTestSupport.h"
#include "ReviewFixtures.h"
#include "TestRegistry.h"

#include "backend/repositories/RailwayWorkspaceReviewRepository.h"
#include "foundation/UuidText.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

// The environment's review repository: the backend client's token, and the system's zone.
class AppEnvironmentReviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reviewRepositorySendsTheSystemZone()
    {
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour()), true));
        t.server.route("GET", "/v1/workspaces/aaaaaaaa-0000-4000-8000-000000000001/review", [](const RecordedRequest& r) {
            // The reply echoes the request's zone: "timeZone=Europe%2FParis" decodes to
            // "timeZone=Europe/Paris", and the part after the equals sign is "Europe/Paris".
            const QString zone = QUrl::fromPercentEncoding(r.query).section(u'=', 1);
            return FakeReply::json(200, edited(reviewfixtures::envelope(), "timeZone", zone));
        });
        const QUuid workspace = *uuid::parse(reviewfixtures::workspaceID);
        const auto outcome = runTask(t.environment->workspaceReviewRepository().fetchReviewDashboard(workspace));
        // The ending is checked first because the next line dereferences the value.
        QCOMPARE(ending(outcome), Ending::withValue());
        QCOMPARE(outcome.value->cards.size(), 4);
        const RecordedRequest sent = t.server.lastRequest();
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer a0"));
        // The expected zone is percent-encoded too, so a slash sent raw would fail.
        QCOMPARE(sent.query, "timeZone=" + QUrl::toPercentEncoding(RailwayWorkspaceReviewRepository::systemTimeZoneIdentifier()));
    }
};

TOVAN_TEST(AppEnvironmentReviewTest)
#include "tst_AppEnvironmentReview.moc"
