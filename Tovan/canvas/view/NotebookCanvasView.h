#pragma once

#include "backend/TovanFailurePresentation.h"
#include "canvas/model/CanvasModeRailPlacement.h"
#include "canvas/model/CanvasModeSwitcherDocking.h"
#include "canvas/model/CanvasViewport.h"
#include "canvas/model/CanvasWorkspaceLayout.h"
#include "canvas/model/MindMapPresentationStore.h"
#include "canvas/view/layer/NotebookCanvasLayerState.h"
#include "canvas/view/panels/CanvasSourceCompanion.h"
#include "contracts/workspaces/WorkspaceProjection.h"
#include "ui-kit/TovanSpring.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QAction;
class QDialog;
class QVariantAnimation;
class QPushButton;
class QStackedWidget;

namespace tovan {

class BackgroundActivityManager;
class CanvasAnswerFailureNotices;
class CanvasComposerModeControl;
class CanvasInsightsPanel;
class CanvasMagneticSwitcherPanelHost;
class CanvasPaneSplit;
class CanvasSourceReaderFactory;
class CanvasSearchPanel;
class CanvasToolbar;
class CanvasThreadPane;
class ContentUnavailableView;
class ContinuousClock;
class DetachedSourceWindow;
class DetachedSourceWindowHost;
class NotebookCanvasComposer;
class NotebookCanvasComposerState;
class NotebookCanvasHubItem;
class NotebookCanvasLayer;
class NotebookCanvasModel;
class NotebookCanvasRepository;
class SourceReaderSessionCache;
class SourceRepository;
class SourceUploadModel;
struct SourceProcessingInput;
class UserDefaults;

// The screen of one open notebook: it owns the notebook's model and all its presentation state,
// shows the model's loading, failed and loaded states, and runs the notebook's background work
// while it is shown (the first load, the refresh every 45 s, the follow-up backfill). The stored
// presentation (collapsed branches and the browsed root) is read once the notebook has loaded and
// rewritten on every change after that, never before.
class NotebookCanvasView : public QWidget {
    Q_OBJECT
public:
    // What the mind-map screen is built from, each time the model's mind-map flag turns on. The
    // three ways out come from this screen; the returned widget is removed with deleteLater.
    struct MindMapScreenRequest {
        QUuid accountID;
        NotebookCanvasModel* model = nullptr;
        UserDefaults* defaults = nullptr;
        ContinuousClock* clock = nullptr;
        std::function<void(WorkspaceSection section)> openWorkspaceSection;
        std::function<void()> home;
        std::function<void()> close;
        QWidget* parent = nullptr;
    };

    // What the builder hands the screen, in the screen's order.
    struct Setup {
        // The model's repository, kept as long as the model (may be empty when it outlives the screen).
        std::shared_ptr<NotebookCanvasRepository> repository;
        std::unique_ptr<NotebookCanvasModel> model;
        QUuid accountID;
        QString accountName;
        std::shared_ptr<const SourceRepository> sourceRepository;
        BackgroundActivityManager* backgroundActivities = nullptr;
        std::function<void(const QString& workspaceName, WorkspaceSection section)> openWorkspaceSection;
        std::function<void()> openGlobalSearch;
        std::function<void()> showDiagnostics;
        std::function<void()> signOut;
        std::function<void()> showHome;
        bool canGoBack = false;
        bool canGoForward = false;
        std::function<void()> goBack;
        std::function<void()> goForward;
        std::function<void()> onReady;
        std::function<void(const QUuid& notebookID, const QUuid& questionID)> openNotebookQuestion;
        QString appearanceRawValue = QStringLiteral("system");
        // Stores a new appearance for the whole application (under "tovan.appearance"); none: the
        // screen only shows the new value. The builder tells the screen of later changes through
        // setAppearanceRawValue.
        std::function<void(const QString& rawValue)> storeAppearance;
        QString modeRailPlacementRaw = QStringLiteral("topLeft");
        // The clock of the timers and the store of the presentation; the process's when empty.
        ContinuousClock* clock = nullptr;
        UserDefaults* defaults = nullptr;
        // The window-wide controller of the detached source window; it outlives the screen.
        DetachedSourceWindow* detachedSource = nullptr;
        // The document readers of the source pane (the application's); none: the pane shows no reader.
        const CanvasSourceReaderFactory* sourceReaders = nullptr;
        // The reader models' session cache; the process's when empty.
        SourceReaderSessionCache* readerCache = nullptr;
        // Builds the mind-map screen; none: the mind-map flag shows nothing over the canvas.
        std::function<QWidget*(const MindMapScreenRequest&)> makeMindMapScreen;
        // Makes the "Add sources" sheet over a model (none without a workspace) and the finish
        // action; none: a blank sheet.
        std::function<QDialog*(std::shared_ptr<SourceUploadModel> model,
                               std::function<void(const QList<SourceProcessingInput>&)> finish, QWidget* parent)>
            makeSourceUploadSheet;
        // The window's global header over the loading and failure pages (the loaded canvas has its
        // own toolbar); `refresh` loads the notebook again. None: those pages show no header.
        std::function<QWidget*(std::function<void()> refresh, QWidget* parent)> makeHeader;
    };

    enum class Content { loading, failed, loaded };

    explicit NotebookCanvasView(Setup setup, QWidget* parent = nullptr);
    ~NotebookCanvasView() override;

    NotebookCanvasModel& model() const { return *m_model; }
    NotebookCanvasComposerState& composerState() const { return *m_composerState; }
    const QUuid& accountID() const { return m_accountID; }
    const QString& accountName() const { return m_accountName; }
    const SourceRepository* sourceRepository() const { return m_sourceRepository.get(); }
    BackgroundActivityManager* backgroundActivities() const { return m_backgroundActivities; }
    bool canGoBack() const { return m_canGoBack; }
    bool canGoForward() const { return m_canGoForward; }
    bool hasNotebookQuestionOpener() const { return bool(m_openNotebookQuestion); }
    const QString& appearanceRawValue() const { return m_appearanceRawValue; }
    const QString& modeRailPlacementRaw() const { return m_modeRailPlacementRaw; }
    DetachedSourceWindow* detachedSource() const;
    static QString navigationTitle() { return QStringLiteral("Notebook"); }

    // --- what is shown
    Content content() const;
    QWidget* loadingPage() const { return m_loadingPage; }
    // The window's header while the notebook is not loaded; null without one.
    QWidget* windowHeader() const { return m_windowHeader; }
    ContentUnavailableView* failureView() const { return m_failureView; }
    QPushButton* tryAgainButton() const { return m_tryAgain; }
    QWidget* loadedPage() const { return m_loadedPage; }
    NotebookCanvasComposer* composer() const { return m_composer; }
    // The canvas area the scene is laid into (under the composer), the scene and its hub.
    QWidget* canvasArea() const { return m_canvasArea; }
    NotebookCanvasLayer* canvasLayer() const { return m_layer; }
    NotebookCanvasHubItem* hubItem() const { return m_hub; }
    // The mind-map screen while the model's flag is set (none without a builder).
    QWidget* mindMapOverlay() const { return m_mindMapScreen; }
    // The "Add sources" sheet while it is presented, else none.
    QDialog* sourceUploadSheet() const;
    static QString loadingText() { return QStringLiteral("Opening notebook…"); }
    static QString failureTitle() { return QStringLiteral("Couldn’t open notebook"); }
    static QString failureSymbol() { return failureKind::symbolName(TovanFailureKind::unknown); }
    static QString tryAgainTitle() { return QStringLiteral("Try Again"); }

    // --- presentation state (the viewport, collapsed branches, browsed root and search are shared
    // with the canvas layer through one state object)
    NotebookCanvasLayerState& layerState() const { return *m_layerState; }
    const CanvasViewport& viewport() const { return m_layerState->viewport(); }
    void setViewport(const CanvasViewport& viewport) { m_layerState->setViewport(viewport); }
    bool viewportInitialized() const { return m_layerState->viewportInitialized(); }
    void setViewportInitialized(bool value) { m_layerState->setViewportInitialized(value); }
    bool presentationRestored() const { return m_presentationRestored; }
    const std::optional<QUuid>& browsedRootID() const { return m_layerState->browsedRootID(); }
    void setBrowsedRootID(std::optional<QUuid> value) { m_layerState->setBrowsedRootID(value); }
    const QSet<QUuid>& collapsedBranchIDs() const { return m_layerState->collapsedBranchIDs(); }
    void setCollapsedBranchIDs(QSet<QUuid> value) { m_layerState->setCollapsedBranchIDs(std::move(value)); }
    bool sourceUploadPresented() const { return m_sourceUploadPresented; }
    void setSourceUploadPresented(bool value);
    bool canvasSearchVisible() const { return m_layerState->canvasSearchVisible(); }
    void setCanvasSearchVisible(bool value) { m_layerState->setCanvasSearchVisible(value); }
    const std::optional<QUuid>& hoveredCanvasSearchResultID() const { return m_hoveredCanvasSearchResultID; }
    void setHoveredCanvasSearchResultID(std::optional<QUuid> value) { m_hoveredCanvasSearchResultID = value; }
    bool compactSwitcherExpanded() const { return m_compactSwitcherExpanded; }
    // Opens the docked menu on its opening spring and closes it on its closing one.
    void setCompactSwitcherExpanded(bool value);
    // Along `animation`, or at once when none (under reduce motion always at once).
    void setCompactSwitcherExpanded(bool value, std::optional<TovanSpring> animation);
    bool externalSwitcherUnavailable() const { return m_externalSwitcherUnavailable; }
    bool modeSwitcherManuallyDocked() const { return m_modeSwitcherManuallyDocked; }
    double sourcePaneFraction() const { return m_sourcePaneFraction; }
    void setSourcePaneFraction(double value);
    double learningPaneFraction() const { return m_learningPaneFraction; }
    void setLearningPaneFraction(double value);
    bool windowIsFullScreen() const;
    bool reduceMotion() const;

    // --- stored presentation
    const MindMapPresentationStore& presentationStore() const { return m_store; }
    // Once per screen and only while the model is loaded: reads the stored record into the
    // collapsed branches and the browsed root, then reconciles.
    void restoreCanvasPresentation();
    // Once restored: drops collapsed ids that name no question and a browsed root that is no longer
    // a root of the overview, then persists.
    void reconcileCanvasPresentation();
    // Once restored: writes the record (no viewport, no selection) under the notebook's key.
    void persistCanvasPresentation();

    // --- hub, root browsing and overview
    // The root browser's action: the next root is browsed and centred at zoom 1; an expanded card closes.
    void browseNextRoot(QSizeF viewportSize);
    // Centres the card at zoom 1.
    void centerViewport(const CanvasNodeLayout& node, QSizeF viewportSize, bool animated);
    // Clears browsing and frames the hub at the overview zoom.
    void showNotebookOverview(bool animated, QSizeF viewportSize);
    // Centres the hub at `zoom`, held to the canvas's zoom range.
    void centerOnNotebook(QSizeF viewportSize, double zoom, bool animated);
    // The root browser's label for the current state.
    QString rootBrowserTitle() const;
    bool rootBrowserEnabled() const;

    // --- the canvas toolbar and its shortcuts (NotebookCanvasViewToolbar.cpp)
    CanvasToolbar* canvasToolbar() const { return m_toolbar; }
    // The tool group's nine items, left to right (the divider is the sixth).
    QList<QWidget*> toolbarButtons() const;
    // "Search canvas" (Ctrl+F), "Center canvas" (F), "Reset canvas" (0), "Zoom in" (+) and
    // "Zoom out" (-), while the canvas is shown; the four plain keys only while no text field has
    // the keyboard focus.
    const QList<QAction*>& canvasKeyboardShortcuts() const { return m_canvasShortcuts; }
    // The canvas area's size as the layer measured it.
    QSizeF canvasViewportSize() const { return m_layerState->viewportSize(); }
    // Zooms about the canvas's centre, at once.
    void zoomCanvas(double factor, QSizeF viewportSize);
    // The search button: opens the panel and focuses its field, or closes it and clears the text.
    void toggleCanvasSearch();
    // The shortcut: opens the panel without animation (an open one stays) and focuses the field.
    void openCanvasSearch();
    bool searchFocused() const { return m_layerState->searchFocused(); }
    // The question search under the toolbar, shown while canvasSearchVisible (and while it fades out).
    CanvasSearchPanel* canvasSearchPanel() const { return m_searchPanel; }
    static constexpr int searchTransitionMilliseconds = 140;
    bool isSearchPanelTransitioning() const;
    // Flips the stored appearance between dark and light.
    void toggleAppearance();
    // Re-spaces the canvas in a task of its own; an expanded card closes once it succeeded.
    void autoArrangeCanvas();
    // The Back chip: back through the history, or home without a previous place.
    void goBackOrHome();
    // The appearance the application now stores (after any change, whoever made it).
    void setAppearanceRawValue(const QString& rawValue);

    // --- the mind-map overlay's two ways back
    // Back to the canvas: hides the mind map and the learning record, closes the companion source.
    void mindMapHome();
    void mindMapClose();
    // The mind map comes and goes with a fade of this length (none under reduce motion).
    static constexpr int mindMapFadeMilliseconds = 180;
    // A chosen mode eases in over this (a picture of what was shown fading out, ease-out); the
    // docked menu opens and closes, and the switcher docks, on these springs; all at once under
    // reduce motion.
    static constexpr int modeChangeMilliseconds = 180;
    static constexpr TovanSpring menuOpeningSpring{0.34, 0.76};
    static constexpr TovanSpring menuClosingSpring{0.3, 0.84};
    static constexpr TovanSpring dockingSpring{0.3, 0.84};

    // --- the canvas area's three layouts (NotebookCanvasViewWorkspace.cpp): the source split while a
    // companion source is selected and not detached, else the learning-record split while the
    // learning record is visible, else the canvas; chosen again on every change of those flags.
    CanvasWorkspaceChoice workspaceChoice() const;
    CanvasPaneSplit* learningRecordSplit() const { return m_learningSplit; }
    CanvasPaneSplit* sourceWorkspaceSplit() const { return m_sourceSplit; }
    CanvasInsightsPanel* insightsPanel() const { return m_insightsPanel; }
    double learningPaneWidth(double totalWidth) const;
    double sourcePaneWidth(double totalWidth) const;
    static double paneFraction(double totalWidth, double dividerX);
    void adjustLearningPane(canvasPaneSplit::Adjustment adjustment);
    void adjustSourcePane(canvasPaneSplit::Adjustment adjustment);
    bool learningSplitHandleHovered() const;
    bool learningSplitHandleActive() const;
    bool sourceSplitHandleHovered() const;
    bool sourceSplitHandleActive() const;
    // The learning record's close action.
    void closeLearningRecord();
    // Leaves any split for the plain canvas, raising the canvas window when asked.
    void returnToCanvas(bool bringCanvasWindowToFront);
    // A child chosen in the thread: selected, and the composer continues it as a follow-up.
    void selectThreadChild(const QUuid& childID);
    static QString learningThreadEmptyTitle() { return QStringLiteral("Select a note or principle"); }
    static QString learningThreadEmptyMessage()
    {
        return QStringLiteral("Choose an item in your learning record to reopen its canvas thread.");
    }
    static QString sourceThreadEmptyTitle() { return QStringLiteral("Ask from this source"); }
    static QString sourceThreadEmptyMessage()
    {
        return QStringLiteral("Highlight a passage or write a question below to begin a thread.");
    }

    // --- the source pane (NotebookCanvasViewSourcePane.cpp)
    // The companion for one source, in the split or in the detached window; it follows the model
    // for as long as it lives. Null without a source repository.
    CanvasSourceCompanion* sourceCompanion(const QUuid& sourceID, QWidget* parent = nullptr);
    // The split's companion, while the source split shows one.
    CanvasSourceCompanion* shownSourceCompanion() const { return m_splitCompanion; }
    // The one reader model of a source, shared with the detached window (kept by its controller).
    std::shared_ptr<SourceReaderModel> companionReaderModel(const QUuid& sourceID);
    CanvasSourceCompanion::Inputs sourceCompanionInputs(const QUuid& sourceID) const;
    CanvasSourceCompanion::Actions sourceCompanionActions(const QUuid& sourceID);
    static QString questionUnavailableText()
    {
        return QStringLiteral("This question is no longer available in this notebook.");
    }

    // True while the background work of a show runs (from show to hide).
    bool isRunning() const { return m_running; }

    // --- failed actions and the detached source window
    // The window's one mutation-error card for a failed action's text, then the text is cleared.
    void reportMutationError(const std::optional<QString>& error);

    // --- workspace modes and the mode switcher
    CanvasWorkspaceMode currentWorkspaceMode() const;
    // Choosing the mode already shown returns to the canvas.
    void selectWorkspaceMode(CanvasWorkspaceMode mode);
    void applyWorkspaceMode(CanvasWorkspaceMode mode);
    std::optional<QUuid> preferredCompanionSourceID() const;
    CanvasModeSwitcherDocking switcherDocking() const;
    bool modeSwitcherDocked() const { return switcherDocking().docked(); }
    int notesModeCount() const;
    CanvasModeRailPlacement modeRailPlacement() const;
    void dockModeSwitcher();
    void restoreExternalModeSwitcher();
    void moveModeSwitcher(CanvasModeRailPlacement placement);
    void setExternalSwitcherUnavailable(bool value);
    CanvasComposerModeControl* composerModeControl() const { return m_modeControl; }
    CanvasMagneticSwitcherPanelHost* modeSwitcherPanelHost() const { return m_switcherHost; }
    // "Return to canvas", "Open sources", "Open notes", "Open mind map": Ctrl+Alt+1 to 4.
    const QList<QAction*>& workspaceModeCommands() const { return m_workspaceModeCommands; }
    // The invisible host that opens the detached window with this screen's reader of the source.
    DetachedSourceWindowHost* detachedSourceHost() const { return m_detachedHost; }
    static QString detachedSourceTitle() { return QStringLiteral("Notebook source"); }

Q_SIGNALS:
    void contentChanged();
    void workspaceChoiceChanged();
    void viewportChanged();
    void browsedRootIDChanged();
    void collapsedBranchIDsChanged();
    void sourceUploadPresentedChanged();
    void appearanceRawValueChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPages();
    void refreshContent();
    void refreshOverlays();
    void refreshMindMapScreen();
    void giveFocusBackFromMindMap();
    void placeOverlays();
    void followQuestionIDs();
    void startBackgroundWork();
    void stopBackgroundWork();
    void retryLoad();
    void moveViewport(const CanvasViewport& target, bool animated);
    void refreshHub();
    void placeComposer();
    void buildWorkspace();
    void refreshWorkspace();
    void placeWorkspace();
    void refreshSourceCompanions();
    void scheduleSourceCompanionRefresh();
    void followForSourceCompanions();
    void openCompanionQuestion(const QUuid& notebookID, const QUuid& questionID);
    static QCoro::Task<void> runLinkSource(QPointer<NotebookCanvasView> self,
                                           std::shared_ptr<const SourceRepository> repository, QUuid sourceID,
                                           QUuid notebookID);
    static QCoro::Task<void> runRevealQuestion(QPointer<NotebookCanvasView> self, QUuid notebookID, QUuid questionID);
    // The "Add sources" sheet (its own file).
    void presentSourceUploadSheet();
    void dismissSourceUploadSheet();
    void processUploadedSources(const QList<SourceProcessingInput>& inputs);
    // Workspace modes and the detached source window (their own files).
    void buildWorkspaceModes();
    void refreshWorkspaceModes();
    void refreshModeControl();
    void refreshSwitcherPanel();
    void followMutationsAndSources();
    void refreshDetachedSourceHost();
    void followCompanionSource();
    void followSourceNavigation();
    void bindDetachedSource();
    void releaseDetachedSource();
    // The toolbar (its own file).
    void buildToolbar();
    void refreshToolbar();
    void refreshRootBrowser();
    void placeToolbar();
    void refreshCanvasShortcuts();
    void buildSearchPanel();
    void refreshSearchPanel();
    void placeSearchPanel();
    void focusSearchField();
    static QCoro::Task<void> runAutoArrange(QPointer<NotebookCanvasView> self);

    static QCoro::Task<void> runInitialLoad(QPointer<NotebookCanvasView> self);
    static QCoro::Task<void> runRetry(QPointer<NotebookCanvasView> self);
    static QCoro::Task<void> runRefreshLoop(QPointer<NotebookCanvasView> self, ContinuousClock& clock,
                                            std::stop_token stop);
    static QCoro::Task<void> runBackfillLoop(QPointer<NotebookCanvasView> self, ContinuousClock& clock,
                                             std::stop_token stop);

    // Declared first, destroyed last: the model refers to it.
    std::shared_ptr<NotebookCanvasRepository> m_repository;
    std::unique_ptr<NotebookCanvasModel> m_model;
    std::unique_ptr<NotebookCanvasComposerState> m_composerState;
    QUuid m_accountID;
    QString m_accountName;
    std::shared_ptr<const SourceRepository> m_sourceRepository;
    BackgroundActivityManager* m_backgroundActivities;
    std::function<void(const QString&, WorkspaceSection)> m_openWorkspaceSection;
    std::function<void()> m_openGlobalSearch;
    std::function<void()> m_showDiagnostics;
    std::function<void()> m_signOut;
    std::function<void()> m_showHome;
    bool m_canGoBack;
    bool m_canGoForward;
    std::function<void()> m_goBack;
    std::function<void()> m_goForward;
    std::function<void()> m_onReady;
    std::function<void(const QUuid&, const QUuid&)> m_openNotebookQuestion;
    QString m_appearanceRawValue;
    std::function<void(const QString&)> m_storeAppearance;
    QString m_modeRailPlacementRaw;
    ContinuousClock& m_clock;
    UserDefaults& m_defaults;
    MindMapPresentationStore m_store;
    QPointer<DetachedSourceWindow> m_detachedSource;

    std::unique_ptr<NotebookCanvasLayerState> m_layerState;
    bool m_presentationRestored = false;
    bool m_sourceUploadPresented = false;
    std::optional<QUuid> m_hoveredCanvasSearchResultID;
    bool m_compactSwitcherExpanded = false;
    bool m_externalSwitcherUnavailable = true;
    bool m_modeSwitcherManuallyDocked = true;
    double m_sourcePaneFraction = 0.53;
    double m_learningPaneFraction = 0.53;
    QList<QUuid> m_questionIDs;
    // The mode and docking the switcher last showed: a change of either closes the docked menu.
    std::optional<std::pair<CanvasWorkspaceMode, bool>> m_shownSwitcher;
    // The motion of the menu's latest change, and of the docking change being made.
    std::optional<TovanSpring> m_compactSwitcherAnimation = menuClosingSpring;
    std::optional<TovanSpring> m_dockingAnimation;
    // Set while a chosen mode is applied under its own fade, which stands for the map's.
    bool m_modeChangeFading = false;
    // The notebook the detached source controller was bound to by this screen.
    std::optional<QUuid> m_boundNotebookID;

    bool m_running = false;
    std::stop_source m_loops{std::nostopstate};
    QPointer<QWidget> m_watchedWindow;

    QStackedWidget* m_stack = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_windowHeader = nullptr;
    std::function<QWidget*(std::function<void()> refresh, QWidget* parent)> m_makeHeader;
    QWidget* m_failurePage = nullptr;
    ContentUnavailableView* m_failureView = nullptr;
    QPushButton* m_tryAgain = nullptr;
    bool m_retryingOnFailure = false;
    QWidget* m_loadedPage = nullptr;
    QWidget* m_canvasArea = nullptr;
    NotebookCanvasLayer* m_layer = nullptr;
    NotebookCanvasHubItem* m_hub = nullptr;
    NotebookCanvasComposer* m_composer = nullptr;
    CanvasAnswerFailureNotices* m_answerFailures = nullptr;
    std::function<QWidget*(const MindMapScreenRequest&)> m_makeMindMapScreen;
    QPointer<QWidget> m_mindMapScreen;
    // What had focus as the map opened: it has it back when the map closes.
    QPointer<QWidget> m_mindMapOpener;
    QPointer<QDialog> m_sourceUploadSheet;
    std::function<QDialog*(std::shared_ptr<SourceUploadModel>, std::function<void(const QList<SourceProcessingInput>&)>,
                           QWidget*)>
        m_makeSourceUploadSheet;

    // The canvas area's layouts and the source pane.
    const CanvasSourceReaderFactory* m_sourceReaders;
    SourceReaderSessionCache& m_readerCache;
    CanvasWorkspaceChoice m_workspaceChoice;
    CanvasPaneSplit* m_learningSplit = nullptr;
    CanvasPaneSplit* m_sourceSplit = nullptr;
    CanvasInsightsPanel* m_insightsPanel = nullptr;
    QPointer<CanvasSourceCompanion> m_splitCompanion;
    QList<QPointer<CanvasSourceCompanion>> m_companions;
    bool m_companionRefreshPending = false;
    // Reader models by source when the screen has no detached-window controller.
    QHash<QUuid, std::shared_ptr<SourceReaderModel>> m_localReaders;
    CanvasComposerModeControl* m_modeControl = nullptr;
    CanvasMagneticSwitcherPanelHost* m_switcherHost = nullptr;
    QList<QAction*> m_workspaceModeCommands;
    DetachedSourceWindowHost* m_detachedHost = nullptr;
    CanvasToolbar* m_toolbar = nullptr;
    QList<QAction*> m_canvasShortcuts;
    // The keys without modifiers, which a focused text field keeps; they follow the focus until
    // the screen starts going.
    QList<QAction*> m_plainKeyShortcuts;
    QMetaObject::Connection m_followFocus;
    CanvasSearchPanel* m_searchPanel = nullptr;
    // The panel's way in and out: 0 out of sight, 1 in place. Only the search button animates it.
    bool m_searchTransitionAnimated = false;
    double m_searchTransitionProgress = 0;
    QPointer<QVariantAnimation> m_searchTransition;
};

} // namespace tovan
