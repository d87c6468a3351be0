#pragma once

#include "contracts/workspaces/WorkspaceProjection.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QTimeZone>
#include <QUuid>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;
class QRandomGenerator;
class QScrollArea;
class QVBoxLayout;

namespace tovan {

class ContentUnavailableView;
class OverviewCard;
class OverviewNotebookRow;
class RecentNotebookCard;
class TovanTextBlock;
class WorkspaceOrbitArtwork;
class WorkspaceReviewModel;
class WorkspaceReviewPreview;
class WorkspaceTopics;

struct WorkspaceOverviewCallbacks {
    std::function<void(const WorkspaceNotebook&)> select;
    std::function<void()> create;
    std::function<void(const QList<QUuid>&)> requestDelete;
    std::function<void()> openReview;
};

// The clock and calendar the activity texts are worked out with, and the recall card's random
// source; each defaults to the system's.
struct WorkspaceOverviewEnvironment {
    std::function<QDateTime()> now;
    QTimeZone zone = QTimeZone::systemTimeZone();
    QLocale locale;
    QRandomGenerator* random = nullptr;
};

// The landing section of one workspace: the screen's header block, the workspace's name and counts,
// the first three notebooks to continue, the first seven in a list, and beside (or under) the list
// the quick recall card and the topics card. It holds nothing but the projection it is given: every
// action goes back through a callback.
class WorkspaceOverview : public QWidget {
    Q_OBJECT
public:
    using Callbacks = WorkspaceOverviewCallbacks;
    using Environment = WorkspaceOverviewEnvironment;

    // Takes `header` (may be null) and shows it first, scrolling with the page.
    WorkspaceOverview(QWidget* header, WorkspaceProjection value, WorkspaceReviewModel* review, Callbacks callbacks,
                      QWidget* parent = nullptr, Environment environment = {});

    // Redraws from another projection; the recall card keeps its deck.
    void setValue(WorkspaceProjection value);
    const WorkspaceProjection& value() const { return m_value; }

    QWidget* header() const { return m_header; }
    QScrollArea* scrollArea() const { return m_scroll; }
    const QList<RecentNotebookCard*>& recentCards() const { return m_cards; }
    const QList<OverviewNotebookRow*>& rows() const { return m_rows; }
    // The "No notebooks yet" placeholder; hidden while there are notebooks.
    ContentUnavailableView* emptyState() const { return m_emptyState; }
    bool showsEmptyState() const;
    WorkspaceReviewPreview* recallPreview() const { return m_preview; }
    WorkspaceTopics* topics() const { return m_topics; }
    OverviewCard* listCard() const { return m_listCard; }
    QWidget* sideColumn() const { return m_sideColumn; }

    QString titleText() const;
    QString metricsText() const;
    QString activityText() const;
    QString listTotalText() const;
    QString listFooterText() const;
    // "Show all": the list holds every notebook from then on, also across new projections.
    QAbstractButton* showAllButton() const { return m_showAll; }
    bool showsAllNotebooks() const { return m_showsAll; }
    void showAllNotebooks();
    // The width the layout was last chosen for, and what it chose.
    double laidOutWidth() const { return m_laidOutWidth; }
    bool isSideBySide() const { return m_sideBySide; }
    // The counts and activity sit under the workspace's name (the row is too narrow for all three).
    bool isTitleStacked() const { return m_titleStacked; }
    int horizontalPadding() const { return m_padding; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void rebuildContent();
    void applyWidth(double width);
    void applyTitleWidth();
    QDateTime now() const;
    QString shortActivity(const WorkspaceNotebook& notebook) const;

    WorkspaceProjection m_value;
    QPointer<WorkspaceReviewModel> m_review;
    Callbacks m_callbacks;
    Environment m_environment;

    QWidget* m_header;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QHBoxLayout* m_titleRow = nullptr;
    QBoxLayout* m_titleTexts = nullptr;
    QWidget* m_facts = nullptr;
    bool m_titleStacked = false;
    WorkspaceOrbitArtwork* m_artwork = nullptr;
    TovanTextBlock* m_title = nullptr;
    TovanTextBlock* m_metrics = nullptr;
    TovanTextBlock* m_activity = nullptr;
    QWidget* m_grid = nullptr;
    ContentUnavailableView* m_emptyState = nullptr;
    OverviewCard* m_emptyCard = nullptr;
    QList<RecentNotebookCard*> m_cards;
    OverviewCard* m_listCard = nullptr;
    TovanTextBlock* m_listTotal = nullptr;
    TovanTextBlock* m_listFooter = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QList<OverviewNotebookRow*> m_rows;
    QList<QWidget*> m_rowDividers;
    QAbstractButton* m_showAll = nullptr;
    bool m_showsAll = false;
    QWidget* m_lower = nullptr;
    QBoxLayout* m_lowerLayout = nullptr;
    QWidget* m_sideColumn = nullptr;
    WorkspaceReviewPreview* m_preview = nullptr;
    WorkspaceTopics* m_topics = nullptr;
    double m_laidOutWidth = -1;
    bool m_sideBySide = false;
    int m_padding = 0;
};

} // namespace tovan
