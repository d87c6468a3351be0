#include "TestRegistry.h"

#include "ui-kit/CanvasCardKeyboard.h"

#include <QTest>

using namespace tovan;

namespace tst_canvascarddirections {

QUuid card(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// Five cards 100 × 60 (view points):
//   1 (0,0)      2 (200,0)                 5 (700,20)
//   3 (0,200)        4 (260,220)
// 6 sits far down and to the left.
QList<QPair<QUuid, QRectF>> cards()
{
    return {{card(1), {0, 0, 100, 60}},   {card(2), {200, 0, 100, 60}},  {card(3), {0, 200, 100, 60}},
            {card(4), {260, 220, 100, 60}}, {card(5), {700, 20, 100, 60}}, {card(6), {-900, 400, 100, 60}}};
}

} // namespace tst_canvascarddirections

using namespace tst_canvascarddirections;

class tst_CanvasCardDirections : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The card straight that way wins over a nearer one off the line; without any within a quarter
    // turn, the nearest on that side; none when nothing lies that way.
    void nearestCardThatWay_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to"); // 0: none
        QTest::newRow("right along the row") << 1 << int(Qt::Key_Right) << 2;
        QTest::newRow("right past a gap") << 2 << int(Qt::Key_Right) << 5;
        QTest::newRow("left back") << 2 << int(Qt::Key_Left) << 1;
        QTest::newRow("down the column") << 1 << int(Qt::Key_Down) << 3;
        QTest::newRow("down, a little aside") << 2 << int(Qt::Key_Down) << 4;
        QTest::newRow("up, a little aside") << 4 << int(Qt::Key_Up) << 2;
        QTest::newRow("right from the lower row") << 3 << int(Qt::Key_Right) << 4;
        QTest::newRow("down from the far right: nearest on that side") << 5 << int(Qt::Key_Down) << 4;
        QTest::newRow("left from the lower row: far, but that way") << 3 << int(Qt::Key_Left) << 6;
        QTest::newRow("nothing above") << 1 << int(Qt::Key_Up) << 0;
        QTest::newRow("nothing to the right") << 5 << int(Qt::Key_Right) << 0;
        QTest::newRow("not an arrow") << 1 << int(Qt::Key_Return) << 0;
    }
    void nearestCardThatWay()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        const std::optional<QUuid> found = CanvasCardKeyboard::nearestCard(card(from), key, cards());
        QCOMPARE(found, to ? std::optional(card(to)) : std::nullopt);
    }

    void anUnknownOrLoneCardGoesNowhere()
    {
        QCOMPARE(CanvasCardKeyboard::nearestCard(card(9), Qt::Key_Right, cards()), std::nullopt);
        QCOMPARE(CanvasCardKeyboard::nearestCard(card(1), Qt::Key_Right, {{card(1), {0, 0, 10, 10}}}), std::nullopt);
    }

    // The content moves just enough to show the card with the margin; a card larger than the room
    // shows its top-left corner.
    void panToShow_data()
    {
        QTest::addColumn<QRectF>("card");
        QTest::addColumn<QPointF>("pan");
        QTest::newRow("inside") << QRectF(100, 100, 100, 50) << QPointF(0, 0);
        QTest::newRow("off the right") << QRectF(950, 100, 100, 50) << QPointF(-74, 0);
        QTest::newRow("off the left and top") << QRectF(-300, -20, 100, 50) << QPointF(324, 44);
        QTest::newRow("below") << QRectF(100, 700, 100, 50) << QPointF(0, -174);
        QTest::newRow("wider than the room") << QRectF(-50, 100, 2000, 50) << QPointF(74, 0);
        QTest::newRow("at the margin") << QRectF(24, 24, 100, 50) << QPointF(0, 0);
    }
    void panToShow()
    {
        QFETCH(QRectF, card);
        QFETCH(QPointF, pan);
        QCOMPARE(CanvasCardKeyboard::panToShow(card, QRectF(0, 0, 1000, 600), 24), pan);
    }
};

TOVAN_TEST(tst_CanvasCardDirections)
#include "tst_CanvasCardDirections.moc"
