/*
 * Exercises fetching the review dashboard, from the bare acceptance rule up to the repository. The
 * rule tests pass edited copies of one fixture straight to acceptWorkspaceReviewEnvelope. The call
 * tests start a CallRig, set a route on its fake server, run the task and compare its Ending. A
 * reply has to name the zone that was asked for, so successful calls with varying zones use a
 * route that echoes the zone from the query.
 */
#include "RepoCallSupport.h"
#include "ReviewFixtures.h"
#include "TestRegistry.h"

#include "backend/client/RailwayReviewCalls.h"
#include "backend/repositories/RailwayWorkspaceReviewRepository.h"
#include "foundation/UuidText.h"

#include <QTest>

namespace reviewcallstest {
using namespace tovan;
using namespace tovan::test;
namespace fx = tovan::test::reviewfixtures;

// The parse result is dereferenced without a check, so the fixture's id has to be a valid UUID.
const QUuid kWorkspace = *uuid::parse(fx::workspaceID);
// Written out with the id in lower case and not derived from kWorkspace, so the test pins the
// exact text on the wire.
const QByteArray kPath = "/v1/workspaces/aaaaaaaa-0000-4000-8000-000000000001/review";
const Ending kValue = Ending::withValue();
// An Ending for a client error is built from the case alone; code and message are not part of
// these expectations.
const Ending kInvalid = Ending::clientError(RailwayClientError::Case::invalidResponse);
const Ending kUnsupported = Ending::clientError(RailwayClientError::Case::unsupportedReviewContract);

WorkspaceReviewEnvelope envelope(const QByteArray& json)
{
    return WorkspaceReviewEnvelope::decode(JsonValueRef::parse(json));
}

// Applies the rule without any network. Only client errors are caught: if an edit makes the JSON
// undecodable, the DecodingError escapes and is not mistaken for a refusal by the rule.
Ending acceptance(const QByteArray& json, const QString& zone = QStringLiteral("Europe/Berlin"))
{
    try {
        acceptWorkspaceReviewEnvelope(envelope(json), kWorkspace, zone);
        return kValue;
    } catch (const RailwayClientError& e) {
        return Ending::clientError(e.errorCase());
    }
}

// The review envelope for whatever zone the request named.
FakeReply echoingZone(const RecordedRequest& request)
{
    const QString query = QUrl::fromPercentEncoding(request.query);
    // Takes everything after the first equals sign, which works because the query has one item.
    // For the zone A&b=c#d the decoded query is timeZone=A&b=c#d, and the later equals sign stays
    // in the value.
    const QString zone = query.section(u'=', 1);
    return FakeReply::json(200, edited(fx::envelope(), "timeZone", zone));
}

} // namespace reviewcallstest

class ReviewCallsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The envelope rule, one edit per row; the first failing test decides.
    void envelopeRule_data()
    {
        using namespace reviewcallstest;
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<Ending>("expected");
        const QByteArray e = fx::envelope();
        const QString berlin = QStringLiteral("Europe/Berlin");
        // Differs from the requested workspace in its last digits. Combined with a second edit it
        // shows which check runs first.
        const QByteArray otherWorkspace = edited(e, "workspaceId", "AAAAAAAA-0000-4000-8000-0000000000FF");
        QTest::newRow("accepted") << e << berlin << kValue;
        // Ids are compared as UUID values, so letter case does not matter, unlike for zone names
        // below.
        QTest::newRow("workspace id in lower case") << edited(e, "workspaceId", "aaaaaaaa-0000-4000-8000-000000000001")
                                                    << berlin << kValue;
        QTest::newRow("schema 2") << edited(e, "schemaVersion", 2) << berlin << kUnsupported;
        QTest::newRow("other contract") << edited(e, "contractVersion", "review-scheduling-v2") << berlin << kUnsupported;
        // A single digit in the scheduler version is enough for refusal.
        QTest::newRow("other scheduler") << edited(e, "schedulerVersion", "fsrs-6-ts-fsrs-5.4.2-tovan-v1") << berlin
                                         << kUnsupported;
        QTest::newRow("another workspace") << otherWorkspace << berlin << kInvalid;
        // Both the workspace and the scheduler are wrong; the unsupported contract wins because
        // versions are checked first.
        QTest::newRow("versions before the workspace") << edited(otherWorkspace, "schedulerVersion", "fsrs-5") << berlin
                                                       << kUnsupported;
        // The fixture says Europe/Berlin. Names are compared, not offsets, so an equivalent zone
        // is still the wrong answer.
        QTest::newRow("another zone with the same offset") << e << QStringLiteral("Europe/Paris") << kInvalid;
        QTest::newRow("zone differs in letter case") << e << QStringLiteral("europe/berlin") << kInvalid;
        QTest::newRow("workspace before the zone") << otherWorkspace << QStringLiteral("Europe/Paris") << kInvalid;
        // An empty dashboard is a normal result, not an invalid reply.
        QTest::newRow("no cards") << edited(e, "dashboard.cards", QJsonArray()) << berlin << kValue;
        QTest::newRow("two cards share an id")
            << edited(e, "dashboard.cards.1.id", fx::newCardID) << berlin << kInvalid;
        // Comparing the ids as text would miss this duplicate.
        QTest::newRow("same id in another case")
            << edited(e, "dashboard.cards.1.id", "e0000000-0000-4000-8000-000000000001") << berlin << kInvalid;
        // A negative count decodes without error, so the rule has to stop it. The next row marks
        // the limit: 0 is allowed.
        QTest::newRow("negative reps") << edited(e, "dashboard.cards.3.schedule.reps", -1) << berlin << kInvalid;
        QTest::newRow("reps 0") << edited(e, "dashboard.cards.3.schedule.reps", 0) << berlin << kValue;
        // The inner edit sets reps to -1 and the outer one breaks the scheduler; the result shows
        // that the version check comes before the cards.
        QTest::newRow("scheduler checked before reps")
            << edited(edited(e, "dashboard.cards.3.schedule.reps", -1), "schedulerVersion", "x") << berlin
            << kUnsupported;
    }
    void envelopeRule()
    {
        using namespace reviewcallstest;
        QFETCH(QByteArray, json);
        QFETCH(QString, zone);
        QFETCH(Ending, expected);
        QCOMPARE(reviewcallstest::acceptance(json, zone), expected);
    }

    // What goes over the wire: method, lower-case id, one encoded query item, no body, 70 s.
    void request_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("plain") << "Europe/Berlin" << QByteArray("timeZone=Europe%2FBerlin");
        // A bare plus in a query is read as a space by many servers, so it has to travel as %2B.
        QTest::newRow("plus stays a plus") << "Etc/GMT+5" << QByteArray("timeZone=Etc%2FGMT%2B5");
        QTest::newRow("minus") << "Etc/GMT-14" << QByteArray("timeZone=Etc%2FGMT-14");
        // Unencoded, the ampersand would start a second item and the hash would cut off the rest
        // as a fragment.
        QTest::newRow("ampersand and hash") << "A&b=c#d" << QByteArray("timeZone=A%26b%3Dc%23d");
        QTest::newRow("space") << "Some Zone" << QByteArray("timeZone=Some%20Zone");
        // Percent encoding works on UTF-8 bytes: é becomes C3 A9 and ü becomes C3 BC.
        QTest::newRow("non-ASCII") << QString::fromUtf8("Amérique/Zürich") << QByteArray("timeZone=Am%C3%A9rique%2FZ%C3%BCrich");
        // An empty zone is not left out; the key is sent with an empty value, and the echoed empty
        // zone is accepted.
        QTest::newRow("empty") << "" << QByteArray("timeZone=");
    }
    void request()
    {
        using namespace reviewcallstest;
        QFETCH(QString, zone);
        QFETCH(QByteArray, query);
        // The built request is checked first, because the timeout cannot be seen from the server's
        // side. Its path includes the query, which the server reports separately.
        const RailwayRequest built = railwayRequests::workspaceReview(kWorkspace, zone);
        QCOMPARE(built.method, QStringLiteral("GET"));
        QCOMPARE(built.path, QString::fromLatin1(kPath + "?" + query));
        QVERIFY(!built.body);
        QCOMPARE(built.timeout, std::chrono::milliseconds(70000));

        CallRig rig;
        QVERIFY(rig.start());
        // The route is keyed by the path without the query, so one route serves every row.
        rig.server.route("GET", kPath, &echoingZone);
        const auto outcome = runTask(fetchWorkspaceReview(rig.client(), kWorkspace, zone));
        QCOMPARE(ending(outcome), kValue);
        // The check before has returned if there was no value, so the dereference is covered.
        QCOMPARE(outcome.value->timeZone, zone);
        const RecordedRequest sent = rig.server.lastRequest();
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.path, kPath);
        QCOMPARE(sent.query, query);
        QVERIFY(sent.body.isEmpty());
        QVERIFY(!sent.hasHeader("Content-Type"));
        QVERIFY(!sent.hasHeader("X-Tovan-Request-Contract-Version"));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer access-token-1"));
    }

    void zoneThatCannotBeEncodedSendsNothing()
    {
        using namespace reviewcallstest;
        // A high surrogate without its partner has no UTF-8 form, so it cannot be percent-encoded.
        const QString lone = QStringLiteral("Zone/") + QChar(0xD800);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", kPath, &echoingZone);
        const auto outcome = runTask(fetchWorkspaceReview(rig.client(), kWorkspace, lone));
        QCOMPARE(ending(outcome), kInvalid);
        // The route would have answered, so an empty list shows that the call ended before
        // anything was sent.
        QVERIFY(rig.server.requests().isEmpty());
    }

    void repliesThatFailTheRuleOrDecoding_data()
    {
        using namespace reviewcallstest;
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<Ending>("expected");
        QTest::newRow("another zone echoed") << FakeReply::json(200, edited(fx::envelope(), "timeZone", "Europe/Paris"))
                                             << kInvalid;
        QTest::newRow("another scheduler") << FakeReply::json(200, edited(fx::envelope(), "schedulerVersion", "v0"))
                                           << kUnsupported;
        // isNew as the number 1 is not taken for a boolean. Decoding fails before the rule is
        // applied.
        QTest::newRow("undecodable card") << FakeReply::json(200, edited(fx::envelope(), "dashboard.cards.0.isNew", 1))
                                          << Ending::decodingError();
        // The backend's own refusal ends in the same case as a version mismatch found by the
        // client.
        QTest::newRow("backend refuses the contract")
            << FakeReply::json(409, jq("{'schemaVersion':1,'error':{'code':'unsupported_review_contract','message':'no','retryable':false}}"))
            << kUnsupported;
        // The body is no envelope, so the 404 alone produces the server error.
        QTest::newRow("not found") << FakeReply::json(404, QByteArray("nope"))
                                   << Ending::clientError(RailwayClientError::Case::server);
    }
    void repliesThatFailTheRuleOrDecoding()
    {
        using namespace reviewcallstest;
        QFETCH(FakeReply, reply);
        QFETCH(Ending, expected);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", kPath, reply);
        const auto outcome = runTask(fetchWorkspaceReview(rig.client(), kWorkspace, QStringLiteral("Europe/Berlin")));
        QCOMPARE(ending(outcome), expected);
    }

    // The repository reads the zone at each call and hands back only the dashboard.
    void repositoryReadsTheZoneAtEachCall()
    {
        using namespace reviewcallstest;
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", kPath, &echoingZone);
        // The lambda copies the pointer, not the string, so the change made between the two calls
        // reaches the repository. A captured string would stay at Europe/Berlin.
        auto zone = std::make_shared<QString>(QStringLiteral("Europe/Berlin"));
        const RailwayWorkspaceReviewRepository repository(rig.client(), [zone] { return *zone; });
        const auto first = runTask(repository.fetchReviewDashboard(kWorkspace));
        QCOMPARE(ending(first), kValue);
        // The echo changes only the envelope's zone, so the dashboard still equals the one in the
        // unedited fixture.
        QCOMPARE(*first.value, envelope(fx::envelope()).dashboard);
        *zone = QStringLiteral("America/Argentina/Buenos_Aires");
        const auto second = runTask(repository.fetchReviewDashboard(kWorkspace));
        QCOMPARE(ending(second), kValue);
        const auto requests = rig.server.requests();
        QCOMPARE(requests.size(), 2);
        // The recorded queries, in order of arrival, prove that the zone was not cached from the
        // first call.
        QCOMPARE(requests.at(0).query, QByteArray("timeZone=Europe%2FBerlin"));
        QCOMPARE(requests.at(1).query, QByteArray("timeZone=America%2FArgentina%2FBuenos_Aires"));
    }

    void repositoryPassesErrorsThrough()
    {
        using namespace reviewcallstest;
        CallRig rig;
        QVERIFY(rig.start());
        // The card id is a valid UUID, so the reply decodes and it is the workspace check that
        // refuses it.
        rig.server.route("GET", kPath, FakeReply::json(200, edited(fx::envelope(), "workspaceId", fx::newCardID)));
        const RailwayWorkspaceReviewRepository repository(rig.client(), [] { return QStringLiteral("Europe/Berlin"); });
        QCOMPARE(ending(runTask(repository.fetchReviewDashboard(kWorkspace))), kInvalid);
    }

    void systemZoneIsAnIdentifier()
    {
        // The zone depends on the machine running the test, so only a non-empty result can be
        // expected.
        QVERIFY(!tovan::RailwayWorkspaceReviewRepository::systemTimeZoneIdentifier().isEmpty());
    }
};

TOVAN_TEST(ReviewCallsTest)
#include "tst_ReviewCalls.moc"
