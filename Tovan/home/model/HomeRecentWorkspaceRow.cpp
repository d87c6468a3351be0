/*
 * Builds the home screen's recent-workspace rows by sorting a copy of the workspaces by activity
 * and filling the shortfall with placeholders; each row's id comes from what it holds.
 */
#include "home/model/HomeRecentWorkspaceRow.h"

#include "foundation/UuidText.h"

#include <algorithm>

namespace tovan {

QString HomeRecentWorkspaceRow::id() const
{
    if (const auto* w = std::get_if<HomeWorkspace>(&value))
        return QStringLiteral("workspace-") + uuid::upper(w->id);
    return QStringLiteral("placeholder-") + QString::number(std::get<Placeholder>(value).position);
}

QList<HomeRecentWorkspaceRow> HomeRecentWorkspaceRow::rows(const QList<HomeWorkspace>& workspaces, qint64 limit)
{
    QList<HomeWorkspace> sorted = workspaces;
    std::stable_sort(sorted.begin(), sorted.end(), [](const HomeWorkspace& a, const HomeWorkspace& b) {
        return a.lastActivityAt > b.lastActivityAt;
    });
    const qint64 n = std::max<qint64>(0, limit);
    QList<HomeRecentWorkspaceRow> out;
    for (qsizetype i = 0; i < sorted.size() && i < n; ++i)
        out.push_back(HomeRecentWorkspaceRow{sorted.at(i)});
    // Positions carry on from the workspace rows already in place: two workspaces and a limit of 4
    // give placeholders 3 and 4.
    for (qint64 position = out.size() + 1; position <= n; ++position)
        out.push_back(HomeRecentWorkspaceRow{Placeholder{position}});
    return out;
}

} // namespace tovan
