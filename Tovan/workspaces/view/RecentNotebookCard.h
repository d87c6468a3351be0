#pragma once

#include "contracts/workspaces/WorkspaceNotebook.h"
#include "workspaces/view/OverviewCardStyle.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QStringList>

#include <functional>

namespace tovan {

class NotebookHoverButtonStyle;

// One "Continue studying" card: the notebook's avatar, title and short activity, its latest
// question, its counts and "Resume". The whole card is one button that hands its notebook back.
class RecentNotebookCard : public QAbstractButton {
    Q_OBJECT
public:
    RecentNotebookCard(WorkspaceNotebook notebook, QString activityText,
                       std::function<void(const WorkspaceNotebook&)> select, QWidget* parent = nullptr);

    const WorkspaceNotebook& notebook() const { return m_notebook; }
    QString activityText() const { return m_activity; }
    QString questionText() const { return m_question; }
    QString countsText() const { return m_counts; }
    NotebookHoverButtonStyle* hoverStyle() const { return m_style; }
    // The visible card (inside the shadow margin), before the press scale.
    QRectF cardRect() const;

    static int cardHeight();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WorkspaceNotebook m_notebook;
    QString m_activity;
    QString m_question;
    QString m_counts;
    NotebookHoverButtonStyle* m_style;
    // Laid out for the width they were last drawn at, or once.
    double m_laidOutWidth = -1;
    OverviewTextLine m_titleLine;
    OverviewTextLine m_activityLine;
    QList<OverviewTextLine> m_questionLines;
    OverviewTextLine m_countsLine;
    OverviewTextLine m_resumeLine;
};

} // namespace tovan
