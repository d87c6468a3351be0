/*
 * Covers sending one review rating: the POST built from a pending event, the rule that the reply
 * must belong to that event, and how error replies are sorted. Each test starts its own CallRig,
 * routes one prepared reply to the card's path, runs the call and looks at how it ended. The event
 * and the good reply come from fixtures that fit together, and the refusal rows edit that reply.
 */
#include "RepoCallSupport.h"
#include "ReviewFixtures.h"
#include "TestRegistry.h"

#include "backend/client/RailwayReviewCalls.h"
#include "backend/repositories/RailwayReviewRatingAPI.h"
#include "foundation/UuidText.h"

#include <QTest>

namespace reviewratingtest {
using namespace tovan;
using namespace tovan::test;
namespace fx = tovan::test::reviewfixtures;

// Holds the id of the card in the fixture event, in lower case. The reply is routed to this exact
// path, so a call that spelled it otherwise would not reach it.
const QByteArray kPath = "/v1/review/cards/e0000000-0000-4000-8000-000000000001/rate";
const Ending kValue = Ending::withValue();
const Ending kInvalid = Ending::clientError(RailwayClientError::Case::invalidResponse);
const Ending kUnsupported = Ending::clientError(RailwayClientError::Case::unsupportedReviewContract);

// Decodes the fixture anew on each call. Its rating is hard, which the reply rows below rely on.
PendingReviewEvent sentEvent()
{
    return PendingReviewEvent::decode(JsonValueRef::parse(fx::pendingEvent()));
}

// An error envelope in which only the code varies, so differences between rows come from the code
// and the status.
QByteArray errorBody(const char* code)
{
    return jq(QStringLiteral("{'schemaVersion':1,'error':{'code':'%1','message':'m','retryable':true}}")
                  .arg(QLatin1String(code))
                  .toUtf8()
                  .constData());
}
} // namespace reviewratingtest

// The request test goes through RailwayReviewRatingAPI, while the reply tests call rateReview
// directly with the same event.
class ReviewRatingCallTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What goes over the wire: POST, the card's lower-case id in the path, six keys, 70 s, the
    // request contract header from the body.
    void request()
    {
        using namespace reviewratingtest;
        const PendingReviewEvent e = sentEvent();
        // Built separately from the call below, since method and path can be read on both sides
        // but the timeout only here.
        const RailwayRequest built = railwayRequests::rateReview(e.cardID, reviewRateRequest(e));
        QCOMPARE(built.method, QStringLiteral("POST"));
        QCOMPARE(built.path, QString::fromLatin1(kPath));
        QCOMPARE(built.timeout, std::chrono::milliseconds(70000));

        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("POST", kPath, FakeReply::json(200, fx::rateResponse()));
        // The temporary API object lives until the end of the full expression, so it outlasts the
        // run of the task.
        const auto outcome = runTask(RailwayReviewRatingAPI(rig.client()).rateReview(e));
        QCOMPARE(ending(outcome), kValue);
        QCOMPARE(outcome.value->schedule.reps, 1);
        const RecordedRequest sent = rig.server.lastRequest();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.path, kPath);
        QCOMPARE(sent.header("X-Tovan-Request-Contract-Version"), QByteArray("review-scheduling-v1"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        // The complete key list is compared, so an additional key fails as surely as a missing
        // one.
        QCOMPARE(bodyKeys(sent.body),
                 (QStringList{"contractVersion", "eventId", "rating", "reviewedAt", "schedulerVersion", "schemaVersion"}));
        const QJsonObject body = object(sent.body);
        // toInteger() gives 0 for a string, so a version sent as text would fail.
        QCOMPARE(body.value("schemaVersion").toInteger(), 1);
        QCOMPARE(body.value("schedulerVersion").toString(), QStringLiteral("fsrs-6-ts-fsrs-5.4.1-tovan-v1"));
        // The body keeps the event id in upper case, although the card id in the path is lower
        // case.
        QCOMPARE(body.value("eventId").toString(), QStringLiteral("F0000000-0000-4000-8000-000000000009"));
        QCOMPARE(body.value("rating").toString(), QStringLiteral("hard"));
        QCOMPARE(body.value("reviewedAt").toString(), QStringLiteral("2026-03-14T09:26:53Z"));
    }

    // The reply rule in its order, and the errors of the request path as the coordinator tells
    // them apart.
    void replies_data()
    {
        using namespace reviewratingtest;
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<Ending>("expected");
        const QByteArray r = fx::rateResponse();
        // Another valid card id, used alone and together with a wrong scheduler to show the order
        // of the checks.
        const QByteArray otherCard = edited(r, "cardId", "E0000000-0000-4000-8000-0000000000FF");
        QTest::newRow("accepted") << FakeReply::json(200, r) << kValue;
        // Both ids are edited to lower case and still match, because they are compared as values.
        QTest::newRow("ids in lower case")
            << FakeReply::json(200, edited(edited(r, "cardId", "e0000000-0000-4000-8000-000000000001"), "eventId",
                                           "f0000000-0000-4000-8000-000000000009"))
            << kValue;
        QTest::newRow("schema 2") << FakeReply::json(200, edited(r, "schemaVersion", 2)) << kUnsupported;
        QTest::newRow("other contract") << FakeReply::json(200, edited(r, "contractVersion", "review-scheduling-v2"))
                                        << kUnsupported;
        QTest::newRow("other scheduler") << FakeReply::json(200, edited(r, "schedulerVersion", "fsrs-5")) << kUnsupported;
        // With card and scheduler both wrong, the version error wins.
        QTest::newRow("versions before the card")
            << FakeReply::json(200, edited(otherCard, "schedulerVersion", "fsrs-5")) << kUnsupported;
        QTest::newRow("another card") << FakeReply::json(200, otherCard) << kInvalid;
        // The right card is not enough: the reply has to answer the very event that was sent.
        QTest::newRow("another event")
            << FakeReply::json(200, edited(r, "eventId", "F0000000-0000-4000-8000-0000000000FF")) << kInvalid;
        // good is a known rating and decodes, but it differs from the hard in the event, so the
        // rule refuses it. An unknown word such as perfect already fails in decoding.
        QTest::newRow("good for a sent hard") << FakeReply::json(200, edited(r, "rating", "good")) << kInvalid;
        QTest::newRow("no intervals") << FakeReply::json(200, edited(r, "intervals", removed())) << Ending::decodingError();
        QTest::newRow("unknown rating") << FakeReply::json(200, edited(r, "rating", "perfect")) << Ending::decodingError();
        // state_conflict has no case of its own and stays a server error. The contract refusal
        // further down has the same status 409 but a listed code, which gives it its own case.
        QTest::newRow("state conflict") << FakeReply::json(409, errorBody("state_conflict"))
                                        << Ending::clientError(RailwayClientError::Case::server);
        QTest::newRow("permission denied") << FakeReply::json(403, errorBody("permission_denied"))
                                           << Ending::clientError(RailwayClientError::Case::forbidden);
        // The body is no envelope, so the status alone leads to the same case as the
        // permission_denied code.
        QTest::newRow("403 without a body") << FakeReply::json(403, "nope")
                                            << Ending::clientError(RailwayClientError::Case::forbidden);
        QTest::newRow("backend refuses the contract") << FakeReply::json(409, errorBody("unsupported_review_contract"))
                                                      << kUnsupported;
    }
    void replies()
    {
        using namespace reviewratingtest;
        QFETCH(FakeReply, reply);
        QFETCH(Ending, expected);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("POST", kPath, reply);
        QCOMPARE(ending(runTask(rateReview(rig.client(), sentEvent()))), expected);
    }

    // An Ending carries only the case, so the replies table cannot show whether the code survives.
    // This test reads it from the error itself.
    void stateConflictKeepsItsCode()
    {
        using namespace reviewratingtest;
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("POST", kPath, FakeReply::json(409, errorBody("state_conflict")));
        const auto outcome = runTask(rateReview(rig.client(), sentEvent()));
        const auto error = outcome.railwayError();
        // Returns from the test if the call ended without a client error, before the pointer-like
        // result is used.
        QVERIFY(error);
        QCOMPARE(error->code(), QStringLiteral("state_conflict"));
    }
};

TOVAN_TEST(ReviewRatingCallTest)
#include "tst_ReviewRatingCall.moc"
