/*
 * Works out what the map's toolbar and its search panel show: faces of the switching controls, the
 * zoom text, hover state and result rows. Most of it depends on the arguments alone. Hover state
 * changes through paired enter and leave calls, and the rows are read from the view model's
 * current search results.
 */
#include "mindmap/model/MindMapToolbarContent.h"

#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "mindmap/model/MindMapInspectorContent.h"
#include "mindmap/model/MindMapScreenContent.h"

#include "foundation/TextFolding.h"

#include <QDateTime>

#include <cmath>

namespace tovan::mindMapToolbar {

ControlFace branchesFace(bool allBranchesCollapsed)
{
    if (allBranchesCollapsed)
        return {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("Expand all branches")};
    return {QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("Collapse all branches")};
}

ControlFace appearanceFace(const QString& storedAppearance)
{
    if (storedAppearance == QLatin1String("dark"))
        return {QStringLiteral("sun.max"), QStringLiteral("Use light appearance")};
    return {QStringLiteral("moon"), QStringLiteral("Use dark appearance")};
}

QString nextAppearance(const QString& storedAppearance)
{
    // The same exact, case-sensitive test as in appearanceFace. The two must agree, or the button
    // would offer one appearance and switch to the other.
    return storedAppearance == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark");
}

QString zoomPercentage(double zoom)
{
    // std::round rounds halves away from zero.
    return QString::number(static_cast<long long>(std::round(zoom * 100))) + QLatin1Char('%');
}

void HoverState::enter(const QString& control, bool hasCaption, const QString& caption)
{
    hoveredControl = control;
    if (hasCaption)
        hoveredCaption = caption;
}

void HoverState::leave(const QString& control, bool hasCaption, const QString& caption)
{
    // The next control may be entered before the last one is left. After entering A, then B, a
    // late leave of A finds B stored and keeps it.
    if (hoveredControl == control)
        hoveredControl.reset();
    // The caption is checked on its own, because entering a control without one leaves the earlier
    // caption in place.
    if (hasCaption && hoveredCaption == caption)
        hoveredCaption.reset();
}

bool showsClearButton(const QString& searchText)
{
    return !searchText.isEmpty();
}

bool showsResultArea(const QString& searchText)
{
    return !text::trimmed(searchText).isEmpty();
}

MindMapNodeMark::Kind ResultRow::markKind() const
{
    return MindMapNodeMark::kindFor(state);
}

QString ResultRow::tag() const
{
    // A gap outranks the state here and in the spoken label, so a demonstrated concept with a gap
    // reads "GAP".
    return hasGap ? QStringLiteral("GAP") : mindMapInspector::stateLabel(state).toUpper();
}

QString ResultRow::accessibleLabel() const
{
    return QStringLiteral("Open ") + title + QStringLiteral(", ")
        + (hasGap ? QStringLiteral("learning gap") : mindMapInspector::stateLabel(state));
}

QList<ResultRow> resultRows(const FirstPrinciplesMindMapViewModel& model, const QDateTime& now)
{
    QList<ResultRow> rows;
    const QList<QUuid>& ids = model.searchResultIDs();
    // The limit counts ids, not rows. If one of the first six has no topic, five rows result and
    // the seventh id is not drawn in.
    for (qsizetype i = 0; i < ids.size() && i < maximumResultRows; ++i) {
        const auto topic = model.topic(ids[i]);
        if (!topic)
            continue;
        rows.append({topic->id, mindMapNode::shownTitle(topic->title), model.evidenceProjection(topic->id, now).state,
                     model.gap(topic->id).has_value()});
    }
    return rows;
}

} // namespace tovan::mindMapToolbar
