/*
 * Exercises the canvas mode switcher with Qt Test: mode names and orders, corner arithmetic,
 * snapping and storage, the stops and track the modes sit on, the panel's place on screen, the
 * composer menu's fan and the badge text. In the tabled checks a slot ending in _data fills rows,
 * then the slot of the same name fetches one row, calls the free functions under test and
 * compares. The plain checks loop over corners or counts and hold relations the tables only
 * sample. No test leaves state for another: the one shared fixture is a constant screen rectangle,
 * and tests that need settings open a file in their own temporary directory. Coordinates run y
 * down.
 */
#include "CanvasModePrinting.h"
#include "TestRegistry.h"

#include "canvas/model/CanvasComposerModeMenuItem.h"
#include "canvas/model/CanvasMagneticSwitcherGeometry.h"
#include "canvas/model/CanvasModeRailPlacement.h"
#include "canvas/model/CanvasSwitcherPanelGeometry.h"
#include "canvas/model/CanvasWorkspaceMode.h"
#include "canvas/view/modes/MagneticBadge.h"
#include "foundation/UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace tovan;


namespace {

using RailCorner = CanvasModeRailPlacement;
namespace railCorners = canvasModeRailPlacement;

// The tolerance applies to each axis on its own and is inclusive, so a point may be off by the
// full tolerance in x and in y at once and still pass.
bool modeRailNear(QPointF a, QPointF b, double tolerance = 0.0001)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// Four fixed decimals match the precision of the stop tables, so a failure message can be compared
// with the expected row digit for digit.
QByteArray modeRailText(QPointF p)
{
    return QByteArray::number(p.x(), 'f', 4) + ", " + QByteArray::number(p.y(), 'f', 4);
}

// The screen as the tests give it: y down, (0, 0) at the top left of 1440 by 875.
const QRectF modeRailScreen(0, 0, 1440, 875);

} // namespace

// Qt Test finds these slots through the meta-object and pairs X_data with X by name alone, so
// renaming one without the other leaves a test with no rows to fetch. Each QFETCH must also repeat
// the name and type given to addColumn. As the class is defined in a .cpp file, its moc output has
// to be included after the definition, at the end.
class tst_CanvasModeRail : public QObject {
    Q_OBJECT

private slots:
    void modesCarryTheirTextsAndSymbols_data();
    void modesCarryTheirTextsAndSymbols();
    void modeRawValuesAreExact_data();
    void modeRawValuesAreExact();
    void switchersNeverOfferPrinciples();

    void cornerArithmetic_data();
    void cornerArithmetic();
    void cornerIdentities();
    void cornerRawValuesAreExact_data();
    void cornerRawValuesAreExact();
    void snappedPlacement_data();
    void snappedPlacement();
    void storedCorner_data();
    void storedCorner();
    void storedCornerSurvivesARelaunch();

    void stopPoints_data();
    void stopPoints();
    void stopsAreOneChordApart();
    void nearestMode_data();
    void nearestMode();
    void trackRunsThroughItsStops();
    void tooltipOffsets_data();
    void tooltipOffsets();

    void panelFrame_data();
    void panelFrame();
    void fittedPlacement_data();
    void fittedPlacement();

    void menuItems_data();
    void menuItems();
    void fanPositions_data();
    void fanPositions();
    void fanIsSymmetricAndFiftyApart();

    void badgeText_data();
    void badgeText();
};

// The raw value of First Principles is "principles" and that of Mind Map is "mindMap", so neither
// text can be derived from the other by changing case. Each row therefore spells out both.
void tst_CanvasModeRail::modesCarryTheirTextsAndSymbols_data()
{
    QTest::addColumn<CanvasWorkspaceMode>("mode");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("canvas") << CanvasWorkspaceMode::canvas << "canvas" << "Canvas" << "house";
    QTest::newRow("sources") << CanvasWorkspaceMode::sources << "sources" << "Sources" << "doc.text";
    QTest::newRow("notes") << CanvasWorkspaceMode::notes << "notes" << "Notes" << "note.text";
    QTest::newRow("principles") << CanvasWorkspaceMode::principles << "principles" << "First Principles" << "lightbulb";
    QTest::newRow("mindMap") << CanvasWorkspaceMode::mindMap << "mindMap" << "Mind Map"
                             << "point.3.connected.trianglepath.dotted";
}

void tst_CanvasModeRail::modesCarryTheirTextsAndSymbols()
{
    QFETCH(CanvasWorkspaceMode, mode);
    QFETCH(QString, raw);
    QFETCH(QString, title);
    QFETCH(QString, symbol);
    QCOMPARE(canvasWorkspaceMode::rawValue(mode), raw);
    QCOMPARE(canvasWorkspaceMode::title(mode), title);
    QCOMPARE(canvasWorkspaceMode::symbol(mode), symbol);
    // Closes the round trip: the text that rawValue gives must parse back to the same mode.
    QCOMPARE(canvasWorkspaceMode::fromRaw(raw), std::optional(mode));
}

// Near misses that must not parse. "mindmap" differs from "mindMap" by one letter's case, " notes"
// by a leading space, and "Mind Map" is the title rather than the raw value.
void tst_CanvasModeRail::modeRawValuesAreExact_data()
{
    QTest::addColumn<QString>("raw");
    QTest::newRow("lower case") << "mindmap";
    QTest::newRow("capitalised") << "Canvas";
    QTest::newRow("empty") << "";
    QTest::newRow("padded") << " notes";
    QTest::newRow("title") << "Mind Map";
}

void tst_CanvasModeRail::modeRawValuesAreExact()
{
    QFETCH(QString, raw);
    QCOMPARE(canvasWorkspaceMode::fromRaw(raw), std::nullopt);
}

// Pins the order as well as the membership. The principles mode is in the full list but in neither
// switcher list, so adding a mode to allCases does not by itself mean it should be offered.
void tst_CanvasModeRail::switchersNeverOfferPrinciples()
{
    using M = CanvasWorkspaceMode;
    const auto& all = canvasWorkspaceMode::allCases;
    // The extra parentheses around the expected list are needed: the preprocessor does not treat
    // braces as grouping, so the commas inside would split it into several macro arguments.
    QCOMPARE(QList<M>(all.begin(), all.end()), (QList<M>{M::canvas, M::sources, M::notes, M::principles, M::mindMap}));
    const auto& ring = canvasWorkspaceMode::ringModes;
    // The ring order matters beyond display, because stopPoints below expects ring mode i to sit
    // on stop i.
    QCOMPARE(QList<M>(ring.begin(), ring.end()), (QList<M>{M::canvas, M::sources, M::notes, M::mindMap}));
    const auto& docked = canvasWorkspaceMode::dockedMenuModes;
    // The docked menu is the ring read backwards: mindMap first and canvas last.
    QCOMPARE(QList<M>(docked.begin(), docked.end()), (QList<M>{M::mindMap, M::notes, M::sources, M::canvas}));
}

// Read down the next column to see the cycle: topLeft, topRight, bottomRight, bottomLeft and back
// to topLeft, which is clockwise on screen. The horizontal mirror swaps left and right and keeps
// top or bottom; the vertical mirror does the reverse.
void tst_CanvasModeRail::cornerArithmetic_data()
{
    QTest::addColumn<RailCorner>("corner");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("top");
    QTest::addColumn<RailCorner>("next");
    QTest::addColumn<RailCorner>("opposite");
    QTest::addColumn<RailCorner>("horizontal");
    QTest::addColumn<RailCorner>("vertical");
    QTest::newRow("topLeft") << RailCorner::topLeft << true << true << RailCorner::topRight << RailCorner::bottomRight
                             << RailCorner::topRight << RailCorner::bottomLeft;
    QTest::newRow("topRight") << RailCorner::topRight << false << true << RailCorner::bottomRight << RailCorner::bottomLeft
                              << RailCorner::topLeft << RailCorner::bottomRight;
    QTest::newRow("bottomLeft") << RailCorner::bottomLeft << true << false << RailCorner::topLeft << RailCorner::topRight
                                << RailCorner::bottomRight << RailCorner::topLeft;
    QTest::newRow("bottomRight") << RailCorner::bottomRight << false << false << RailCorner::bottomLeft << RailCorner::topLeft
                                 << RailCorner::bottomLeft << RailCorner::topRight;
}

void tst_CanvasModeRail::cornerArithmetic()
{
    QFETCH(RailCorner, corner);
    QFETCH(bool, left);
    QFETCH(bool, top);
    QFETCH(RailCorner, next);
    QFETCH(RailCorner, opposite);
    QFETCH(RailCorner, horizontal);
    QFETCH(RailCorner, vertical);
    QCOMPARE(railCorners::isLeft(corner), left);
    QCOMPARE(railCorners::isTop(corner), top);
    QCOMPARE(railCorners::next(corner), next);
    QCOMPARE(railCorners::opposite(corner), opposite);
    QCOMPARE(railCorners::mirroredHorizontally(corner), horizontal);
    QCOMPARE(railCorners::mirroredVertically(corner), vertical);
}

// Relations that must hold for every corner, whatever the table above lists. They catch an edit
// that changes one operation and forgets those that depend on it.
void tst_CanvasModeRail::cornerIdentities()
{
    for (RailCorner c : railCorners::allCases) {
        QCOMPARE(railCorners::next(railCorners::next(railCorners::next(railCorners::next(c)))), c);
        // Needed beside the four-step check, which a next that simply returned its argument would
        // also pass.
        QVERIFY(railCorners::next(c) != c);
        QCOMPARE(railCorners::opposite(railCorners::opposite(c)), c);
        QCOMPARE(railCorners::mirroredHorizontally(railCorners::mirroredVertically(c)),
                 railCorners::mirroredVertically(railCorners::mirroredHorizontally(c)));
        // Mirroring on both axes is the same as going to the opposite corner: topLeft goes to
        // bottomLeft, then to bottomRight.
        QCOMPARE(railCorners::mirroredHorizontally(railCorners::mirroredVertically(c)), railCorners::opposite(c));
        // Opposite corners have indexes that add up to 3, so 0 pairs with 3 and 1 with 2.
        // Renumbering the corners must keep these pairs.
        QCOMPARE(railCorners::index(railCorners::opposite(c)), 3 - railCorners::index(c));
    }
}

void tst_CanvasModeRail::cornerRawValuesAreExact_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<std::optional<RailCorner>>("corner");
    QTest::newRow("topLeft") << "topLeft" << std::optional(RailCorner::topLeft);
    QTest::newRow("topRight") << "topRight" << std::optional(RailCorner::topRight);
    QTest::newRow("bottomLeft") << "bottomLeft" << std::optional(RailCorner::bottomLeft);
    QTest::newRow("bottomRight") << "bottomRight" << std::optional(RailCorner::bottomRight);
    QTest::newRow("other case") << "bottomright" << std::optional<RailCorner>();
    QTest::newRow("empty") << "" << std::optional<RailCorner>();
}

void tst_CanvasModeRail::cornerRawValuesAreExact()
{
    QFETCH(QString, raw);
    QFETCH(std::optional<RailCorner>, corner);
    QCOMPARE(railCorners::fromRaw(raw), corner);
    // Only rows that parse have a corner to turn back into text; dereferencing an empty optional
    // would be undefined behaviour.
    if (corner)
        QCOMPARE(railCorners::rawValue(*corner), raw);
}

// Each axis is judged alone. A drag of (100, 10) from topLeft passes the threshold in x but not in
// y, so it changes left to right and stays at the top, while (-100, 100) from topRight changes
// both.
void tst_CanvasModeRail::snappedPlacement_data()
{
    QTest::addColumn<RailCorner>("from");
    QTest::addColumn<QPointF>("translation");
    QTest::addColumn<RailCorner>("expected");
    QTest::newRow("right from top left") << RailCorner::topLeft << QPointF(100, 10) << RailCorner::topRight;
    QTest::newRow("down-left from top right") << RailCorner::topRight << QPointF(-100, 100) << RailCorner::bottomLeft;
    // The comparison is strict: moving 84 up from the bottom is not enough to leave it. The 84 to
    // the right could not change anything, as the corner is already on that side.
    QTest::newRow("exactly the threshold keeps") << RailCorner::bottomRight << QPointF(84, -84) << RailCorner::bottomRight;
    // One hundredth more than 84 on both axes, now left and up, is enough to cross to the opposite
    // corner.
    QTest::newRow("just past the threshold") << RailCorner::bottomRight << QPointF(-84.01, -84.01) << RailCorner::topLeft;
    QTest::newRow("short from top left") << RailCorner::topLeft << QPointF(50, 50) << RailCorner::topLeft;
    QTest::newRow("short from bottom right") << RailCorner::bottomRight << QPointF(50, 50) << RailCorner::bottomRight;
    // Distance alone does not move the corner. 200 right and 200 up are well past the threshold,
    // but both point to the sides topRight already has.
    QTest::newRow("toward the side it is on") << RailCorner::topRight << QPointF(200, -200) << RailCorner::topRight;
    QTest::newRow("down only") << RailCorner::topLeft << QPointF(0, 120) << RailCorner::bottomLeft;
}

void tst_CanvasModeRail::snappedPlacement()
{
    QFETCH(RailCorner, from);
    QFETCH(QPointF, translation);
    QFETCH(RailCorner, expected);
    QCOMPARE(railCorners::snappedPlacement(from, translation, railCorners::flingSnapThreshold), expected);
}

// Anything that is not an exact raw value falls back to topLeft, the same answer as when nothing
// is stored. "BottomRight" shows that letter case counts here too.
void tst_CanvasModeRail::storedCorner_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<RailCorner>("expected");
    QTest::newRow("nothing stored") << QVariant() << RailCorner::topLeft;
    QTest::newRow("bottomRight") << QVariant(QStringLiteral("bottomRight")) << RailCorner::bottomRight;
    QTest::newRow("topRight") << QVariant(QStringLiteral("topRight")) << RailCorner::topRight;
    QTest::newRow("other letter case") << QVariant(QStringLiteral("BottomRight")) << RailCorner::topLeft;
    QTest::newRow("empty") << QVariant(QString()) << RailCorner::topLeft;
    QTest::newRow("unknown") << QVariant(QStringLiteral("middle")) << RailCorner::topLeft;
}

void tst_CanvasModeRail::storedCorner()
{
    QFETCH(QVariant, stored);
    QFETCH(RailCorner, expected);
    // A fresh directory for each row keeps one row's stored value from reaching the next. It is
    // declared before the defaults, so it is destroyed after them and the file's folder outlives
    // the object using it.
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    // Written out as a literal so that a changed key in the code fails here; a new key would lose
    // the corner users have already stored.
    const QString key = QStringLiteral("tovan.canvas.modeRail.placement");
    // The first row's invalid QVariant stands for an absent key, so nothing is written for it.
    if (stored.isValid())
        defaults.setValue(key, stored);
    QCOMPARE(railCorners::stored(defaults), expected);
    // Reading never rewrites what is there.
    QCOMPARE(defaults.value(key), stored.isValid() ? stored : QVariant());
}

// Stores through one object and reads through another on the same path. The raw text is checked as
// well as the parsed corner, which fixes the stored format and not just the round trip.
void tst_CanvasModeRail::storedCornerSurvivesARelaunch()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.ini"));
    {
        // The inner scope destroys this object before the second one opens the file, as ending the
        // program would.
        UserDefaults defaults(path);
        QVERIFY(railCorners::store(defaults, RailCorner::bottomRight));
    }
    UserDefaults relaunched(path);
    QCOMPARE(relaunched.string(QStringLiteral("tovan.canvas.modeRail.placement")), QStringLiteral("bottomRight"));
    QCOMPARE(railCorners::stored(relaunched), RailCorner::bottomRight);
}

// In a 136 by 136 panel the centre is (68, 68) and the middle three stops lie 50 from it, 45
// degrees apart: for topLeft (68, 118), (68 + 35.3553, 68 + 35.3553) and (118, 68). The outer two
// continue in straight lines by one chord, 2 * 50 * sin(22.5°) = 38.2683, giving 68 - 38.2683 =
// 29.7317. The other corners are mirror images, with the bend always facing into the window.
void tst_CanvasModeRail::stopPoints_data()
{
    QTest::addColumn<RailCorner>("corner");
    QTest::addColumn<QList<QPointF>>("expected");
    QTest::newRow("topLeft") << RailCorner::topLeft
                             << QList<QPointF>{{29.7317, 118}, {68, 118}, {103.3553, 103.3553}, {118, 68}, {118, 29.7317}};
    QTest::newRow("topRight") << RailCorner::topRight
                              << QList<QPointF>{{106.2683, 118}, {68, 118}, {32.6447, 103.3553}, {18, 68}, {18, 29.7317}};
    QTest::newRow("bottomLeft") << RailCorner::bottomLeft
                                << QList<QPointF>{{29.7317, 18}, {68, 18}, {103.3553, 32.6447}, {118, 68}, {118, 106.2683}};
    QTest::newRow("bottomRight") << RailCorner::bottomRight
                                 << QList<QPointF>{{106.2683, 18}, {68, 18}, {32.6447, 32.6447}, {18, 68}, {18, 106.2683}};
}

void tst_CanvasModeRail::stopPoints()
{
    QFETCH(RailCorner, corner);
    QFETCH(QList<QPointF>, expected);
    const auto stops = canvasMagneticSwitcher::stopPoints(corner, QSizeF(136, 136));
    // The tolerance of 0.00005 is half a unit in the fourth decimal, which is exactly the rounding
    // of the expected values.
    for (int i = 0; i < 5; ++i)
        QVERIFY2(modeRailNear(stops[size_t(i)], expected[i], 0.00005),
                 QByteArray("stop ") + QByteArray::number(i) + ": " + modeRailText(stops[size_t(i)]));
    const auto& ring = canvasWorkspaceMode::ringModes;
    // Four modes share five stops, so this loop ends one short: the last stop belongs to no mode.
    for (size_t i = 0; i < ring.size(); ++i)
        QCOMPARE(canvasMagneticSwitcher::stopPoint(ring[i], corner, QSizeF(136, 136)), stops[i]);
    // A mode without a stop takes the first.
    QCOMPARE(canvasMagneticSwitcher::stopPoint(CanvasWorkspaceMode::principles, corner, QSizeF(136, 136)), stops[0]);
}

// Holds the spacing to 1e-9 where the table is rounded to four decimals. The straight gaps at the
// ends and the two gaps across the arc must all equal the same chord.
void tst_CanvasModeRail::stopsAreOneChordApart()
{
    QCOMPARE(canvasMagneticSwitcher::stopChord, 38.268343236508976);
    for (RailCorner corner : railCorners::allCases) {
        const auto stops = canvasMagneticSwitcher::stopPoints(corner, QSizeF(136, 136));
        // Written as i + 1 < size because size() - 1 on an unsigned type would wrap round for an
        // empty list.
        for (size_t i = 0; i + 1 < stops.size(); ++i) {
            const QPointF d = stops[i + 1] - stops[i];
            QVERIFY(std::abs(std::hypot(d.x(), d.y()) - canvasMagneticSwitcher::stopChord) < 1e-9);
        }
    }
}

// Positions are in the panel's own coordinates and may lie outside it: the nearest stop still
// wins, however far away. From (500, -500) at bottomRight, canvas is about 651 away and sources
// about 675.
void tst_CanvasModeRail::nearestMode_data()
{
    QTest::addColumn<RailCorner>("corner");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<CanvasWorkspaceMode>("expected");
    QTest::newRow("on canvas") << RailCorner::topLeft << QPointF(29.7317, 118) << CanvasWorkspaceMode::canvas;
    QTest::newRow("near notes") << RailCorner::topLeft << QPointF(100, 100) << CanvasWorkspaceMode::notes;
    // The point is exactly on the fifth stop, which has no mode and so is not a candidate. Mind
    // map, one chord away at (118, 68), is the nearest that is.
    QTest::newRow("on next corner goes to mind map") << RailCorner::topLeft << QPointF(118, 29.7317)
                                                     << CanvasWorkspaceMode::mindMap;
    QTest::newRow("far outside") << RailCorner::bottomRight << QPointF(500, -500) << CanvasWorkspaceMode::canvas;
    QTest::newRow("beside mind map") << RailCorner::bottomRight << QPointF(-20, 70) << CanvasWorkspaceMode::mindMap;
    // The centre lies 50 from sources, notes and mind map alike: the earliest of them wins.
    QTest::newRow("centre ties three stops") << RailCorner::topLeft << QPointF(68, 68) << CanvasWorkspaceMode::sources;
}

void tst_CanvasModeRail::nearestMode()
{
    QFETCH(RailCorner, corner);
    QFETCH(QPointF, point);
    QFETCH(CanvasWorkspaceMode, expected);
    QCOMPARE(canvasMagneticSwitcher::nearestMode(point, corner, QSizeF(136, 136)), expected);
}

// Ties the drawn path to the stops, so the track cannot drift away from the places the modes sit
// on.
void tst_CanvasModeRail::trackRunsThroughItsStops()
{
    const QPainterPath path = canvasMagneticSwitcher::trackPath(RailCorner::bottomRight, QSizeF(136, 136));
    // Move, the first straight, 16 arc segments, the last straight.
    QCOMPARE(path.elementCount(), 19);
    const auto stops = canvasMagneticSwitcher::stopPoints(RailCorner::bottomRight, QSizeF(136, 136));
    QVERIFY(modeRailNear(path.elementAt(0), stops[0]));
    QVERIFY(modeRailNear(path.elementAt(1), stops[1]));
    // The arc starts at element 1 and its 16 segments end at element 17, so its middle is element
    // 1 + 8 = 9, where the third stop lies.
    QVERIFY(modeRailNear(path.elementAt(9), stops[2]));
    QVERIFY(modeRailNear(path.elementAt(17), stops[3]));
    QVERIFY(modeRailNear(path.elementAt(18), stops[4]));
}

// The offset points from the stop back toward the panel's centre, 40 across and 28 up or down,
// whatever the distance. A stop at (29.73, 118) is left of and below (68, 68), so it gets +40 and
// -28.
void tst_CanvasModeRail::tooltipOffsets_data()
{
    QTest::addColumn<QPointF>("stop");
    QTest::addColumn<QSizeF>("expected");
    QTest::newRow("bottom left of centre") << QPointF(29.73, 118) << QSizeF(40, -28);
    QTest::newRow("straight below") << QPointF(68, 118) << QSizeF(0, -28);
    QTest::newRow("right, level") << QPointF(118, 68) << QSizeF(-40, 0);
    // Off by 3.9 on each axis, which counts as level with the centre, so neither axis gets an
    // offset.
    QTest::newRow("within 4 of the centre") << QPointF(71.9, 64.1) << QSizeF(0, 0);
    QTest::newRow("top left") << QPointF(18, 29.73) << QSizeF(40, 28);
}

void tst_CanvasModeRail::tooltipOffsets()
{
    QFETCH(QPointF, stop);
    QFETCH(QSizeF, expected);
    QCOMPARE(canvasMagneticSwitcher::tooltipOffset(stop, QSizeF(136, 136)), expected);
}

// The window spans x 600 to 1400 and y 175 to 775. A left corner gives x = 600 - 46 = 554 and a
// right one 1400 + 46 - 136 = 1310; a top corner gives y = 175 - 46 = 129 and a bottom one 775 +
// 46 - 136 = 685.
void tst_CanvasModeRail::panelFrame_data()
{
    QTest::addColumn<RailCorner>("corner");
    QTest::addColumn<QRectF>("window");
    QTest::addColumn<QRectF>("expected");
    const QRectF window(600, 175, 800, 600);
    QTest::newRow("topLeft") << RailCorner::topLeft << window << QRectF(554, 129, 136, 136);
    QTest::newRow("topRight") << RailCorner::topRight << window << QRectF(1310, 129, 136, 136);
    QTest::newRow("bottomLeft") << RailCorner::bottomLeft << window << QRectF(554, 685, 136, 136);
    QTest::newRow("bottomRight") << RailCorner::bottomRight << window << QRectF(1310, 685, 136, 136);
}

void tst_CanvasModeRail::panelFrame()
{
    QFETCH(RailCorner, corner);
    QFETCH(QRectF, window);
    QFETCH(QRectF, expected);
    const QRectF frame = canvasSwitcherPanel::panelFrame(corner, window);
    QCOMPARE(frame, expected);
    // 46 points beyond the window's two edges at that corner, 90 into it.
    QCOMPARE(frame.intersected(window).size(), QSizeF(90, 90));
}

// A corner fits when its whole panel frame, including the 46 that stick out of the window, stays
// on the screen. An empty optional means that no corner does.
void tst_CanvasModeRail::fittedPlacement_data()
{
    QTest::addColumn<RailCorner>("preferred");
    QTest::addColumn<QRectF>("window");
    QTest::addColumn<std::optional<RailCorner>>("expected");
    // Each row is a case of the floating panel's rules turned y down on a 1440 by 875 screen.
    QTest::newRow("fits where it is") << RailCorner::topLeft << QRectF(300, 200, 800, 500) << std::optional(RailCorner::topLeft);
    // The panel would end at 1400 + 46 = 1446, past the screen's 1440. Both left corners would
    // fit; the expected one keeps the top.
    QTest::newRow("right overflow mirrors left") << RailCorner::topRight << QRectF(600, 175, 800, 600)
                                                 << std::optional(RailCorner::topLeft);
    // The panel would reach x 1466 and y 921. At topLeft it starts at (954, 529) and fits, while
    // each of the two remaining corners still overflows on one axis.
    QTest::newRow("right and bottom overflow try opposite first")
        << RailCorner::bottomRight << QRectF(1000, 575, 420, 300) << std::optional(RailCorner::topLeft);
    // A window at y 0 puts a top panel at -46, so topLeft fails as well. Both bottom corners would
    // fit, and the expected one keeps the right side.
    QTest::newRow("no room above falls to the bottom") << RailCorner::topRight << QRectF(300, 0, 800, 500)
                                                       << std::optional(RailCorner::bottomRight);
    // Every corner sticks out by 46 on two sides, so there is no answer whichever corner is
    // preferred.
    QTest::newRow("window fills the screen") << RailCorner::topLeft << modeRailScreen << std::optional<RailCorner>();
    QTest::newRow("window fills the screen, bottom") << RailCorner::bottomRight << modeRailScreen << std::optional<RailCorner>();
}

void tst_CanvasModeRail::fittedPlacement()
{
    QFETCH(RailCorner, preferred);
    QFETCH(QRectF, window);
    QFETCH(std::optional<RailCorner>, expected);
    QCOMPARE(canvasSwitcherPanel::fittedPlacement(preferred, window, modeRailScreen), expected);
}

// The restore entry goes in front of the mode entries and leaves their order alone; that order is
// the docked menu's.
void tst_CanvasModeRail::menuItems_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("restore offered") << true
                                     << QStringList{"restore-external", "mode-mindMap", "mode-notes", "mode-sources",
                                                    "mode-canvas"};
    QTest::newRow("no restore") << false << QStringList{"mode-mindMap", "mode-notes", "mode-sources", "mode-canvas"};
}

void tst_CanvasModeRail::menuItems()
{
    QFETCH(bool, restore);
    QFETCH(QStringList, ids);
    QStringList actual;
    for (const CanvasComposerModeMenuItem& item : canvasComposerModeMenu::items(restore)) {
        actual << item.id();
        // The mode is checked only for entries that stand for one; the restore entry may hold any
        // value there.
        QVERIFY(item.kind == CanvasComposerModeMenuItem::Kind::restoreExternal || item.mode != CanvasWorkspaceMode::principles);
    }
    QCOMPARE(actual, ids);
    // Two items built separately must be equal by value, not by identity.
    QVERIFY(CanvasComposerModeMenuItem::forMode(CanvasWorkspaceMode::notes)
            == CanvasComposerModeMenuItem::forMode(CanvasWorkspaceMode::notes));
    QVERIFY(!(CanvasComposerModeMenuItem::forMode(CanvasWorkspaceMode::notes)
              == CanvasComposerModeMenuItem::forMode(CanvasWorkspaceMode::canvas)));
    // The kind has to count in the comparison: one that looked at the mode alone could take the
    // restore entry for a mode's.
    QVERIFY(!(CanvasComposerModeMenuItem::restore() == CanvasComposerModeMenuItem::forMode(CanvasWorkspaceMode::canvas)));
}

// These points lie 70 from (112, 112), each 50 from the next, which is a step of 2 * asin(25 /
// 70), about 41.85 degrees. With four, the inner two are half a step off the vertical: x = 112 ±
// 25 and y = 112 - 65.4 = 46.6. A single item sits straight above the centre at 112 - 70 = 42.
void tst_CanvasModeRail::fanPositions_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QPointF>>("expected");
    QTest::newRow("five") << 5
                          << QList<QPointF>{{181.6, 104.3}, {158.7, 59.9}, {112.0, 42.0}, {65.3, 59.9}, {42.4, 104.3}};
    QTest::newRow("four") << 4 << QList<QPointF>{{174.2, 80.0}, {137.0, 46.6}, {87.0, 46.6}, {49.8, 80.0}};
    QTest::newRow("one") << 1 << QList<QPointF>{{112.0, 42.0}};
    // A count of zero is treated like one, so the result has a first element even then.
    QTest::newRow("none still has one place") << 0 << QList<QPointF>{{112.0, 42.0}};
}

void tst_CanvasModeRail::fanPositions()
{
    QFETCH(int, count);
    QFETCH(QList<QPointF>, expected);
    const QList<QPointF> positions = canvasComposerModeMenu::fanPositions(count);
    // Compared before the loop because a mismatch returns from the test here, which keeps the
    // index into expected in range.
    QCOMPARE(positions.size(), expected.size());
    for (int i = 0; i < positions.size(); ++i)
        QVERIFY2(modeRailNear(positions[i], expected[i], 0.05), modeRailText(positions[i]));
}

void tst_CanvasModeRail::fanIsSymmetricAndFiftyApart()
{
    for (int count = 2; count <= 8; ++count) {
        const QList<QPointF> positions = canvasComposerModeMenu::fanPositions(count);
        // The fan stops at six places, so counts of 7 and 8 still give six positions; a caller
        // cannot assume one position per item.
        QCOMPARE(positions.size(), std::min(count, 6));
        for (int i = 0; i < positions.size(); ++i) {
            const QPointF mirror = positions[positions.size() - 1 - i];
            // Mirrored about x = 112: the distance to the right of it at one end must equal the
            // distance to the left at the other, as with 137 and 87 in the row of four.
            QVERIFY(std::abs(positions[i].x() - 112 - (112 - mirror.x())) < 1e-9);
            QVERIFY(std::abs(positions[i].y() - mirror.y()) < 1e-9);
            QVERIFY(positions[i].y() < 112.0 + 1e-9 || count > 6);
            // The first position has no neighbour before it to measure from.
            if (i > 0) {
                const QPointF d = positions[i] - positions[i - 1];
                QVERIFY(std::abs(std::hypot(d.x(), d.y()) - 50) < 1e-9);
            }
        }
        // Symmetry and spacing would hold in either direction, so this fixes the order: the fan
        // runs from right to left.
        QVERIFY(positions.first().x() > positions.last().x());
    }
}

// 99 is the last value shown as it is; from 100 on the text stays "99+", so its length no longer
// grows with the number.
void tst_CanvasModeRail::badgeText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("3") << 3 << "3";
    QTest::newRow("99") << 99 << "99";
    QTest::newRow("100") << 100 << "99+";
    QTest::newRow("12000") << 12000 << "99+";
}

void tst_CanvasModeRail::badgeText()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(MagneticBadge::text(value), text);
    const QSizeF size = MagneticBadge::badgeSize(value);
    // Short texts must not shrink the badge below 15 in either direction, so a single digit is
    // held to the same minimum as "99+".
    QVERIFY(size.width() >= 15 && size.height() >= 15);
}

TOVAN_TEST(tst_CanvasModeRail)
#include "tst_CanvasModeRail.moc"
