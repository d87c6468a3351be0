#pragma once

#include "contracts/workspaces/Workspace.h"
#include "contracts/workspaces/WorkspaceNotebook.h"
#include "foundation/Async.h"
#include "review/model/ReviewTabRules.h"
#include "review/model/WorkspaceReviewModel.h"

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tovan {

class ContentUnavailableView;
class ContinuousClock;
class ReviewPanel;
class ReviewPreviewDeck;
class ReviewStatisticsPanel;
class ReviewStudyPanel;
class TovanActivitySpinner;
class TovanTextBlock;
class WorkspaceReviewSessionView;

// The Review tab of a workspace: loading, failure, the loaded review (title row, study panel and
// notice, statistics and preview deck, or the empty state), or the open study session alone. While
// on screen it keeps the model loaded for the notebooks it is given and recomputes the review on
// the device every 30 seconds; every change goes through the model.
class WorkspaceReviewView : public QWidget {
    Q_OBJECT
public:
    enum class Screen { loading, failure, loaded, session };

    // `header` (may be none) is shown above every state but the session and scrolls with the
    // loaded review; the view takes it over. `clock` none: the system's.
    WorkspaceReviewView(QWidget* header, WorkspaceReviewModel* model, Workspace workspace,
                        QList<WorkspaceNotebook> notebooks, QWidget* parent = nullptr, ContinuousClock* clock = nullptr);
    ~WorkspaceReviewView() override;

    // What the tab shows for a phase, whether a session is open and whether the review has cards.
    static Screen screenFor(const WorkspaceReviewModel::Phase& phase, bool hasSession, bool hasCards);
    // Whether the corner indicator shows over the loaded review.
    static bool showsIndicator(const WorkspaceReviewModel::Phase& phase);

    WorkspaceReviewModel* model() const { return m_model.data(); }
    const QList<WorkspaceNotebook>& notebooks() const { return m_notebooks; }
    // A changed loading key (ids, order or change times) loads again while the tab is shown.
    void setNotebooks(QList<WorkspaceNotebook> notebooks);
    QString loadingKey() const { return ReviewTabRules::loadingKey(m_notebooks); }

    // Forgets the last load and reloads with force; runs to its end even when the tab goes.
    static void retry(QPointer<WorkspaceReviewModel> model);

    // The parts, for tests and pictures.
    Screen screen() const { return m_screen; }
    const ReviewTabRules::BodyLayout& bodyLayout() const { return m_layout; }
    bool isTitleRowSingleLine() const;
    QString countsText() const;
    bool isIndicatorShown() const;
    bool isBannerShown() const;
    QString bannerMessage() const;
    QPushButton* bannerRetryButton() const { return m_bannerRetry; }
    ContentUnavailableView* failureView() const { return m_failure; }
    std::optional<QString> noticeText() const;
    bool isEmptyStateShown() const;
    ContentUnavailableView* emptyState() const { return m_emptyState; }
    ReviewStudyPanel* studyPanel() const { return m_study; }
    ReviewStatisticsPanel* statisticsPanel() const { return m_statistics; }
    ReviewPreviewDeck* previewDeck() const { return m_deck; }
    WorkspaceReviewSessionView* sessionView() const { return m_sessionView; }
    QWidget* leftColumn() const { return m_left; }
    QWidget* rightColumn() const { return m_right; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    QWidget* buildLoadedPage();
    void updateScreen();
    void updateLoaded();
    void applyWidth();
    void placeHeader(QVBoxLayout* slot);
    void startLoading();
    void startRefreshLoop();
    void recompute();
    static QCoro::Task<void> loadTask(QPointer<WorkspaceReviewModel> model, QList<WorkspaceNotebook> notebooks);
    static QCoro::Task<void> refreshLoop(QPointer<WorkspaceReviewView> self, ContinuousClock* clock,
                                         std::stop_token stop);

    QPointer<QWidget> m_header;
    QPointer<WorkspaceReviewModel> m_model;
    Workspace m_workspace;
    QList<WorkspaceNotebook> m_notebooks;
    ContinuousClock* m_clock;
    Screen m_screen = Screen::loading;
    ReviewTabRules::BodyLayout m_layout;
    bool m_onScreen = false;
    QString m_runningKey;
    async::TaskSlot m_loading;
    async::TaskSlot m_refresh;

    QStackedWidget* m_pages = nullptr;
    QWidget* m_loadingPage = nullptr;
    QVBoxLayout* m_loadingHeaderSlot = nullptr;
    QWidget* m_failurePage = nullptr;
    QVBoxLayout* m_failureHeaderSlot = nullptr;
    ContentUnavailableView* m_failure = nullptr;
    QWidget* m_loadedPage = nullptr;
    QVBoxLayout* m_loadedHeaderSlot = nullptr;
    QScrollArea* m_scroll = nullptr;
    TovanActivitySpinner* m_indicator = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    class TitleRow;
    TitleRow* m_titleRow = nullptr;
    QWidget* m_banner = nullptr;
    TovanTextBlock* m_bannerText = nullptr;
    QPushButton* m_bannerRetry = nullptr;
    ReviewPanel* m_emptyPanel = nullptr;
    ContentUnavailableView* m_emptyState = nullptr;
    QWidget* m_columns = nullptr;
    QBoxLayout* m_columnsLayout = nullptr;
    QWidget* m_left = nullptr;
    QWidget* m_right = nullptr;
    ReviewStudyPanel* m_study = nullptr;
    QWidget* m_noticeRow = nullptr;
    TovanTextBlock* m_notice = nullptr;
    ReviewStatisticsPanel* m_statistics = nullptr;
    ReviewPreviewDeck* m_deck = nullptr;
    QWidget* m_sessionPage = nullptr;
    WorkspaceReviewSessionView* m_sessionView = nullptr;
};

} // namespace tovan
