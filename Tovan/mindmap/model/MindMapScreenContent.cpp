/*
 * Derives what the map displays as plain values: title and counts, the card for an empty map, the
 * texts and border of a concept card, and the curves between cards. The overloads that take the
 * view model read its current values and hand them to functions that work without it. The curves
 * start from world anchors in a layout, which the viewport's zoom and offset turn into points of
 * the map area. Nothing is remembered between calls except a constant palette, so a change in the
 * model shows only when the values are derived again.
 */
#include "mindmap/model/MindMapScreenContent.h"

#include "foundation/CountedNoun.h"
#include "foundation/ShownText.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"

#include <QSet>

#include <algorithm>

namespace tovan {

// --- header

QString MindMapHeaderValues::titleFor(const QList<CanvasPrinciple>& topics, const QString& notebookTitle)
{
    // Gather every id before looking for roots, since a parent may stand after its child in the
    // list.
    QSet<QUuid> ids;
    ids.reserve(topics.size());
    for (const CanvasPrinciple& p : topics)
        ids.insert(p.id);
    const CanvasPrinciple* root = nullptr;
    int roots = 0;
    for (const CanvasPrinciple& p : topics) {
        if (p.parentId && ids.contains(*p.parentId))
            continue;
        // A second root settles the matter, so the scan stops with the count at 2 and the
        // notebook's title is used.
        if (++roots > 1)
            break;
        root = &p;
    }
    // The count can also be 0, for an empty list or when every parent is present, as in a cycle.
    // The root pointer is then null, so testing for exactly 1 also guards the dereference.
    const QString base = roots == 1 ? root->title : notebookTitle;
    return base + QStringLiteral(", from first principles");
}

qsizetype MindMapHeaderValues::activeGapCount(const QList<CanvasLearningGap>& gaps)
{
    // A set, so that a principle with two active gaps counts once.
    QSet<QUuid> principles;
    for (const CanvasLearningGap& g : gaps) {
        if (g.isActive())
            principles.insert(g.principle());
    }
    return principles.size();
}

MindMapHeaderValues MindMapHeaderValues::of(const FirstPrinciplesMindMapViewModel& model, const QDateTime& now)
{
    MindMapHeaderValues v;
    v.notebookTitle = model.notebookTitle();
    v.mapTitle = titleFor(model.topics(), model.notebookTitle());
    v.conceptCount = model.topics().size();
    for (const CanvasPrinciple& p : model.topics()) {
        // The state is projected for the given time, so the count holds for that moment and not
        // for the stored topics alone.
        if (model.evidenceProjection(p.id, now).state == PrincipleEvidenceState::demonstrated)
            ++v.demonstratedCount;
    }
    v.gapCount = activeGapCount(model.gaps());
    return v;
}

QString MindMapHeaderValues::countsLine() const
{
    return QStringLiteral("%1  ·  %2 demonstrated  ·  %3")
        .arg(countedNoun(conceptCount, QStringLiteral("concept"), QStringLiteral("concepts")),
             QString::number(demonstratedCount), countedNoun(gapCount, QStringLiteral("gap"), QStringLiteral("gaps")));
}

QString MindMapHeaderValues::accessibilityLabel() const
{
    // All arguments go in by one call because the map title is free text. A title holding "%2"
    // would be filled in by a later call if the calls were chained; a single call leaves it alone.
    return QStringLiteral("%1. %2, %3 demonstrated, %4")
        .arg(mapTitle, countedNoun(conceptCount, QStringLiteral("concept"), QStringLiteral("concepts")),
             QString::number(demonstratedCount),
             countedNoun(gapCount, QStringLiteral("learning gap"), QStringLiteral("learning gaps")));
}

double mindMapScreenGeometry::errorBannerMaximumWidth(double availableWidth)
{
    // 700 available gives 560, 500 gives 460, and 30 gives 0 because the difference is negative.
    return std::max(0.0, std::min(errorBannerWidthLimit, availableWidth - 40));
}

// --- state card

MindMapStateCardContent MindMapStateCardContent::of(bool isRefreshing, bool isGenerating,
                                                    bool serverGenerationInProgress,
                                                    const std::optional<QString>& errorMessage)
{
    MindMapStateCardContent c;
    // Set before the state is chosen, so a refresh that runs after a failure shows as busy and
    // still carries the warning.
    c.showsWarning = errorMessage.has_value();
    const QString working = QStringLiteral("You can return to the notebook while Tovan works.");
    // A generation under way whose wait failed is not waited on any more: the failure and its retry show.
    if (isRefreshing || isGenerating || (serverGenerationInProgress && !errorMessage)) {
        c.state = State::busy;
        // A refresh alone is loading, not building. If the backend is also generating, the title
        // speaks of mapping even when an error is set.
        c.building = isGenerating || serverGenerationInProgress;
        c.title = c.building ? QStringLiteral("Mapping the foundations…") : QStringLiteral("Loading your mind map…");
        c.body = working;
    } else if (errorMessage) {
        c.state = State::failed;
        c.title = QStringLiteral("Couldn’t load your mind map");
        c.body = *errorMessage;
    } else {
        c.state = State::empty;
        c.title = QStringLiteral("Grow your understanding");
        c.body = QStringLiteral("Start asking questions in your notebook. As your notes take shape, explore the ideas "
                                "and foundations behind them here.");
    }
    return c;
}

MindMapStateCardContent MindMapStateCardContent::of(const FirstPrinciplesMindMapViewModel& model)
{
    return of(model.isRefreshing(), model.isGenerating(), model.serverGenerationInProgress(), model.errorMessage());
}

// --- concept card

QString mindMapNode::stateName(PrincipleEvidenceState state)
{
    switch (state) {
    case PrincipleEvidenceState::notEncountered: return QStringLiteral("Not encountered");
    case PrincipleEvidenceState::encountered: return QStringLiteral("Encountered");
    case PrincipleEvidenceState::practiced: return QStringLiteral("Practiced");
    case PrincipleEvidenceState::demonstrated: return QStringLiteral("Demonstrated");
    case PrincipleEvidenceState::fading: return QStringLiteral("Practiced earlier");
    }
    return QStringLiteral("Not encountered");
}

QString mindMapNode::caption(PrincipleEvidenceState state, qint64 depth)
{
    // At depth 0 the caption replaces the state name, so a root's state has to be read from its
    // other marks.
    return depth == 0 ? QStringLiteral("TARGET CONCEPT") : stateName(state).toUpper();
}

// Depth decides which count is used: a root reports the concepts below it and ignores its
// evidence, while the others report evidence and ignore their descendants.
QString mindMapNode::countText(qint64 depth, qsizetype descendantCount, qsizetype evidenceCount)
{
    if (depth == 0) {
        return countedNoun(descendantCount, QStringLiteral("concept"), QStringLiteral("concepts"))
             + QStringLiteral(" underneath");
    }
    if (evidenceCount == 0)
        return QStringLiteral("no signals yet");
    if (evidenceCount == 1)
        return QStringLiteral("1 signal from your work");
    return QString::number(evidenceCount) + QStringLiteral(" signals from your work");
}

namespace mindmapscreencontent_detail {
QString controlVerb(qsizetype collapsedCount)
{
    // The threshold of 1 matches the one in controlVisible, so a control kept in view by a
    // collapsed branch offers to expand it.
    return collapsedCount >= 1 ? QStringLiteral("Expand") : QStringLiteral("Collapse");
}
} // namespace mindmapscreencontent_detail

QString mindMapNode::shownTitle(const QString& title)
{
    return shownText(title, shownTitleLimit).text;
}

QString mindMapNode::controlTooltip(const QString& title, qsizetype collapsedCount)
{
    // The desktop's Alt stands where the Option key would.
    return mindmapscreencontent_detail::controlVerb(collapsedCount) + u' ' + shownTitle(title)
           + QStringLiteral(". Alt-click changes the full subtree.");
}

QString mindMapNode::controlAccessibilityLabel(const QString& title, qsizetype collapsedCount)
{
    return mindmapscreencontent_detail::controlVerb(collapsedCount) + u' ' + shownTitle(title) + QStringLiteral(" branch");
}

QString mindMapNode::accessibilityLabel(const QString& title, PrincipleEvidenceState state, bool hasGap)
{
    QString label = shownTitle(title) + QStringLiteral(", ") + stateName(state);
    if (hasGap)
        label += QStringLiteral(", active learning gap");
    return label;
}

mindMapNode::Border mindMapNode::border(const QColor& stateColour, const QColor& yellow, bool highlighted,
                                        bool selected)
{
    Border b;
    // The search match decides colour and opacity ahead of selection, while width follows
    // selection alone. A card that is both gets yellow at 0.72 with a 1.7 line, so neither sign is
    // lost.
    QColor c = highlighted ? yellow : stateColour;
    c.setAlphaF(highlighted ? 0.72f : (selected ? 0.96f : 0.68f));
    b.color = c;
    b.width = selected ? 1.7 : 1;
    return b;
}

// --- edges

MindMapEdge MindMapEdge::between(const MindMapLayoutPoint& parent, const MindMapLayoutPoint& child,
                                 const CanvasViewport& v)
{
    MindMapEdge e;
    e.childID = child.id;
    e.branchIndex = child.branchIndex;
    // An anchor lies on the card's left edge, so the card width, scaled by the zoom, is added to
    // leave from the parent's right edge. With zoom 0.5, offset 10 and a parent at x 84, the start
    // is 10 + 42 + 105 = 157.
    e.start = QPointF(v.offset.x + v.zoom * parent.anchor.x + v.zoom * MindMapLayout::cardWidth,
                      v.offset.y + v.zoom * parent.anchor.y);
    e.end = QPointF(v.offset.x + v.zoom * child.anchor.x, v.offset.y + v.zoom * child.anchor.y);
    // Half the horizontal gap, but at least 48 world units. Neighbouring columns are 310 apart
    // with cards 210 wide, so the gap of 100 gives 50. The minimum takes over below a gap of 96,
    // and keeps the handles pointing outwards when the child lies left of the parent's right edge
    // and the gap is negative.
    const double handle = std::max((e.end.x() - e.start.x()) * 0.5, v.zoom * 48);
    e.control1 = QPointF(e.start.x() + handle, e.start.y());
    e.control2 = QPointF(e.end.x() - handle, e.end.y());
    return e;
}

QList<MindMapEdge> MindMapEdge::of(const MindMapLayout& layout, const CanvasViewport& viewport,
                                   const QHash<QUuid, CanvasWorldPoint>& anchors)
{
    QList<MindMapEdge> edges;
    edges.reserve(layout.orderedIDs.size());
    for (const QUuid& id : layout.orderedIDs) {
        const auto child = layout.points.constFind(id);
        // Roots have no parent and so get no curve. The lookup is tested first because the end
        // iterator must not be dereferenced.
        if (child == layout.points.cend() || !child->parentID)
            continue;
        const auto parent = layout.points.constFind(*child->parentID);
        if (parent == layout.points.cend())
            continue;
        // Without moved anchors the layout's own points serve directly, which spares two copies
        // per edge.
        if (anchors.isEmpty()) {
            edges.append(between(*parent, *child, viewport));
            continue;
        }
        MindMapLayoutPoint from = *parent;
        MindMapLayoutPoint to = *child;
        // Both ends are looked up, so the curve follows whichever card moves. An id without an
        // entry keeps its layout anchor, and working on copies leaves the layout unchanged.
        from.anchor = anchors.value(from.id, from.anchor);
        to.anchor = anchors.value(to.id, to.anchor);
        edges.append(between(from, to, viewport));
    }
    return edges;
}

double MindMapEdge::strokeWidth(double zoom)
{
    // The floor takes over below a zoom of about 0.7: at 0.5 the product is 0.575, so 0.8 is used,
    // while at 1 it is 1.15.
    return std::max(zoom * 1.15, 0.8);
}

QColor MindMapEdge::branchColour(qint64 branchIndex)
{
    static const QColor palette[8] = {
        QColor::fromRgbF(0.259f, 0.522f, 0.957f), QColor::fromRgbF(0.918f, 0.427f, 0.333f),
        QColor::fromRgbF(0.949f, 0.663f, 0.231f), QColor::fromRgbF(0.204f, 0.659f, 0.325f),
        QColor::fromRgbF(0.647f, 0.427f, 0.886f), QColor::fromRgbF(0.129f, 0.655f, 0.631f),
        QColor::fromRgbF(0.875f, 0.400f, 0.655f), QColor::fromRgbF(0.482f, 0.549f, 0.910f),
    };
    // The mask keeps any index inside the eight entries: 9 gives entry 1, and -1 gives entry 7,
    // where a remainder would be negative.
    return palette[branchIndex & 7];
}

QColor MindMapEdge::colour(qint64 branchIndex, bool dark)
{
    QColor c = branchColour(branchIndex);
    c.setAlphaF(dark ? 0.46f : 0.42f);
    return c;
}

} // namespace tovan
