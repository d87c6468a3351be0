#include "BackendTestSupport.h"
#include "StandinTestClient.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "StandinReview.h"
#include "StandinServer.h"

#include "backend/client/RailwayReviewCalls.h"
#include "backend/repositories/RailwayReviewRatingAPI.h"
#include "foundation/UuidText.h"
#include "review/model/ReviewSyncCoordinator.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace standintest;

namespace standinrating_test {

QUuid learner() { return standin::StandinStore::seedId(QStringLiteral("user:learner@tovan.test")); }
QUuid workspace() { return standin::StandinStore::seedId(QStringLiteral("workspace:Cell Biology")); }
// The number is padded with zeros to the twelve digits of the last group: 1 gives
// 5eed000d-0000-4000-8000-000000000001. The parse result is dereferenced unchecked, so n has to
// fit in twelve digits and not be negative.
QUuid seededCard(int n) { return *uuid::parse(QStringLiteral("5eed000d-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

PendingReviewEvent rating(int n, int cardN, ReviewRating value = ReviewRating::good)
{
    PendingReviewEvent e;
    e.id = *uuid::parse(QStringLiteral("F0000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
    e.accountID = learner();
    e.workspaceID = workspace();
    e.canvasID = standin::StandinStore::seedId(QStringLiteral("notebook:Energy in the Cell"));
    e.cardID = seededCard(cardN);
    e.rating = value;
    // Later than every seeded review, in order.
    e.reviewedAt = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 3600 + n, Qt::UTC);
    return e;
}

QList<QUuid> received(standin::StandinServer& server)
{
    QList<QUuid> ids;
    for (const auto& r : standin::reviewRatings(server))
        ids << r.eventId;
    return ids;
}

} // namespace standinrating_test

namespace QTest {
// QTest releases the returned text with delete[], so it has to be a qstrdup copy and not a pointer
// into the temporary QByteArray.
template <> inline char* toString(const standin::RateFault& f)
{
    return qstrdup(QByteArray::number(int(f)).constData());
}
} // namespace QTest
// Lets a RateFault, and with it a QList of them, travel in a QVariant, which is how faults_data()
// hands its first column to QFETCH.
Q_DECLARE_METATYPE(standin::RateFault)

// The rating POST as the stand-in answers it: checked, scheduled, echoed and kept; and the faults a
// test can ask of it, met by the real coordinator.
class StandinReviewRatingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinServer> m_server;
    // init() replaces the server but not this directory, so every queue() call names the same
    // path, from one data row to the next. Both tests that enqueue ratings also check that a later
    // flush delivered everything.
    QTemporaryDir m_dir;

    RailwayAPIClient signedInClient(const QString& base) const
    {
        const Reply session = Wire(m_server->baseURL()).signIn(QString(50, QLatin1Char('q')));
        auto tokens = std::make_shared<Tokens>();
        tokens->access = session.json().value(QStringLiteral("access_token")).toString();
        tokens->refresh = session.json().value(QStringLiteral("refresh_token")).toString();
        tokens->base = base;
        return clientFor(tokens);
    }
    std::shared_ptr<PendingReviewQueue> queue() const
    {
        return std::make_shared<PendingReviewQueue>(PendingReviewQueue::Location{m_dir.filePath(QStringLiteral("q")), std::nullopt});
    }

private Q_SLOTS:
    void init()
    {
        m_server = seededStandin();
        QVERIFY(m_server);
    }

    void ratingIsScheduledEchoedAndKept()
    {
        using namespace standinrating_test;
        const RailwayAPIClient client = signedInClient(m_server->baseURL());
        const PendingReviewEvent e = rating(1, 1, ReviewRating::easy);
        const ReviewRateResponse reply = awaitTask(rateReview(client, e));
        QCOMPARE(reply.eventId, e.id);
        QCOMPARE(reply.cardId, e.cardID);
        QCOMPARE(reply.rating, ReviewRating::easy);
        QCOMPARE(reply.schedule.reps, 1); // the seeded new card, rated once
        QCOMPARE(reply.schedule.lastReview, std::optional<QDateTime>(e.reviewedAt));
        // The next dashboard carries the card's new schedule and the rating among its events.
        const WorkspaceReviewEnvelope envelope = awaitTask(fetchWorkspaceReview(client, workspace(), QStringLiteral("UTC")));
        const auto card = std::find_if(envelope.dashboard.cards.cbegin(), envelope.dashboard.cards.cend(),
                                       [&](const WorkspaceReviewCard& c) { return c.id == e.cardID; });
        QVERIFY(card != envelope.dashboard.cards.cend());
        QCOMPARE(card->schedule, reply.schedule);
        QCOMPARE(envelope.dashboard.events.size(), 13); // twelve seeded, and this one
        // The same event again: the same answer, applied once.
        QCOMPARE(awaitTask(rateReview(client, e)), reply);
        // Both posts are recorded, but the second is marked as not applied: two records, one
        // change to the schedule.
        const auto records = standin::reviewRatings(*m_server);
        QCOMPARE(records.size(), 2);
        QVERIFY(records.at(0).applied);
        QVERIFY(!records.at(1).applied);
        QCOMPARE(records.at(0).userId, learner());
    }

    void bodyIsChecked_data()
    {
        // Each row spoils one key of a body that is otherwise valid. An undefined value means that
        // the key is removed instead of replaced.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("another scheduler") << "schedulerVersion" << QJsonValue("fsrs-5");
        QTest::newRow("unknown rating") << "rating" << QJsonValue("perfect");
        QTest::newRow("fractional time") << "reviewedAt" << QJsonValue("2030-01-01T00:00:00.5Z");
        QTest::newRow("no event id") << "eventId" << QJsonValue(QJsonValue::Undefined);
        // The id is that of the card in the request path, so the row differs from a good request
        // by the extra key and not by a mismatch of cards.
        QTest::newRow("a seventh key") << "cardId" << QJsonValue("5EED000D-0000-4000-8000-000000000001");
    }
    void bodyIsChecked()
    {
        using namespace standinrating_test;
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject body = reviewRateRequest(rating(1, 1)).encode().toQJsonObject();
        if (value.isUndefined())
            body.remove(key);
        else
            body.insert(key, value);
        const RailwayAPIClient client = signedInClient(m_server->baseURL());
        // The raw send lets the spoiled body go out as it is, which the typed rateReview could not
        // do. The 400 comes back as a response to inspect.
        const auto outcome = runTask(client.send(QStringLiteral("/v1/review/cards/5eed000d-0000-4000-8000-000000000001/rate"),
                                                 QStringLiteral("POST"), QJsonDocument(body).toJson(), std::chrono::seconds(5)));
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->response.statusCode, 400);
        // A refused rating is recorded too; first() needs at least one record in the list.
        QVERIFY(!standin::reviewRatings(*m_server).first().applied);
    }

    // Each fault through the real coordinator over three ratings.
    void faults_data()
    {
        QTest::addColumn<QList<standin::RateFault>>("faults");
        QTest::addColumn<int>("synced");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("conflicted");
        using F = standin::RateFault;
        // The single conflict is spent on the first answer, yet all three ratings count as synced,
        // so the coordinator has to try the rating again within the same flush.
        QTest::newRow("one state conflict") << QList<F>{F::stateConflict} << 3 << 0 << 0;
        // With the retry refused as well, the flush stops. Ratings 2 and 3 stay queued behind the
        // first although they are for other cards, and one card is reported as conflicted.
        QTest::newRow("two state conflicts") << QList<F>{F::stateConflict, F::stateConflict} << 0 << 3 << 1;
        // The counts add up to two, not three: the refused rating leaves the queue without being
        // synced, and the flush goes on with the others.
        QTest::newRow("403") << QList<F>{F::forbidden} << 2 << 0 << 0;
        QTest::newRow("5xx") << QList<F>{F::serverError} << 0 << 3 << 0;
        QTest::newRow("cut connection") << QList<F>{F::cutConnection} << 0 << 3 << 0;
    }
    void faults()
    {
        using namespace standinrating_test;
        QFETCH(QList<standin::RateFault>, faults);
        QFETCH(int, synced);
        QFETCH(int, remaining);
        QFETCH(int, conflicted);
        auto q = queue();
        for (int n = 1; n <= 3; ++n)
            q->enqueue(rating(n, n));
        standin::reviewFaults(*m_server).rate = faults;
        ReviewSyncCoordinator coordinator(q, std::make_shared<RailwayReviewRatingAPI>(signedInClient(m_server->baseURL())));
        const auto result = runTask(coordinator.flush(learner(), workspace()));
        QVERIFY(result.done);
        QCOMPARE(result.value->synced, synced);
        QCOMPARE(result.value->remaining, remaining);
        QCOMPARE(result.value->conflictedCardIDs.size(), conflicted);
        // What stayed queued goes out with the next flush, each rating applied once.
        const auto again = runTask(coordinator.flush(learner(), workspace()));
        QVERIFY(again.value->allDelivered());
        // Adding the bool counts how often each event was applied. The bound is at most one, not
        // exactly one, because an event dropped after a 403 may have a count of zero.
        QHash<QUuid, int> applied;
        for (const auto& r : standin::reviewRatings(*m_server))
            applied[r.eventId] += r.applied;
        for (auto it = applied.cbegin(); it != applied.cend(); ++it)
            QVERIFY(it.value() <= 1);
    }

    // Unreachable: every flush keeps every rating; once the stand-in answers, one flush sends each once.
    void offlineFlushesKeepEveryRating()
    {
        using namespace standinrating_test;
        // Listening and closing again yields a local port that was free a moment ago, so
        // connections to it should be refused at once instead of waiting for a timeout.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString deadBase = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        auto q = queue();
        // The remainder alternates between two cards: ratings 1 and 3 go to card 2, ratings 2 and
        // 4 to card 1. Each card thus has two ratings whose order matters.
        for (int n = 1; n <= 4; ++n)
            q->enqueue(rating(n, 1 + n % 2));
        ReviewSyncCoordinator offline(q, std::make_shared<RailwayReviewRatingAPI>(signedInClient(deadBase)));
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto result = runTask(offline.flush(learner(), workspace()));
            QCOMPARE(result.value->synced, 0);
            QCOMPARE(result.value->remaining, 4);
        }
        QVERIFY(standin::reviewRatings(*m_server).isEmpty());
        ReviewSyncCoordinator online(q, std::make_shared<RailwayReviewRatingAPI>(signedInClient(m_server->baseURL())));
        const auto result = runTask(online.flush(learner(), workspace()));
        QCOMPARE(result.value->synced, 4);
        QVERIFY(result.value->allDelivered());
        // The expected ids depend on the first argument alone, so the card number 1 used here has
        // no effect. Equality with the list proves that the queue's order was kept and that
        // nothing was sent twice.
        QCOMPARE(received(*m_server), (QList<QUuid>{rating(1, 1).id, rating(2, 1).id, rating(3, 1).id, rating(4, 1).id}));
    }
};

TOVAN_TEST(StandinReviewRatingTest)
#include "tst_StandinReviewRating.moc"
