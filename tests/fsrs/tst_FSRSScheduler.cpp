/*
 * Holds the scheduler to results recorded from a reference implementation, read through
 * fsrsVectors(). Each vector gives a card, a time and a grade; the test runs next() on them and
 * compares the resulting card, or expects FSRSError. Further tests cover limits the scheduler must
 * refuse by itself, and the JavaScript rounding and number text it has to reproduce. Stability,
 * difficulty and weights are compared bit for bit, so even reordering floating-point arithmetic
 * can break these tests.
 */
#include "FSRSVectors.h"
#include "TestRegistry.h"

#include "platform/fsrs/FSRSScheduler.h"
#include "platform/fsrs/JavaScriptNumbers.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace tovan;
using namespace tovan::test;

// Lets a JsonValueRef travel as a test data column, which Qt Test stores by meta type.
Q_DECLARE_METATYPE(tovan::JsonValueRef)

namespace {

// Stability and difficulty go through bits() because QCOMPARE on doubles tolerates small
// differences, and these values feed into the next review, where a deviation would carry on.
void compareCard(const fsrs::Card& actual, const JsonValueRef& expected)
{
    QCOMPARE(actual.due.toMSecsSinceEpoch(), expected["due"].integer());
    QCOMPARE(bits(actual.stability), bits(expected["stability"].number()));
    QCOMPARE(bits(actual.difficulty), bits(expected["difficulty"].number()));
    QCOMPARE(actual.elapsedDays, expected["elapsed_days"].number());
    QCOMPARE(actual.scheduledDays, expected["scheduled_days"].number());
    QCOMPARE(actual.learningSteps, expected["learning_steps"].integer());
    QCOMPARE(actual.reps, expected["reps"].integer());
    QCOMPARE(actual.lapses, expected["lapses"].integer());
    QCOMPARE(int(actual.state), int(expected["state"].integer()));
    // Must come before the next line, which dereferences the optional; a failed QVERIFY returns
    // from this helper.
    QVERIFY(actual.lastReview.has_value());
    QCOMPARE(actual.lastReview->toMSecsSinceEpoch(), expected["last_review"].integer());
}

} // namespace

class FSRSSchedulerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parametersAreTheReferenceDefaults()
    {
        const fsrs::Parameters p;
        const JsonValueRef& reference = fsrsVectors()["parameters"];
        const auto w = reference["w"].array();
        // Checked first because the loop indexes w by the size of p.weights.
        QCOMPARE(qsizetype(w.size()), qsizetype(p.weights.size()));
        for (size_t i = 0; i < p.weights.size(); ++i)
            QCOMPARE(bits(p.weights[i]), bits(w[qsizetype(i)].number()));
        QCOMPARE(p.requestRetention, reference["request_retention"].number());
        QCOMPARE(p.maximumInterval, reference["maximum_interval"].number());
        QCOMPARE(p.learningSteps, (QStringList{"1m", "10m"}));
        QCOMPARE(p.relearningSteps, QStringList{"10m"});
        // Fuzz shifts intervals at random, so exact comparison only works with vectors recorded
        // without it.
        QVERIFY(!reference["enable_fuzz"].boolean());
        QVERIFY(reference["enable_short_term"].boolean());
    }

    void matchesTheReference_data()
    {
        QTest::addColumn<JsonValueRef>("vector");
        for (const JsonValueRef& c : fsrsVectors()["cases"].array())
            QTest::newRow(qPrintable(c["name"].string())) << c;
    }

    void matchesTheReference()
    {
        QFETCH(JsonValueRef, vector);
        const fsrs::FSRSScheduler scheduler;
        // The grade is cast from the recorded number without a check here, so judging its validity
        // is left to next().
        const fsrs::Card next = scheduler.next(vectorCard(vector["card"]), vectorTime(vector["now"]),
                                               fsrs::Grade(vector["grade"].integer()));
        compareCard(next, vector["next"]);
    }

    void refusesWhatTheReferenceRefuses_data()
    {
        QTest::addColumn<JsonValueRef>("vector");
        for (const JsonValueRef& c : fsrsVectors()["errors"].array())
            QTest::newRow(qPrintable(c["name"].string())) << c;
    }

    void refusesWhatTheReferenceRefuses()
    {
        QFETCH(JsonValueRef, vector);
        const fsrs::FSRSScheduler scheduler;
        QVERIFY_THROWS_EXCEPTION(fsrs::FSRSError,
                                 scheduler.next(vectorCard(vector["card"]), vectorTime(vector["now"]),
                                                fsrs::Grade(vector["grade"].integer())));
    }

    void refusesDatesBeyondWhatTheReferenceHolds()
    {
        const fsrs::FSRSScheduler scheduler;
        fsrs::Card card;
        // A valid due date leaves the time passed to next() as the reason for both refusals.
        card.due = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        // One second before the last date: a step of 600,000 ms lands 599,000 ms past it.
        const QDateTime late = QDateTime::fromMSecsSinceEpoch(fsrs::FSRSScheduler::maximumDateMilliseconds - 1000, Qt::UTC);
        // Ten minutes later lies past the last date the reference can write.
        QVERIFY_THROWS_EXCEPTION(fsrs::FSRSError, scheduler.next(card, late, fsrs::Grade::good));
        QVERIFY_THROWS_EXCEPTION(fsrs::FSRSError, scheduler.next(card, QDateTime(), fsrs::Grade::good));
    }

    void refusesCountsAtTheLimit()
    {
        const fsrs::FSRSScheduler scheduler;
        fsrs::Card card;
        card.due = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(86400000, Qt::UTC);
        // One more repetition would overflow the 64-bit count, so next() has to refuse instead of
        // wrapping around.
        card.reps = std::numeric_limits<qint64>::max();
        QVERIFY_THROWS_EXCEPTION(fsrs::FSRSError, scheduler.next(card, now, fsrs::Grade::good));
        card.reps = 3;
        card.lapses = std::numeric_limits<qint64>::max();
        // Only forgetting a review card adds a lapse.
        QCOMPARE(scheduler.next(card, now, fsrs::Grade::again).reps, 4);
        // Makes it a review card with a memory state, last seen one day before now. From here
        // "again" would add a lapse to a count already at its maximum and is refused, while "good"
        // leaves the count alone and passes.
        card.state = fsrs::State::review;
        card.stability = 5;
        card.difficulty = 5;
        card.lastReview = card.due;
        QVERIFY_THROWS_EXCEPTION(fsrs::FSRSError, scheduler.next(card, now, fsrs::Grade::again));
        QCOMPARE(scheduler.next(card, now, fsrs::Grade::good).lapses, card.lapses);
    }

    void refusesBadParameters()
    {
        fsrs::Parameters retention;
        retention.requestRetention = 0;
        // The braces matter: with parentheses this statement would declare a new variable named
        // retention with default parameters, and nothing would throw.
        QVERIFY_THROWS_EXCEPTION(fsrs::FSRSError, fsrs::FSRSScheduler{retention});
        fsrs::Parameters weight;
        weight.weights[3] = std::nan("");
        QVERIFY_THROWS_EXCEPTION(fsrs::FSRSError, fsrs::FSRSScheduler{weight});
        fsrs::Parameters step;
        // Fails on its unit, since seconds are not accepted; the next value, "m", fails because it
        // has no number.
        step.learningSteps = {QStringLiteral("5s")};
        QVERIFY_THROWS_EXCEPTION(fsrs::FSRSError, fsrs::FSRSScheduler{step});
        step.learningSteps = {QStringLiteral("m")};
        QVERIFY_THROWS_EXCEPTION(fsrs::FSRSError, fsrs::FSRSScheduler{step});
        step.learningSteps = {QStringLiteral("2h"), QStringLiteral("1d")};
        const fsrs::FSRSScheduler days(step);
        // Steps are converted to minutes: 2h gives 120 and 1d gives 1440.
        QCOMPARE(days.learningMinutes(), (QVarLengthArray<double, 4>{120, 1440}));
    }

    void javaScriptRound_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        QTest::newRow("half up") << 2.5 << 3.0;
        // Halves go up toward positive infinity, whereas std::round would give -3 here.
        QTest::newRow("negative half toward +inf") << -2.5 << -2.0;
        // Adding 0.5 to this value rounds to exactly 1.0 in double arithmetic, so a plain floor(x
        // + 0.5) would wrongly return 1.
        QTest::newRow("just below a half") << 0.49999999999999994 << 0.0;
        QTest::newRow("negative just above") << -0.5000000000000001 << -1.0;
        // This is 2^52 + 1, where neighbouring doubles are 1 apart. Adding 0.5 would round to the
        // even neighbour, 4503599627370498, so whole numbers this large need separate care.
        QTest::newRow("large whole") << 4503599627370497.0 << 4503599627370497.0;
        QTest::newRow("small negative to -0") << -0.4 << -0.0;
    }

    void javaScriptRound()
    {
        QFETCH(double, x);
        QFETCH(double, expected);
        // Comparing bits tells -0.0 from 0.0, which compare equal as doubles.
        QCOMPARE(bits(js::round(x)), bits(expected));
    }

    void javaScriptNumberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        for (const JsonValueRef& row : fsrsVectors()["numberTexts"].array())
            QTest::newRow(qPrintable(row["text"].string())) << row["value"].number() << row["text"].string();
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
        // JSON cannot express NaN, so this row is written here and not read from the vectors.
        QTest::newRow("not a number") << std::nan("") << QStringLiteral("NaN");
    }

    void javaScriptNumberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(js::numberText(value), text);
    }
};

TOVAN_TEST(FSRSSchedulerTest)
#include "tst_FSRSScheduler.moc"
