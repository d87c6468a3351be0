#include "workspaces/model/WorkspaceDirectoryItem.h"

#include "contracts/home/HomeDashboard.h"

#include <algorithm>

namespace tovan {

namespace {
namespace workspacedirectoryitem_detail {

QString counted(qint64 count, const char* one, const char* many)
{
    return QString::number(count) + u' ' + QLatin1String(count == 1 ? one : many);
}

} // namespace workspacedirectoryitem_detail
} // namespace

QList<WorkspaceDirectoryItem> WorkspaceDirectoryItem::items(const HomeDashboard& dashboard)
{
    QList<WorkspaceDirectoryItem> items;
    items.reserve(dashboard.workspaces.size());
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
    using namespace workspacedirectoryitem_detail;
    static const QString dot = QStringLiteral(" \u00B7 ");
    QString summary = counted(questionCount, "question", "questions") + dot + counted(sourceCount, "source", "sources");
    if (notebookCount >= 1)
        summary += dot + counted(notebookCount, "notebook", "notebooks");
    return summary;
}

} // namespace tovan
