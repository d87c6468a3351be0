#pragma once

#include "contracts/workspaces/WorkspaceNotebook.h"
#include "workspaces/model/WorkspaceOverviewFacts.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace tovan {

// The content of one notebook list row: avatar, title over the topics line, question, note and card
// counts, the status pill and the short activity text. Draws only; the row around it takes clicks.
class NotebookRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 68;
    static constexpr int kCountColumnWidth = 52;
    static constexpr int kPillWidth = 106;
    static constexpr int kActivityWidth = 68;

    NotebookRow(WorkspaceNotebook notebook, QString activityText, QWidget* parent = nullptr);

    const WorkspaceNotebook& notebook() const { return m_notebook; }
    QString topicsLine() const { return m_topics; }
    QString activityText() const { return m_activity; }
    NotebookStatus status() const { return m_status; }
    QString statusText() const;
    QColor statusColor() const;
    static QColor statusColor(NotebookStatus status);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WorkspaceNotebook m_notebook;
    QString m_topics;
    QString m_activity;
    NotebookStatus m_status;
    QStringList m_activityLines; // the activity text wrapped to its fixed column, once
};

} // namespace tovan
