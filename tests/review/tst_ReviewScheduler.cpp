/*
 * Checks ReviewScheduler against reference vectors and against tables written out here. A rating
 * first gives a next state; if its interval is long enough, the days are then moved within a range
 * by a fraction drawn from a seed text. The seed is built from the review time and the state
 * before the rating, so the same review gives the same answer each time. The remaining tests cover
 * the interval labels, the conversion from and to the FSRS card, and the choice among pending
 * events.
 */
#include "FSRSVectors.h"
#include "TestRegistry.h"

#include "foundation/UuidText.h"
#include "review/model/ReviewScheduler.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace tovan;
using namespace tovan::test;

// Lets a test column carry a JsonValueRef; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(tovan::JsonValueRef)

namespace {

// Fixed to UTC so that no result depends on the time zone of the machine.
QDateTime at(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

ReviewCardState vectorState(const JsonValueRef& c)
{
    ReviewCardState s;
    s.due = vectorTime(c["due"]);
    s.stability = c["stability"].number();
    s.difficulty = c["difficulty"].number();
    s.elapsedDays = c["elapsed_days"].integer();
    s.scheduledDays = c["scheduled_days"].integer();
    s.learningSteps = c["learning_steps"].integer();
    s.reps = c["reps"].integer();
    s.lapses = c["lapses"].integer();
    s.state = c["state"].integer();
    // A null date leaves the optional empty, which means the card was not reviewed before.
    if (!c["last_review"].isNull())
        s.lastReview = vectorTime(c["last_review"]);
    return s;
}

// Grades count from 1 and the array from 0, so grade 3 picks index 2, "good". The grade must be 1
// to 4, as the index is not checked.
ReviewRating ratingOfGrade(qint64 grade) { return reviewRating::allCases[size_t(grade - 1)]; }

// A card in the review state (2) with plausible fixed memory values. Both parameters are day
// counts of the same type, scheduled first, so swapped arguments would compile unnoticed.
ReviewCardState reviewState(qint64 scheduledDays, qint64 elapsedDays)
{
    ReviewCardState s;
    s.due = at(0);
    s.stability = 30;
    s.difficulty = 5;
    s.scheduledDays = scheduledDays;
    s.elapsedDays = elapsedDays;
    s.reps = 5;
    s.state = 2;
    s.lastReview = at(0);
    return s;
}

// Fills just the id and the time, the two values that decide which event is the latest; the id
// must be a well-formed UUID text.
PendingReviewEvent pendingAt(const char* id, qint64 reviewedAtMs)
{
    PendingReviewEvent e;
    e.id = *uuid::parse(QString::fromLatin1(id));
    e.reviewedAt = at(reviewedAtMs);
    return e;
}

} // namespace

class ReviewSchedulerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The whole road of one rating against the reference: its scheduler, then the device's fuzz.
    void scheduleMatchesTheReference_data()
    {
        QTest::addColumn<JsonValueRef>("vector");
        for (const JsonValueRef& c : fsrsVectors()["cases"].array())
            QTest::newRow(qPrintable(c["name"].string())) << c;
    }
    void scheduleMatchesTheReference()
    {
        QFETCH(JsonValueRef, vector);
        const ReviewCardState before = vectorState(vector["card"]);
        const QDateTime now = vectorTime(vector["now"]);
        const ReviewCardState after = ReviewScheduler().schedule(before, ratingOfGrade(vector["grade"].integer()), now);
        const JsonValueRef next = vector["next"];
        const JsonValueRef fuzz = vector["fuzz"];
        // Compared bit by bit, because QCOMPARE on doubles would let a small drift pass, and the
        // seed text is made from these values with all their digits.
        QCOMPARE(bits(after.stability), bits(next["stability"].number()));
        QCOMPARE(bits(after.difficulty), bits(next["difficulty"].number()));
        QCOMPARE(after.elapsedDays, next["elapsed_days"].integer());
        QCOMPARE(after.learningSteps, next["learning_steps"].integer());
        QCOMPARE(after.reps, next["reps"].integer());
        QCOMPARE(after.lapses, next["lapses"].integer());
        QCOMPARE(after.state, next["state"].integer());
        QCOMPARE(after.lastReview, std::optional(now));
        // The seed comes from the state before the rating, not from the result.
        QCOMPARE(ReviewScheduler::fuzzSeed(before, now), fuzz["seed"].string());
        const qint64 elapsed = next["elapsed_days"].integer();
        // True for an interval past the cap that still exceeds the elapsed days, such as 36501
        // days scheduled after 36500 elapsed.
        if (elapsed >= ReviewScheduler::maximumInterval && elapsed < next["scheduled_days"].integer()) {
            // Past the cap the reference compares the capped interval with the elapsed days; the
            // device compares the interval itself, so the raise pins the answer to the cap.
            QCOMPARE(after.scheduledDays, ReviewScheduler::maximumInterval);
            // Ends this row only; its due date and range are not compared, since the reference
            // answers differently here.
            return;
        }
        QCOMPARE(after.scheduledDays, fuzz["scheduled_days"].integer());
        QCOMPARE(after.due.toMSecsSinceEpoch(), fuzz["due"].integer());
        // A vector without a range has nothing more to compare: its days and due date were checked
        // above.
        if (!fuzz["min"].isMissing()) {
            const auto range = ReviewScheduler::fuzzRange(next["scheduled_days"].integer(), next["elapsed_days"].integer());
            QCOMPARE(range.lower, fuzz["min"].integer());
            QCOMPARE(range.upper, fuzz["max"].integer());
            // The fraction is checked apart from the range, so a wrong interval can be traced to
            // one or the other.
            QCOMPARE(bits(ReviewScheduler::aleaFraction(fuzz["seed"].string())), bits(fuzz["fraction"].number()));
        }
    }

    void refusedRatingsFailAndPreviewAsDashes_data()
    {
        QTest::addColumn<JsonValueRef>("vector");
        for (const JsonValueRef& c : fsrsVectors()["errors"].array())
            QTest::newRow(qPrintable(c["name"].string())) << c;
    }
    void refusedRatingsFailAndPreviewAsDashes()
    {
        QFETCH(JsonValueRef, vector);
        const ReviewCardState state = vectorState(vector["card"]);
        const QDateTime now = vectorTime(vector["now"]);
        // The same state is used for both calls: schedule() throws, while the preview reports the
        // failure in its texts.
        QVERIFY_THROWS_EXCEPTION(fsrs::FSRSError, ReviewScheduler().schedule(state, ReviewRating::good, now));
        const ReviewIntervals dashes{"—", "—", "—", "—"};
        // All four labels become dashes, so a caller of the preview has no exception to handle for
        // such a card.
        QCOMPARE(ReviewScheduler().intervalPreviews(state, now), dashes);
    }

    void previewsMatchTheReference_data()
    {
        QTest::addColumn<JsonValueRef>("vector");
        for (const JsonValueRef& c : fsrsVectors()["previews"].array())
            QTest::newRow(qPrintable(c["name"].string())) << c;
    }
    void previewsMatchTheReference()
    {
        QFETCH(JsonValueRef, vector);
        const QDateTime now = vectorTime(vector["now"]);
        QStringList expected;
        QString seed;
        for (const JsonValueRef& r : vector["results"].array()) {
            // The expected text is made with intervalLabel itself, so this test is about the due
            // dates; the wording is checked by intervalLabels.
            expected << ReviewScheduler::intervalLabel(vectorTime(r["fuzz"]["due"]), now);
            // One seed for the four ratings of a preview.
            if (seed.isEmpty())
                seed = r["fuzz"]["seed"].string();
            // The rating is not part of the seed, so the four previews share one fraction and
            // differ through their intervals.
            QCOMPARE(r["fuzz"]["seed"].string(), seed);
        }
        const ReviewIntervals labels = ReviewScheduler().intervalPreviews(vectorState(vector["card"]), now);
        // The order again, hard, good, easy must match the order of the results in the vector.
        QCOMPARE((QStringList{labels.again, labels.hard, labels.good, labels.easy}), expected);
    }

    void aleaMatchesTheReference_data()
    {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<double>("first");
        // Long seeds are cut to 40 characters for the row name; the column carries the whole text.
        for (const JsonValueRef& row : fsrsVectors()["alea"].array())
            QTest::newRow(qPrintable(row["seed"].string().left(40))) << row["seed"].string() << row["first"].number();
    }
    void aleaMatchesTheReference()
    {
        QFETCH(QString, seed);
        QFETCH(double, first);
        const double f = ReviewScheduler::aleaFraction(seed);
        QCOMPARE(bits(f), bits(first));
        QVERIFY(f >= 0 && f < 1);
    }

    // The seed reads time_count_product: the review time in milliseconds, the repetitions plus
    // one, and difficulty times stability. With 4 repetitions, 3.8 and 4 give "5" and "15.2".
    void seedTexts_data()
    {
        QTest::addColumn<ReviewCardState>("previous");
        QTest::addColumn<qint64>("reviewMs");
        QTest::addColumn<QString>("seed");
        ReviewCardState fresh;
        QTest::newRow("new card") << fresh << qint64(1773480413589) << "1773480413589_1_0";
        ReviewCardState s = fresh;
        s.reps = 4;
        s.difficulty = 3.8;
        s.stability = 4;
        QTest::newRow("product 15.2") << s << qint64(1700000000000) << "1700000000000_5_15.2";
        s.difficulty = 0.25;
        s.stability = 0.25;
        QTest::newRow("product 0.0625") << s << qint64(0) << "0_5_0.0625";
        s.difficulty = 1;
        s.stability = 1e-7;
        // The exponent is written as JavaScript writes it, 1e-7, where C's printf would give
        // 1e-07. A different text would be a different seed and so another interval.
        QTest::newRow("exponent form") << s << qint64(-1000) << "-1000_5_1e-7";
        s.difficulty = 0.1;
        s.stability = 3;
        // The product of 0.1 and 3 is not the double nearest to 0.3, so all 17 digits are needed;
        // rounding to "0.3" would change the seed.
        QTest::newRow("shortest digits") << s << qint64(5) << "5_5_0.30000000000000004";
        s.difficulty = -2;
        s.stability = 0;
        // The product is -0.0, which must appear as "0" without its sign.
        QTest::newRow("negative zero product") << s << qint64(5) << "5_5_0";
    }
    void seedTexts()
    {
        QFETCH(ReviewCardState, previous);
        QFETCH(qint64, reviewMs);
        QFETCH(QString, seed);
        QCOMPARE(ReviewScheduler::fuzzSeed(previous, at(reviewMs)), seed);
    }

    void fuzzRanges_data()
    {
        QTest::addColumn<qint64>("scheduledDays");
        QTest::addColumn<qint64>("elapsedDays");
        QTest::addColumn<qint64>("lower");
        QTest::addColumn<qint64>("upper");
        QTest::newRow("3 days") << qint64(3) << qint64(0) << qint64(2) << qint64(4);
        QTest::newRow("7 days") << qint64(7) << qint64(0) << qint64(5) << qint64(9);
        QTest::newRow("20 days") << qint64(20) << qint64(0) << qint64(17) << qint64(23);
        // Seven days to either side. Ten elapsed days are far below 93, so they do not touch the
        // lower end.
        QTest::newRow("100 days, 10 elapsed") << qint64(100) << qint64(10) << qint64(93) << qint64(107);
        // The lower end rises from 93 to 96, one day past the elapsed 95, so the new interval is
        // longer than the one just completed.
        QTest::newRow("100 days, 95 elapsed") << qint64(100) << qint64(95) << qint64(96) << qint64(107);
        // The raise applies when the interval exceeds the elapsed days; 100 does not exceed 106,
        // so the lower end stays at 93.
        QTest::newRow("100 days, 106 elapsed: no raise")
            << qint64(100) << qint64(106) << qint64(93) << qint64(107);
        QTest::newRow("100 days, 99 elapsed") << qint64(100) << qint64(99) << qint64(100) << qint64(107);
        // The lower end lies 1827 days under the cap and the upper end is cut to it. For 40000
        // days the lower end lies 2002 under the cap: the centre is capped, but the spread is
        // taken from 40000.
        QTest::newRow("maximum") << qint64(36500) << qint64(0) << qint64(34673) << qint64(36500);
        // The spread still grows with the uncapped interval.
        QTest::newRow("past the maximum") << qint64(40000) << qint64(0) << qint64(34498) << qint64(36500);
        // One day past the elapsed 36500 would be 36501, above the cap, so both ends meet at
        // 36500.
        QTest::newRow("past the maximum, raise to the cap") << qint64(36501) << qint64(36500) << qint64(36500)
                                                            << qint64(36500);
        // The elapsed count is one below the largest qint64, so adding a day to it still fits; the
        // row guards the arithmetic at that edge.
        QTest::newRow("the largest count") << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max() - 1
                                           << qint64(36500) << qint64(36500);
    }
    void fuzzRanges()
    {
        QFETCH(qint64, scheduledDays);
        QFETCH(qint64, elapsedDays);
        QFETCH(qint64, lower);
        QFETCH(qint64, upper);
        const auto range = ReviewScheduler::fuzzRange(scheduledDays, elapsedDays);
        QCOMPARE(range.lower, lower);
        QCOMPARE(range.upper, upper);
    }

    void fuzzKeepsShortIntervalsAndStaysInItsRange()
    {
        const QDateTime now = at(1773480413589);
        const ReviewCardState previous = reviewState(10, 10);
        // Intervals under three days pass through whole, including a due date only minutes away;
        // the full state is compared to show it.
        for (qint64 days : {0, 1, 2}) {
            ReviewCardState next = reviewState(days, 0);
            next.due = now.addSecs(600);
            QCOMPARE(ReviewScheduler::applyFuzz(next, previous, now), next);
        }
        ReviewCardState next = reviewState(100, 10);
        // Each millisecond makes another seed, so this samples the range 200 times without any
        // random source in the test.
        for (int ms = 0; ms < 200; ++ms) {
            const ReviewCardState fuzzed = ReviewScheduler::applyFuzz(next, previous, now.addMSecs(ms));
            // The same range as the row "100 days, 10 elapsed" in fuzzRanges.
            QVERIFY(fuzzed.scheduledDays >= 93 && fuzzed.scheduledDays <= 107);
            // Exact 24-hour days from the review, keeping its time of day.
            QCOMPARE(fuzzed.due, now.addMSecs(ms + fuzzed.scheduledDays * 86400000));
            QCOMPARE(fuzzed.stability, next.stability);
            QCOMPARE(fuzzed.elapsedDays, next.elapsedDays);
        }
    }

    void sameReviewSameAnswer()
    {
        const ReviewCardState state = reviewState(11, 9);
        const QDateTime now = at(1773480413589);
        const ReviewScheduler scheduler;
        QCOMPARE(scheduler.schedule(state, ReviewRating::good, now), scheduler.schedule(state, ReviewRating::good, now));
        // One millisecond later is another seed, and across many the interval varies.
        QSet<qint64> days;
        for (int ms = 0; ms < 50; ++ms)
            days.insert(scheduler.schedule(state, ReviewRating::good, now.addMSecs(ms)).scheduledDays);
        // Asks just for some variety; which day belongs to which seed is left to the reference
        // vectors.
        QVERIFY(days.size() > 1);
    }

    void unknownStateIsNew()
    {
        ReviewCardState seven;
        seven.due = at(0);
        seven.state = 7;
        seven.lastReview = at(0);
        // Differs from the other card in its state alone, so any difference in the results comes
        // from how 7 is read.
        ReviewCardState fresh = seven;
        fresh.state = 0;
        const QDateTime now = at(1773480413589);
        for (ReviewRating rating : reviewRating::allCases)
            QCOMPARE(ReviewScheduler().schedule(seven, rating, now), ReviewScheduler().schedule(fresh, rating, now));
        QCOMPARE(fsrsCard(seven).state, fsrs::State::newCard);
        // Values below the known states are treated like those above them.
        seven.state = -1;
        QCOMPARE(fsrsCard(seven).state, fsrs::State::newCard);
    }

    void minutesStepIsNotFuzzed()
    {
        ReviewCardState fresh;
        fresh.due = at(0);
        const QDateTime now = at(1773480413589);
        const ReviewCardState good = ReviewScheduler().schedule(fresh, ReviewRating::good, now);
        // Zero days, so the fuzz leaves the state alone and the due date keeps its distance in
        // minutes.
        QCOMPARE(good.scheduledDays, 0);
        QCOMPARE(good.due, now.addSecs(600));
        QCOMPARE(ReviewScheduler::intervalLabel(good.due, now), QStringLiteral("10 min"));
    }

    // Day counts the scheduler could hand back that no integer holds: an error, never a card.
    void cardStateConversion_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<qint64>("whole");
        QTest::newRow("whole") << 12.0 << true << qint64(12);
        QTest::newRow("fraction dropped") << 2.9 << true << qint64(2);
        // The fraction is cut toward zero, not rounded down: -0.5 gives 0, as 2.9 gives 2.
        QTest::newRow("negative fraction toward zero") << -0.5 << true << qint64(0);
        // Doubles of this size lie 1024 apart, so this is 2^63 - 1024, the last one that fits.
        QTest::newRow("largest double below 2^63") << 9223372036854774784.0 << true << qint64(9223372036854774784);
        // The largest qint64 is 2^63 - 1, which as a double rounds up to 2^63. A limit check that
        // allows equality would let this value through.
        QTest::newRow("2^63") << 9223372036854775808.0 << false << qint64(0);
        // The lower limit is itself a qint64, so unlike its positive counterpart it converts.
        QTest::newRow("-2^63") << -9223372036854775808.0 << true << std::numeric_limits<qint64>::min();
        // Every ordered comparison with NaN is false, so a check that looks for values outside the
        // limits would miss it.
        QTest::newRow("NaN") << std::nan("") << false << qint64(0);
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << qint64(0);
        QTest::newRow("huge") << 1e300 << false << qint64(0);
    }
    void cardStateConversion()
    {
        QFETCH(double, days);
        QFETCH(bool, converts);
        QFETCH(qint64, whole);
        fsrs::Card card;
        card.due = at(0);
        card.state = fsrs::State::review;
        // Sets one of the two day counts at a time, so a missing check on either shows up.
        for (int field = 0; field < 2; ++field) {
            fsrs::Card c = card;
            (field == 0 ? c.elapsedDays : c.scheduledDays) = days;
            if (!converts) {
                QVERIFY_THROWS_EXCEPTION(fsrs::FSRSError, reviewCardState(c));
                continue;
            }
            const ReviewCardState s = reviewCardState(c);
            QCOMPARE(field == 0 ? s.elapsedDays : s.scheduledDays, whole);
            QCOMPARE(s.state, 2);
        }
    }

    // Each unit is rounded, halves up, before the next larger one is considered: 59 min 30 s
    // becomes 60 minutes and so "1 hr", and 35 hr 30 min becomes 36 hours, which is 1.5 days and
    // so "2 days".
    void intervalLabels_data()
    {
        QTest::addColumn<qint64>("secondsAhead");
        QTest::addColumn<QString>("label");
        // A due date in the past or right now still reads as the smallest label, not as zero or a
        // negative time.
        QTest::newRow("past") << qint64(-3600) << "1 min";
        QTest::newRow("now") << qint64(0) << "1 min";
        QTest::newRow("29 s") << qint64(29) << "1 min";
        QTest::newRow("10 min") << qint64(600) << "10 min";
        QTest::newRow("59 min 29 s") << qint64(59 * 60 + 29) << "59 min";
        QTest::newRow("59 min 30 s") << qint64(59 * 60 + 30) << "1 hr";
        QTest::newRow("90 min") << qint64(90 * 60) << "2 hr";
        QTest::newRow("35 hr 29 min") << qint64(35 * 3600 + 29 * 60) << "35 hr";
        QTest::newRow("35 hr 30 min") << qint64(35 * 3600 + 30 * 60) << "2 days";
        QTest::newRow("36 hr") << qint64(36 * 3600) << "2 days";
        QTest::newRow("25 days") << qint64(25 * 86400) << "25 days";
        QTest::newRow("59 days") << qint64(59 * 86400) << "59 days";
        // Days round to 60, where months of 30 days take over: 60 / 30 gives 2.
        QTest::newRow("59 days 12 hr") << qint64(59 * 86400 + 12 * 3600) << "2 mo";
        QTest::newRow("90 days") << qint64(90 * 86400) << "3 mo";
        // 704 / 30 is 23.47 and rounds to 23 months; 705 / 30 is 23.5, rounds to 24 and moves on
        // to years.
        QTest::newRow("704 days") << qint64(704 * 86400) << "23 mo";
        QTest::newRow("705 days") << qint64(705 * 86400) << "2 yr";
        QTest::newRow("720 days") << qint64(720 * 86400) << "2 yr";
        // 36500 / 365 is 100. The cast comes before the product because 3153600000 seconds do not
        // fit a 32-bit int.
        QTest::newRow("36500 days") << qint64(36500) * 86400 << "100 yr";
    }
    void intervalLabels()
    {
        QFETCH(qint64, secondsAhead);
        QFETCH(QString, label);
        const QDateTime now = at(1773480413589);
        QCOMPARE(ReviewScheduler::intervalLabel(now.addSecs(secondsAhead), now), label);
    }

    void latestPendingEventPerCard()
    {
        const QUuid a = *uuid::parse("e0000000-0000-4000-8000-00000000000a");
        const QUuid b = *uuid::parse("e0000000-0000-4000-8000-00000000000b");
        const QUuid c = *uuid::parse("e0000000-0000-4000-8000-00000000000c");
        const QUuid d = *uuid::parse("e0000000-0000-4000-8000-00000000000d");
        // Lower-case hex sorts after digits and upper case; the comparison is on the upper-case text.
        const PendingReviewEvent early = pendingAt("f0000000-0000-4000-8000-0000000000ff", 1000);
        // Its id is the lower of the two, so it wins by its time; the id decides between equal
        // times only.
        const PendingReviewEvent late = pendingAt("f0000000-0000-4000-8000-000000000001", 2000);
        const PendingReviewEvent tieLow = pendingAt("f0000000-0000-4000-8000-00000000009a", 3000);
        // Same time as tieLow. In upper case "A1" sorts after "9A", so this one wins.
        const PendingReviewEvent tieHigh = pendingAt("f0000000-0000-4000-8000-0000000000a1", 3000);
        QHash<QUuid, QList<PendingReviewEvent>> byCard;
        byCard[a] = {early, late};
        // The tied pair is stored in both orders, here and for the next card, so the position in
        // the list cannot be what decides.
        byCard[b] = {tieHigh, tieLow};
        byCard[c] = {tieLow, tieHigh};
        byCard[d] = {};
        const auto kept = ReviewScheduler::latestPendingEventPerCard(byCard);
        QCOMPARE(kept.size(), 3);
        QCOMPARE(kept.value(a).id, late.id);
        QCOMPARE(kept.value(b).id, tieHigh.id);
        QCOMPARE(kept.value(c).id, tieHigh.id);
        // A card with an empty list gets no entry, instead of an empty event.
        QVERIFY(!kept.contains(d));
        // The later event now comes first, so a version that simply took the last of the list
        // would fail here.
        byCard[a] = {late, early};
        QCOMPARE(ReviewScheduler::latestPendingEventPerCard(byCard).value(a).id, late.id);
    }
};

TOVAN_TEST(ReviewSchedulerTest)
#include "tst_ReviewScheduler.moc"
