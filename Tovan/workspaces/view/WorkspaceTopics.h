#pragma once

#include "contracts/workspaces/WorkspaceProjection.h"
#include "workspaces/view/OverviewCardStyle.h"

#include <QList>

class QVBoxLayout;

namespace tovan {

class TovanTextBlock;

// The overview's "Topics" card: the workspace's concepts that need attention first, six at most,
// each with its status and, on pointing, the reason for it. Read-only: rows take no clicks.
class WorkspaceTopics : public OverviewCard {
    Q_OBJECT
public:
    explicit WorkspaceTopics(WorkspaceProjection value, QWidget* parent = nullptr);

    void setValue(WorkspaceProjection value);
    const WorkspaceProjection& value() const { return m_value; }

    QString headerText() const;
    QString footerText() const;
    // True while no notebook has a topic.
    bool showsEmptyText() const;
    QString emptyText() const;
    // The shown topics, in their order, and one widget per shown row (its tooltip is the reason).
    const QList<WorkspaceTopic>& shownTopics() const { return m_shown; }
    const QList<QWidget*>& rows() const { return m_rows; }

private:
    void rebuild();

    WorkspaceProjection m_value;
    QList<WorkspaceTopic> m_shown;
    QList<QWidget*> m_rows;
    TovanTextBlock* m_header;
    TovanTextBlock* m_empty;
    TovanTextBlock* m_footer;
    QVBoxLayout* m_rowsLayout;
};

} // namespace tovan
