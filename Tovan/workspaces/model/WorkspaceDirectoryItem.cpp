/*
 * Turns the home dashboard's workspaces into directory entries and words their counts; items()
 * copies the fields, sorts once and hands the list over by value.
 */
#include "workspaces/model/WorkspaceDirectoryItem.h"

#include "contracts/home/HomeDashboard.h"
#include "foundation/CountedNoun.h"

#include <algorithm>

namespace tovan {

QList<WorkspaceDirectoryItem> WorkspaceDirectoryItem::items(const HomeDashboard& dashboard)
{
    QList<WorkspaceDirectoryItem> items;
    items.reserve(dashboard.workspaces.size());
    // A workspace without a focus gets the placeholder text, so focus can be shown and searched
    // like any other string.
    for (const HomeWorkspace& w : dashboard.workspaces)
        items.append({w.id, w.name, w.gradientIndex, w.lastActivityAt, w.notebookCount, w.sourceCount,
                      w.questionCount, w.focus.value_or(noFocusText())});
    std::stable_sort(items.begin(), items.end(), [](const WorkspaceDirectoryItem& a, const WorkspaceDirectoryItem& b) {
        return a.lastActivityAt > b.lastActivityAt;
    });
    return items;
}

QString WorkspaceDirectoryItem::metricsSummary() const
{
    static const QString dot = QStringLiteral(" \u00B7 ");
    QString summary = countedNoun(questionCount, QStringLiteral("question"), QStringLiteral("questions")) + dot
                    + countedNoun(sourceCount, QStringLiteral("source"), QStringLiteral("sources"));
    // With 3 questions, 1 source and 0 notebooks the result is "3 questions · 1 source".
    if (notebookCount >= 1)
        summary += dot + countedNoun(notebookCount, QStringLiteral("notebook"), QStringLiteral("notebooks"));
    return summary;
}

} // namespace tovan
