#pragma once

#include "contracts/workspaces/WorkspaceNotebook.h"
#include "workspaces/model/WorkspaceOverviewFacts.h"
#include "workspaces/view/OverviewCardStyle.h"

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

    // Which of the trailing columns a row of `width` shows. Below the width a title needs, the
    // columns give way, one at a time: notes, cards, questions, the activity, last the status pill.
    struct Columns {
        bool questions = true;
        bool notes = true;
        bool cards = true;
        bool activity = true;
        bool pill = true;
        double titleWidth = 0;
        bool operator==(const Columns&) const = default;
    };
    static constexpr double kMinimumTitleWidth = 160;
    static Columns columnsFor(double width);
    // The title as drawn at the row's width (elided only when even the bare row is too narrow).
    QString shownTitle() const;
    QString shownTopics() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    WorkspaceNotebook m_notebook;
    QString m_topics;
    QString m_activity;
    NotebookStatus m_status;
    // Laid out once: the texts of the fixed columns. The title and topics line are cut to the width
    // they were last drawn at.
    QList<OverviewTextLine> m_activityLines;
    OverviewTextLine m_pill;
    OverviewTextLine m_counts[3];
    OverviewTextLine m_countLabels[3];
    void fitTitle();

    double m_titleWidth = -1;
    OverviewTextLine m_title;
    OverviewTextLine m_topicsText;
};

} // namespace tovan
