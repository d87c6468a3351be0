/*
 * Works out where the controls beside the cards stand and what they say, from the questions, their
 * visible nodes and their directions, keeping no state between calls. junctions() answers in
 * canvas units, while navigation() has already applied the viewport and answers in screen points,
 * so the two results can't be mixed. A menu row carries its child's id as text, written by
 * childMenuOption and read back by childOptionQuestion.
 */
#include "canvas/view/layer/CanvasControlPlacement.h"

#include "canvas/view/layer/CanvasLayerPlacement.h"
#include "foundation/UuidText.h"

namespace tovan::canvasControlPlacement {

QList<Junction> junctions(const QList<CanvasQuestion>& questions, const CanvasIdMap<CanvasNodeLayout>& visibleNodes,
                          const CanvasIdMap<double>& directions, const QSet<QUuid>& collapsed)
{
    return junctions(questions, CanvasLayoutAlgorithm::parentMap(questions), visibleNodes, directions, collapsed);
}

QList<Junction> junctions(const QList<CanvasQuestion>& questions, const QHash<QUuid, QUuid>& parents,
                          const CanvasIdMap<CanvasNodeLayout>& visibleNodes, const CanvasIdMap<double>& directions,
                          const QSet<QUuid>& collapsed)
{
    // The map runs from child to parent and iterating a QHash yields its values, so siblings
    // repeat their parent here and the set folds them into one.
    QSet<QUuid> parentIDs;
    parentIDs.reserve(parents.size());
    for (const QUuid& parent : parents)
        parentIDs.insert(parent);
    QList<Junction> result;
    for (const CanvasQuestion& q : questions) {
        if (!parentIDs.contains(q.id))
            continue;
        // A parent without a visible node has no card to attach to, so it is skipped.
        const auto node = visibleNodes.constFind(q.id);
        if (node == visibleNodes.cend())
            continue;
        const double side = canvasLayerPlacement::sideOf(directions, q.id);
        Junction junction;
        junction.questionID = q.id;
        // The sign of side picks the edge: with a center x of 100 and a width of 60, side 1 gives
        // 130 and side -1 gives 70.
        junction.anchor = {node->center.x + side * node->size.width() * 0.5, node->center.y};
        junction.collapsed = collapsed.contains(q.id);
        result.append(junction);
    }
    return result;
}

QString junctionHelpText(bool collapsed)
{
    return collapsed ? QStringLiteral("Expand child branches") : QStringLiteral("Collapse child branches");
}

QString junctionAccessibilityLabel(bool collapsed, const QString& questionText)
{
    return (collapsed ? QStringLiteral("Expand") : QStringLiteral("Collapse")) + QStringLiteral(" children of ") +
           questionText;
}

QString junctionSymbol(bool collapsed)
{
    return collapsed ? QStringLiteral("plus") : QStringLiteral("minus");
}

QString Navigation::parentHelpText() const
{
    return parent ? QStringLiteral("Back to parent: ") + parent->questionText : QString();
}

QString Navigation::childHelpText() const
{
    // first() needs a child, so just a count of one reaches it; an empty list falls through to the
    // counted text with 0.
    if (children.size() == 1)
        return QStringLiteral("Open child: ") + children.first().questionText;
    return QStringLiteral("Open a child question (") + QString::number(children.size()) + QStringLiteral(")");
}

TovanDropdownMenuConfiguration Navigation::childMenu() const
{
    TovanDropdownMenuConfiguration menu;
    for (const CanvasQuestion& child : children)
        menu.options.append(childMenuOption(child));
    menu.title = QString();
    menu.triggerSymbol = childSymbol();
    menu.allowsMultipleSelection = false;
    menu.closesOnSelection = true;
    menu.maximumVisibleRows = 8;
    menu.triggerAppearance = TovanDropdownTriggerAppearance::symbolOnly();
    menu.preferredMenuWidth = 320;
    menu.preferredRowHeight = 40;
    menu.menuOuterPadding = 4;
    // navigation() puts the child control right of the card for a positive side and left for a
    // negative one, so the alignment flips with it.
    menu.menuAlignment = side > 0 ? TovanDropdownMenuAlignment::trailing : TovanDropdownMenuAlignment::leading;
    menu.menuPlacement = TovanDropdownMenuPlacement::automatic;
    menu.accessibilityLabel = QStringLiteral("Open child question");
    return menu;
}

std::optional<Navigation> navigation(const QList<CanvasQuestion>& questions,
                                     const CanvasIdMap<CanvasNodeLayout>& visibleNodes,
                                     const CanvasIdMap<double>& directions, const std::optional<QUuid>& expandedID,
                                     const CanvasViewport& viewport)
{
    if (!expandedID)
        return std::nullopt;
    const auto node = visibleNodes.constFind(*expandedID);
    if (node == visibleNodes.cend())
        return std::nullopt;
    Navigation nav;
    nav.side = canvasLayerPlacement::sideOf(directions, *expandedID);
    const QPointF center(viewport.offset.x + viewport.zoom * node->center.x,
                         viewport.offset.y + viewport.zoom * node->center.y);
    // The gap is added after zooming, so it stays 22 points at every zoom. With offset 10, zoom 2,
    // center x 100 and width 60, the center lands at 210 and reach is 60 + 22 = 82: for side 1 the
    // child control stands at 292 and the parent control at 128.
    const double reach = node->size.width() * viewport.zoom * 0.5 + navigationGap;
    nav.parentCenter = {center.x() - nav.side * reach, center.y()};
    nav.childCenter = {center.x() + nav.side * reach, center.y()};
    // The question's own parent link, looked up among the loaded questions.
    const CanvasQuestion* expanded = nullptr;
    for (const CanvasQuestion& q : questions) {
        if (q.id == *expandedID) {
            expanded = &q;
            break;
        }
    }
    // A parent id that matches no loaded question leaves nav.parent empty; the navigation is still
    // returned with both centers and the children.
    if (expanded && expanded->parentId) {
        for (const CanvasQuestion& q : questions) {
            if (q.id == *expanded->parentId) {
                nav.parent = q;
                break;
            }
        }
    }
    nav.children = CanvasLayoutAlgorithm::children(*expandedID, questions);
    return nav;
}

TovanDropdownMenuOption childMenuOption(const CanvasQuestion& child)
{
    const bool tangent = child.edgeType == CanvasEdgeType::tangent;
    TovanDropdownMenuOption option;
    // childOptionQuestion parses this text back into the id, so the two must agree on its format.
    option.id = uuid::upper(child.id);
    option.title = child.questionText;
    option.symbol = tangent ? QStringLiteral("arrow.triangle.branch") : QStringLiteral("arrow.turn.down.right");
    option.accent = tangent ? TovanDropdownAccent::red : TovanDropdownAccent::blue;
    option.isEnabled = true;
    return option;
}

std::optional<QUuid> childOptionQuestion(const std::optional<QString>& id)
{
    if (!id)
        return std::nullopt;
    return uuid::parse(*id);
}

} // namespace tovan::canvasControlPlacement
