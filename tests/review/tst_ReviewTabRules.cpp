/*
 * Pins the figures and phrases of the review tab by calling ReviewTabRules and formatRelativeDate
 * directly, with no model, window or backend behind them. Most checks are table driven: a slot
 * ending in _data fills named rows, and the slot of the same name reads one row, builds its input
 * and compares the result. Rows sit on either side of a threshold where the rule has one, so a
 * shifted limit or a changed comparison fails by name. Times are fixed or counted from one shared
 * reference moment, which keeps the results independent of the day the tests run.
 */
#include "ReviewSessionRig.h"
#include "TestRegistry.h"

#include "foundation/LocaleDates.h"
#include "review/model/ReviewTabRules.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace reviewtabrules_tests {

// Builds a notebook with just the fields these rules read. The id must be text that uuid::parse
// accepts, because its result is dereferenced without a check. The default title suits cases where
// the title plays no part.
WorkspaceNotebook notebookAt(const QString& id, const QDateTime& updatedAt, const QString& title = QStringLiteral("N"))
{
    WorkspaceNotebook notebook;
    notebook.id = *uuid::parse(id);
    notebook.title = title;
    notebook.updatedAt = updatedAt;
    return notebook;
}

// Counts milliseconds from 1970 in UTC; a negative count gives a moment before it, which the
// loadingKey rows use.
QDateTime fromMsecs(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

// The moment is 10:00 UTC, whatever the name suggests. Calendar words depend on it: 30 hours later
// is 16:00 on the next day, so "tomorrow" holds, while 3 hours later is still the same day.
const QDateTime rulesNoon = QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC);

} // namespace reviewtabrules_tests

using namespace reviewtabrules_tests;

// Qt Test runs each private slot as a test, once per row when a slot with the same name plus _data
// exists. The name and type in a QFETCH must match an addColumn of that data slot exactly, or the
// test aborts at run time, not at compile time.
class ReviewTabRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The left column is 23.5 % of the width, held between 375 and 430. At 1100 that would be
    // 258.5, so 375 applies; 1599 gives 375.765 and 1600 gives 376; 2000 would give 470 and is cut
    // to 430. Below 1100 the parts are stacked and the column width is reported as 0. The inset
    // changes at the same 1100 and again at 1600.
    void bodyLayout_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("inset");
        QTest::addColumn<bool>("sideBySide");
        QTest::addColumn<double>("leftColumn");
        QTest::newRow("narrow") << 800.0 << 32.0 << false << 0.0;
        QTest::newRow("just below the columns") << 1099.5 << 32.0 << false << 0.0;
        QTest::newRow("columns begin") << 1100.0 << 36.0 << true << 375.0;
        QTest::newRow("just below the wide inset") << 1599.0 << 36.0 << true << 375.765;
        QTest::newRow("wide inset") << 1600.0 << 48.0 << true << 376.0;
        QTest::newRow("left column capped") << 2000.0 << 48.0 << true << 430.0;
    }
    void bodyLayout()
    {
        QFETCH(double, width);
        QFETCH(double, inset);
        QFETCH(bool, sideBySide);
        QFETCH(double, leftColumn);
        const ReviewTabRules::BodyLayout layout = ReviewTabRules::bodyLayout(width);
        QCOMPARE(layout.horizontalInset, inset);
        QCOMPARE(layout.sideBySide, sideBySide);
        // The column width is a product of decimals with no exact binary form, so it is compared
        // within a fixed tolerance. QVERIFY2 does not print values by itself, which is why the
        // message carries the computed width.
        QVERIFY2(std::abs(layout.leftColumnWidth - leftColumn) < 1e-9, qPrintable(QString::number(layout.leftColumnWidth)));
    }

    // The limit is inclusive: a row whose parts add up to exactly the available width still fits,
    // and half a point less does not.
    void titleRowFits_data()
    {
        QTest::addColumn<double>("available");
        QTest::addColumn<bool>("fits");
        // 100 + 300 + 150 of text, 3 × 18 of spacing and 8 of flexible space: 612.
        QTest::newRow("exactly") << 612.0 << true;
        QTest::newRow("half a point short") << 611.5 << false;
        QTest::newRow("roomy") << 1200.0 << true;
    }
    void titleRowFits()
    {
        QFETCH(double, available);
        QFETCH(bool, fits);
        QCOMPARE(ReviewTabRules::titleRowFits(available, 100, 300, 150), fits);
    }

    // The columns ids and msecs run in parallel and must have equal length. Each notebook adds its
    // upper-case id, a colon and its update time in seconds, written with as few digits as it
    // needs but at least one after the point: 1710410400250 ms becomes 1710410400.25, and a whole
    // second ends in ".0".
    void loadingKey_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QList<qint64>>("msecs");
        QTest::addColumn<QString>("key");
        const QString a = QStringLiteral("5eed0022-0000-4000-8000-00000000000a");
        const QString b = QStringLiteral("5eed0022-0000-4000-8000-00000000000b");
        QTest::newRow("empty") << QStringList{} << QList<qint64>{} << QString();
        QTest::newRow("whole seconds get a fraction")
            << QStringList{a} << QList<qint64>{1710410400000}
            << QStringLiteral("5EED0022-0000-4000-8000-00000000000A:1710410400.0");
        QTest::newRow("fractional seconds, shortest")
            << QStringList{a} << QList<qint64>{1710410400250}
            << QStringLiteral("5EED0022-0000-4000-8000-00000000000A:1710410400.25");
        QTest::newRow("milliseconds") << QStringList{a} << QList<qint64>{1710410400123}
                                      << QStringLiteral("5EED0022-0000-4000-8000-00000000000A:1710410400.123");
        // The sign belongs to the whole number of seconds: -1500 ms is "-1.5", not -2 seconds plus
        // a half.
        QTest::newRow("before 1970") << QStringList{a} << QList<qint64>{-1500}
                                     << QStringLiteral("5EED0022-0000-4000-8000-00000000000A:-1.5");
        // The larger id comes first, so a key that sorted its parts would fail here. Reordered
        // notebooks therefore give a different key, although WorkspaceReviewModel does not fetch
        // again for a mere change of order.
        QTest::newRow("order kept, joined by bars")
            << QStringList{b, a} << QList<qint64>{2000, 1000}
            << QStringLiteral("5EED0022-0000-4000-8000-00000000000B:2.0|5EED0022-0000-4000-8000-00000000000A:1.0");
    }
    void loadingKey()
    {
        QFETCH(QStringList, ids);
        QFETCH(QList<qint64>, msecs);
        QFETCH(QString, key);
        QList<WorkspaceNotebook> notebooks;
        // The ids set the number of rounds, and msecs is indexed with the same i.
        for (int i = 0; i < ids.size(); ++i)
            notebooks << notebookAt(ids[i], fromMsecs(msecs[i]));
        QCOMPARE(ReviewTabRules::loadingKey(notebooks), key);
    }

    // A title that changes while the update time stays the same must leave the key alone; the time
    // is what marks a notebook as changed.
    void loadingKeyIgnoresTitles()
    {
        const QString a = QStringLiteral("5eed0022-0000-4000-8000-00000000000a");
        QCOMPARE(ReviewTabRules::loadingKey({notebookAt(a, fromMsecs(5000), QStringLiteral("Old"))}),
                 ReviewTabRules::loadingKey({notebookAt(a, fromMsecs(5000), QStringLiteral("New"))}));
    }

    // Due and total choose singular or plural separately, so "0 due today · 1 card total" is
    // right. Zero takes the plural. The title depends on the due count alone: at zero it turns
    // into the caught-up sentence even when cards exist.
    void countPhrases_data()
    {
        QTest::addColumn<qint64>("due");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("title");
        QTest::newRow("none") << qint64(0) << qint64(0) << QStringLiteral("0 due today · 0 cards total")
                              << QStringLiteral("Study 0 cards") << QStringLiteral("You\u2019re caught up");
        QTest::newRow("one card") << qint64(0) << qint64(1) << QStringLiteral("0 due today · 1 card total")
                                  << QStringLiteral("Study 0 cards") << QStringLiteral("You\u2019re caught up");
        QTest::newRow("one due") << qint64(1) << qint64(1) << QStringLiteral("1 due today · 1 card total")
                                 << QStringLiteral("Study 1 card") << QStringLiteral("1 card due today");
        QTest::newRow("several") << qint64(3) << qint64(12) << QStringLiteral("3 due today · 12 cards total")
                                 << QStringLiteral("Study 3 cards") << QStringLiteral("3 cards due today");
        // Numbers appear as plain digits, 1200 and not 1,200, whatever the locale of the other
        // texts.
        QTest::newRow("no grouping") << qint64(1200) << qint64(5000)
                                     << QStringLiteral("1200 due today · 5000 cards total")
                                     << QStringLiteral("Study 1200 cards") << QStringLiteral("1200 cards due today");
    }
    void countPhrases()
    {
        QFETCH(qint64, due);
        QFETCH(qint64, total);
        QFETCH(QString, counts);
        QFETCH(QString, start);
        QFETCH(QString, title);
        QCOMPARE(ReviewTabRules::countsLine(due, total), counts);
        QCOMPARE(ReviewTabRules::startLabel(due), start);
        QCOMPARE(ReviewTabRules::panelTitle(due), title);
    }

    void rowTexts()
    {
        QCOMPARE(ReviewTabRules::rowSubtitle(3, 12), QStringLiteral("3 due · 12 cards"));
        QCOMPARE(ReviewTabRules::rowAccessibleLabel(QStringLiteral("All notebooks"), 3, 12),
                 QStringLiteral("All notebooks, 3 cards due, 12 cards total"));
        // A title may contain a placeholder of its own. If the title were put in first and the
        // counts by a later QString::arg call, "Title %1" would swallow the first count and become
        // "Title 1".
        QCOMPARE(ReviewTabRules::rowAccessibleLabel(QStringLiteral("Title %1"), 1, 1),
                 QStringLiteral("Title %1, 1 card due, 1 card total"));
    }

    // Waiting reviews take precedence over the missing migration: one pending event without
    // persistence still gives the syncing line. With neither condition there is no line at all.
    void notice_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("persistence");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing to say") << 0 << true << QString();
        QTest::newRow("migration missing") << 0 << false
                                           << QStringLiteral("Apply the review-scheduling migration to persist FSRS progress.");
        QTest::newRow("one pending") << 1 << true
                                     << QStringLiteral("1 local review safely stored and syncing in the background.");
        QTest::newRow("pending before migration")
            << 1 << false << QStringLiteral("1 local review safely stored and syncing in the background.");
        QTest::newRow("three pending") << 3 << true
                                       << QStringLiteral("3 local reviews safely stored and syncing in the background.");
    }
    void notice()
    {
        QFETCH(int, pending);
        QFETCH(bool, persistence);
        QFETCH(QString, line);
        EffectiveWorkspaceReview effective;
        effective.stats.persistenceAvailable = persistence;
        // Events are numbered from 1 so that each has its own identity; the line depends on how
        // many there are.
        for (int i = 0; i < pending; ++i)
            effective.pendingEvents << pendingevents::pendingEvent(i + 1);
        // A missing line is mapped to an empty string, the same value the first row expects, so
        // the two outcomes can share one column.
        QCOMPARE(ReviewTabRules::noticeLine(effective).value_or(QString()), line);
    }

    // The expected minutes match 0.6 minutes a card, rounded up and never below 1: two cards make
    // 1.2 and give 2, eleven make 6.6 and give 7. Five cards make exactly 3, which catches a
    // rounding that adds a minute to whole results.
    void studyMinutes_data()
    {
        QTest::addColumn<qint64>("cards");
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("none") << qint64(0) << qint64(1);
        QTest::newRow("one") << qint64(1) << qint64(1);
        QTest::newRow("two") << qint64(2) << qint64(2);
        QTest::newRow("five, exactly three") << qint64(5) << qint64(3);
        QTest::newRow("ten") << qint64(10) << qint64(6);
        QTest::newRow("eleven") << qint64(11) << qint64(7);
    }
    void studyMinutes()
    {
        QFETCH(qint64, cards);
        QFETCH(qint64, minutes);
        QCOMPARE(ReviewTabRules::studyMinutes(cards), minutes);
    }

    // Notebooks are told apart by id, so the two called "Biology" both stay. A notebook remains in
    // the scope list when at least one card belongs to it, which drops the empty one, and the
    // order of the given list is kept.
    void scope()
    {
        WorkspaceNotebook biology = notebookAt(QStringLiteral("5eed0022-0000-4000-8000-000000000001"), rulesNoon,
                                               QStringLiteral("Biology"));
        WorkspaceNotebook empty = notebookAt(QStringLiteral("5eed0022-0000-4000-8000-000000000002"), rulesNoon,
                                             QStringLiteral("Empty"));
        WorkspaceNotebook twin = notebookAt(QStringLiteral("5eed0022-0000-4000-8000-000000000003"), rulesNoon,
                                            QStringLiteral("Biology"));
        WorkspaceReviewCard a = dueCard(1), b = dueCard(2), c = dueCard(3);
        a.canvasID = biology.id;
        b.canvasID = twin.id;
        c.canvasID = *uuid::parse(QStringLiteral("5eed0022-0000-4000-8000-000000000009")); // not in the list
        const QList<WorkspaceNotebook> scoped = ReviewTabRules::scopeNotebooks({twin, empty, biology}, {a, b, c});
        QCOMPARE(scoped.size(), 2);
        QCOMPARE(scoped[0].id, twin.id);
        QCOMPARE(scoped[1].id, biology.id);
        QCOMPARE(ReviewTabRules::scopePhrase(biology.id, scoped), QStringLiteral("from Biology"));
        QCOMPARE(ReviewTabRules::scopePhrase(std::nullopt, scoped), QStringLiteral("from all notebooks"));
        // An id without a listed notebook has no title to show, so the phrase falls back to the
        // one for no selection.
        QCOMPARE(ReviewTabRules::scopePhrase(c.canvasID, scoped), QStringLiteral("from all notebooks"));
        QCOMPARE(ReviewTabRules::estimateLine(5, QStringLiteral("from Biology")), QStringLiteral("About 3 min · from Biology"));
        QCOMPARE(ReviewTabRules::estimateLine(1, QStringLiteral("from Biology")), QStringLiteral("About 1 min · from Biology"));
        // Zero cards get their own wording; studyMinutes(0) gives 1, so the usual text would
        // promise a minute of work that does not exist.
        QCOMPARE(ReviewTabRules::estimateLine(0, QStringLiteral("from Biology")), QStringLiteral("Nothing due · from Biology"));
        // Cards are filtered by their own notebook id without consulting the notebook list, so the
        // card of the unlisted notebook is still found. Without a selection every card passes.
        QCOMPARE(ReviewTabRules::scopeCards({a, b, c}, c.canvasID).size(), 1);
        QCOMPARE(ReviewTabRules::scopeCards({a, b, c}, std::nullopt).size(), 3);
    }

    // The line names the earliest date among the cards, and appears when nothing is due and that
    // date lies strictly after now. With dates at -5 and 60 minutes the earliest is past, so there
    // is no line; the rule does not move on to the later card. The first row lists 180 before 60
    // to show that the input need not be sorted.
    void nextCard_data()
    {
        QTest::addColumn<qint64>("due");
        QTest::addColumn<QList<int>>("minutesFromNow");
        QTest::addColumn<int>("expected"); // minutes from now, -1: no line
        QTest::newRow("later card") << qint64(0) << QList<int>{180, 60} << 60;
        QTest::newRow("cards due in the scope") << qint64(2) << QList<int>{60} << -1;
        QTest::newRow("no card in the scope") << qint64(0) << QList<int>{} << -1;
        QTest::newRow("earliest already past") << qint64(0) << QList<int>{-5, 60} << -1;
        QTest::newRow("earliest exactly now") << qint64(0) << QList<int>{0, 60} << -1;
    }
    void nextCard()
    {
        QFETCH(qint64, due);
        QFETCH(QList<int>, minutesFromNow);
        QFETCH(int, expected);
        QList<WorkspaceReviewCard> cards;
        for (int minutes : minutesFromNow) {
            WorkspaceReviewCard card = dueCard(int(cards.size()) + 1);
            card.schedule.due = rulesNoon.addSecs(60 * minutes);
            // The flag is false even for cards dated in the past, so the rows show that the
            // schedule's date decides and not isDue.
            card.isDue = false;
            cards << card;
        }
        const auto next = ReviewTabRules::nextCardDate(due, cards, rulesNoon);
        QCOMPARE(next.has_value(), expected >= 0);
        if (next)
            QCOMPARE(*next, rulesNoon.addSecs(60 * expected));
    }

    // Units are cut down, not rounded up: 310 seconds are "in 5 minutes". From a day away, words
    // replace numbers where English has them, so one day back is "yesterday" and eight days ahead
    // is "next week", but three days stay "in 3 days".
    void relativeDates_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("three hours") << qint64(3 * 3600) << QStringLiteral("in 3 hours");
        QTest::newRow("tomorrow") << qint64(30 * 3600) << QStringLiteral("tomorrow");
        QTest::newRow("minutes") << qint64(5 * 60 + 10) << QStringLiteral("in 5 minutes");
        QTest::newRow("days") << qint64(3 * 86400) << QStringLiteral("in 3 days");
        QTest::newRow("next week") << qint64(8 * 86400) << QStringLiteral("next week");
        QTest::newRow("yesterday") << qint64(-86400) << QStringLiteral("yesterday");
        QTest::newRow("now") << qint64(0) << QStringLiteral("now");
    }
    void relativeDates()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // The locale is passed in, so the expected English does not depend on the machine's
        // settings.
        QCOMPARE(formatRelativeDate(rulesNoon.addSecs(seconds), rulesNoon, QLocale(QLocale::English, QLocale::UnitedStates)), text);
    }

    // A desktop started with LANG=C reads as English: one minute is "in 1 minute", not ICU's root
    // "in 1 minutes".
    void relativeDatesInTheCLocale_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("one minute") << qint64(60) << QStringLiteral("in 1 minute");
        QTest::newRow("one hour") << qint64(3600) << QStringLiteral("in 1 hour");
        // 125 seconds hold two full minutes; the remaining five are dropped, as in the US English
        // cases.
        QTest::newRow("two minutes") << qint64(125) << QStringLiteral("in 2 minutes");
    }
    void relativeDatesInTheCLocale()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatRelativeDate(rulesNoon.addSecs(seconds), rulesNoon, QLocale::c()), text);
    }

    // The scale is the busiest day's count but at least 1, which avoids dividing by zero in a week
    // without reviews. A bar is count / scale × 32, but at least 8: with scale 10, a count of 5
    // gives 16, while 2 would give 6.4 and is raised to 8.
    void bars_data()
    {
        QTest::addColumn<QList<qint64>>("weekly");
        QTest::addColumn<double>("scale");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QList<double>>("heights");
        QTest::newRow("all zero") << QList<qint64>(7, 0) << 1.0 << qint64(0) << QList<double>(7, 8.0);
        QTest::newRow("busiest fills the track")
            << QList<qint64>{0, 2, 10, 5, 0, 0, 1} << 10.0 << qint64(18)
            << QList<double>{8, 8, 32, 16, 8, 8, 8};
        QTest::newRow("short array") << QList<qint64>{4, 2} << 4.0 << qint64(6) << QList<double>{32, 16, 8, 8, 8, 8, 8};
        QTest::newRow("empty array") << QList<qint64>{} << 1.0 << qint64(0) << QList<double>(7, 8.0);
    }
    void bars()
    {
        QFETCH(QList<qint64>, weekly);
        QFETCH(double, scale);
        QFETCH(qint64, total);
        QFETCH(QList<double>, heights);
        QCOMPARE(ReviewTabRules::barScale(weekly), scale);
        QCOMPARE(ReviewTabRules::weeklyTotal(weekly), total);
        // All seven days are asked for even when the array is shorter, so barHeight has to accept
        // an index past its end and answer with the minimum of 8.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(ReviewTabRules::barHeight(weekly, i), heights[i]);
    }

    // The week starts on Monday with index 0 and ends on Sunday with 6, one less than
    // QDate::dayOfWeek, which counts from 1 to 7.
    void todayIndex_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("index");
        QTest::newRow("Monday") << QDate(2026, 3, 9) << 0;
        QTest::newRow("Wednesday") << QDate(2026, 3, 11) << 2;
        QTest::newRow("Sunday") << QDate(2026, 3, 15) << 6;
    }
    void todayIndex()
    {
        QFETCH(QDate, date);
        QFETCH(int, index);
        QCOMPARE(ReviewTabRules::todayIndex(date), index);
    }

    // A missing retention value shows a dash, which keeps it distinct from a measured percentage.
    // The streak uses the singular for exactly 1 and the plural for 0.
    void figures()
    {
        QCOMPARE(ReviewTabRules::retentionText(std::nullopt), QStringLiteral("\u2014"));
        QCOMPARE(ReviewTabRules::retentionText(87), QStringLiteral("87%"));
        QCOMPARE(ReviewTabRules::streakText(0), QStringLiteral("0 days"));
        QCOMPARE(ReviewTabRules::streakText(1), QStringLiteral("1 day"));
        QCOMPARE(ReviewTabRules::streakText(12), QStringLiteral("12 days"));
    }

    // The wide form starts at 764 itself; half a point less is still narrow.
    void statisticsWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("just narrow") << 763.5 << false;
        QTest::newRow("wide") << 764.0 << true;
    }
    void statisticsWidth()
    {
        QFETCH(double, width);
        QFETCH(bool, wide);
        QCOMPARE(ReviewTabRules::statisticsWide(width), wide);
    }

    // The numbers fit columns at least 240 wide with gaps of 12: two need 2 × 240 + 12 = 492, four
    // need 4 × 240 + 3 × 12 = 996. A width too small for one column still gives 1, so a caller can
    // divide by the result.
    void deckColumns_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrower than one") << 200.0 << 1;
        QTest::newRow("one") << 491.0 << 1;
        QTest::newRow("two") << 492.0 << 2;
        QTest::newRow("four") << 996.0 << 4;
    }
    void deckColumns()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(ReviewTabRules::deckColumns(width), columns);
    }

    // Being new outranks the state, and states 1 and 3 share one label. The label ignores the
    // date, so a card due in three hours still reads "Due"; the note carries the time, and a card
    // due exactly now already counts as ready.
    void labelAndNote_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("dueInMinutes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("note");
        QTest::newRow("new") << true << 0 << -5 << QStringLiteral("New") << QStringLiteral("ready now");
        QTest::newRow("learning") << false << 1 << -5 << QStringLiteral("Learning") << QStringLiteral("ready now");
        QTest::newRow("relearning") << false << 3 << 0 << QStringLiteral("Learning") << QStringLiteral("ready now");
        QTest::newRow("review") << false << 2 << -60 << QStringLiteral("Due") << QStringLiteral("ready now");
        QTest::newRow("later") << false << 2 << 180 << QStringLiteral("Due") << QStringLiteral("in 3 hours");
    }
    void labelAndNote()
    {
        QFETCH(bool, isNew);
        QFETCH(int, state);
        QFETCH(int, dueInMinutes);
        QFETCH(QString, label);
        QFETCH(QString, note);
        // trailingNote takes no locale, so the default is set to US English before its text is
        // compared. The default applies to the whole process and stays set after this test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        WorkspaceReviewCard card = dueCard(1);
        card.isNew = isNew;
        card.schedule.state = state;
        card.schedule.due = rulesNoon.addSecs(60 * dueInMinutes);
        QCOMPARE(ReviewTabRules::sideLabel(card, false), label);
        QCOMPARE(ReviewTabRules::trailingNote(card, false, rulesNoon), note);
        // Once the preview is flipped, both texts name sides of the card and no longer depend on
        // its state or date.
        QCOMPARE(ReviewTabRules::sideLabel(card, true), QStringLiteral("Answer"));
        QCOMPARE(ReviewTabRules::trailingNote(card, true, rulesNoon), QStringLiteral("question"));
        QCOMPARE(ReviewTabRules::sideLabelAccented(card), isNew);
    }

    // Question and answer are passed on as written: markup is not stripped or converted, and
    // placeholders such as %1 must survive the label being put together.
    void accessibleLabel()
    {
        WorkspaceReviewCard card = dueCard(1);
        card.questionText = QStringLiteral("What is <b>%1</b>?");
        card.answerMarkdown = QStringLiteral("**Bold** %2");
        QCOMPARE(ReviewTabRules::previewAccessibleLabel(card, false), QStringLiteral("Question: What is <b>%1</b>?"));
        QCOMPARE(ReviewTabRules::previewAccessibleLabel(card, true), QStringLiteral("Answer: **Bold** %2"));
    }

    // A measurement is rounded up to a whole point and replaces the current height only if the two
    // differ by more than half a point: 152.4 against 152 stays, 152.6 moves to 152. This keeps
    // small differences between measurements from resizing the preview. A measurement of 0 means
    // nothing has been laid out yet and leaves the height alone.
    void heightHysteresis_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("measured");
        QTest::addColumn<double>("next");
        QTest::newRow("first measurement rounds up") << 0.0 << 151.2 << 152.0;
        QTest::newRow("same ceiling") << 152.0 << 151.9 << 152.0;
        QTest::newRow("grows") << 152.0 << 180.1 << 181.0;
        QTest::newRow("shrinks") << 181.0 << 120.0 << 120.0;
        QTest::newRow("nothing measured") << 152.0 << 0.0 << 152.0;
        QTest::newRow("within half a point") << 152.4 << 152.0 << 152.4;
        QTest::newRow("beyond half a point") << 152.6 << 152.0 << 152.0;
    }
    void heightHysteresis()
    {
        QFETCH(double, current);
        QFETCH(double, measured);
        QFETCH(double, next);
        QCOMPARE(ReviewTabRules::nextPreviewHeight(current, measured), next);
    }
};

// The .moc include has to follow the class: a class with Q_OBJECT defined in a .cpp file gets its
// meta-object code that way, and that code needs the complete definition.
TOVAN_TEST(ReviewTabRulesTest)
#include "tst_ReviewTabRules.moc"
