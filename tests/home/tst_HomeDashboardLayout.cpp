/*
 * Checks the sizes, positions and texts of the home dashboard and its activity calendar, using
 * plain values with no window. The calendar tests follow one chain: a list of days gives leading
 * blanks, blanks and days give cells and grid metrics, and those metrics place the month labels
 * and the tooltip. Blanks and metrics must come from the same list, or columns and dates drift
 * apart. Dates, the current time and the locale are fixed, so results do not depend on the
 * machine.
 */
#include "TestRegistry.h"

#include "home/model/ActivityCalendarLayout.h"
#include "home/model/HomeDashboardLayout.h"

#include <QTest>

#include <cmath>

using namespace tovan;
namespace hd = tovan::homeDashboard;
namespace ac = tovan::activityCalendar;

namespace homedashboardlayouttest {

// Consecutive days from `first`, each with `count` questions.
QList<ActivityDay> run(QDate first, int n, qint64 count = 1)
{
    // Dates are stored as ISO text, not as QDate, which lets later tests replace one with
    // malformed text. The list of names stays empty.
    QList<ActivityDay> days;
    for (int i = 0; i < n; ++i)
        days.append({first.addDays(i).toString(Qt::ISODate), count, {}});
    return days;
}

// Month names and date order in the expected texts come from this locale, so the system language
// has no effect.
const QLocale us(QLocale::English, QLocale::UnitedStates);

} // namespace homedashboardlayouttest

using List = QList<qint64>;
using Doubles = QList<double>;

class HomeDashboardLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows sit on both sides of each limit. The inset is 48 from 1600, 36 from 1100 and 32 below,
    // taken off both sides: 1600 - 96 = 1504 but 1599 - 72 = 1527, so content can grow as the page
    // shrinks.
    void widthThresholds_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("content");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("1600") << 1600.0 << 48.0 << 1504.0 << 5 << true;
        QTest::newRow("1599") << 1599.0 << 36.0 << 1527.0 << 5 << true;
        QTest::newRow("1100") << 1100.0 << 36.0 << 1028.0 << 5 << true;
        QTest::newRow("1099") << 1099.0 << 32.0 << 1035.0 << 5 << true;
        // The remaining limits apply to content width: five columns from 900, two from 520, else
        // one, and cards side by side from 760. Here 964 - 64 gives exactly 900.
        QTest::newRow("964: five columns") << 964.0 << 32.0 << 900.0 << 5 << true;
        QTest::newRow("963: two columns") << 963.0 << 32.0 << 899.0 << 2 << true;
        QTest::newRow("824: cards side by side") << 824.0 << 32.0 << 760.0 << 2 << true;
        QTest::newRow("823: cards stacked") << 823.0 << 32.0 << 759.0 << 2 << false;
        QTest::newRow("584: two columns") << 584.0 << 32.0 << 520.0 << 2 << false;
        QTest::newRow("583: one column") << 583.0 << 32.0 << 519.0 << 1 << false;
    }
    void widthThresholds()
    {
        QFETCH(double, width);
        QFETCH(double, inset);
        QFETCH(double, content);
        QFETCH(int, columns);
        QFETCH(bool, sideBySide);
        QCOMPARE(hd::pageInset(width), inset);
        QCOMPARE(hd::contentWidth(width), content);
        // Takes the content width, not the page width. Passing 963 in place of 899 would give five
        // columns where two are expected.
        QCOMPARE(hd::statColumns(content), columns);
        QCOMPARE(hd::cardsSideBySide(content), sideBySide);
    }

    // Minutes and hours are cut down, while days, weeks and months are rounded with halves going
    // up. Hours begin at 60 minutes, days at 24 hours, weeks at 7 rounded days and months at 60
    // days.
    void ageText_data()
    {
        QTest::addColumn<double>("hoursAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("a minute") << 1.0 / 60 << "1m ago";
        QTest::newRow("thirty seconds: never below a minute") << 0.5 / 60 << "1m ago";
        QTest::newRow("59 minutes") << 59.5 / 60 << "59m ago";
        QTest::newRow("11 hours") << 11.0 << "11h ago";
        QTest::newRow("23.9 hours: still hours") << 23.9 << "23h ago";
        QTest::newRow("a day") << 24.0 << "1d ago";
        QTest::newRow("36 hours: 1.5 rounds away") << 36.0 << "2d ago";
        QTest::newRow("6 days") << 6.0 * 24 << "6d ago";
        // 6.5 days rounds to 7 before the unit is chosen, so it already reads as one week.
        QTest::newRow("6.5 days: a week") << 6.5 * 24 << "1w ago";
        // 10.6 days rounds to 11, and 11 / 7 is about 1.57, which rounds to 2 weeks.
        QTest::newRow("10.6 days: 11 days, 2 weeks") << 10.6 * 24 << "2w ago";
        QTest::newRow("59 days") << 59.0 * 24 << "8w ago";
        QTest::newRow("60 days") << 60.0 * 24 << "2mo ago";
        QTest::newRow("75 days: 2.5 months rounds away") << 75.0 * 24 << "3mo ago";
        // There is no unit above months: 730 / 30 is about 24.3, giving 24.
        QTest::newRow("two years: still months") << 730.0 * 24 << "24mo ago";
        // A time after now gets the one-minute minimum instead of a negative age.
        QTest::newRow("future: as now") << -48.0 << "1m ago";
    }
    void ageText()
    {
        QFETCH(double, hoursAgo);
        QFETCH(QString, text);
        // A fixed UTC time keeps clock changes out of the arithmetic. Hours become milliseconds
        // with the sign reversed, so a negative hoursAgo lies in the future.
        const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc());
        QCOMPARE(hd::homeAgeText(now.addMSecs(static_cast<qint64>(-hoursAgo * 3600 * 1000)), now), text);
    }

    // A zero gets height 5. Other values get their share of the full 25 by the largest value, but
    // at least 8, so a small count still stands out from a zero.
    void sparkHeights_data()
    {
        QTest::addColumn<List>("values");
        QTest::addColumn<Doubles>("heights");
        QTest::addColumn<QList<bool>>("zeros");
        // With 4 as the largest, 2 gives 2 / 4 * 25 = 12.5.
        QTest::newRow("0 2 4: scale 4") << List{0, 2, 4} << Doubles{5, 12.5, 25} << QList<bool>{true, false, false};
        QTest::newRow("0 1: scale 1") << List{0, 1} << Doubles{5, 25} << QList<bool>{true, false};
        // 1 / 100 * 25 is 0.25, so the minimum of 8 applies.
        QTest::newRow("small against large: the floor") << List{1, 100} << Doubles{8, 25} << QList<bool>{false, false};
        // A negative value is not flagged as zero: it takes the minimum height of 8.
        QTest::newRow("negative: floor in tint") << List{-3, 2} << Doubles{8, 25} << QList<bool>{false, false};
        QTest::newRow("all zero") << List{0, 0} << Doubles{5, 5} << QList<bool>{true, true};
        QTest::newRow("empty") << List{} << Doubles{} << QList<bool>{};
    }
    void sparkHeights()
    {
        QFETCH(List, values);
        QFETCH(Doubles, heights);
        QFETCH(QList<bool>, zeros);
        const auto bars = hd::sparkBars(values, 25);
        // QCOMPARE leaves the test when it fails, so the loop below cannot index past the expected
        // lists.
        QCOMPARE(bars.size(), heights.size());
        for (int i = 0; i < bars.size(); ++i) {
            QCOMPARE(bars[i].height, heights[i]);
            QCOMPARE(bars[i].zero, zeros[i]);
        }
    }

    // Bars stand on the bottom when any entry is positive; an all-zero row runs along the top.
    void sparkPlacement()
    {
        const auto mixed = hd::sparkBarRects({0, 4}, QSizeF(100, 25));
        QCOMPARE(mixed.size(), 2);
        // Two bars with a gap of 4 share 100 points: (100 - 4) / 2 = 48 each, the second starting
        // at 52. The short bar begins at 25 - 5 = 20 so that it ends at the bottom.
        QCOMPARE(mixed[0], QRectF(0, 20, 48, 5));
        QCOMPARE(mixed[1], QRectF(52, 0, 48, 25));
        const auto zeros = hd::sparkBarRects({0, 0, 0}, QSizeF(100, 25));
        for (const auto& r : zeros)
            QCOMPARE(r.top(), 0.0);
        QVERIFY(hd::sparkBarRects({}, QSizeF(100, 25)).isEmpty());
    }

    // Widths share what the gaps leave: (400 - 17) / 2 = 191.5, and the second column starts at
    // 191.5 + 17 = 208.5.
    void columns_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<Doubles>("xs");
        QTest::addColumn<double>("columnWidth");
        QTest::newRow("400, two") << 400.0 << 2 << Doubles{0, 208.5} << 191.5;
        // (10 - 17) / 2 would be negative, so the width stops at 0. The second column still starts
        // one gap along, outside the rectangle.
        QTest::newRow("narrower than the gap") << 10.0 << 2 << Doubles{0, 17} << 0.0;
        QTest::newRow("one fills") << 300.0 << 1 << Doubles{0} << 300.0;
        QTest::newRow("none") << 300.0 << 0 << Doubles{} << 0.0;
    }
    void columns()
    {
        QFETCH(double, width);
        QFETCH(int, count);
        QFETCH(Doubles, xs);
        QFETCH(double, columnWidth);
        const auto rects = hd::equalColumns(QRectF(0, 0, width, 420), count, 17);
        QCOMPARE(rects.size(), xs.size());
        for (int i = 0; i < rects.size(); ++i) {
            QCOMPARE(rects[i].x(), xs[i]);
            QCOMPARE(rects[i].width(), columnWidth);
            QCOMPARE(rects[i].height(), 420.0);
        }
    }

    void tilesAndTexts()
    {
        HomeStats s;
        s.questions = 12345;
        // A week without questions must still give a weekly text, "+0 this week", rather than
        // none.
        s.questionsThisWeek = 0;
        const auto tiles = hd::statTiles(s);
        QCOMPARE(tiles.size(), 5);
        QStringList labels;
        for (const auto& t : tiles)
            labels << t.label;
        QCOMPARE(labels, (QStringList{"Workspaces", "Questions", "Flashcards", "Tangents", "Sources"}));
        QCOMPARE(hd::weeklyText(tiles[1].weekly), QStringLiteral("+0 this week"));
        // The spoken form says "plus" for the sign and writes 12345 without a thousands separator.
        QCOMPARE(hd::statTileAccessibleName(tiles[1]), QStringLiteral("Questions, 12345, plus 0 this week"));
    }

    void savedCountLine_data()
    {
        QTest::addColumn<QList<bool>>("done");
        QTest::addColumn<QString>("line");
        // With no items the total reads 4 rather than 0. With any items it is the real count, as
        // the next rows show.
        QTest::newRow("empty reads of 4") << QList<bool>{} << "0 of 4 revisited this week";
        QTest::newRow("five, four done") << QList<bool>{true, true, false, true, true} << "4 of 5 revisited this week";
        QTest::newRow("one, not done") << QList<bool>{false} << "0 of 1 revisited this week";
    }
    void savedCountLine()
    {
        QFETCH(QList<bool>, done);
        QFETCH(QString, line);
        QList<SavedLaterItem> items;
        for (bool d : done) {
            SavedLaterItem i;
            i.done = d;
            items << i;
        }
        QCOMPARE(hd::savedForLaterCountLine(items), line);
    }

    // The state is changed step by step, so the order of these checks matters: each relies on the
    // workspaces set before it.
    void focusFromTheFirstWorkspaceOnly()
    {
        HomeDashboard d;
        QVERIFY(!hd::todaysFocus(d));
        HomeWorkspace first, second;
        second.focus = QStringLiteral("Cells");
        d.workspaces = {first, second};
        // The second workspace has a focus, yet it must not stand in for the first.
        QVERIFY(!hd::todaysFocus(d));
        // A focus that is set but has no text counts as none.
        d.workspaces[0].focus = QString();
        QVERIFY(!hd::todaysFocus(d));
        d.workspaces[0].focus = QStringLiteral("Mitosis");
        QCOMPARE(hd::todaysFocus(d), std::optional<QString>(QStringLiteral("Mitosis")));
        HomeQuestion open, answered, capital;
        open.status = QStringLiteral("open");
        answered.status = QStringLiteral("answered");
        capital.status = QStringLiteral("Open");
        // Statuses are compared with letter case, so "Open" is left out and the two "open" entries
        // give 2.
        d.questions = {open, answered, capital, open};
        QCOMPARE(hd::openQuestionCount(d), qint64(2));
    }

    // Weeks start on Sunday, so blanks run from 0 for Sunday to 6 for Saturday. Blanks plus days
    // are then filled up to whole weeks of 7.
    void blanksAndCells_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("blanks");
        QTest::addColumn<int>("cellCount");
        QTest::newRow("Sunday") << "2026-11-01" << 7 << 0 << 7;
        QTest::newRow("Saturday") << "2026-10-31" << 1 << 6 << 7;
        // 3 blanks + 365 days = 368, filled up to 53 weeks, or 371 cells.
        QTest::newRow("365 from a Wednesday") << "2025-12-17" << 365 << 3 << 371;
        QTest::newRow("no days") << QString() << 0 << 0 << 0;
        QTest::newRow("unpadded parts") << "2026-11-1" << 1 << 0 << 7;
    }
    void blanksAndCells()
    {
        using namespace homedashboardlayouttest;
        QFETCH(QString, first);
        QFETCH(int, days);
        QFETCH(int, blanks);
        QFETCH(int, cellCount);
        // Text that is not ten characters long would not parse here as an ISO date, so a padded
        // date builds the list and the row's own text is put back afterwards.
        QList<ActivityDay> list = days ? run(QDate::fromString(first.size() == 10 ? first : "2026-11-01", Qt::ISODate), days)
                                       : QList<ActivityDay>{};
        if (days)
            list[0].date = first;
        QCOMPARE(ac::leadingBlanks(list), blanks);
        const auto cells = ac::cells(list);
        QCOMPARE(cells.size(), cellCount);
        // The value -1 marks a cell without a day, before or after the dates; other cells hold an
        // index into the list. The cells not taken up by days must therefore all be -1.
        QCOMPARE(cells.count(-1), cellCount - days);
        if (days)
            QCOMPARE(cells[blanks], 0);
    }

    // A first day that is not a real date: no blanks, and the grid still draws.
    void badDates_data()
    {
        QTest::addColumn<QString>("date");
        QTest::newRow("February 30") << "2026-02-30";
        QTest::newRow("words") << "yesterday";
        QTest::newRow("two parts") << "2026-02";
        QTest::newRow("empty") << "";
    }
    void badDates()
    {
        using namespace homedashboardlayouttest;
        QFETCH(QString, date);
        // March 4, 2026 is a Wednesday and would give 3 blanks, so the 0 expected below shows that
        // the broken date is not used.
        QList<ActivityDay> days = run(QDate(2026, 3, 4), 3, 1);
        days[0].date = date;
        QVERIFY(!ac::parseDate(date));
        QCOMPARE(ac::leadingBlanks(days), 0);
        QCOMPARE(ac::cells(days).size(), 7);
        // When the date cannot be read, its raw text takes the date's place in the description.
        QVERIFY(ac::dayDescription(days[0], us).startsWith(date + QStringLiteral(" · 1 question asked")));
        // The marker comes from the second day, which still falls in column 0, so one bad entry
        // does not cost the month its label.
        const auto markers = ac::monthMarkers(days, us);
        QCOMPARE(markers, (QList<ac::MonthMarker>{{QStringLiteral("Mar"), 0}}));
    }

    void metrics_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<double>("cell");
        // Spacing is 0.003 of the width less 38: 962 * 0.003 = 2.886. The 53 cells then share what
        // the 52 gaps leave.
        QTest::newRow("1000") << 1000.0 << 2.886 << (962.0 - 52 * 2.886) / 53;
        // 262 * 0.003 is 0.786, raised to 1.5. Cells would then be (262 - 78) / 53, about 3.47,
        // and are raised to 4.
        QTest::newRow("300: least spacing, cells at their floor") << 300.0 << 1.5 << 4.0;
        // 1962 * 0.003 is 5.886, held down to 4.
        QTest::newRow("2000: most spacing") << 2000.0 << 4.0 << (1962.0 - 52 * 4.0) / 53;
        QTest::newRow("too narrow: floors") << 20.0 << 1.5 << 4.0;
    }
    void metrics()
    {
        QFETCH(double, width);
        QFETCH(double, spacing);
        QFETCH(double, cell);
        const auto m = ac::gridMetrics(3, 365, width);
        QCOMPARE(m.columns, 53);
        QVERIFY(qAbs(m.spacing - spacing) < 1e-9);
        QVERIFY(qAbs(m.cellSize - cell) < 1e-9);
        // The grid size is summed from the final spacing and cell size, so at the minimums it can
        // exceed the room available: 78 + 212 = 290 where 262 was left.
        QVERIFY(qAbs(m.gridWidth - (52 * m.spacing + 53 * m.cellSize)) < 1e-9);
        QVERIFY(qAbs(m.gridHeight - (6 * m.spacing + 7 * m.cellSize)) < 1e-9);
        // A calendar without days still has one column.
        QCOMPARE(ac::gridMetrics(0, 0, width).columns, 1);
    }

    // January of the next year gets no second marker; the first day always has one.
    void markers()
    {
        using namespace homedashboardlayouttest;
        const auto days = run(QDate(2026, 1, 14), 370); // Wednesday: 3 blanks
        const auto m = ac::monthMarkers(days, us);
        // 370 days from January 14 reach into the next January, yet the count stays at 12.
        QCOMPARE(m.size(), 12);
        QCOMPARE(m.first(), (ac::MonthMarker{QStringLiteral("Jan"), 0}));
        // February 1 is 18 days after the start. With 3 blanks it is cell 21, in column 21 / 7 =
        // 3.
        QCOMPARE(m[1], (ac::MonthMarker{QStringLiteral("Feb"), (3 + 18) / 7}));
        QCOMPARE(m.last().label, QStringLiteral("Dec"));
        QVERIFY(ac::monthMarkers({}, us).isEmpty());
    }

    // Month labels never run into one another: a first month of a few days gives way to the next,
    // and any later label that would touch the one before it is left out. Labels are 20 points
    // wide, as the caption-2 "Dec" is, and kept 4 points apart.
    void monthLabelsNeverOverlap_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<double>("width");
        QTest::addColumn<QStringList>("leading"); // the first labels shown, with their weeks
        // December 25 is a Thursday, giving 4 blanks, so January 1 is cell 11 in column 1. One
        // column is about 15.6 points here, less than the 24 a label needs, so December gives way.
        QTest::newRow("a week of December, 980 window") << QDate(2025, 12, 25) << 860.0 << QStringList{"Jan@1", "Feb@6"};
        QTest::newRow("a week of December, 800 window") << QDate(2025, 12, 25) << 690.0 << QStringList{"Jan@1", "Feb@6"};
        // Spacing reaches its most, 4, and a column is about 26.7 points, so both labels fit.
        QTest::newRow("a week of December, 1600 window") << QDate(2025, 12, 25) << 1450.0 << QStringList{"Dec@0", "Jan@1"};
        // January 1 falls in the same column as December 31, and the later month keeps the place.
        QTest::newRow("one day of December") << QDate(2025, 12, 31) << 860.0 << QStringList{"Jan@0", "Feb@5"};
        QTest::newRow("a whole first month") << QDate(2026, 1, 4) << 860.0 << QStringList{"Jan@0", "Feb@4"};
        // At the floor of 4-point cells a month is about 24 points: every other label gives way.
        QTest::newRow("narrowest grid") << QDate(2026, 1, 4) << 300.0 << QStringList{"Feb@4", "Apr@12"};
    }
    void monthLabelsNeverOverlap()
    {
        using namespace homedashboardlayouttest;
        QFETCH(QDate, first);
        QFETCH(double, width);
        QFETCH(QStringList, leading);
        const QList<ActivityDay> days = run(first, 365);
        const QList<ac::MonthMarker> markers = ac::monthMarkers(days, us);
        const ac::GridMetrics m = ac::gridMetrics(ac::leadingBlanks(days), int(days.size()), width);
        constexpr double labelWidth = 20;
        const QList<ac::PlacedMonthMarker> shown =
            ac::placedMonthMarkers(markers, QList<double>(markers.size(), labelWidth), m.pitch());
        QStringList got;
        for (int i = 0; i < shown.size(); ++i) {
            // Checked for every neighbouring pair across the year, while the expected list names
            // just the first labels.
            if (i > 0)
                QVERIFY2(shown[i].x >= shown[i - 1].x + labelWidth + 4,
                         qPrintable(shown[i - 1].label + u'/' + shown[i].label));
            // Recovers the column from the position. The comparison that follows then rejects a
            // label that was nudged off its column to make room.
            const int week = int(std::lround(shown[i].x / m.pitch()));
            QCOMPARE(shown[i].x, m.pitch() * week); // each stays over its own column
            if (i < leading.size())
                got << QStringLiteral("%1@%2").arg(shown[i].label).arg(week);
        }
        QCOMPARE(got, leading);
    }

    // The headline names the window the grid shows, not the first day's year.
    void headline_data()
    {
        using namespace homedashboardlayouttest;
        QTest::addColumn<QList<ActivityDay>>("days");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("headline");
        QTest::newRow("one year") << run(QDate(2026, 1, 4), 300) << qint64(12) << "12 questions in 2026";
        QTest::newRow("December into the next year")
            << run(QDate(2025, 12, 20), 364) << qint64(46) << "46 questions from Dec 2025 to Dec 2026";
        QTest::newRow("one question") << run(QDate(2026, 3, 1), 10) << qint64(1) << "1 question in 2026";
        QTest::newRow("no days") << QList<ActivityDay>{} << qint64(0) << "0 questions";
        // The last two days of December come first, so with the first one unreadable, December 31
        // still sets the start at Dec 2025.
        QList<ActivityDay> odd = run(QDate(2025, 12, 30), 5);
        odd.first().date = QStringLiteral("not a date");
        QTest::newRow("a bad first day is skipped") << odd << qint64(2) << "2 questions from Dec 2025 to Jan 2026";
    }
    void headline()
    {
        using namespace homedashboardlayouttest;
        QFETCH(QList<ActivityDay>, days);
        QFETCH(qint64, total);
        QFETCH(QString, headline);
        QCOMPARE(ac::headlineText(total, days, us), headline);
    }

    // Bands end at 2, 5 and 9, with 10 and above at the top level. Exactly zero is level 0, so a
    // negative count falls into level 1.
    void levels_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("level");
        // The cast is needed because QtTest checks each value's type against its column, and a
        // plain int would be refused.
        QTest::newRow("0") << qint64(0) << 0;
        QTest::newRow("negative") << qint64(-1) << 1;
        QTest::newRow("2") << qint64(2) << 1;
        QTest::newRow("3") << qint64(3) << 2;
        QTest::newRow("5") << qint64(5) << 2;
        QTest::newRow("6") << qint64(6) << 3;
        QTest::newRow("9") << qint64(9) << 3;
        QTest::newRow("10") << qint64(10) << 4;
    }
    void levels()
    {
        QFETCH(qint64, count);
        QFETCH(int, level);
        QCOMPARE(ac::level(count), level);
    }

    void descriptions_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        QTest::newRow("one, none") << qint64(1) << QStringList{} << "Dec 14, 2026 · 1 question asked · No workspace activity";
        QTest::newRow("zero, two") << qint64(0) << QStringList{"A", "B"} << "Dec 14, 2026 · 0 questions asked · A, B";
        // Two names are shown and the rest counted, here 4 - 2 = 2. The count is written without a
        // separator even though a locale is passed.
        QTest::newRow("four names") << qint64(1234) << QStringList{"A", "B", "C", "D"}
                                    << "Dec 14, 2026 · 1234 questions asked · A, B +2 more";
    }
    void descriptions()
    {
        using namespace homedashboardlayouttest;
        QFETCH(qint64, count);
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        QCOMPARE(ac::dayDescription({QStringLiteral("2026-12-14"), count, names}, us), text);
    }

    void tooltip_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("below");
        // 1000 wide: pitch 17.03…, grid 902.6…
        const auto m = ac::gridMetrics(3, 365, 1000);
        // Cells run down each week, so the column is cell / 7 and the row cell % 7. The tooltip is
        // centred on the column's left edge, which for column 0 would be -140, so it is held at 0.
        QTest::newRow("first column starts at the left edge") << 5 << 0.0 << false;
        QTest::newRow("top row goes below") << 7 * 20 << m.pitch() * 20 - 140 << true;
        // Above, the tooltip starts 34 points over the cell, and row 1 is less than 34 from the
        // top. It would leave the grid, so it goes below.
        QTest::newRow("row 1 still below") << 7 * 20 + 1 << m.pitch() * 20 - 140 << true;
        QTest::newRow("row 3 above") << 7 * 20 + 3 << m.pitch() * 20 - 140 << false;
        // Centring on column 52 would run past the grid's right side, so the left edge stops one
        // tooltip width, 280, before it.
        QTest::newRow("last column clamps to the right edge") << 7 * 52 + 4 << m.gridWidth - 280 << false;
    }
    void tooltip()
    {
        QFETCH(int, cell);
        QFETCH(double, x);
        QFETCH(bool, below);
        const auto m = ac::gridMetrics(3, 365, 1000);
        const auto t = ac::tooltipPlacement(m, cell);
        QCOMPARE(t.width, 280.0);
        QVERIFY(qAbs(t.x - x) < 1e-9);
        QCOMPARE(t.below, below);
        const double top = m.pitch() * (cell % 7);
        // Below means 5 points under the cell's bottom edge; above means 34 points over its top
        // edge.
        QCOMPARE(t.y, below ? top + m.cellSize + 5 : top - 34);
        // A grid narrower than the frame: the frame is the grid's width, at 0.
        const auto narrow = ac::tooltipPlacement(ac::gridMetrics(0, 14, 200), 8);
        QCOMPARE(narrow.x, 0.0);
        QCOMPARE(narrow.width, ac::gridMetrics(0, 14, 200).gridWidth);
    }

    void hoverBeforeFocus()
    {
        using namespace homedashboardlayouttest;
        const auto days = run(QDate(2026, 11, 3), 10); // Tuesday: 2 blanks
        const auto cells = ac::cells(days);
        const QString third = days[2].date, fifth = days[4].date;
        // The answer is a cell number, not a day index: day 2 after 2 blanks is cell 4, and the
        // focused day 4 would be cell 6.
        QCOMPARE(ac::highlightedCell(days, cells, third, fifth), std::optional<int>(4));
        QCOMPARE(ac::highlightedCell(days, cells, std::nullopt, fifth), std::optional<int>(6));
        QCOMPARE(ac::highlightedCell(days, cells, std::nullopt, std::nullopt), std::nullopt);
        // A hovered date that is not in the list highlights nothing. It does not fall back to the
        // focused day.
        QCOMPARE(ac::highlightedCell(days, cells, QStringLiteral("1999-01-01"), fifth), std::nullopt);
    }
};

TOVAN_TEST(HomeDashboardLayoutTest)
#include "tst_HomeDashboardLayout.moc"
