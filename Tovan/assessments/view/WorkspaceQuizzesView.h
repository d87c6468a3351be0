#pragma once

#include "assessments/model/WorkspaceQuizzesTabLayout.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tovan {

class ContentUnavailableView;
class QuizLabel;
class SavedAssessmentsPanel;
class TovanActivitySpinner;
class WorkspaceQuizzesModel;

// The tab heading: the title, the subtitle and the counts in one baseline-aligned row when they fit
// the width, else stacked.
class QuizzesHeading : public QWidget {
    Q_OBJECT
public:
    explicit QuizzesHeading(QWidget* parent = nullptr);

    void setCounts(const QString& counts);
    QString counts() const;
    // True while the row layout is used (it fits the width).
    bool isRow() const { return m_row; }
    bool rowFits(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place(int width);

    QuizLabel* m_title;
    QuizLabel* m_subtitle;
    QuizLabel* m_counts;
    bool m_row = true;
};

// The stale notice above the working area: the message and "Retry".
class QuizzesStaleNotice : public QWidget {
    Q_OBJECT
public:
    explicit QuizzesStaleNotice(QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QString message() const;
    QPushButton* retryButton() const { return m_retry; }

Q_SIGNALS:
    void retry();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshLook();

    QLabel* m_icon;
    QLabel* m_message;
    QPushButton* m_retry;
};

// The assessments tab of a workspace: loading, failure or list screen chosen from the model's phase
// and snapshot, the header handed in at the top of each. The list screen scrolls the header, the
// heading with its counts, the stale notice and the working area (the builder beside or above the
// saved assessments); a spinner sits in its corner while the list refreshes or an attempt starts.
class WorkspaceQuizzesView : public QWidget {
    Q_OBJECT
public:
    WorkspaceQuizzesView(QWidget* header, WorkspaceQuizzesModel* model, QWidget* parent = nullptr);
    ~WorkspaceQuizzesView() override;

    WorkspaceQuizzesModel* model() const { return m_model; }
    quizzesTab::Screen screen() const { return m_screen; }
    QWidget* header() const { return m_header; }
    // Of the list screen; null on the others.
    QScrollArea* scrollArea() const { return m_scroll; }
    QuizzesHeading* heading() const { return m_heading; }
    QuizzesStaleNotice* staleNotice() const { return m_stale; }
    SavedAssessmentsPanel* panel() const { return m_panel; }
    QWidget* builder() const { return m_builder; }
    QWidget* workingArea() const { return m_working; }
    // Of the failure screen; null on the others.
    ContentUnavailableView* failureView() const { return m_failure; }
    // Of the loading screen; null on the others.
    QWidget* loadingPage() const { return m_loading; }
    TovanActivitySpinner* busyIndicator() const { return m_busy; }
    bool isBusyIndicatorShown() const;
    // The tab column's horizontal inset and whether the working area is stacked, as laid out now.
    int columnPadding() const;
    bool isCompactLayout() const { return m_compact; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void buildScreen(quizzesTab::Screen screen);
    QWidget* buildListScreen();
    QWidget* makeBuilder(QWidget* parent);
    void clearScreen();
    void refreshList();
    void layoutWorkingArea();
    void placeBusyIndicator();
    void scheduleDeepLinkScroll();
    void scrollToDeepLink();

    QPointer<WorkspaceQuizzesModel> m_model;
    QPointer<QWidget> m_header;
    QVBoxLayout* m_layout;
    quizzesTab::Screen m_screen = quizzesTab::Screen::loading;
    bool m_built = false;
    bool m_loadStarted = false;
    bool m_compact = false;
    QWidget* m_page = nullptr;
    QWidget* m_loading = nullptr;
    ContentUnavailableView* m_failure = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QuizzesHeading* m_heading = nullptr;
    QuizzesStaleNotice* m_stale = nullptr;
    QWidget* m_working = nullptr;
    QWidget* m_builder = nullptr;
    SavedAssessmentsPanel* m_panel = nullptr;
    TovanActivitySpinner* m_busy = nullptr;
    quint64 m_deepLinkRun = 0;
};

} // namespace tovan
