#include "StandinTestClient.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "StandinReview.h"
#include "StandinServer.h"

#include "backend/RailwayClientError.h"
#include "backend/client/RailwayReviewCalls.h"
#include "review/model/ReviewScheduler.h"

#include <QTest>

using namespace tovan;
using namespace standintest;
using tovan::test::awaitTask;

// The review dashboard as the app fetches it from the seeded stand-in.
class StandinReviewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinServer> m_server;

    RailwayAPIClient signedInClient() const
    {
        const Reply session = Wire(m_server->baseURL()).signIn(QString(50, QLatin1Char('r')));
        auto tokens = std::make_shared<Tokens>();
        tokens->access = session.json().value(QStringLiteral("access_token")).toString();
        tokens->refresh = session.json().value(QStringLiteral("refresh_token")).toString();
        tokens->base = m_server->baseURL();
        return clientFor(tokens);
    }

    static QUuid workspace() { return standin::StandinStore::seedId(QStringLiteral("workspace:Cell Biology")); }

    // Gives the case of a RailwayClientError, or nullopt when the fetch succeeds. An exception of
    // another type is not caught here and so ends the test as a failure.
    static std::optional<RailwayClientError::Case> failure(QCoro::Task<WorkspaceReviewEnvelope> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const RailwayClientError& e) {
            return e.errorCase();
        }
        return std::nullopt;
    }

private Q_SLOTS:
    void init()
    {
        // QtTest runs init() before each test function, so a fault left unused by one test cannot
        // reach the next.
        m_server = seededStandin();
        QVERIFY(m_server);
    }

    void seededDashboardPassesTheEnvelopeRule()
    {
        // A zone with "+" in its name: it must arrive as sent to be echoed as sent.
        const QString zone = QStringLiteral("Etc/GMT+5");
        const WorkspaceReviewEnvelope envelope = awaitTask(fetchWorkspaceReview(signedInClient(), workspace(), zone));
        QCOMPARE(envelope.timeZone, zone);
        QCOMPARE(envelope.workspaceId, workspace());
        const QList<WorkspaceReviewCard>& cards = envelope.dashboard.cards;
        QCOMPARE(cards.size(), 9);
        QSet<qint64> states;
        for (const WorkspaceReviewCard& card : cards) {
            states.insert(card.schedule.state);
            QCOMPARE(card.isNew, card.schedule.reps == 0);
            // Every seeded state is one the device can schedule.
            const ReviewIntervals labels = ReviewScheduler().intervalPreviews(card.schedule, QDateTime::currentDateTimeUtc());
            QVERIFY(labels.good != ReviewScheduler::unavailableLabel());
        }
        // Set equality asks for both directions: the nine cards cover all four states, and no card
        // has a state outside them.
        QCOMPARE(states, (QSet<qint64>{0, 1, 2, 3}));
        QCOMPARE(envelope.dashboard.events.size(), 12);
        QCOMPARE(envelope.dashboard.stats.totalReviews, 12);
        QCOMPARE(envelope.dashboard.stats.weeklyReviews.size(), 7);
    }

    void faultsFailTheRule()
    {
        const RailwayAPIClient client = signedInClient();
        // The reply now names a zone other than the Toronto one requested below, which the client
        // must reject as an invalid response.
        standin::reviewFaults(*m_server).timeZone = QStringLiteral("America/New_York");
        QCOMPARE(failure(fetchWorkspaceReview(client, workspace(), QStringLiteral("America/Toronto"))),
                 RailwayClientError::Case::invalidResponse);
        // The zone fault is already spent, so the different error case below comes from the
        // scheduler version alone.
        standin::reviewFaults(*m_server).schedulerVersion = QStringLiteral("fsrs-6-ts-fsrs-5.5.0-tovan-v1");
        QCOMPARE(failure(fetchWorkspaceReview(client, workspace(), QStringLiteral("America/Toronto"))),
                 RailwayClientError::Case::unsupportedReviewContract);
        // Each fault is used once.
        QCOMPARE(failure(fetchWorkspaceReview(client, workspace(), QStringLiteral("America/Toronto"))), std::nullopt);
    }

    void anotherWorkspaceIsNotFound()
    {
        QVERIFY(failure(fetchWorkspaceReview(signedInClient(), QUuid::createUuid(), QStringLiteral("UTC"))).has_value());
    }
};

TOVAN_TEST(StandinReviewTest)
#include "tst_StandinReview.moc"
