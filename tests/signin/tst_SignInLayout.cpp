/*
 * Checks the layout arithmetic of the sign-in screens by calling its functions directly, with no
 * window or widget created. Most checks come in pairs: the slot ending in _data fills a table, and
 * the slot of the same name runs once per row, fetching its columns by name. A column name must
 * therefore match in both, and so must its type. The expected figures are worked out by hand in
 * the rows, and the last slot checks the question table itself.
 */
#include "TestRegistry.h"

#include "app/signin/SignInLayout.h"

#include <QTest>

namespace tovan::signin {
// QCOMPARE finds this by argument-dependent lookup, so it has to stay in the enum's own namespace.
// QTest frees the returned text with delete[], which is why a copy from qstrdup is returned and
// not the literal.
char* toString(GardenBubbleSide side)
{
    return qstrdup(side == GardenBubbleSide::right ? "right" : "left");
}
} // namespace tovan::signin

namespace signinlayouttest {
// An absolute tolerance, for values reached by multiplying or dividing fractions, where the last
// bits may differ from the literal in the row.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}
} // namespace signinlayouttest

class SignInLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void welcomeHeadlineSize_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("size");
        // The slope is (width - 64) / 19, so 560 gives 496 / 19, about 26.1.
        QTest::newRow("minimum width") << 560.0 << (560.0 - 64) / 19;
        QTest::newRow("just below the cap") << 709.0 << (709.0 - 64) / 19;
        // The slope meets the cap exactly here: (710 - 64) / 19 = 646 / 19 = 34. The row for 709
        // gives about 33.95, so the two rows together fix the point where the cap takes over.
        QTest::newRow("reaches 34 at 710") << 710.0 << 34.0;
        QTest::newRow("capped beyond") << 1400.0 << 34.0;
        // The slope alone would give (40 - 64) / 19, about -1.3, which is no usable font size, so
        // the result is held at 1.
        QTest::newRow("never below one pixel") << 40.0 << 1.0;
    }
    void welcomeHeadlineSize()
    {
        QFETCH(double, width);
        QFETCH(double, size);
        QVERIFY2(signinlayouttest::near(tovan::signin::welcomeHeadlineSize(width), size),
                 qPrintable(QString::number(tovan::signin::welcomeHeadlineSize(width))));
    }

    void arrangement_data()
    {
        QTest::addColumn<QSizeF>("offered");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<double>("column");
        QTest::addColumn<QSizeF>("garden");
        // One pixel below the switch to the wide form. The narrow form gives the fixed maxima, 350
        // for the text and 400 × 450 for the garden, since 779 leaves room for both.
        QTest::newRow("779 is narrow") << QSizeF(779, 680) << false << 350.0 << QSizeF(400, 450);
        // The wide form takes 128 off the width and splits the rest 43 to 57: 780 - 128 = 652,
        // giving about 280.4 and 371.6. The height is 680 - 64 = 616, capped at 560.
        QTest::newRow("780 is wide") << QSizeF(780, 680) << true << 652 * 0.43 << QSizeF(652 * 0.57, 560);
        QTest::newRow("781 is wide") << QSizeF(781, 680) << true << 653 * 0.43 << QSizeF(653 * 0.57, 560);
        // Neither cap applies here: 900 - 128 = 772 splits into 331.96 and 440.04, and the height
        // is 500 - 64 = 436.
        QTest::newRow("900 wide") << QSizeF(900, 500) << true << 331.96 << QSizeF(440.04, 436);
        // Uncapped, 1400 - 128 = 1272 would split into about 547 and 725, so this row proves the
        // limits of 350 and 480.
        QTest::newRow("1400 capped") << QSizeF(1400, 800) << true << 350.0 << QSizeF(480, 560);
        QTest::newRow("narrow at the minimum width") << QSizeF(560, 440) << false << 350.0 << QSizeF(400, 450);
        // Below the fixed maxima both parts take the width less 64, so 380 gives 316, while the
        // garden keeps its height of 450.
        QTest::newRow("narrow and slim") << QSizeF(380, 440) << false << 316.0 << QSizeF(316, 450);
    }
    void arrangement()
    {
        QFETCH(QSizeF, offered);
        QFETCH(bool, wide);
        QFETCH(double, column);
        QFETCH(QSizeF, garden);
        const auto a = tovan::signin::signInArrangement(offered);
        QCOMPARE(a.wide, wide);
        QVERIFY2(std::abs(a.textColumnWidth - column) < 1e-6, qPrintable(QString::number(a.textColumnWidth)));
        QVERIFY2(std::abs(a.garden.width() - garden.width()) < 1e-6, qPrintable(QString::number(a.garden.width())));
        QVERIFY2(std::abs(a.garden.height() - garden.height()) < 1e-6, qPrintable(QString::number(a.garden.height())));
    }

    void gardenCardSize_data()
    {
        QTest::addColumn<QSizeF>("offered");
        QTest::addColumn<double>("card");
        // The figures fit a card of nine tenths of the smaller of the width and the height less
        // 120: here 0.9 × 500 = 450, against 540 from the width. In the next row the width
        // decides, 0.9 × 300 = 270.
        QTest::newRow("height bound") << QSizeF(600, 620) << 450.0;
        QTest::newRow("width bound") << QSizeF(300, 620) << 270.0;
        QTest::newRow("exactly 120 high") << QSizeF(600, 120) << 0.0;
        // The height less 120 is negative here, and the card must stop at 0 and not get a negative
        // size.
        QTest::newRow("lower than 120") << QSizeF(600, 80) << 0.0;
    }
    void gardenCardSize()
    {
        QFETCH(QSizeF, offered);
        QFETCH(double, card);
        QCOMPARE(tovan::signin::gardenCardSize(offered), card);
    }

    void markerCentres_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QPointF>("centre");
        // Centres scale with the card. At 450, row 0 sits at 0.33 and 0.27 of the side, which is
        // 148.5 and 121.5.
        QTest::newRow("row 0") << 0 << QPointF(148.5, 121.5);
        QTest::newRow("row 1") << 1 << QPointF(297, 54);
        QTest::newRow("row 2") << 2 << QPointF(342, 216);
        QTest::newRow("row 3") << 3 << QPointF(148.5, 274.5);
        QTest::newRow("row 4") << 4 << QPointF(342, 355.5);
    }
    void markerCentres()
    {
        QFETCH(int, row);
        QFETCH(QPointF, centre);
        const auto c = tovan::signin::gardenMarkerCentre(row, 450);
        // The result may be empty, and QVERIFY leaves the slot on failure, so this line guards the
        // dereferences below.
        QVERIFY(c);
        QVERIFY(signinlayouttest::near(c->x(), centre.x()) && signinlayouttest::near(c->y(), centre.y()));
    }

    void markerCentreOutsideTheTable()
    {
        // The indices just outside 0 to 4 must give an empty result, not a read beyond the table.
        QVERIFY(!tovan::signin::gardenMarkerCentre(-1, 450));
        QVERIFY(!tovan::signin::gardenMarkerCentre(5, 450));
    }

    void bubbleWidth_data()
    {
        QTest::addColumn<double>("garden");
        QTest::addColumn<double>("bubble");
        QTest::newRow("narrower than 268") << 200.0 << 184.0;
        // The bubble is the garden's width less 16 until it reaches 252: 267 gives 251, and from
        // 268 on it stays at 252.
        QTest::newRow("267") << 267.0 << 251.0;
        QTest::newRow("268") << 268.0 << 252.0;
        QTest::newRow("wide") << 480.0 << 252.0;
    }
    void bubbleWidth()
    {
        QFETCH(double, garden);
        QFETCH(double, bubble);
        QCOMPARE(tovan::signin::gardenBubbleWidth(garden), bubble);
    }

    void placement_data()
    {
        using tovan::signin::GardenBubbleSide;
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<QSizeF>("bubble");
        QTest::addColumn<QSizeF>("bounds");
        QTest::addColumn<GardenBubbleSide>("side");
        QTest::addColumn<QPointF>("origin");
        // Bounds 480 × 600 throughout unless the row says otherwise.
        QTest::newRow("right, centred on the circle")
            << QRectF(100, 200, 36, 36) << QSizeF(252, 120) << QSizeF(480, 600) << GardenBubbleSide::right
            << QPointF(140, 158);
        // The bubble's right edge stops 4 short of the circle: 340 - 4 - 252 = 84. The circle's
        // middle is at y 218, so a height of 120 puts the top at 218 - 60 = 158.
        QTest::newRow("left, centred on the circle")
            << QRectF(340, 200, 36, 36) << QSizeF(252, 120) << QSizeF(480, 600) << GardenBubbleSide::left
            << QPointF(84, 158);
        // The circle's middle, 222 + 18 = 240, is exactly half of 480. Only a middle left of the
        // centre opens to the right.
        QTest::newRow("exactly at the middle goes left")
            << QRectF(222, 200, 36, 36) << QSizeF(100, 120) << QSizeF(480, 600) << GardenBubbleSide::left
            << QPointF(118, 158);
        QTest::newRow("too near the top moves down to 8")
            << QRectF(100, 10, 36, 36) << QSizeF(252, 120) << QSizeF(480, 600) << GardenBubbleSide::right
            << QPointF(140, 8);
        // Centring would give 578 - 60 = 518, but the lowest allowed top is 600 - 120 - 8 = 472.
        QTest::newRow("too near the bottom moves up to 8 above it")
            << QRectF(100, 560, 36, 36) << QSizeF(252, 120) << QSizeF(480, 600) << GardenBubbleSide::right
            << QPointF(140, 472);
        // Beside the circle the bubble would start at 240 and end at 492, so it is moved to 480 -
        // 252 - 8 = 220, over the circle. The side still reads right, as it depends on the circle
        // alone.
        QTest::newRow("no room on the right is pushed left")
            << QRectF(200, 200, 36, 36) << QSizeF(252, 120) << QSizeF(480, 600) << GardenBubbleSide::right
            << QPointF(220, 158);
        QTest::newRow("no room on the left is pushed right")
            << QRectF(260, 200, 36, 36) << QSizeF(252, 120) << QSizeF(480, 600) << GardenBubbleSide::left
            << QPointF(8, 158);
        // Keeping 8 free at the far edge would need 250 - 300 - 8 = -58. The near margin wins over
        // that, so the start of the bubble stays in view.
        QTest::newRow("too big for both margins: left and top win")
            << QRectF(100, 100, 36, 36) << QSizeF(300, 300) << QSizeF(250, 250) << GardenBubbleSide::right
            << QPointF(8, 8);
    }
    void placement()
    {
        using tovan::signin::GardenBubbleSide;
        QFETCH(QRectF, anchor);
        QFETCH(QSizeF, bubble);
        QFETCH(QSizeF, bounds);
        QFETCH(GardenBubbleSide, side);
        QFETCH(QPointF, origin);
        QCOMPARE(tovan::signin::gardenBubbleSide(anchor, bounds), side);
        QCOMPARE(tovan::signin::gardenAnswerPlacement(anchor, bubble, bounds), origin);
    }

    void table()
    {
        const auto& rows = tovan::signin::gardenQuestions();
        // The size comes first because a failure returns here, before the indexed reads below
        // could run past the end.
        QCOMPARE(rows.size(), 5);
        const QStringList subjects{"BIOLOGY", "HISTORY", "PHYSICS", "COMPUTER SCIENCE", "ECONOMICS"};
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i].subject, subjects[i]);
        QVERIFY(rows[0].answer.contains(QStringLiteral("cell\u2019s")));
        QVERIFY(rows[1].answer.startsWith(
            QStringLiteral("Rival generals, civil wars, and struggles over power weakened its institutions. ")));
        QVERIFY(rows[1].answer.contains(QStringLiteral("Augustus")));
        QCOMPARE(rows[4].question, QStringLiteral("What makes a currency valuable?"));
        // The table holds fractions of the card's side: 0.76 and 0.48 of 450 are the 342 and 216
        // expected for row 2 in the marker centres.
        QCOMPARE(QPointF(rows[2].x, rows[2].y), QPointF(0.76, 0.48));
    }
};

TOVAN_TEST(SignInLayoutTest)
#include "tst_SignInLayout.moc"
