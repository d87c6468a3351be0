#pragma once

#include "home/model/HomeRecentWorkspaceRow.h"
#include "home/view/HomeDashboardSections.h"

namespace tovan {

class TovanTableRowButton;

// One row of the recent-workspaces card: a workspace that opens on click, or an inert placeholder.
class HomeRecentWorkspaceRowView : public QWidget {
    Q_OBJECT
public:
    HomeRecentWorkspaceRowView(const HomeRecentWorkspaceRow& row, HomeNavigate navigate, QWidget* parent = nullptr);
    // The row's button; none for a placeholder.
    TovanTableRowButton* button() const { return m_button; }
    QString captionText() const { return m_caption; }

private:
    TovanTableRowButton* m_button = nullptr;
    QString m_caption;
};

namespace homeDashboard {
// "3 questions · 2 sources · 1 notebooks · 2d ago"
QString workspaceCaption(const HomeWorkspace& workspace, const QDateTime& now);
// "Resume Biology, 3 questions, 2 sources, 1 notebooks, active 2d ago"
QString workspaceRowAccessibleName(const HomeWorkspace& workspace, const QDateTime& now);
} // namespace homeDashboard

} // namespace tovan
