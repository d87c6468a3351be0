/*
 * Tests the quiz score history card on two levels: its static helpers are compared with literal
 * points and texts, and built views are inspected through their chart, chips and strip. The small
 * builders at the top supply the attempts, with ids and dates derived from a running number so
 * that expected values stay predictable. The tests share no state, as each builds its own history
 * and widgets. Those that click or measure lay out a view in a window and wait until it is
 * exposed.
 */
#include "TestRegistry.h"

#include "assessments/view/QuizScoreHistoryView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <optional>

using tovan::QuizAttemptHistoryEntry;
using tovan::QuizRetakeMode;
using tovan::QuizScoreHistoryView;

// Test data columns and QFETCH store values by meta type, which is why these two types are
// declared before any table uses them.
Q_DECLARE_METATYPE(std::optional<tovan::QuizRetakeMode>)
Q_DECLARE_METATYPE(tovan::QuizAttemptHistoryEntry)

namespace {

// One number drives both identity and date: n = 4 gives an id ending in 000000000004 and a
// completion on 4 March. Keep n within 1 to 31, or the date is invalid, and distinct within a
// history, or ids collide. The score is stored as given and is not derived from the supported and
// item counts, so the two may disagree.
QuizAttemptHistoryEntry entry(int n, qint64 score, std::optional<QuizRetakeMode> mode = std::nullopt,
                              qint64 supported = 3, qint64 items = 5)
{
    QuizAttemptHistoryEntry e;
    e.attemptId = QUuid(QStringLiteral("c2c2c2c2-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
    e.retakeMode = mode;
    e.completedAt = QDateTime(QDate(2026, 3, n), QTime(12, 0), Qt::UTC);
    e.supportedCount = supported;
    e.itemCount = items;
    e.scorePercent = score;
    return e;
}

// Numbers the scores from 1, so attempts come out oldest first, one day apart; an empty list gives
// an empty history.
QList<QuizAttemptHistoryEntry> entries(std::initializer_list<qint64> scores)
{
    QList<QuizAttemptHistoryEntry> out;
    int n = 1;
    for (qint64 s : scores)
        out.append(entry(n++, s));
    return out;
}

} // namespace

class QuizScoreHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void chartPoints_data()
    {
        QTest::addColumn<QList<QuizAttemptHistoryEntry>>("history");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QList<QPointF>>("points");

        QTest::newRow("none") << QList<QuizAttemptHistoryEntry>{} << QSizeF(400, 132) << QList<QPointF>{};
        // The plot is 104 tall in a 132-high chart: 80 lies 0.2 × 104 below its top.
        QTest::newRow("one at the left edge") << entries({80}) << QSizeF(400, 132) << QList<QPointF>{{28, 34.8}};
        // The plot keeps 28 free on the left, 12 on the right and 14 above and below, so 400 × 132
        // leaves x from 28 to 388 and y from 14 (score 100) to 118 (score 0).
        QTest::newRow("two at both edges") << entries({100, 0}) << QSizeF(400, 132)
                                           << QList<QPointF>{{28, 14}, {388, 118}};
        // Spacing is the plot width over the number of gaps: (440 − 40) / 4 = 100. Score 25 lies
        // at 14 + 0.75 × 104 = 92.
        QTest::newRow("five evenly") << entries({0, 25, 50, 75, 100}) << QSizeF(440, 132)
                                     << QList<QPointF>{{28, 118}, {128, 92}, {228, 66}, {328, 40}, {428, 14}};
        QTest::newRow("below 0 and above 100 clamp") << entries({-5, 130}) << QSizeF(400, 132)
                                                     << QList<QPointF>{{28, 118}, {388, 14}};
        // Narrower than 40 and lower than 28: the plot collapses to a point at (28, 14), never inverts.
        QTest::newRow("tiny frame collapses") << entries({0, 100}) << QSizeF(30, 20)
                                              << QList<QPointF>{{28, 14}, {28, 14}};
        // With no plot height every score lands on y = 14, while x still spreads: (140 − 40) / 2 =
        // 50 per step.
        QTest::newRow("flat frame, full width") << entries({0, 100, 50}) << QSizeF(140, 28)
                                                << QList<QPointF>{{28, 14}, {78, 14}, {128, 14}};
    }

    void chartPoints()
    {
        QFETCH(QList<QuizAttemptHistoryEntry>, history);
        QFETCH(QSizeF, size);
        QFETCH(QList<QPointF>, points);
        const QList<QPointF> got = QuizScoreHistoryView::chartPoints(history, size);
        // A failed size check ends the test here, which keeps the loop from indexing past the
        // expected points.
        QCOMPARE(got.size(), points.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            // Values such as 34.8 have no exact binary form, hence a tolerance instead of
            // equality.
            QVERIFY2(qAbs(got[i].x() - points[i].x()) < 1e-9 && qAbs(got[i].y() - points[i].y()) < 1e-9,
                     qPrintable(QStringLiteral("point %1: (%2, %3)").arg(i).arg(got[i].x()).arg(got[i].y())));
        }
    }

    void kindsAndTooltips_data()
    {
        QTest::addColumn<std::optional<QuizRetakeMode>>("mode");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("no retake") << std::optional<QuizRetakeMode>() << "Full test" << "Full test: 3 of 5 supported";
        QTest::newRow("full retake") << std::optional<QuizRetakeMode>(QuizRetakeMode::full) << "Full test"
                                     << "Full test: 3 of 5 supported";
        // Only a missed-items retake changes the wording; no mode and a full retake read the same.
        QTest::newRow("missed retake") << std::optional<QuizRetakeMode>(QuizRetakeMode::missed) << "Focused retake"
                                       << "Focused retake: 3 of 5 supported";
    }

    void kindsAndTooltips()
    {
        QFETCH(std::optional<QuizRetakeMode>, mode);
        QFETCH(QString, kind);
        QFETCH(QString, tooltip);
        const QuizAttemptHistoryEntry e = entry(1, 60, mode);
        QCOMPARE(QuizScoreHistoryView::kindText(e), kind);
        QCOMPARE(QuizScoreHistoryView::pointToolTip(e), tooltip);
        // The card shows the same text on its point and its chip.
        QuizScoreHistoryView view({e}, e.attemptId, {});
        QCOMPARE(view.chart()->points().at(0)->toolTip(), tooltip);
        QVERIFY(view.chips().at(0)->toolTip().isEmpty());
        // Labels are found by child order: the first holds the kind, the second the
        // supported/items fraction. Adding a label ahead of them in the chip breaks these lookups.
        QCOMPARE(view.chips().at(0)->findChildren<QLabel*>().at(0)->text(), kind);
    }

    void countsAndDates()
    {
        QCOMPARE(QuizScoreHistoryView::countText(1), QStringLiteral("1 attempt"));
        QCOMPARE(QuizScoreHistoryView::countText(0), QStringLiteral("0 attempts"));
        QCOMPARE(QuizScoreHistoryView::countText(12), QStringLiteral("12 attempts"));
        const QDateTime at(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
        // The locale is passed in so that the expected text doesn't depend on the machine's
        // settings.
        QCOMPARE(QuizScoreHistoryView::dateText(at, QLocale(QLocale::English, QLocale::UnitedStates)),
                 QStringLiteral("Mar 4, 2026"));
        // Counts are printed as sent, even when the score was clamped.
        const QuizAttemptHistoryEntry odd = entry(2, 140, std::nullopt, 7, 5);
        QuizScoreHistoryView view({odd}, QUuid(), {});
        QCOMPARE(view.chips().at(0)->findChildren<QLabel*>().at(1)->text(), QStringLiteral("7/5"));
        QCOMPARE(view.countLabel()->text(), QStringLiteral("1 attempt"));
    }

    void emptyHistoryShowsNothing()
    {
        QWidget host;
        auto* view = new QuizScoreHistoryView({}, QUuid(), {}, &host);
        // A child is never visible while its parent is hidden, so the host must be shown for the
        // next check to prove anything.
        host.show();
        QVERIFY(!view->isVisible());
        QCOMPARE(view->maximumSize(), QSize(0, 0));
        QVERIFY(view->findChildren<QWidget*>().isEmpty());
    }

    // Every click calls select once with its entry, the current one included; only the current
    // entry is marked.
    void clicksSelectTheirEntry()
    {
        const QList<QuizAttemptHistoryEntry> history = entries({40, 80, 60});
        // Declared before the window, so it outlives the view whose callback appends to it by
        // reference.
        QList<QUuid> selected;
        QWidget window;
        window.resize(520, 400);
        auto* view = new QuizScoreHistoryView(history, history[1].attemptId,
                                              [&](const QuizAttemptHistoryEntry& e) { selected.append(e.attemptId); },
                                              &window);
        // The window has no layout, so the view must be given its size by hand.
        view->resize(500, view->sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QList<QAbstractButton*> points = view->chart()->points();
        QCOMPARE(points.size(), 3);
        QTest::mouseClick(points[1], Qt::LeftButton);
        QTest::mouseClick(points[0], Qt::LeftButton);
        QTest::mouseClick(view->chips()[1], Qt::LeftButton);
        QTest::mouseClick(view->chips()[2], Qt::LeftButton);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(selected, (QList<QUuid>{history[1].attemptId, history[0].attemptId, history[1].attemptId,
                                         history[2].attemptId}));

        // Each point button sits centred on its chart point.
        const QList<QPointF> at = view->chart()->currentPoints();
        for (int i = 0; i < 3; ++i) {
            // QRectF gives the true middle, whereas QRect::center() rounds to a whole pixel: a
            // 24-wide button at x = 16 has its centre at 28, not 27. Half a pixel of slack covers
            // placing the button at whole coordinates.
            const QPointF centre = QRectF(points[i]->geometry()).center();
            QVERIFY(qAbs(centre.x() - at[i].x()) <= 0.5 && qAbs(centre.y() - at[i].y()) <= 0.5);
        }
    }

    void manyEntriesScrollSidewaysWithoutBars()
    {
        QList<QuizAttemptHistoryEntry> history;
        // Twenty attempts stay within the days of March and score 5 to 100 in steps of 5.
        for (int i = 1; i <= 20; ++i)
            history.append(entry(i, i * 5));
        QWidget window;
        window.resize(520, 400);
        auto* view = new QuizScoreHistoryView(history, history.last().attemptId, {}, &window);
        view->resize(500, view->sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScrollArea* strip = view->strip();
        QCOMPARE(strip->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(strip->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // A hidden scroll bar still carries the range, so a maximum above 0 shows that the
        // 2392-wide content overflows the strip.
        QVERIFY(strip->horizontalScrollBar()->maximum() > 0);
        // 20 chips of 112 with 8 between.
        QCOMPARE(strip->widget()->width(), 20 * 112 + 19 * 8);
        // The chart squeezes every point into its width.
        for (const QAbstractButton* point : view->chart()->points())
            QVERIFY(view->chart()->rect().contains(point->geometry().center()));
    }
};

// The moc include must follow the class, since a Q_OBJECT class defined in a .cpp gets its
// generated code compiled here and that code needs the full definition.
TOVAN_TEST(QuizScoreHistoryTest)
#include "tst_QuizScoreHistory.moc"
