/*
 * Checks line wrapping twice: first as pure arithmetic through the static FlowLayout::arrange(),
 * then through a real layout with widgets. The table gives a width, item sizes and the expected
 * offsets and total size, with a spacing of 8 both between items and between lines. The widget
 * test then shows that heightForWidth(), sizeHint() and setGeometry() agree with that arithmetic.
 */
#include "TestRegistry.h"

#include "assessments/view/FlowLayout.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <optional>

using tovan::FlowLayout;

// Makes the type known to Qt's meta-type system, through which the test table stores its "width"
// column.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// Gives a braced list its type, since a bare braced list cannot be an operand of <<.
QList<QSizeF> sizes(std::initializer_list<QSizeF> list) { return QList<QSizeF>(list); }
} // namespace

class QuizFlowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void arrange_data()
    {
        QTest::addColumn<std::optional<double>>("width");
        QTest::addColumn<QList<QSizeF>>("items");
        QTest::addColumn<QList<QPointF>>("offsets");
        QTest::addColumn<QSizeF>("size");

        QTest::newRow("nothing") << std::optional<double>(300) << QList<QSizeF>{} << QList<QPointF>{} << QSizeF(300, 0);
        QTest::newRow("nothing, no width") << std::optional<double>() << QList<QSizeF>{} << QList<QPointF>{}
                                           << QSizeF(600, 0);
        // 600 wide without a width: three 190-wide chips fit (190 + 8 + 190 + 8 + 190 = 586), a fourth wraps.
        QTest::newRow("no width is 600") << std::optional<double>()
                                         << sizes({{190, 29}, {190, 29}, {190, 29}, {190, 29}})
                                         << QList<QPointF>{{0, 0}, {198, 0}, {396, 0}, {0, 37}} << QSizeF(600, 66);
        // 100 + 8 + 92 = 200: exactly the limit stays on the line.
        QTest::newRow("exact fit stays") << std::optional<double>(200) << sizes({{100, 29}, {92, 29}})
                                         << QList<QPointF>{{0, 0}, {108, 0}} << QSizeF(200, 29);
        // 100 + 8 + 93 = 201 exceeds 200, so the second item starts a line at 29 + 8 = 37, and the
        // height is 37 + 29 = 66.
        QTest::newRow("one point over wraps") << std::optional<double>(200) << sizes({{100, 29}, {93, 29}})
                                              << QList<QPointF>{{0, 0}, {0, 37}} << QSizeF(200, 66);
        // An item wider than the line is still placed, at the start and without a blank line
        // before it; the reported width stays 120.
        QTest::newRow("over-wide item alone, first") << std::optional<double>(120) << sizes({{300, 29}})
                                                     << QList<QPointF>{{0, 0}} << QSizeF(120, 29);
        QTest::newRow("over-wide item alone, between") << std::optional<double>(120)
                                                       << sizes({{50, 29}, {300, 29}, {50, 29}})
                                                       << QList<QPointF>{{0, 0}, {0, 37}, {0, 74}} << QSizeF(120, 103);
        // Each line as tall as its tallest item; the next line starts spacing below it.
        QTest::newRow("mixed heights") << std::optional<double>(200)
                                       << sizes({{90, 20}, {90, 40}, {90, 10}, {90, 29}})
                                       << QList<QPointF>{{0, 0}, {98, 0}, {0, 48}, {98, 48}} << QSizeF(200, 77);
        QTest::newRow("width reported, not content") << std::optional<double>(500) << sizes({{40, 29}})
                                                     << QList<QPointF>{{0, 0}} << QSizeF(500, 29);
        // Zero is a real width and must not be taken for a missing one, which would give 600 and
        // put both items on one line.
        QTest::newRow("zero width: one item a line") << std::optional<double>(0) << sizes({{40, 29}, {40, 29}})
                                                     << QList<QPointF>{{0, 0}, {0, 37}} << QSizeF(0, 66);
    }

    void arrange()
    {
        QFETCH(std::optional<double>, width);
        QFETCH(QList<QSizeF>, items);
        QFETCH(QList<QPointF>, offsets);
        QFETCH(QSizeF, size);
        const FlowLayout::Arrangement a = FlowLayout::arrange(width, items, 8);
        QCOMPARE(a.offsets, offsets);
        QCOMPARE(a.size, size);
    }

    // The layout places its widgets where the pass says, at their ideal sizes, and asks for the
    // height the pass gives for a width.
    void layoutPlacesWidgetsFromThePass()
    {
        QWidget host;
        auto* flow = new FlowLayout(8, &host);
        QList<QWidget*> items;
        for (int w : {120, 90, 150}) {
            auto* item = new QWidget(&host);
            // A plain QWidget has no size hint of its own; the fixed size gives the layout a
            // definite one to work with.
            item->setFixedSize(w, 29);
            flow->addWidget(item);
            items.append(item);
        }
        // 120 + 8 + 90 = 218 fits into 230, but adding 8 + 150 gives 376, so there are two lines:
        // 29 + 8 + 29 = 66.
        QCOMPARE(flow->heightForWidth(230), 66);
        // With no width given the limit is 600, and the 376 points of content stay on one line of
        // 29.
        QCOMPARE(flow->sizeHint(), QSize(600, 29));
        // Offsets count from the rectangle's corner, not the host's: the second item lands at 10 +
        // 120 + 8 = 138, the third at 5 + 29 + 8 = 42 from the top.
        flow->setGeometry(QRect(10, 5, 230, 66));
        QCOMPARE(items[0]->geometry(), QRect(10, 5, 120, 29));
        QCOMPARE(items[1]->geometry(), QRect(138, 5, 90, 29));
        QCOMPARE(items[2]->geometry(), QRect(10, 42, 150, 29));
    }
};

TOVAN_TEST(QuizFlowLayoutTest)
#include "tst_QuizFlowLayout.moc"
