/*
 * Pins the JSON forms of the review contracts: the workspace envelope, the pending event, the
 * rating request and its response. The tests take valid fixture documents, change them with
 * edited(), and ask either whether the type still decodes or which values come out. Round trips
 * decode what a value encoded and expect an equal value. The envelope spells its key "canvasId"
 * and the pending event "canvasID", and each refuses the other's spelling.
 */
#include "BackendTestSupport.h"
#include "ReviewFixtures.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "contracts/review/PendingReviewEvent.h"
#include "contracts/review/ReviewRateMessages.h"
#include "contracts/review/WorkspaceReviewEnvelope.h"
#include "foundation/Iso8601.h"
#include "foundation/UuidText.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;
namespace fx = tovan::test::reviewfixtures;

namespace {

// Lets a DecodingError escape, so it suits documents that must decode; where a refusal is the
// expected answer, use decodes().
template <typename T> T decoded(const QByteArray& json) { return T::decode(JsonValueRef::parse(json)); }

// Decodes with T and says whether it worked; a DecodingError is the only failure expected.
template <typename T> bool decodes(const QByteArray& json)
{
    try {
        T::decode(JsonValueRef::parse(json));
        return true;
    } catch (const DecodingError&) {
        // Other exception types pass through, so an unrelated failure is not mistaken for a
        // refused document.
        return false;
    }
}

} // namespace

class ReviewContractsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void envelopeDecodesEveryField()
    {
        const auto e = decoded<WorkspaceReviewEnvelope>(fx::envelope());
        QCOMPARE(e.schemaVersion, 1);
        QCOMPARE(e.contractVersion, QStringLiteral("review-scheduling-v1"));
        QCOMPARE(e.schedulerVersion, QStringLiteral("fsrs-6-ts-fsrs-5.4.1-tovan-v1"));
        QCOMPARE(e.workspaceId, *uuid::parse(fx::workspaceID));
        QCOMPARE(e.projectedAt, *iso8601::parse("2026-03-14T09:00:00Z"));
        QCOMPARE(e.timeZone, QStringLiteral("Europe/Berlin"));
        QCOMPARE(e.dashboard.cards.size(), 4);
        // This card has a last review but no section title, and card 0 has it the other way round,
        // so between them both optional fields are seen filled and empty.
        const WorkspaceReviewCard& learning = e.dashboard.cards.at(1);
        QCOMPARE(learning.id, *uuid::parse(fx::learningCardID));
        QCOMPARE(learning.canvasID, *uuid::parse(fx::notebookID));
        QCOMPARE(learning.notebookTitle, QStringLiteral("Cells"));
        QCOMPARE(learning.sectionTitle, std::nullopt);
        // QCOMPARE on doubles allows a tiny relative difference, which is enough for values read
        // from text; the scheduler tests compare bits instead.
        QCOMPARE(learning.schedule.stability, 2.3065);
        QCOMPARE(learning.schedule.difficulty, 2.11810397);
        QCOMPARE(learning.schedule.learningSteps, 1);
        QCOMPARE(learning.schedule.state, 1);
        QCOMPARE(learning.schedule.lastReview, iso8601::parse("2026-03-14T09:00:00Z"));
        QCOMPARE(learning.intervals.good, QStringLiteral("2 days"));
        QVERIFY(!learning.isDue);
        QVERIFY(!learning.isNew);
        QCOMPARE(e.dashboard.cards.at(0).sectionTitle, QStringLiteral("Energy"));
        QCOMPARE(e.dashboard.cards.at(0).schedule.lastReview, std::nullopt);
        QCOMPARE(e.dashboard.events.size(), 2);
        QCOMPARE(e.dashboard.events.at(1).rating, ReviewRating::again);
        const WorkspaceReviewStats& stats = e.dashboard.stats;
        // The extra parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(stats.weeklyReviews, (QList<qint64>{0, 0, 0, 0, 0, 2, 0}));
        QCOMPARE(stats.retentionPercent, 50);
        QCOMPARE(stats.totalReviews, 2);
        QVERIFY(stats.persistenceAvailable);
    }

    // One edit of the valid envelope per row: does the whole document still decode?
    void envelopeDecoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        // Each row edits this unchanged document afresh, so the edits of one row do not carry over
        // to the next.
        const QByteArray e = fx::envelope();
        QTest::newRow("valid") << e << true;
        QTest::newRow("card without sectionTitle") << edited(e, "dashboard.cards.0.sectionTitle", removed()) << true;
        // removed() drops the key while QJsonValue() writes null. An optional field takes both as
        // "none"; a required one refuses them, as the rows for a missing state and a null isDue
        // show.
        QTest::newRow("state without lastReview") << edited(e, "dashboard.cards.2.schedule.lastReview", removed()) << true;
        QTest::newRow("lastReview null") << edited(e, "dashboard.cards.2.schedule.lastReview", QJsonValue()) << true;
        QTest::newRow("retention null") << edited(e, "dashboard.stats.retentionPercent", QJsonValue()) << true;
        QTest::newRow("retention missing") << edited(e, "dashboard.stats.retentionPercent", removed()) << true;
        QTest::newRow("unknown key ignored") << edited(e, "dashboard.cards.0.extra", 5) << true;
        // The right key has to go as well: unknown keys are ignored, so adding the other spelling
        // alone would still decode.
        QTest::newRow("card spells canvasID")
            << edited(edited(e, "dashboard.cards.0.canvasId", removed()), "dashboard.cards.0.canvasID", fx::notebookID)
            << false;
        QTest::newRow("event spells canvasID")
            << edited(edited(e, "dashboard.events.0.canvasId", removed()), "dashboard.events.0.canvasID", fx::notebookID)
            << false;
        // Rating texts match exactly, including case, and an unknown one fails the whole document
        // instead of falling back to some default.
        QTest::newRow("rating Good") << edited(e, "dashboard.events.0.rating", "Good") << false;
        QTest::newRow("rating skip") << edited(e, "dashboard.events.0.rating", "skip") << false;
        QTest::newRow("rating empty") << edited(e, "dashboard.events.0.rating", "") << false;
        QTest::newRow("state missing") << edited(e, "dashboard.cards.1.schedule.state", removed()) << false;
        // Counts must be whole JSON numbers: 1.5 is not rounded, and "1" in quotes is not
        // converted.
        QTest::newRow("reps fractional") << edited(e, "dashboard.cards.1.schedule.reps", 1.5) << false;
        QTest::newRow("reps as text") << edited(e, "dashboard.cards.1.schedule.reps", "1") << false;
        QTest::newRow("stability as text") << edited(e, "dashboard.cards.1.schedule.stability", "2.3") << false;
        // Dates are read strictly: whole seconds and a zone are both required, as this row and the
        // next show.
        QTest::newRow("due fractional seconds") << edited(e, "dashboard.cards.1.schedule.due", "2026-03-14T09:10:00.5Z")
                                                << false;
        QTest::newRow("due without zone") << edited(e, "dashboard.cards.1.schedule.due", "2026-03-14T09:10:00") << false;
        // QUuid's own parser takes braces, so this row fails if the decoder ever goes straight to
        // it.
        QTest::newRow("card id with braces")
            << edited(e, "dashboard.cards.0.id", "{E0000000-0000-4000-8000-000000000001}") << false;
        QTest::newRow("intervals missing a rating") << edited(e, "dashboard.cards.0.intervals.easy", removed()) << false;
        QTest::newRow("isDue null") << edited(e, "dashboard.cards.0.isDue", QJsonValue()) << false;
        QTest::newRow("no cards key") << edited(e, "dashboard.cards", removed()) << false;
        QTest::newRow("no events key") << edited(e, "dashboard.events", removed()) << false;
        QTest::newRow("no stats key") << edited(e, "dashboard.stats", removed()) << false;
        // A list may be empty but not absent; compare the rows without a cards or events key.
        QTest::newRow("empty lists") << edited(edited(e, "dashboard.cards", QJsonArray()), "dashboard.events", QJsonArray())
                                     << true;
        QTest::newRow("no timeZone") << edited(e, "timeZone", removed()) << false;
        QTest::newRow("projectedAt null") << edited(e, "projectedAt", QJsonValue()) << false;
        // One bad element, here 2.5, refuses the whole document; it is neither skipped nor cut to
        // 2.
        QTest::newRow("weekly not integers") << edited(e, "dashboard.stats.weeklyReviews", QJsonArray{1, 2.5}) << false;
    }
    void envelopeDecoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        // The leading :: is needed because the fetched variable of the same name hides the
        // template.
        QCOMPARE(::decodes<WorkspaceReviewEnvelope>(json), decodes);
    }

    void envelopeEncodesBackToTheSameValue()
    {
        const auto e = decoded<WorkspaceReviewEnvelope>(fx::envelope());
        const QByteArray written = e.encode().toJson();
        QCOMPARE(decoded<WorkspaceReviewEnvelope>(written), e);
        // Optional values that are none are left out, never written as null.
        const QJsonObject card = object(written)["dashboard"].toObject()["cards"].toArray().at(1).toObject();
        QVERIFY(!card.contains("sectionTitle"));
        // The key is written in the backend's spelling although the C++ field is called canvasID.
        QVERIFY(card.contains("canvasId"));
        const QJsonObject fresh = object(written)["dashboard"].toObject()["cards"].toArray().at(0).toObject();
        // A null would decode to "none" too, so the round trip above cannot tell the two apart;
        // the written text has to be looked at.
        QVERIFY(!fresh["schedule"].toObject().contains("lastReview"));
    }

    void ratingTexts()
    {
        QCOMPARE(reviewRating::allCases.size(), size_t(4));
        const QStringList texts{"again", "hard", "good", "easy"};
        for (size_t i = 0; i < reviewRating::allCases.size(); ++i) {
            // The numeric values follow the order of the list, from again at 0 to easy at 3. Code
            // that indexes allCases by number depends on this order.
            QCOMPARE(int(reviewRating::allCases[i]), int(i));
            QCOMPARE(reviewRating::rawValue(reviewRating::allCases[i]), texts.at(qsizetype(i)));
            QCOMPARE(reviewRating::fromRaw(texts.at(qsizetype(i))), reviewRating::allCases[i]);
        }
        // Reading is case-sensitive and an unknown text gives an empty optional.
        QCOMPARE(reviewRating::fromRaw("AGAIN"), std::nullopt);
        // The line between a failed and a successful review runs between again and hard.
        QVERIFY(!reviewRating::isSuccessful(ReviewRating::again));
        QVERIFY(reviewRating::isSuccessful(ReviewRating::hard));
    }

    void pendingEventUsesTheDeviceSpelling()
    {
        const auto event = decoded<PendingReviewEvent>(fx::pendingEvent());
        QCOMPARE(event.canvasID, *uuid::parse(fx::notebookID));
        QCOMPARE(event.cardID, *uuid::parse(fx::newCardID));
        QCOMPARE(event.rating, ReviewRating::hard);
        QCOMPARE(event.scheduleAfter.reps, 1);
        QCOMPARE(decoded<PendingReviewEvent>(event.encode().toJson()), event);
        QStringList keys = object(event.encode().toJson()).keys();
        keys.sort();
        // The full list also catches a key added by accident: exactly these eight are written.
        QCOMPARE(keys, (QStringList{"accountID", "canvasID", "cardID", "id", "rating", "reviewedAt", "scheduleAfter",
                                    "workspaceID"}));
        // The value stays valid and only its key changes, so a refusal here is about the spelling
        // alone.
        const QByteArray backendSpelling =
            edited(edited(fx::pendingEvent(), "canvasID", removed()), "canvasId", fx::notebookID);
        QVERIFY(!decodes<PendingReviewEvent>(backendSpelling));
        QVERIFY(!decodes<PendingReviewEvent>(edited(fx::pendingEvent(), "cardID", removed())));
        // Inside "scheduleAfter" the state's keys apply: no "lastReview" when none.
        PendingReviewEvent fresh = event;
        // The copy differs from the decoded event just in this field, so the missing key below can
        // come from nothing else.
        fresh.scheduleAfter.lastReview.reset();
        QVERIFY(!object(fresh.encode().toJson())["scheduleAfter"].toObject().contains("lastReview"));
    }

    void rateRequestWritesItsSixKeys()
    {
        // The test sets three fields; the three version values in the expected body come from the
        // request's own defaults.
        ReviewRateRequest request;
        request.eventId = *uuid::parse("f0000000-0000-4000-8000-000000000009");
        request.rating = ReviewRating::easy;
        // The time ends in 589 milliseconds, yet the body says 09:26:53: the fraction is cut off,
        // not rounded up to 54. The decoder refuses fractional seconds, so they must not be
        // written.
        request.reviewedAt = QDateTime::fromMSecsSinceEpoch(1773480413589, Qt::UTC);
        const QByteArray body = request.encode().toJson();
        // The whole body is compared, so an extra key would fail too. The id was given in lower
        // case and goes out in upper case.
        QCOMPARE(body, jq("{'schemaVersion':1,'contractVersion':'review-scheduling-v1',"
                          "'schedulerVersion':'fsrs-6-ts-fsrs-5.4.1-tovan-v1',"
                          "'eventId':'F0000000-0000-4000-8000-000000000009','rating':'easy',"
                          "'reviewedAt':'2026-03-14T09:26:53Z'}"));
    }

    void rateResponseDecodes()
    {
        const auto r = decoded<ReviewRateResponse>(fx::rateResponse());
        QCOMPARE(r.cardId, *uuid::parse(fx::newCardID));
        QCOMPARE(r.rating, ReviewRating::hard);
        QCOMPARE(r.intervals.easy, QStringLiteral("2 days"));
        QCOMPARE(decoded<ReviewRateResponse>(r.encode().toJson()), r);
        // The response has no optional part among these two: missing intervals and a null
        // scheduler version are both refused.
        QVERIFY(!decodes<ReviewRateResponse>(edited(fx::rateResponse(), "intervals", removed())));
        QVERIFY(!decodes<ReviewRateResponse>(edited(fx::rateResponse(), "schedulerVersion", QJsonValue())));
    }

    void contractConstants()
    {
        QVERIFY(reviewContract::isSupported(1, "review-scheduling-v1", "fsrs-6-ts-fsrs-5.4.1-tovan-v1"));
        // Each refusal changes one of the three values and leaves the other two right, which shows
        // that every one of them is checked, and for equality: a newer version is refused as well.
        QVERIFY(!reviewContract::isSupported(2, "review-scheduling-v1", "fsrs-6-ts-fsrs-5.4.1-tovan-v1"));
        QVERIFY(!reviewContract::isSupported(1, "review-scheduling-v2", "fsrs-6-ts-fsrs-5.4.1-tovan-v1"));
        QVERIFY(!reviewContract::isSupported(1, "review-scheduling-v1", "fsrs-6-ts-fsrs-5.4.1-tovan-v2"));
    }
};

TOVAN_TEST(ReviewContractsTest)
#include "tst_ReviewContracts.moc"
