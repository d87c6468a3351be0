/*
 * Checks the rules that divide the canvas workspace: which layout is shown, how wide its two panes
 * are, and which questions make up the learning record's thread. The width cases follow a fraction
 * both ways, from a drag position to a stored fraction and from that fraction back to pane widths,
 * including one stored while the window was too narrow. Accessibility steps and the percentage
 * have tables of their own, since their limits and rounding differ from those of dragging. The
 * thread cases turn numbered questions into ids and back, so that expected threads read as lists
 * of small integers.
 */
#include "CanvasFixtures.h"
#include "CanvasWorkspacePrinting.h"
#include "TestRegistry.h"

#include "canvas/model/CanvasWorkspaceLayout.h"

#include <QTest>

using namespace tovan;

namespace tst_canvasworkspacelayout {

// Unless a minute is given, n is also the minute of creation, so creation order follows the
// numbers. Without a minute n must stay below 60, because QTime(9, 60) is invalid. Giving two
// questions the same minute makes a tie.
CanvasQuestion question(int n, std::optional<int> parent = std::nullopt, int minute = -1)
{
    CanvasQuestion q;
    q.id = test::uuidN(n);
    q.canvasId = test::uuidN(900);
    q.questionText = QStringLiteral("Question %1").arg(n);
    if (parent) {
        q.parentId = test::uuidN(*parent);
        q.edgeType = CanvasEdgeType::followup;
    }
    q.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, minute < 0 ? n : minute), QTimeZone::utc());
    q.updatedAt = q.createdAt;
    return q;
}

// Finds each number by trying uuidN(0) to uuidN(999). An id outside that range is dropped without
// notice and shows up only as a shorter list. Order is kept, so the comparisons check sorting too.
QList<int> numbers(const QList<CanvasQuestion>& thread)
{
    QList<int> out;
    for (const CanvasQuestion& q : thread)
        for (int n = 0; n < 1000; ++n)
            if (q.id == test::uuidN(n)) {
                out.append(n);
                break;
            }
    return out;
}

// The questions of one row (a type of this file's own, so no other test's declaration can clash).
struct ThreadQuestions {
    QList<CanvasQuestion> questions;
};

} // namespace tst_canvasworkspacelayout

// The type needs a name that can be used at global scope, which is why the helpers sit in a named
// namespace rather than an anonymous one.
Q_DECLARE_METATYPE(tst_canvasworkspacelayout::ThreadQuestions)

class CanvasWorkspaceLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void layoutChoice_data()
    {
        QTest::addColumn<bool>("companion");
        QTest::addColumn<bool>("detached");
        QTest::addColumn<bool>("insights");
        QTest::addColumn<CanvasWorkspaceLayout>("layout");
        QTest::newRow("nothing") << false << false << false << CanvasWorkspaceLayout::canvas;
        QTest::newRow("learning record") << false << false << true << CanvasWorkspaceLayout::learningRecordSplit;
        QTest::newRow("source") << true << false << false << CanvasWorkspaceLayout::sourceSplit;
        // The source comes first, then the learning record, then the bare canvas.
        QTest::newRow("source wins over learning record") << true << false << true << CanvasWorkspaceLayout::sourceSplit;
        // A source shown in its own window takes no room here, so the choice goes on as if there
        // were none.
        QTest::newRow("detached source: canvas") << true << true << false << CanvasWorkspaceLayout::canvas;
        QTest::newRow("detached source: learning record") << true << true << true
                                                          << CanvasWorkspaceLayout::learningRecordSplit;
        QTest::newRow("detached without a source") << false << true << false << CanvasWorkspaceLayout::canvas;
    }
    void layoutChoice()
    {
        QFETCH(bool, companion);
        QFETCH(bool, detached);
        QFETCH(bool, insights);
        QFETCH(CanvasWorkspaceLayout, layout);
        const std::optional<QUuid> source = companion ? std::optional(test::uuidN(31)) : std::nullopt;
        const CanvasWorkspaceChoice choice = CanvasWorkspaceChoice::choose(source, detached, insights);
        QCOMPARE(choice.layout, layout);
        // The id is handed on only with the layout that shows it. In the detached rows a source
        // exists, yet sourceID must be empty.
        QCOMPARE(choice.sourceID, layout == CanvasWorkspaceLayout::sourceSplit ? source : std::nullopt);
    }

    void leftPaneWidth_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("thread");
        // With no positive width both panes are 0, so the pixel for the handle is not subtracted
        // either.
        QTest::newRow("no width") << 0.0 << 0.53 << 0.0 << 0.0;
        QTest::newRow("negative width") << -20.0 << 0.53 << 0.0 << 0.0;
        // The thread side claims 440 before the left pane gets anything: 400 - 440 is negative, so
        // the left pane is 0. The thread pane's width is the total less the left pane and 1 for
        // the handle, here 399.
        QTest::newRow("400: all thread") << 400.0 << 0.53 << 0.0 << 399.0;
        QTest::newRow("440: all thread") << 440.0 << 0.9 << 0.0 << 439.0;
        // From 440 to 960 there is no room for both minimums, so the fraction has no effect: the
        // left pane gets 800 - 440 = 360 whether the fraction is 0.1 or 0.9.
        QTest::newRow("800, small fraction") << 800.0 << 0.1 << 360.0 << 439.0;
        QTest::newRow("800, large fraction") << 800.0 << 0.9 << 360.0 << 439.0;
        // Here 960 - 440 = 520, so the lower and upper limits of the left pane meet. Above this
        // width the fraction begins to matter.
        QTest::newRow("960: the minimum") << 960.0 << 0.53 << 520.0 << 439.0;
        // 1200 * 0.53 = 636 lies between 520 and 1200 - 440 = 760 and is used as it is; the next
        // two rows fall outside on either side.
        QTest::newRow("1200 at 0.53") << 1200.0 << 0.53 << 636.0 << 563.0;
        QTest::newRow("1200 at 0.3: held at 520") << 1200.0 << 0.3 << 520.0 << 679.0;
        QTest::newRow("1200 at 0.7: the thread keeps 440") << 1200.0 << 0.7 << 760.0 << 439.0;
        QTest::newRow("fraction 0 once wide") << 1500.0 << 0.0 << 520.0 << 979.0;
        QTest::newRow("2000 at 0.5") << 2000.0 << 0.5 << 1000.0 << 999.0;
    }
    void leftPaneWidth()
    {
        QFETCH(double, total);
        QFETCH(double, fraction);
        QFETCH(double, left);
        QFETCH(double, thread);
        const double width = canvasPaneSplit::leftPaneWidth(total, fraction);
        QCOMPARE(width, left);
        QCOMPARE(canvasPaneSplit::threadPaneWidth(total, width), thread);
    }

    void dragFraction_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("fraction");
        // With no width there is nothing to divide by, so the default fraction is returned.
        QTest::newRow("no width: the default") << 0.0 << 300.0 << 0.53;
        QTest::newRow("negative width: the default") << -1.0 << 300.0 << 0.53;
        // The position is held to the pane limits first and then divided by the total: 100 becomes
        // 520, giving 520 / 1200. The stored fraction is thus one the split can really show at
        // this width.
        QTest::newRow("1200, far left") << 1200.0 << 100.0 << 520.0 / 1200;
        QTest::newRow("1200, far right") << 1200.0 << 1100.0 << 760.0 / 1200;
        QTest::newRow("1200, in range") << 1200.0 << 600.0 << 0.5;
        QTest::newRow("1200, left of the window") << 1200.0 << -50.0 << 520.0 / 1200;
        // Below 440 the left pane has no width, so wherever the handle is dragged the fraction is
        // 0.
        QTest::newRow("400, at the handle") << 400.0 << 0.5 << 0.0;
        QTest::newRow("440, anywhere") << 440.0 << 300.0 << 0.0;
        QTest::newRow("800, left") << 800.0 << 100.0 << 360.0 / 800;
        QTest::newRow("800, right") << 800.0 << 700.0 << 360.0 / 800;
        QTest::newRow("960, left") << 960.0 << 10.0 << 520.0 / 960;
        // Dragging is bound by the widths alone: 3500 is under 4000 - 440 = 3560, so 0.875 is
        // kept. The limit of 0.75 applies only to accessibility steps.
        QTest::newRow("not limited to 0.75") << 4000.0 << 3500.0 << 3500.0 / 4000;
    }
    void dragFraction()
    {
        QFETCH(double, total);
        QFETCH(double, x);
        QFETCH(double, fraction);
        QCOMPARE(canvasPaneSplit::paneFraction(total, x), fraction);
    }

    // A fraction of 0 stored by a drag in a narrow split shows the minimum once the split is wide.
    void narrowDragThenWide()
    {
        const double stored = canvasPaneSplit::paneFraction(400, 0.5);
        QCOMPARE(stored, 0.0);
        QCOMPARE(canvasPaneSplit::leftPaneWidth(960, stored), 520.0);
        QCOMPARE(canvasPaneSplit::leftPaneWidth(1300, stored), 520.0);
    }

    void accessibilityStep_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<canvasPaneSplit::Adjustment>("adjustment");
        QTest::addColumn<double>("result");
        // A step is 0.04 in either direction.
        QTest::newRow("up") << 0.53 << canvasPaneSplit::Adjustment::increment << 0.57;
        QTest::newRow("down") << 0.53 << canvasPaneSplit::Adjustment::decrement << 0.49;
        // The step is taken first and the result then held between 0.25 and 0.75: 0.8 - 0.04 =
        // 0.76 becomes 0.75. Limiting first would give 0.71.
        QTest::newRow("0.8 down is pulled in") << 0.8 << canvasPaneSplit::Adjustment::decrement << 0.75;
        QTest::newRow("0.8 up is pulled in") << 0.8 << canvasPaneSplit::Adjustment::increment << 0.75;
        QTest::newRow("0.74 up stops at the top") << 0.74 << canvasPaneSplit::Adjustment::increment << 0.75;
        QTest::newRow("0.27 down stops at the bottom") << 0.27 << canvasPaneSplit::Adjustment::decrement << 0.25;
        // Zero is a fraction that a narrow drag can store; one step up gives 0.04, which is raised
        // to 0.25.
        QTest::newRow("0 up is pulled in") << 0.0 << canvasPaneSplit::Adjustment::increment << 0.25;
        QTest::newRow("at the top") << 0.75 << canvasPaneSplit::Adjustment::increment << 0.75;
        QTest::newRow("at the bottom") << 0.25 << canvasPaneSplit::Adjustment::decrement << 0.25;
    }
    void accessibilityStep()
    {
        QFETCH(double, fraction);
        QFETCH(canvasPaneSplit::Adjustment, adjustment);
        QFETCH(double, result);
        // Seventeen digits are enough to tell any two doubles apart, so a failure shows even a
        // small rounding difference.
        QVERIFY2(qFuzzyCompare(canvasPaneSplit::adjustedFraction(fraction, adjustment), result),
                 qPrintable(QString::number(canvasPaneSplit::adjustedFraction(fraction, adjustment), 'g', 17)));
    }

    void percentValue_data()
    {
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("percent");
        QTest::newRow("53") << 530.0 << 1000.0 << 53;
        QTest::newRow("52.9 truncates") << 529.0 << 1000.0 << 52;
        QTest::newRow("99.99 truncates") << 999.9 << 1000.0 << 99;
        // In doubles 0.29 * 100 comes out just under 29, so plain truncation would give 28. The
        // function has to absorb that error and still cut 52.9 down to 52; 0.57 in the next row
        // behaves the same way.
        QTest::newRow("a whole share stays whole") << 290.0 << 1000.0 << 29;
        QTest::newRow("another whole share") << 570.0 << 1000.0 << 57;
        QTest::newRow("1200 at 0.53") << 636.0 << 1200.0 << 53;
        QTest::newRow("no width") << 0.0 << 0.0 << 0;
        // The divisor is at least 1, so 0.5 of 0.5 gives 50 and not 100. The same floor keeps the
        // row above from dividing by zero.
        QTest::newRow("width below one counts as one") << 0.5 << 0.5 << 50;
    }
    void percentValue()
    {
        QFETCH(double, left);
        QFETCH(double, total);
        QFETCH(int, percent);
        QCOMPARE(canvasPaneSplit::percentValue(left, total), percent);
    }

    void learningThread_data()
    {
        using namespace tst_canvasworkspacelayout;
        QTest::addColumn<ThreadQuestions>("questions");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QList<int>>("thread");
        // 1 ─ 2 ─ 4 ─ 6, 1 ─ 3, and a separate tree 5 ─ 7.
        const ThreadQuestions forest{{question(6, 4), question(1), question(7, 5), question(2, 1),
                                           question(5), question(3, 1), question(4, 2)}};
        // From the selected question the walk goes up to the root and then takes the root's whole
        // tree, so side branch 3 is included. The input is shuffled, and the result must come back
        // in creation order.
        QTest::newRow("deep follow-up: the whole tree") << forest << 6 << QList<int>{1, 2, 3, 4, 6};
        QTest::newRow("the root: the whole tree") << forest << 1 << QList<int>{1, 2, 3, 4, 6};
        QTest::newRow("a side branch") << forest << 3 << QList<int>{1, 2, 3, 4, 6};
        QTest::newRow("the other tree") << forest << 7 << QList<int>{5, 7};
        QTest::newRow("nothing selected") << forest << 0 << QList<int>{};
        QTest::newRow("a question that is gone") << forest << 99 << QList<int>{};
        // Questions 11 and 12 share minute 5 and arrive with 12 first, so only the tie rule can
        // put 11 ahead.
        QTest::newRow("same creation time: by id text")
            << ThreadQuestions{{question(12, 10, 5), question(10, std::nullopt, 1), question(11, 10, 5)}} << 12
            << QList<int>{10, 11, 12};
        // The climb from 3 goes to 2, then 1, then back to 2, where it must stop; collecting the
        // tree must not loop or repeat a question either.
        QTest::newRow("a cycle ends")
            << ThreadQuestions{{question(1, 2), question(2, 1), question(3, 2)}} << 3 << QList<int>{1, 2, 3};
        // Question 2 acts as the root because its parent 50 is absent. Question 4 has no link to
        // it and stays out.
        QTest::newRow("a parent that is not loaded ends the walk")
            << ThreadQuestions{{question(2, 50), question(3, 2), question(4)}} << 3 << QList<int>{2, 3};
        QTest::newRow("a question that is its own parent")
            << ThreadQuestions{{question(1, 1), question(2, 1)}} << 2 << QList<int>{1, 2};
    }
    void learningThread()
    {
        using namespace tst_canvasworkspacelayout;
        QFETCH(ThreadQuestions, questions);
        QFETCH(int, selected);
        QFETCH(QList<int>, thread);
        // Zero stands for no selection, so no test question may be selected by that number.
        const std::optional<QUuid> id = selected ? std::optional(test::uuidN(selected)) : std::nullopt;
        QCOMPARE(numbers(learningRecordThread(questions.questions, id)), thread);
    }
};

TOVAN_TEST(CanvasWorkspaceLayoutTest)
#include "tst_CanvasWorkspaceLayout.moc"
