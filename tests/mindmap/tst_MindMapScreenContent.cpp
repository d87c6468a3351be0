/*
 * Checks the plain values behind a mind map screen without creating a widget: header texts and gap
 * counts, window-size thresholds, the state card, the texts and borders of node cards, and the
 * curves drawn between cards. For a table-driven test, QTest first runs the slot ending in _data
 * to declare columns and rows, then runs the slot of the same name once per row, which fetches the
 * columns and compares them with what the tested function returns. The helpers build gaps, points
 * and layouts from small integers through pid(), so that a test can refer to the same id twice by
 * repeating its number. The test class has no fields, so no test or row depends on the outcome of
 * another.
 */
#include "MindMapFixtures.h"
#include "TestRegistry.h"

#include "mindmap/model/MindMapScreenContent.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test::mindmap;

// A type used as a test-data column must be known to Qt's meta-type system. The macro specialises
// a template in the global namespace, so these lines have to stay outside any namespace and ahead
// of the first addColumn or QFETCH that uses the types.
Q_DECLARE_METATYPE(MindMapStateCardContent::State)
Q_DECLARE_METATYPE(tovan::MindMapLayoutPoint)
Q_DECLARE_METATYPE(tovan::CanvasViewport)

namespace QTest {
// QCOMPARE calls this to print both values when a comparison of states fails. It returns memory
// that QTest frees with delete[], which is why the result is a qstrdup copy and not the literal
// itself. The specialisation must be declared before the first QCOMPARE on a State.
template <> inline char* toString(const MindMapStateCardContent::State& s)
{
    switch (s) {
    case MindMapStateCardContent::State::busy: return qstrdup("busy");
    case MindMapStateCardContent::State::failed: return qstrdup("failed");
    case MindMapStateCardContent::State::empty: return qstrdup("empty");
    }
    // Reached for a value outside the three enumerators; the switch has no default, so a compiler
    // that warns about unhandled enumerators can still point out a newly added one.
    return qstrdup("?");
}
} // namespace QTest

namespace tst_mindmapscreencontent {

// Builds a gap whose two topic ids disagree on purpose. A linked gap gets the real id in
// principleTopicId and the decoy 999 in the snapshot; an unlinked one has no principleTopicId set
// here and carries the real id in the snapshot. Counting a linked gap by its snapshot would
// therefore give a wrong total.
CanvasLearningGap gap(int principle, const QString& status, bool linked = true)
{
    CanvasLearningGap g;
    g.id = QUuid::createUuid();
    if (linked)
        g.principleTopicId = pid(principle);
    // For gap(4, "open") this is pid(999); for gap(4, "open", false) it is pid(4).
    g.principleTopicIdSnapshot = pid(linked ? 999 : principle);
    g.status = status;
    return g;
}

// Without a parent argument, parentID is left as constructed, which is how these tests make a
// root. A parent number need not belong to a point in the layout; edgesOnlyBetweenPlacedPoints
// relies on that.
MindMapLayoutPoint point(int id, double x, double y, std::optional<int> parent = std::nullopt, qint64 branch = 0)
{
    MindMapLayoutPoint p;
    p.id = pid(id);
    if (parent)
        p.parentID = pid(*parent);
    p.anchor = {x, y};
    p.branchIndex = branch;
    return p;
}

// Files the points by id and keeps the order of the list in orderedIDs. The ids passed in should
// be distinct, because a repeated one would be appended to orderedIDs twice.
MindMapLayout layoutOf(const QList<MindMapLayoutPoint>& points)
{
    MindMapLayout l;
    for (const MindMapLayoutPoint& p : points) {
        l.points.insert(p.id, p);
        l.orderedIDs.append(p.id);
    }
    return l;
}

} // namespace tst_mindmapscreencontent

using namespace tst_mindmapscreencontent;

// Column names tie the two halves of a table test together: QFETCH looks a column up by the
// variable's name and checks its type, so a rename or a type change has to be made in both slots.
// A failing QCOMPARE or QVERIFY returns from the slot at once, so the checks after it do not run
// for that row.
class tst_MindMapScreenContent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected rule is that a single root gives its own title, while no root or several roots
    // give the notebook's name. A topic counts as a root when it has no parent or when its parent
    // is not in the list. In these strings "2<1 Work" stands for topic 2 under parent 1.
    void mapTitle_data()
    {
        QTest::addColumn<QStringList>("topics");
        QTest::addColumn<QString>("notebook");
        QTest::addColumn<QString>("title");
        QTest::newRow("one root names the map") << QStringList{"1 Energy", "2<1 Work", "3<2 Force"}
                                                << "Physics" << "Energy, from first principles";
        QTest::newRow("two roots take the notebook") << QStringList{"1 Energy", "2 Matter"} << "Physics"
                                                     << "Physics, from first principles";
        QTest::newRow("a missing parent makes a second root")
            << QStringList{"1 Energy", "2<77 Orphan"} << "Physics" << "Physics, from first principles";
        QTest::newRow("no summary yet") << QStringList{"1 A", "2 B"} << "Notebook" << "Notebook, from first principles";
        QTest::newRow("an empty map") << QStringList{} << "Physics" << "Physics, from first principles";
        // Parent 77 is absent, so topic 2 is a root; topic 3 hangs under 2 and is not. That leaves
        // one root, and the map is named "Orphan" and not after the notebook.
        QTest::newRow("a root whose parent is gone, alone")
            << QStringList{"2<77 Orphan", "3<2 Child"} << "Physics" << "Orphan, from first principles";
    }
    void mapTitle()
    {
        QFETCH(QStringList, topics);
        QFETCH(QString, notebook);
        QFETCH(QString, title);
        QCOMPARE(MindMapHeaderValues::titleFor(principles(topics), notebook), title);
    }

    // The count is of distinct concepts with an active gap, not of gaps. The numbers are written
    // as qsizetype(...) because QTest checks a streamed value's type against its column, and a
    // bare int would not match.
    void gapCount_data()
    {
        QTest::addColumn<QList<CanvasLearningGap>>("gaps");
        QTest::addColumn<qsizetype>("count");
        QTest::newRow("none") << QList<CanvasLearningGap>{} << qsizetype(0);
        // Both gaps carry the snapshot 999, so a count keyed on the snapshot would give 1 here
        // where 2 is expected.
        QTest::newRow("open and exploring count") << QList<CanvasLearningGap>{gap(1, "open"), gap(2, "exploring")}
                                                  << qsizetype(2);
        // The second gap shows that the status is matched with its case: "Open" is not "open".
        QTest::newRow("other statuses do not") << QList<CanvasLearningGap>{gap(1, "resolved"), gap(2, "Open")}
                                               << qsizetype(0);
        QTest::newRow("two gaps of one concept count once")
            << QList<CanvasLearningGap>{gap(1, "open"), gap(1, "exploring")} << qsizetype(1);
        // The unlinked gap is keyed by its snapshot, pid(4), and the linked one by its
        // principleTopicId, also pid(4), so they merge into 1. Keying both by snapshot would give
        // pid(4) and pid(999), a count of 2.
        QTest::newRow("an unlinked gap counts under its snapshot")
            << QList<CanvasLearningGap>{gap(4, "open", false), gap(4, "open", true)} << qsizetype(1);
    }
    void gapCount()
    {
        QFETCH(QList<CanvasLearningGap>, gaps);
        QFETCH(qsizetype, count);
        QCOMPARE(MindMapHeaderValues::activeGapCount(gaps), count);
    }

    // With the three counts at 1, the nouns stand in the singular. The visible line and the
    // accessibility label word the last count differently, "gap" against "learning gap", so a
    // change to one text does not carry over to the other.
    void countsStayPlural()
    {
        MindMapHeaderValues v;
        v.mapTitle = QStringLiteral("Energy, from first principles");
        v.conceptCount = 1;
        v.demonstratedCount = 1;
        v.gapCount = 1;
        QCOMPARE(v.countsLine(), QStringLiteral("1 concept  ·  1 demonstrated  ·  1 gap"));
        QCOMPARE(v.accessibilityLabel(),
                 QStringLiteral("Energy, from first principles. 1 concept, 1 demonstrated, 1 learning gap"));
        // A title carrying a placeholder is not substituted into.
        v.mapTitle = QStringLiteral("%2 and %3");
        // Were the label put together by successive arg() calls with the title first, the next
        // number would land in the title's own %2. The expected text therefore starts with the
        // title unchanged.
        QCOMPARE(v.accessibilityLabel(), QStringLiteral("%2 and %3. 1 concept, 1 demonstrated, 1 learning gap"));
    }

    // Rows sit on both sides of each limit: compact ends at width 1050, and the legend needs a
    // width of at least 700 and a height of at least 500. The banner is 560 wide until the window
    // gets too narrow for it.
    void thresholds_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("legend");
        QTest::addColumn<double>("bannerWidth");
        QTest::newRow("1049 is compact") << QSizeF(1049, 800) << true << true << 560.0;
        QTest::newRow("1050 is full") << QSizeF(1050, 800) << false << true << 560.0;
        QTest::newRow("700 by 500 shows the legend") << QSizeF(700, 500) << true << true << 560.0;
        QTest::newRow("699 wide has none") << QSizeF(699, 800) << true << false << 560.0;
        QTest::newRow("499 high has none") << QSizeF(900, 499) << true << false << 560.0;
        // The banner leaves 40 of the width free: 500 - 40 = 460. At 699 the same sum gives 659,
        // which the cap of 560 cuts down.
        QTest::newRow("a narrow window narrows the banner") << QSizeF(500, 400) << true << false << 460.0;
        // 20 - 40 would be -20, so the expected width is held at 0.
        QTest::newRow("a tiny window never goes negative") << QSizeF(20, 400) << true << false << 0.0;
    }
    void thresholds()
    {
        QFETCH(QSizeF, size);
        QFETCH(bool, compact);
        QFETCH(bool, legend);
        QFETCH(double, bannerWidth);
        QCOMPARE(mindMapScreenGeometry::isCompact(size.width()), compact);
        QCOMPARE(mindMapScreenGeometry::showsLegend(size), legend);
        QCOMPARE(mindMapScreenGeometry::errorBannerMaximumWidth(size.width()), bannerWidth);
    }

    // Describes an order of precedence. Refreshing or generating gives the busy state even when
    // there is an error; otherwise an error gives the failed state, even while the backend is
    // building; with none of these the card is empty. The warning flag follows the presence of an
    // error, whichever state is chosen.
    void stateCard_data()
    {
        QTest::addColumn<bool>("refreshing");
        QTest::addColumn<bool>("generating");
        QTest::addColumn<bool>("server");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<MindMapStateCardContent::State>("state");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        const QString working = QStringLiteral("You can return to the notebook while Tovan works.");
        // A typed empty optional, since a bare std::nullopt streamed into a row would not have the
        // column's type std::optional<QString>.
        const std::optional<QString> none;
        const std::optional<QString> failure = QStringLiteral("Couldn’t reach Tovan. Check your connection.");
        using S = MindMapStateCardContent::State;
        QTest::newRow("refreshing loads") << true << false << false << none << S::busy << false
                                          << "Loading your mind map…" << working;
        QTest::newRow("generating builds") << false << true << false << none << S::busy << false
                                           << "Mapping the foundations…" << working;
        // Refreshing alone would read "Loading your mind map…"; the backend flag switches the
        // title to the building text while the state stays busy.
        QTest::newRow("the backend building builds") << true << false << true << none << S::busy << false
                                                     << "Mapping the foundations…" << working;
        // The error changes the warning flag and nothing else: the body keeps the working text,
        // and the error message itself is not shown.
        QTest::newRow("busy with an error stays busy, warned")
            << true << false << false << failure << S::busy << true << "Loading your mind map…" << working;
        // Neither local flag is set, so the backend flag alone does not keep the card busy once an
        // error exists. The body is then the error message.
        QTest::newRow("the backend building, its wait failed, fails")
            << false << false << true << failure << S::failed << true << "Couldn’t load your mind map" << *failure;
        QTest::newRow("an error alone fails") << false << false << false << failure << S::failed << true
                                              << "Couldn’t load your mind map" << *failure;
        QTest::newRow("nothing at all is empty")
            << false << false << false << none << S::empty << false << "Grow your understanding"
            << "Start asking questions in your notebook. As your notes take shape, explore the ideas and "
               "foundations behind them here.";
    }
    void stateCard()
    {
        QFETCH(bool, refreshing);
        QFETCH(bool, generating);
        QFETCH(bool, server);
        QFETCH(std::optional<QString>, error);
        QFETCH(MindMapStateCardContent::State, state);
        QFETCH(bool, warning);
        QFETCH(QString, title);
        QFETCH(QString, body);
        const MindMapStateCardContent c = MindMapStateCardContent::of(refreshing, generating, server, error);
        QCOMPARE(c.state, state);
        QCOMPARE(c.showsWarning, warning);
        QCOMPARE(c.title, title);
        QCOMPARE(c.body, body);
        // The symbol depends on the warning flag and not on the state, so a busy card with an
        // error gets the same triangle as a failed one.
        QCOMPARE(MindMapStateCardContent::symbol(c.showsWarning),
                 warning ? QStringLiteral("exclamationmark.triangle")
                         : QStringLiteral("point.3.connected.trianglepath.dotted"));
    }

    // The depth selects which number is spoken of: at depth 0 the descendants, deeper down the
    // evidence. The other number is ignored, as the 5 in the first row and the 9 in the last one
    // show. Zero is worded as a number for a root but as "no signals yet" for an inner node.
    void countText_data()
    {
        QTest::addColumn<qint64>("depth");
        QTest::addColumn<qsizetype>("descendants");
        QTest::addColumn<qsizetype>("evidence");
        QTest::addColumn<QString>("text");
        QTest::newRow("root with one") << qint64(0) << qsizetype(1) << qsizetype(5) << "1 concept underneath";
        QTest::newRow("root with none") << qint64(0) << qsizetype(0) << qsizetype(0) << "0 concepts underneath";
        // The number is written without a thousands separator, so the text does not vary with a
        // locale's grouping.
        QTest::newRow("root with many, no grouping")
            << qint64(0) << qsizetype(12345) << qsizetype(0) << "12345 concepts underneath";
        QTest::newRow("inner without signals") << qint64(1) << qsizetype(0) << qsizetype(0) << "no signals yet";
        QTest::newRow("inner with one") << qint64(2) << qsizetype(0) << qsizetype(1) << "1 signal from your work";
        QTest::newRow("inner counts evidence even with a subtree")
            << qint64(1) << qsizetype(9) << qsizetype(3) << "3 signals from your work";
    }
    void countText()
    {
        QFETCH(qint64, depth);
        QFETCH(qsizetype, descendants);
        QFETCH(qsizetype, evidence);
        QFETCH(QString, text);
        QCOMPARE(mindMapNode::countText(depth, descendants, evidence), text);
    }

    // The two limits are close but separate, and both are inclusive: the count line appears at
    // 0.52 and the control at 0.54, so 0.53 shows the first without the second.
    void cardZoomThresholds_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("countLine");
        QTest::addColumn<bool>("control");
        QTest::newRow("0.5 shows neither") << 0.5 << false << false;
        QTest::newRow("0.52 shows the count") << 0.52 << true << false;
        QTest::newRow("0.53 still no control") << 0.53 << true << false;
        QTest::newRow("0.54 shows both") << 0.54 << true << true;
        QTest::newRow("2.2 shows both") << 2.2 << true << true;
    }
    void cardZoomThresholds()
    {
        QFETCH(double, zoom);
        QFETCH(bool, countLine);
        QFETCH(bool, control);
        QCOMPARE(mindMapNode::showsCountLine(zoom), countLine);
        QCOMPARE(mindMapNode::hasControl(true, zoom), control);
        // With false as the first argument there is no control at any zoom in the table, including
        // 2.2.
        QVERIFY(!mindMapNode::hasControl(false, zoom));
    }

    // Hovering, selection or a collapsed count above zero is each enough by itself. The last one
    // keeps the control on a resting card whose branch is folded, where it is needed to unfold it.
    void controlVisibility_data()
    {
        QTest::addColumn<bool>("hovering");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<qsizetype>("collapsed");
        QTest::addColumn<bool>("visible");
        QTest::newRow("an expanded, resting card hides it") << false << false << qsizetype(0) << false;
        QTest::newRow("hovered") << true << false << qsizetype(0) << true;
        QTest::newRow("selected") << false << true << qsizetype(0) << true;
        QTest::newRow("collapsed always shows") << false << false << qsizetype(3) << true;
    }
    void controlVisibility()
    {
        QFETCH(bool, hovering);
        QFETCH(bool, selected);
        QFETCH(qsizetype, collapsed);
        QFETCH(bool, visible);
        QCOMPARE(mindMapNode::controlVisible(hovering, selected, collapsed), visible);
    }

    // Depth affects the caption alone. At depth 0 "TARGET CONCEPT" takes the place of the evidence
    // state, while the accessibility label still names the state. The title is secondary for an
    // unmet concept without a gap; a gap makes it primary again and is added to the end of the
    // label.
    void captionsAndLabels_data()
    {
        QTest::addColumn<PrincipleEvidenceState>("state");
        QTest::addColumn<qint64>("depth");
        QTest::addColumn<bool>("hasGap");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("secondaryTitle");
        using S = PrincipleEvidenceState;
        QTest::newRow("a root is the target") << S::demonstrated << qint64(0) << false << "TARGET CONCEPT"
                                              << "Work, Demonstrated" << false;
        QTest::newRow("fading reads practiced earlier")
            << S::fading << qint64(1) << false << "PRACTICED EARLIER" << "Work, Practiced earlier" << false;
        QTest::newRow("unmet without a gap is secondary")
            << S::notEncountered << qint64(2) << false << "NOT ENCOUNTERED" << "Work, Not encountered" << true;
        QTest::newRow("unmet with a gap is primary") << S::notEncountered << qint64(2) << true << "NOT ENCOUNTERED"
                                                     << "Work, Not encountered, active learning gap" << false;
    }
    void captionsAndLabels()
    {
        QFETCH(PrincipleEvidenceState, state);
        QFETCH(qint64, depth);
        QFETCH(bool, hasGap);
        QFETCH(QString, caption);
        QFETCH(QString, label);
        QFETCH(bool, secondaryTitle);
        QCOMPARE(mindMapNode::caption(state, depth), caption);
        QCOMPARE(mindMapNode::accessibilityLabel(QStringLiteral("Work"), state, hasGap), label);
        QCOMPARE(mindMapNode::titleIsSecondary(state, hasGap), secondaryTitle);
    }

    // The second argument decides the verb: 0 reads "Collapse", and the non-zero values 1 and 2
    // read "Expand".
    void controlTexts()
    {
        QCOMPARE(mindMapNode::controlTooltip(QStringLiteral("Work"), 0),
                 QStringLiteral("Collapse Work. Alt-click changes the full subtree."));
        QCOMPARE(mindMapNode::controlTooltip(QStringLiteral("Work"), 2),
                 QStringLiteral("Expand Work. Alt-click changes the full subtree."));
        QCOMPARE(mindMapNode::controlAccessibilityLabel(QStringLiteral("Work"), 1), QStringLiteral("Expand Work branch"));
    }

    // Highlighting and selection control different things. A highlight sets the colour and the
    // alpha, 0.72 even when the card is also selected; selection sets the width, 1.7 against 1.0.
    // The alpha of 0.96 for a selected card applies only without a highlight.
    void border_data()
    {
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("yellow");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("width");
        QTest::newRow("resting") << false << false << false << 0.68 << 1.0;
        QTest::newRow("selected") << false << true << false << 0.96 << 1.7;
        QTest::newRow("a search hit") << true << false << true << 0.72 << 1.0;
        QTest::newRow("a selected search hit is yellow and wide") << true << true << true << 0.72 << 1.7;
    }
    void border()
    {
        QFETCH(bool, highlighted);
        QFETCH(bool, selected);
        QFETCH(bool, yellow);
        QFETCH(double, alpha);
        QFETCH(double, width);
        const QColor state = QColor::fromRgbF(0.25f, 0.56f, 0.38f);
        const QColor y = QColor::fromRgbF(1, 0.8f, 0);
        const mindMapNode::Border b = mindMapNode::border(state, y, highlighted, selected);
        // rgb() leaves the alpha out, so the hue is compared here and the alpha on its own below,
        // with a tolerance because QColor does not store it as a double.
        QCOMPARE(b.color.rgb(), (yellow ? y : state).rgb());
        QVERIFY(qAbs(b.color.alphaF() - alpha) < 0.01);
        QCOMPARE(b.width, width);
    }

    // An edge starts 210 to the right of the parent's anchor and ends at the child's anchor, both
    // mapped to the screen as value * zoom + offset. The control points lie level with their ends,
    // at half the horizontal distance but no less than 48 times the zoom. First row: 84 + 210 =
    // 294, the distance to 394 is 100, and the handles of 50 meet at 344.
    void edgeGeometry_data()
    {
        QTest::addColumn<MindMapLayoutPoint>("parent");
        QTest::addColumn<MindMapLayoutPoint>("child");
        QTest::addColumn<CanvasViewport>("viewport");
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("c1");
        QTest::addColumn<QPointF>("c2");
        QTest::addColumn<QPointF>("end");
        const CanvasViewport unit;
        QTest::newRow("a straight edge") << point(1, 84, 122) << point(2, 394, 122, 1) << unit << QPointF(294, 122)
                                         << QPointF(344, 122) << QPointF(344, 122) << QPointF(394, 122);
        // The distance is 314 - 294 = 20, and half of it, 10, is below the minimum. With 48 the
        // control points cross over: 294 + 48 = 342 and 314 - 48 = 266.
        QTest::newRow("a close child still bulges: the handle is 48")
            << point(1, 84, 122) << point(2, 314, 200, 1) << unit << QPointF(294, 122) << QPointF(342, 122)
            << QPointF(266, 200) << QPointF(314, 200);
        CanvasViewport moved;
        moved.offset = {10, -20};
        moved.zoom = 2;
        // The start is 294 * 2 + 10 = 598 and 122 * 2 - 20 = 224, the end 394 * 2 + 10 = 798 and
        // 218 * 2 - 20 = 416. The handle is half of 200, just above the scaled minimum of 96.
        QTest::newRow("offset and zoom map both ends")
            << point(1, 84, 122) << point(2, 394, 218, 1) << moved << QPointF(598, 224) << QPointF(698, 224)
            << QPointF(698, 416) << QPointF(798, 416);
        CanvasViewport small;
        small.zoom = 0.5;
        // On screen the ends are 105 and 110, so the handle is the minimum, 48 * 0.5 = 24: 105 +
        // 24 = 129 and 110 - 24 = 86. An unscaled 48 would make the bulge too large at low zoom.
        QTest::newRow("the minimum handle follows the zoom")
            << point(1, 0, 0) << point(2, 220, 0, 1) << small << QPointF(105, 0) << QPointF(129, 0)
            << QPointF(86, 0) << QPointF(110, 0);
    }
    void edgeGeometry()
    {
        QFETCH(MindMapLayoutPoint, parent);
        QFETCH(MindMapLayoutPoint, child);
        QFETCH(CanvasViewport, viewport);
        QFETCH(QPointF, start);
        QFETCH(QPointF, c1);
        QFETCH(QPointF, c2);
        QFETCH(QPointF, end);
        const MindMapEdge e = MindMapEdge::between(parent, child, viewport);
        QCOMPARE(e.start, start);
        QCOMPARE(e.control1, c1);
        QCOMPARE(e.control2, c2);
        QCOMPARE(e.end, end);
    }

    void edgesOnlyBetweenPlacedPoints()
    {
        // 3's parent is not placed, 1 is a root: only 1 → 2 is drawn.
        const MindMapLayout layout = layoutOf({point(1, 84, 122), point(2, 394, 122, 1, 9), point(3, 394, 300, 40)});
        const QList<MindMapEdge> edges = MindMapEdge::of(layout, CanvasViewport{});
        // Has to come before the calls to first(): if the list were empty, this check would fail
        // and return before first() is called on it.
        QCOMPARE(edges.size(), 1);
        QCOMPARE(edges.first().childID, pid(2));
        // The edge takes its branch index from the child, which was built with 9; the parent has
        // the default 0.
        QCOMPARE(edges.first().branchIndex, qint64(9));
        // Branch colours repeat after eight, so index 9 has the colour of index 1.
        QCOMPARE(MindMapEdge::colour(9, false).rgb(), MindMapEdge::branchColour(1).rgb());
    }

    // The stroke is 1.15 times the zoom but not thinner than 0.8. At 0.3 the product is 0.345, so
    // the lower limit applies.
    void edgeLooks_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("width");
        QTest::newRow("0.3 is raised to 0.8") << 0.3 << 0.8;
        QTest::newRow("1 is 1.15") << 1.0 << 1.15;
        QTest::newRow("2 is 2.3") << 2.0 << 2.3;
    }
    void edgeLooks()
    {
        QFETCH(double, zoom);
        QFETCH(double, width);
        QVERIFY(qAbs(MindMapEdge::strokeWidth(zoom) - width) < 1e-9);
        // The second argument of colour() changes the alpha, 0.46 for true and 0.42 for false.
        // These colour checks do not use the row's data and simply run again for each zoom.
        QVERIFY(qAbs(MindMapEdge::colour(0, true).alphaF() - 0.46) < 0.01);
        QVERIFY(qAbs(MindMapEdge::colour(0, false).alphaF() - 0.42) < 0.01);
        QCOMPARE(MindMapEdge::colour(8, true).rgb(), MindMapEdge::colour(0, true).rgb());
    }
};

// The .moc include after this line is needed because a Q_OBJECT class defined in a .cpp has its
// moc output compiled in the same source. It must come after the class, whose full definition the
// generated code uses.
TOVAN_TEST(tst_MindMapScreenContent)
#include "tst_MindMapScreenContent.moc"
