/*
 * Checks how review events are summed into a week chart, a retention rate and a day streak, and
 * how a recall deck shuffles, reveals and advances. Each _data method fills a table, and Qt Test
 * runs the method of the same name once per row with that row's events and the Berlin zone. Times
 * are written in UTC but days are counted in Berlin, so several rows sit close to a local
 * midnight. The deck tests use seeded generators, so their cards fall the same way in each run.
 */
#include "TestRegistry.h"

#include "foundation/Iso8601.h"
#include "foundation/UuidText.h"
#include "review/model/WorkspaceOverviewRecallDeck.h"
#include "review/model/WorkspaceReviewStatistics.h"

#include <QTest>

using namespace tovan;

Q_DECLARE_METATYPE(QList<qint64>)

namespace {

QDateTime utc(const char* text) { return *iso8601::parse(QString::fromLatin1(text)); }

ReviewEventRecord rated(const char* reviewedAt, ReviewRating rating = ReviewRating::good)
{
    ReviewEventRecord e;
    e.id = uuid::make();
    e.canvasID = uuid::make();
    e.rating = rating;
    e.reviewedAt = utc(reviewedAt);
    return e;
}

// Passed in so that the expected days do not depend on the machine's own zone. Berlin is one hour
// ahead of UTC until 01:00 UTC on 29 March 2026, then two.
const QTimeZone berlin("Europe/Berlin");

// Ids end in the zero-padded index, so they come out in ascending order and ids(1) holds the first
// entry of ids(3).
QList<QUuid> ids(int n)
{
    QList<QUuid> out;
    for (int i = 0; i < n; ++i)
        out << QUuid::fromString(QStringLiteral("e0000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')));
    return out;
}

} // namespace

class ReviewStatisticsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noEvents()
    {
        const auto stats = workspaceReviewStatistics({}, utc("2026-03-15T12:00:00Z"), true, berlin);
        QCOMPARE(stats.weeklyReviews, (QList<qint64>(7, 0)));
        // No events means no rate at all, which is kept apart from the 0 of the "none" row below,
        // where four reviews all failed.
        QCOMPARE(stats.retentionPercent, std::nullopt);
        QCOMPARE(stats.successfulReviews, 0);
        QCOMPARE(stats.streakDays, 0);
        QCOMPARE(stats.totalReviews, 0);
        QVERIFY(stats.persistenceAvailable);
        QVERIFY(!workspaceReviewStatistics({}, utc("2026-03-15T12:00:00Z"), false, berlin).persistenceAvailable);
    }

    // Sunday 29 March 2026 is the day Berlin moves to summer time (a 23-hour day).
    void weekInTheZone_data()
    {
        QTest::addColumn<QList<ReviewEventRecord>>("events");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QList<qint64>>("weekly");
        const QDateTime sundayAfternoon = utc("2026-03-29T14:00:00Z"); // 16:00 in Berlin
        // Slot 0 is Monday. 07:30 UTC is 09:30 on Sunday the 29th, slot 6; 00:30 UTC on the 23rd
        // is 01:30 on Monday, slot 0; 20:00 UTC on the 22nd is 21:00 on the Sunday before this
        // week.
        QTest::newRow("Sunday morning counts at 6, that Monday at 0, the Sunday before only in totals")
            << QList<ReviewEventRecord>{rated("2026-03-29T07:30:00Z"), rated("2026-03-23T00:30:00Z"),
                                        rated("2026-03-22T20:00:00Z")}
            << sundayAfternoon << QList<qint64>{1, 0, 0, 0, 0, 0, 1};
        QTest::newRow("Berlin's Monday starts at 23:00 UTC on Sunday")
            << QList<ReviewEventRecord>{rated("2026-03-22T23:10:00Z"), rated("2026-03-22T22:50:00Z")}
            << sundayAfternoon << QList<qint64>{1, 0, 0, 0, 0, 0, 0};
        // The clocks change between the two events, so the first is read one hour ahead of UTC and
        // the second two: 22 hours apart in UTC, 23 on the wall clock.
        QTest::newRow("the short day: 00:30 and 23:30 local are both Sunday")
            << QList<ReviewEventRecord>{rated("2026-03-28T23:30:00Z"), rated("2026-03-29T21:30:00Z")}
            << utc("2026-03-29T21:45:00Z") << QList<qint64>{0, 0, 0, 0, 0, 0, 2};
        QTest::newRow("a Monday sees only itself")
            << QList<ReviewEventRecord>{rated("2026-03-30T06:00:00Z"), rated("2026-03-29T21:59:00Z")}
            << utc("2026-03-30T10:00:00Z") << QList<qint64>{1, 0, 0, 0, 0, 0, 0};
        // 6 April is a Monday too, so counting by weekday alone would put it in slot 0.
        QTest::newRow("future events outside the week")
            << QList<ReviewEventRecord>{rated("2026-04-06T10:00:00Z")} << sundayAfternoon << QList<qint64>(7, 0);
    }
    void weekInTheZone()
    {
        QFETCH(QList<ReviewEventRecord>, events);
        QFETCH(QDateTime, now);
        QFETCH(QList<qint64>, weekly);
        const auto stats = workspaceReviewStatistics(events, now, true, berlin);
        QCOMPARE(stats.weeklyReviews, weekly);
        QCOMPARE(stats.totalReviews, events.size());
    }

    void streaks_data()
    {
        QTest::addColumn<QList<ReviewEventRecord>>("events");
        QTest::addColumn<qint64>("streak");
        // Now: Wednesday 1 April 2026, 10:00 in Berlin.
        const auto day = [](int d, const char* time = "09:00:00") {
            // The temporary byte array lives to the end of the full expression, so the pointer
            // stays valid while rated parses it.
            return rated(QStringLiteral("2026-03-%1T%2Z").arg(d, 2, 10, QLatin1Char('0')).arg(QLatin1String(time))
                             .toLatin1()
                             .constData());
        };
        // A day with no review yet does not break the run: counting starts at 31 March and takes
        // in the 30th and 29th.
        QTest::newRow("three days before today, none today") << QList<ReviewEventRecord>{day(29), day(30), day(31)}
                                                             << qint64(3);
        QTest::newRow("and one today") << QList<ReviewEventRecord>{day(29), day(30), day(31), rated("2026-04-01T07:00:00Z")}
                                       << qint64(4);
        QTest::newRow("three and four days ago only") << QList<ReviewEventRecord>{day(28), day(29)} << qint64(0);
        QTest::newRow("several on one day count once")
            << QList<ReviewEventRecord>{day(31, "06:00:00"), day(31, "07:00:00"), day(31, "20:00:00")} << qint64(1);
        QTest::newRow("across the clock change") << QList<ReviewEventRecord>{day(28), day(29), day(30), day(31)}
                                                 << qint64(4);
        // 22:30 UTC on the 30th is 00:30 on the 31st, which is yesterday and gives 1. Counted by
        // UTC date it would be two days back and give 0.
        QTest::newRow("late evening UTC is the next day in Berlin")
            << QList<ReviewEventRecord>{day(30, "22:30:00")} << qint64(1);
    }
    void streaks()
    {
        QFETCH(QList<ReviewEventRecord>, events);
        QFETCH(qint64, streak);
        const auto stats = workspaceReviewStatistics(events, utc("2026-04-01T08:00:00Z"), true, berlin);
        QCOMPARE(stats.streakDays, streak);
    }

    void retention_data()
    {
        QTest::addColumn<int>("successful");
        QTest::addColumn<int>("total");
        QTest::addColumn<qint64>("percent");
        QTest::newRow("2 of 3") << 2 << 3 << qint64(67);
        // Halves go up: 12.5 becomes 13. Rounding halves to even would give 12 here, but 38 in the
        // next row either way, so this row tells the two apart.
        QTest::newRow("1 of 8 (12.5)") << 1 << 8 << qint64(13);
        QTest::newRow("3 of 8 (37.5)") << 3 << 8 << qint64(38);
        QTest::newRow("none") << 0 << 4 << qint64(0);
        QTest::newRow("all") << 5 << 5 << qint64(100);
    }
    void retention()
    {
        QFETCH(int, successful);
        QFETCH(int, total);
        QFETCH(qint64, percent);
        QList<ReviewEventRecord> events;
        const ReviewRating kinds[] = {ReviewRating::hard, ReviewRating::good, ReviewRating::easy};
        // The first events take hard, good and easy in turn and the rest are again, so hard counts
        // as a success. 2 of 3 gives hard, good, again.
        for (int i = 0; i < total; ++i)
            events << rated("2026-03-31T09:00:00Z", i < successful ? kinds[i % 3] : ReviewRating::again);
        const auto stats = workspaceReviewStatistics(events, utc("2026-04-01T08:00:00Z"), true, berlin);
        QCOMPARE(stats.retentionPercent, percent);
        QCOMPARE(stats.successfulReviews, successful);
        QCOMPARE(stats.totalReviews, total);
    }

    // A seeded source gives a known deck; the order below is what Fisher–Yates makes of it.
    void deckShufflesWithTheGivenSource()
    {
        QRandomGenerator a(2026);
        QRandomGenerator b(2026);
        const auto first = WorkspaceOverviewRecallDeck::shuffled(ids(8), a);
        const auto second = WorkspaceOverviewRecallDeck::shuffled(ids(8), b);
        QCOMPARE(first, second);
        QCOMPARE(first.index, 0);
        QVERIFY(!first.isAnswerVisible);
        QList<QUuid> sorted = first.cardIDs;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, ids(8));
        // A fair shuffle leaves 8 cards in place once in 40320 times; the fixed seed keeps chance
        // out of this check.
        QVERIFY(first.cardIDs != ids(8));
        // Every position is reached: the shuffle is not biased toward leaving cards in place.
        QHash<QUuid, QSet<qsizetype>> positions;
        // One generator runs through all 400 shuffles; made anew in the loop it would give the
        // same deck each time. A card should land on a given place about 100 times, so a missing
        // place is not bad luck.
        QRandomGenerator random(7);
        for (int run = 0; run < 400; ++run) {
            const auto deck = WorkspaceOverviewRecallDeck::shuffled(ids(4), random);
            for (qsizetype i = 0; i < 4; ++i)
                positions[deck.cardIDs.at(i)].insert(i);
        }
        for (const QUuid& id : ids(4))
            QCOMPARE(positions.value(id).size(), 4);
    }

    void deckAdvances()
    {
        QRandomGenerator random(1);
        WorkspaceOverviewRecallDeck deck{ids(3), 0, false};
        deck.advance(random); // the answer is hidden: nothing
        QCOMPARE(deck.index, 0);
        deck.revealAnswer();
        QVERIFY(deck.isAnswerVisible);
        deck.advance(random);
        QCOMPARE(deck.index, 1);
        QVERIFY(!deck.isAnswerVisible);
        deck.revealAnswer();
        deck.advance(random);
        QCOMPARE(deck.index, 2);
    }

    void reshuffleNeverRepeatsTheCardJustShown()
    {
        for (quint32 seed = 0; seed < 300; ++seed) {
            QRandomGenerator random(seed);
            // Starts on the last card with its answer shown, so advance must deal again. A plain
            // shuffle would put the shown card first for about 100 of the 300 seeds.
            WorkspaceOverviewRecallDeck deck{ids(3), 2, true};
            const QUuid shown = deck.cardIDs.at(2);
            deck.advance(random);
            QCOMPARE(deck.index, 0);
            QVERIFY(!deck.isAnswerVisible);
            QVERIFY(deck.cardIDs.first() != shown);
            QCOMPARE(deck.cardIDs.size(), 3);
        }
    }

    void oneCardAndEmptyDecks()
    {
        QRandomGenerator random(3);
        WorkspaceOverviewRecallDeck one{ids(1), 0, true};
        one.advance(random);
        QCOMPARE(one.cardIDs, ids(1));
        QCOMPARE(one.index, 0);
        QVERIFY(!one.isAnswerVisible);
        // A deck of one card repeated keeps its order: there is nothing else to show.
        const QUuid same = ids(1).first();
        // Reshuffling until the first card differs would never end here.
        WorkspaceOverviewRecallDeck twins{{same, same}, 1, true};
        twins.advance(random);
        QCOMPARE(twins.cardIDs, (QList<QUuid>{same, same}));
        WorkspaceOverviewRecallDeck empty;
        empty.revealAnswer();
        QVERIFY(!empty.isAnswerVisible);
        // Index 5 lies past the two cards, so advance changes neither the index nor the flag,
        // though the answer is visible.
        WorkspaceOverviewRecallDeck outside{ids(2), 5, true};
        outside.advance(random);
        QCOMPARE(outside.index, 5);
        QVERIFY(outside.isAnswerVisible);
        QVERIFY(!outside.hasCurrentCard());
    }
};

TOVAN_TEST(ReviewStatisticsTest)
#include "tst_ReviewStatistics.moc"
