/*
 * Checks the size and position arithmetic of the dropdown menu without showing a widget. The
 * helper builds a menu configuration from a few numbers; the measuring tests hand it to the
 * geometry together with a trigger width and compare the sizes, while the placement test sets the
 * sizes by hand and asks where the panel goes. The data tables feed the test functions by column
 * name, so the values of a row must follow the addColumn calls in order and type. The last test
 * settles which configuration edits count as a layout change.
 */
#include "TestRegistry.h"

#include "ui-kit/TovanDropdownMenuGeometry.h"

#include <QTest>

using namespace tovan;

namespace {
// A preferred size of 0 leaves the configuration's own default in place, while maxRows is passed
// on unchanged, so caps of 0 and below reach the measuring code. clearDetail has an effect only
// together with clear.
TovanDropdownMenuConfiguration configuration(int options, int detailedOption, bool clear, bool clearDetail, int maxRows,
                                             double preferredWidth, double preferredRow, double padding)
{
    TovanDropdownMenuConfiguration c;
    for (int i = 0; i < options; ++i) {
        TovanDropdownMenuOption o;
        o.id = QStringLiteral("o%1").arg(i);
        o.title = QStringLiteral("Option %1").arg(i);
        // With -1 neither branch is taken and the detail stays untouched. With -2 no index
        // matches, so the second branch runs for each option.
        if (i == detailedOption)
            o.detail = QStringLiteral("More");
        else if (detailedOption == -2)
            o.detail = QString(); // empty detail counts as none
        c.options.append(o);
    }
    if (clear) {
        TovanDropdownMenuOption o;
        o.id = QStringLiteral("clear");
        o.title = QStringLiteral("All");
        if (clearDetail)
            o.detail = QStringLiteral("Every one");
        c.clearOption = o;
    }
    c.maximumVisibleRows = maxRows;
    if (preferredWidth > 0)
        c.preferredMenuWidth = preferredWidth;
    if (preferredRow > 0)
        c.preferredRowHeight = preferredRow;
    c.menuOuterPadding = padding;
    return c;
}
} // namespace

class DropdownGeometryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void measure_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("detailed"); // index of the option with a detail, -1 none, -2 all empty
        QTest::addColumn<bool>("clear");
        QTest::addColumn<bool>("clearDetail");
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<double>("preferredWidth");
        QTest::addColumn<double>("preferredRow");
        QTest::addColumn<double>("triggerWidth");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("row");
        QTest::addColumn<double>("clearRow");
        QTest::addColumn<double>("separator");
        QTest::addColumn<int>("visible");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("scroller");

        //                                        opts det  clear  cdet  max  pw    pr    tw      W      R     C     S   V   H       scroll
        QTest::newRow("nothing at all") << 0 << -1 << false << false << 8 << 0.0 << 0.0 << 180.0 << 240.0 << 30.0 << 0.0 << 0.0 << 0 << 8.0 << false;
        // The height is 8 for the padding above and below, plus clear row, separator and visible
        // rows times row height. Without options there is nothing to separate, so this gives 8 +
        // 30 = 38.
        QTest::newRow("only a clear row") << 0 << -1 << true << false << 8 << 0.0 << 0.0 << 180.0 << 240.0 << 30.0 << 30.0 << 0.0 << 0 << 38.0 << false;
        // The detail raises the clear row to 48 while the options stay at 30: 8 + 48 + 9 + 2 * 30
        // = 125.
        QTest::newRow("clear row with detail") << 2 << -1 << true << true << 8 << 0.0 << 0.0 << 180.0 << 240.0 << 30.0 << 48.0 << 9.0 << 2 << 125.0 << false;
        // A cap below one still shows one row, 8 + 30 = 38, and the scroller reaches the other
        // two.
        QTest::newRow("max rows 0") << 3 << -1 << false << false << 0 << 0.0 << 0.0 << 180.0 << 240.0 << 30.0 << 0.0 << 0.0 << 1 << 38.0 << true;
        QTest::newRow("max rows negative") << 3 << -1 << false << false << -4 << 0.0 << 0.0 << 180.0 << 240.0 << 30.0 << 0.0 << 0.0 << 1 << 38.0 << true;
        QTest::newRow("eight of eight") << 8 << -1 << false << false << 8 << 0.0 << 0.0 << 180.0 << 240.0 << 30.0 << 0.0 << 0.0 << 8 << 248.0 << false;
        // The ninth option changes the scroller but not the height, which stays at 8 + 8 * 30 =
        // 248.
        QTest::newRow("eight of nine") << 9 << -1 << false << false << 8 << 0.0 << 0.0 << 180.0 << 240.0 << 30.0 << 0.0 << 0.0 << 8 << 248.0 << true;
        QTest::newRow("preferred row 34") << 2 << -1 << false << false << 8 << 0.0 << 34.0 << 180.0 << 240.0 << 34.0 << 0.0 << 0.0 << 2 << 76.0 << false;
        // One detail lifts both options to 48, above the preferred 34, because the options share
        // one row height: 8 + 2 * 48 = 104.
        QTest::newRow("preferred row 34, one detail") << 2 << 1 << false << false << 8 << 0.0 << 34.0 << 180.0 << 240.0 << 48.0 << 0.0 << 0.0 << 2 << 104.0 << false;
        QTest::newRow("empty details are none") << 2 << -2 << false << false << 8 << 0.0 << 0.0 << 180.0 << 240.0 << 30.0 << 0.0 << 0.0 << 2 << 68.0 << false;
        // A preference of 120 is raised to 160, and the 180 wide trigger does not widen it
        // further. Without a preference the width is 240, or the trigger's width if that is
        // larger, as in the next row.
        QTest::newRow("preferred width 120") << 1 << -1 << false << false << 8 << 120.0 << 0.0 << 180.0 << 160.0 << 30.0 << 0.0 << 0.0 << 1 << 38.0 << false;
        QTest::newRow("wide trigger") << 1 << -1 << false << false << 8 << 0.0 << 0.0 << 300.0 << 300.0 << 30.0 << 0.0 << 0.0 << 1 << 38.0 << false;
        // The preferred 200 holds although the trigger is 240 wide. The height is 8 + 34 + 9 + 8 *
        // 34 = 323; with no options the next row drops the separator too and keeps 8 + 34 = 42.
        QTest::newRow("notebook filter, nine") << 9 << -1 << true << false << 8 << 200.0 << 34.0 << 240.0 << 200.0 << 34.0 << 34.0 << 9.0 << 8 << 323.0 << true;
        QTest::newRow("notebook filter, none") << 0 << -1 << true << false << 8 << 200.0 << 34.0 << 240.0 << 200.0 << 34.0 << 34.0 << 0.0 << 0 << 42.0 << false;
    }
    void measure()
    {
        QFETCH(int, options);
        QFETCH(int, detailed);
        QFETCH(bool, clear);
        QFETCH(bool, clearDetail);
        QFETCH(int, maxRows);
        QFETCH(double, preferredWidth);
        QFETCH(double, preferredRow);
        QFETCH(double, triggerWidth);
        const auto g = TovanDropdownMenuGeometry::measure(
            configuration(options, detailed, clear, clearDetail, maxRows, preferredWidth, preferredRow, 4), triggerWidth);
        // QTEST finds the expected value in the named column of the current row, so these columns
        // need no QFETCH.
        QTEST(g.width, "width");
        QTEST(g.rowHeight, "row");
        QTEST(g.clearRowHeight, "clearRow");
        QTEST(g.separatorHeight, "separator");
        QTEST(g.visibleRows, "visible");
        QTEST(g.contentHeight, "height");
        QTEST(g.showsScroller(), "scroller");
        QCOMPARE(g.panelSize(), QSizeF(g.width + 24, g.contentHeight + 24));
    }

    void cardParts()
    {
        const auto g = TovanDropdownMenuGeometry::measure(configuration(9, -1, true, false, 8, 200, 34, 4), 240);
        QCOMPARE(g.clearRowRect(), QRectF(0, 4, 200, 34));
        // The separator's 9 are a line of 1 with 4 above and below: the clear row ends at 38, the
        // line sits at 42 and the options start at 47. They end at 319, which leaves the padding
        // of 4 in the 323 high card.
        QCOMPARE(g.separatorRect(), QRectF(10, 42, 180, 1));
        QCOMPARE(g.optionsRect(), QRectF(0, 47, 200, 272));
    }

    void placement_data()
    {
        QTest::addColumn<QRectF>("trigger");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<bool>("above");
        QTest::addColumn<bool>("hasScreen");
        QTest::addColumn<QPointF>("origin");
        // Card 240 × 100 (panel 264 × 124); screen (0, 0, 1000, 800).
        QTest::newRow("below, leading") << QRectF(100, 100, 180, 36) << false << false << true << QPointF(88, 128);
        // The card keeps a gap of 4 to the trigger and the panel starts 12 before the card, so y
        // is 136 + 4 - 12 = 128. Trailing aligns the right edges: 880 - 240 - 12 = 628.
        QTest::newRow("below, trailing") << QRectF(700, 100, 180, 36) << true << false << true << QPointF(628, 128);
        // Below, the card would reach from 780 to 880 and leave the screen, so it goes above: 740
        // - 4 - 100 - 12 = 624.
        QTest::newRow("automatic near the bottom opens above") << QRectF(100, 740, 180, 36) << false << false << true
                                                               << QPointF(88, 624);
        // The panel ends at 676 + 124 = 800, exactly on the screen edge, which still counts as
        // fitting.
        QTest::newRow("automatic just fits below") << QRectF(100, 648, 180, 36) << false << false << true << QPointF(88, 676);
        QTest::newRow("above") << QRectF(100, 400, 180, 36) << false << true << true << QPointF(88, 284);
        // Above, the card would start at 10 - 4 - 100 = -94, so the requested side gives way to 46
        // + 4 - 12 = 38.
        QTest::newRow("above near the top opens below") << QRectF(100, 10, 180, 36) << false << true << true
                                                        << QPointF(88, 38);
        // Unclamped x would be 888, but a 264 wide panel may start no further right than 1000 -
        // 264 = 736. In the next row 180 - 240 - 12 = -72 becomes 0.
        QTest::newRow("right edge clamps") << QRectF(900, 100, 80, 36) << false << false << true << QPointF(736, 128);
        QTest::newRow("left edge clamps") << QRectF(0, 100, 180, 36) << true << false << true << QPointF(0, 128);
        QTest::newRow("no screen: no flip, no clamp") << QRectF(900, 740, 80, 36) << false << false << false
                                                      << QPointF(888, 768);
    }
    void placement()
    {
        QFETCH(QRectF, trigger);
        QFETCH(bool, trailing);
        QFETCH(bool, above);
        QFETCH(bool, hasScreen);
        QFETCH(QPointF, origin);
        // Sizes set by hand keep this test independent of measure().
        TovanDropdownMenuGeometry g;
        g.width = 240;
        g.contentHeight = 100;
        const auto result = g.panelOrigin(trigger, trailing ? TovanDropdownMenuAlignment::trailing : TovanDropdownMenuAlignment::leading,
                                          above ? TovanDropdownMenuPlacement::above : TovanDropdownMenuPlacement::automatic,
                                          hasScreen ? std::optional<QRectF>(QRectF(0, 0, 1000, 800)) : std::nullopt);
        QCOMPARE(result, origin);
    }

    void layoutChangesAreDistinguishedFromSelection()
    {
        auto a = configuration(3, -1, true, false, 8, 0, 0, 4);
        auto b = a;
        b.selectedIDs = {QStringLiteral("o1")};
        b.title = QStringLiteral("Other");
        b.triggerAppearance = TovanDropdownTriggerAppearance::compact();
        // Selection, title and trigger look have all changed in b by now, and together they must
        // not count as a layout change.
        QVERIFY(!a.layoutDiffers(b));
        b.options[1].title = QStringLiteral("Renamed");
        QVERIFY(a.layoutDiffers(b));
        auto c = a;
        c.menuOuterPadding = 6;
        QVERIFY(a.layoutDiffers(c));
        QVERIFY(TovanDropdownTriggerAppearance::relationship(TovanDropdownAccent::red)
                != TovanDropdownTriggerAppearance::relationship(TovanDropdownAccent::blue));
        QVERIFY(TovanDropdownTriggerAppearance::bordered() == TovanDropdownTriggerAppearance{});
    }
};

// Q_OBJECT in a source file needs the moc output included after the class, hence the include that
// follows.
TOVAN_TEST(DropdownGeometryTest)
#include "tst_DropdownGeometry.moc"
