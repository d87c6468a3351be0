#pragma once

#include "home/model/HomeDestination.h"
#include "workspaces/model/WorkspaceDirectoryModel.h"
#include "workspaces/view/WorkspaceDeleteConfirmationView.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tovan {

class ContentUnavailableView;
class WorkspaceDirectoryCard;
class WorkspaceDirectoryRow;

// The "Workspaces" screen: the route header, the title with its counts and search field, then the
// empty state, or the three most recent matches as cards over every match in a table of 15 a page.
// It draws whatever its model holds and redraws on every change; it starts no work when shown.
// A row's "Delete workspace" opens the typed confirmation; confirming closes it at once, and the
// deletion then runs in a task of its own that the screen does not keep.
class WorkspaceDirectoryView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        WorkspaceDirectoryModel::DidDelete didDelete;
        std::function<void(const HomeDestination&)> navigate;
    };

    // Takes the model as its child.
    WorkspaceDirectoryView(WorkspaceDirectoryModel* model, Actions actions, QWidget* parent = nullptr);
    ~WorkspaceDirectoryView() override;

    WorkspaceDirectoryModel* model() const { return m_model; }
    // The route header, made by the window: it goes on top of the scrolling page at the window's
    // full width, and hears the screen's width and side inset and the number of all workspaces.
    struct HeaderHooks {
        std::function<void(int windowWidth, int sideInset)> placed;
        std::function<void(int count)> workspaceCount;
    };
    void setHeader(QWidget* header, HeaderHooks hooks);
    QWidget* header() const { return m_header; }
    QLineEdit* searchField() const { return m_search; }
    QString countsText() const;
    QString rangeText() const;
    QString pageText() const;
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* nextButton() const { return m_next; }
    bool showsPaging() const;
    ContentUnavailableView* emptyState() const { return m_empty; }
    QAbstractButton* newWorkspaceButton() const { return m_newWorkspace; }
    ContentUnavailableView* noMatchOverlay() const { return m_noMatch; }
    bool showsSections() const;
    QList<WorkspaceDirectoryCard*> cards() const { return m_cards; }
    QList<WorkspaceDirectoryRow*> rows() const { return m_rows; }
    int cardColumnCount() const { return m_columns; }
    const std::optional<WorkspaceDirectoryItem>& deleting() const { return m_deleting; }
    WorkspaceDeleteConfirmationView* confirmation() const { return m_confirmation; }

    // Row actions, as the rows call them.
    void open(const WorkspaceDirectoryItem& item);
    void requestDeletion(const WorkspaceDirectoryItem& item);

    // 48 from 1600, 36 from 1100, else 32.
    static int sideInset(int width);
    // 3 from 1050 of available width, 2 from 690, else 1.
    static int cardColumns(int width);
    static QString countsText(int all, int activeThisWeek);
    static QString rangeText(int currentPage, int matches, qint64 totalQuestions);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void refreshTexts();
    void relayoutForWidth();
    void placeOverlay();
    void showConfirmation();
    void closeConfirmation();

    QPointer<WorkspaceDirectoryModel> m_model;
    Actions m_actions;
    QScrollArea* m_scroll;
    QWidget* m_page;
    QVBoxLayout* m_body;
    QVBoxLayout* m_pageLayout;
    QPointer<QWidget> m_header;
    HeaderHooks m_headerHooks;
    QLabel* m_counts;
    QLineEdit* m_search;
    QWidget* m_emptyBox;
    ContentUnavailableView* m_empty;
    QAbstractButton* m_newWorkspace = nullptr;
    QWidget* m_sections;
    QWidget* m_cardGrid;
    QWidget* m_table;
    QVBoxLayout* m_tableRows;
    QLabel* m_range;
    QLabel* m_pageLabel;
    QPushButton* m_previous;
    QPushButton* m_next;
    ContentUnavailableView* m_noMatch;
    QList<WorkspaceDirectoryCard*> m_cards;
    QList<WorkspaceDirectoryRow*> m_rows;
    int m_columns = 0;
    std::optional<WorkspaceDirectoryItem> m_deleting;
    // The workspace deleted from a row, till its row has gone, and whether that row showed the ring.
    struct DeletedFrom {
        QUuid id;
        bool ring = false;
    };
    std::optional<DeletedFrom> m_deletedFrom;
    QPointer<WorkspaceDeleteConfirmationView> m_confirmation;
};

} // namespace tovan
