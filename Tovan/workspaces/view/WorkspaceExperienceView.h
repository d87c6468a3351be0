#pragma once

#include "assessments/model/WorkspaceQuizzesPhase.h"
#include "backend/TovanFailurePresentation.h"
#include "contracts/workspaces/WorkspaceProjection.h"
#include "sources/model/SourceProcessingCoordinator.h"
#include "ui-kit/RouteLoadingCoordinator.h"
#include "workspaces/view/NewNotebookPopup.h"
#include "workspaces/view/NotebookDeleteConfirmationView.h"
#include "workspaces/view/WorkspaceContextBar.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

class QShortcut;
class QPushButton;
class QVBoxLayout;

namespace tovan {

class BlurredBackdrop;

class ContentUnavailableView;
class ContinuousClock;
class WorkspaceExperienceModel;

// The screen of one open workspace: the loading area, the failure, or the workspace with its header
// block (window header, context bar, stale notice) above the open section, unless a study session
// or a quiz takes the whole screen. It presents the new-notebook popup, the deletion confirmation
// and the add-sources sheet, loads the workspace when it comes on screen, ends the route capsule it
// was given, and keeps queued review ratings flowing while it is shown.
//
// What belongs to other areas (the window header, the section screens, the session screens, the
// upload sheet, the exports) comes from the owner through `Parts`.
class WorkspaceExperienceView : public QWidget {
    Q_OBJECT
public:
    // Builds a section's screen around the header block, which the section places at its top.
    using SectionBuilder = std::function<QWidget*(QWidget* header, QWidget* parent)>;
    // Redraws a built section's screen from a newer projection in place; false builds it again.
    using SectionUpdater = std::function<bool(QWidget* content, const WorkspaceProjection& projection)>;
    struct Parts {
        // The window's global header, wired to the window; `refresh` is this screen's refresh.
        std::function<QWidget*(std::function<void()> refresh, QWidget* parent)> makeHeader;
        std::function<void(QWidget* header, double windowWidth)> resizeHeader;
        // One per section, in section order; an empty one, or one that builds nothing (no data for
        // it yet), shows a plain area with the header.
        std::array<SectionBuilder, 6> sections;
        // Optional, one per section, in section order.
        std::array<SectionUpdater, 6> updateSections;
        std::function<QWidget*(QWidget* parent)> makeStudySession;
        // Where focus lands in a page made while focus was on the one before (the Review page's
        // start button after a study session); none: the page's first stop.
        std::function<QWidget*(QWidget* content)> landing;
        std::function<QWidget*(WorkspaceQuizRoute route, QWidget* parent)> makeQuizRoute;
        // The add-sources sheet over `parent`; `finish` receives what it uploaded.
        std::function<QWidget*(std::function<void(QList<SourceProcessingInput>)> finish, QWidget* parent)> makeUploadSheet;
        WorkspaceContextBar::Exports exports;
    };
    struct Setup {
        RouteLoadingCoordinator* loadingCoordinator = nullptr;
        std::optional<LoadingToken> loadingToken;
        // How the router's token is ended once the first load returned; finishing `loadingToken` on
        // `loadingCoordinator` when empty (the router may keep its own record of the token).
        std::function<void()> finishRouteLoading;
        std::function<void(const HomeDestination&)> navigate;
        QString accountName;
        int workspaceCount = 0; // received, not shown
        // Reachability of the review delivery: started each time the screen shows, stopped on hide.
        std::function<void()> startConnectivity;
        std::function<void()> stopConnectivity;
        // The review model's delivery and queue length (its own when empty).
        std::function<QCoro::Task<void>()> syncPendingReviews;
        std::function<int()> pendingReviewCount;
        ContinuousClock* clock = nullptr; // the system's when null
    };

    static constexpr std::chrono::seconds syncInterval{15};
    static constexpr double blurRadius = 7;
    static QString navigationTitle() { return QStringLiteral("Workspaces"); }
    static QString loadingLabel() { return QStringLiteral("Loading workspace"); }
    static QString refreshingLabel() { return QStringLiteral("Refreshing\u2026"); }

    // The model is the screen's for its whole life (the screen becomes its parent).
    WorkspaceExperienceView(WorkspaceExperienceModel* model, Setup setup, Parts parts, QWidget* parent = nullptr);
    ~WorkspaceExperienceView() override;

    WorkspaceExperienceModel* model() const { return m_model; }

    // Derived values.
    static int contentInset(double width);
    static QString failureSymbol(TovanFailureKind kind);
    QString popupWorkspaceName() const;
    QList<WorkspaceNotebook> notebooksAwaitingDeletion() const;
    int pendingReviewCount() const;

    enum class Layout { loading, failed, studySession, quizRoute, section };
    Layout layout() const { return m_layout; }
    QWidget* content() const { return m_content; }
    // The assessment whose screen the learner left last (a practice test saved and exited): its
    // row is where the keyboard lands on the list.
    std::optional<QUuid> leftAssessmentID() const { return m_leftAssessmentID; }
    QWidget* headerBlock() const { return m_headerBlock; }
    WorkspaceContextBar* contextBar() const { return m_bar; }
    QWidget* globalHeader() const { return m_globalHeader; }
    QWidget* staleRow() const { return m_staleRow; }
    QLabel* staleLabel() const { return m_staleLabel; }
    QWidget* refreshIndicator() const { return m_spinner; }
    ContentUnavailableView* failureView() const;
    NewNotebookPopup* newNotebookPopup() const { return m_popup; }
    NotebookDeleteConfirmationView* deletionSheet() const { return m_deletion; }
    QWidget* uploadSheet() const { return m_upload; }
    bool isContentBlurred() const;
    BlurredBackdrop* backdrop() const { return m_backdrop; }
    bool isSyncLoopRunning() const { return m_syncLoop.has_value(); }

    // The learner's actions, also reachable from code.
    void setNewNotebookPresented(bool presented);
    bool isNewNotebookPresented() const { return m_newNotebookPresented; }
    void setSourceUploadPresented(bool presented);
    bool isSourceUploadPresented() const { return m_sourceUploadPresented; }
    void refreshWithIndication();
    void retry();
    void openNotebook(const WorkspaceNotebook& notebook);
    void openQuestion(const QUuid& notebookID, const QUuid& questionID);
    // The connection came back or went (false → true syncs).
    void setConnected(bool connected);
    // The review queue changed: a new count restarts the wait.
    void reviewQueueChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Layout wantedLayout() const;
    void refreshContent();
    void rebuildContent(Layout layout);
    bool refreshFailure();
    void landFocus(QWidget* content);
    void ensureHeaderBlock();
    QWidget* withWindowHeader(QWidget* body);
    void refreshHeaderBlock();
    void refreshPresentations();
    void placeOverlays();
    void startSyncLoop();
    void stopSyncLoop();
    void syncNow();
    static QCoro::Task<void> runStartUp(QPointer<WorkspaceExperienceView> self, std::stop_token stop);
    static QCoro::Task<void> runSyncLoop(QPointer<WorkspaceExperienceView> self, ContinuousClock* clock,
                                         std::stop_token stop);

    WorkspaceExperienceModel* m_model;
    Setup m_setup;
    Parts m_parts;
    Layout m_layout = Layout::loading;
    // Ctrl+, where no header (and so no gear button) is shown: a review session, a quiz.
    QShortcut* m_settingsShortcut = nullptr;
    std::optional<WorkspaceSection> m_shownSection;
    std::optional<WorkspaceQuizRoute> m_shownRoute;
    std::optional<QUuid> m_leftAssessmentID;
    std::optional<WorkspaceProjection> m_shownProjection;

    QVBoxLayout* m_root;
    QWidget* m_host;
    BlurredBackdrop* m_backdrop;
    QVBoxLayout* m_hostLayout;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_headerBlock;
    // The viewport of the section's scroll area that holds the header block, if any.
    QPointer<QWidget> m_headerViewport;
    QPointer<QWidget> m_globalHeader;
    QPointer<WorkspaceContextBar> m_bar;
    QPointer<QWidget> m_staleRow;
    QPointer<QLabel> m_staleLabel;
    QPointer<QWidget> m_spinner;

    bool m_newNotebookPresented = false;
    bool m_sourceUploadPresented = false;
    QPointer<NewNotebookPopup> m_popup;
    QPointer<NotebookDeleteConfirmationView> m_deletion;
    QPointer<QWidget> m_upload;

    bool m_connected = true;
    int m_syncCount = 0;
    std::optional<std::stop_source> m_syncLoop;
    std::stop_source m_appearance;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace tovan
