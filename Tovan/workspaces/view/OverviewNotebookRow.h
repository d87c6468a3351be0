#pragma once

#include "contracts/workspaces/WorkspaceNotebook.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace tovan {

class DestructiveActionMenuButton;
class NotebookRow;

// One row of the overview's notebook list: the row's content as one button that opens the
// notebook, and its actions menu ("Open notebook", "Delete notebook"). A faint wash marks the row
// under the pointer, at once.
class OverviewNotebookRow : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHoverOpacity = 0.045;

    OverviewNotebookRow(WorkspaceNotebook notebook, QString activityText,
                        std::function<void(const WorkspaceNotebook&)> select, std::function<void()> remove,
                        QWidget* parent = nullptr);

    const WorkspaceNotebook& notebook() const { return m_notebook; }
    QAbstractButton* mainButton() const { return m_main; }
    DestructiveActionMenuButton* actionsButton() const { return m_actions; }
    NotebookRow* content() const { return m_content; }
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    WorkspaceNotebook m_notebook;
    QAbstractButton* m_main;
    NotebookRow* m_content;
    DestructiveActionMenuButton* m_actions;
    bool m_hovered = false;
};

} // namespace tovan
