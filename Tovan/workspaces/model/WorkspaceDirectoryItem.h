#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

namespace tovan {

struct HomeDashboard;

// One workspace of the directory, taken from the home dashboard.
struct WorkspaceDirectoryItem {
    QUuid id;
    QString name;
    qint64 gradientIndex = 0;
    QDateTime lastActivityAt;
    qint64 notebookCount = 0;
    qint64 sourceCount = 0;
    qint64 questionCount = 0;
    QString focus;

    // The dashboard's workspaces, newest activity first; equal times keep the dashboard's order.
    static QList<WorkspaceDirectoryItem> items(const HomeDashboard& dashboard);
    // "3 questions · 1 source · 2 notebooks"; the notebook part only with at least one notebook.
    QString metricsSummary() const;

    static QString noFocusText() { return QStringLiteral("No questions yet"); }

    friend bool operator==(const WorkspaceDirectoryItem&, const WorkspaceDirectoryItem&) = default;
};

} // namespace tovan
