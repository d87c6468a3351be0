#pragma once

#include "contracts/canvas/CanvasPrincipleEvent.h"
#include "contracts/workspaces/WorkspaceProjection.h"
#include "foundation/ContinuousClock.h"
#include "mindmap/model/MindMapGenerationsAsked.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QRectF>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QAction;
class QVariantAnimation;

namespace tovan {

class FirstPrinciplesMindMapViewModel;
class MindMapArtifactHeader;
class MindMapCanvas;
class MindMapCanvasCards;
class MindMapErrorBanner;
class MindMapFocusBanner;
class MindMapHomeButton;
class MindMapInspector;
class MindMapToolbar;
class MindMapLearningLegend;
class MindMapPointerMovementReader;
class MindMapShadowLayer;
class MindMapStateCard;
class NotebookCanvasModel;
class UserDefaults;

// The full-window mind map of one notebook, laid over the notebook canvas. It owns the map's view
// model for its whole life (built from the notebook model when the screen is made), decides which
// layers are shown, runs the first load and the polling while it is shown, picks the first
// viewport once, answers Escape and Ctrl+F, and saves the presentation before every way out.
//
// Layers, back to front: the canvas; the header and legend (with concepts) or the state card
// (without); the toolbar; the home button; the pointer reader; the focus banner; the hover card;
// the error banner (with concepts). The toolbar and the hover card are placed by their own views
// through installToolbar and installHoverCard; until then the screen only keeps their state.
class FirstPrinciplesMindMapScreen final : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QUuid accountID;
        NotebookCanvasModel* notebookModel = nullptr; // the host's; outlives the screen
        std::function<void(WorkspaceSection)> openWorkspaceSection;
        std::function<void()> home;
        std::function<void()> close;
        UserDefaults* defaults = nullptr;   // the process's when empty
        ContinuousClock* clock = nullptr;   // the process's when empty
        // Writes the application's appearance ("light" or "dark") so the window follows at once;
        // without it the toolbar writes the preference to the defaults itself.
        std::function<void(const QString&)> storeAppearance;
        // The run's record of the maps built unasked; without one, each screen keeps its own.
        MindMapGenerationsAsked* generationsAsked = nullptr;
    };

    static constexpr std::chrono::milliseconds hoverDismissDelay{160};
    static constexpr std::chrono::milliseconds searchRevealFirstWait{260};
    static constexpr std::chrono::milliseconds searchRevealCheckInterval{50};
    static constexpr int searchRevealChecks = 16;
    // The hover card comes and goes with a fade and a scale from just under full size.
    static constexpr double hoverCardEntranceScale = 0.985;
    static constexpr int motionMilliseconds = 240;

    explicit FirstPrinciplesMindMapScreen(Inputs inputs, QWidget* parent = nullptr);
    ~FirstPrinciplesMindMapScreen() override;

    static QString accessibleTitle() { return QStringLiteral("First principles mind map"); }

    FirstPrinciplesMindMapViewModel& model() const { return *m_model; }
    NotebookCanvasModel& notebookModel() const { return *m_inputs.notebookModel; }
    MindMapCanvas* canvas() const { return m_canvas; }
    // The concept cards' keyboard and screen-reader side.
    MindMapCanvasCards* canvasCards() const { return m_canvasCards.get(); }
    MindMapArtifactHeader* header() const { return m_header; }
    MindMapLearningLegend* legend() const { return m_legend; }
    MindMapStateCard* stateCard() const { return m_stateCard; }
    MindMapHomeButton* homeButton() const { return m_homeButton; }
    MindMapFocusBanner* focusBanner() const { return m_focusBanner; }
    MindMapErrorBanner* errorBanner() const { return m_errorBanner; }
    MindMapShadowLayer* shadowLayer() const { return m_shadows; }
    QAction* escapeAction() const { return m_escape; }
    QAction* searchAction() const { return m_search; }

    // --- view state
    bool searchVisible() const { return m_searchVisible; }
    void setSearchVisible(bool value);
    bool searchFocused() const { return m_searchFocused; }
    // Losing the focus while the search is shown hides it and empties the search text.
    void setSearchFocused(bool value);
    const std::optional<QUuid>& hoveredNodeID() const { return m_hoveredNodeID; }
    void setHoveredNodeID(std::optional<QUuid> id);
    bool fittedInitialViewport() const { return m_fittedInitialViewport; }
    bool isHoverDismissalPending() const { return m_hoverDismissal.isPending(); }
    bool isSearchRevealPending() const { return m_searchReveal.isPending(); }

    // Seams for the floating toolbar and the hover card: the screen keeps them in their places
    // among the layers.
    void installToolbar(QWidget* toolbar);
    void installHoverCard(QWidget* card);

    // --- what the layers show
    static bool showsLegend(QSizeF size);
    bool hasConcepts() const;
    // The clock of the learning states; the current time unless a test or picture fixes it.
    void setNow(std::function<QDateTime()> now);
    QDateTime now() const { return m_now(); }
    MindMapToolbar* toolbar() const;
    MindMapInspector* hoverCard() const;
    // The hover card's entrance as drawn: 0 gone … 1 at rest, and its scale about its centre.
    double hoverCardPresence() const { return m_cardPresence; }
    double hoverCardScale() const;
    // Whether the card is leaving (still drawn, no longer taking input).
    bool isHoverCardLeaving() const { return m_cardLeaving; }

    // --- operations
    // Once per screen: the stored viewport, else one fit when the layout places a concept.
    void fitInitialViewportIfNeeded(QSizeF size);
    // The whole map in view, clear of the pieces floating over it where it can be.
    void fitMap();
    // What floats over the map: the header, the legend, the toolbar's rows and the home button, as
    // they stand now (screen coordinates).
    QList<QRectF> floatingPieces();
    // Escape: closes the search, else clears the selection, else saves and closes the map.
    void closeInspectorOrMap();
    // Ctrl+F: shows and focuses the search.
    void showSearch();
    // Generates (no concepts yet) or refreshes, in a task the screen does not keep.
    void retry();
    // Save the presentation, then hand over to the host.
    void closeMap();
    void goHome();
    void openWorkspaceSection(WorkspaceSection section);
    // The hover: a pointer over a card hovers it at once; the hovered card stays while the pointer
    // is in its hover card or on the way there; empty map or leaving clears it 0.16 s later.
    void pointerMoved(QPointF point);
    // One dismissal at a time: a second call while one waits changes nothing.
    void scheduleHoverDismissal();
    void dismissHover();
    // Hides and empties the search, reveals the concept, then opens its card once the layout places
    // it (checked up to 16 times, 0.05 s apart). By value: emptying the search drops the result list
    // a caller may have taken the id from.
    void selectSearchResult(QUuid id);

    // --- the hover card
    // The node and card frames of the hovered concept, when the layout places it.
    std::optional<QRectF> hoveredNodeFrame() const;
    std::optional<QRectF> hoverCardFrame() const;
    // A question the concept's evidence came from is focused on the canvas; else a quiz or review
    // opens its workspace section; others do nothing and keep the map.
    void openEvidence(const CanvasPrincipleEvent& event);
    // The question's first citation, else its source beside the canvas; the map closes either way.
    // An event without a known question does nothing.
    void openSource(const CanvasPrincipleEvent& event);
    void focusBranch(const QUuid& principleID);

Q_SIGNALS:
    void searchVisibleChanged();
    void searchFocusedChanged();
    void hoveredNodeIDChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayers();
    void stackLayers();
    void orderFocus();
    void placeLayers();
    void refreshHeader();
    void refreshStateLayers();
    void refreshFocusBanner();
    void topicsChanged();
    void layoutChanged();
    void disappear();
    void checkSearchReveal(QUuid id, int checksLeft);
    void refreshHoverCard();
    void presentHoverCard(bool shown);
    void setHoverCardPresence(double presence);
    // Runs a change of the map whose viewport move the canvas eases (none while motion is reduced).
    void easedMapChange(const std::function<void()>& change);
    // Return on a concept card: the inspector opens beside it as a hover would open it.
    void openHoverCardByKeyboard(const QUuid& id);
    static QCoro::Task<void> runWhileShown(QPointer<FirstPrinciplesMindMapScreen> self, std::stop_token stop);

    Inputs m_inputs;
    ContinuousClock& m_clock;
    std::unique_ptr<FirstPrinciplesMindMapViewModel> m_model;
    std::function<QDateTime()> m_now;

    MindMapCanvas* m_canvas = nullptr;
    std::unique_ptr<MindMapCanvasCards> m_canvasCards;
    MindMapShadowLayer* m_shadows = nullptr;
    MindMapArtifactHeader* m_header = nullptr;
    MindMapLearningLegend* m_legend = nullptr;
    MindMapStateCard* m_stateCard = nullptr;
    QPointer<QWidget> m_toolbar;
    MindMapHomeButton* m_homeButton = nullptr;
    MindMapPointerMovementReader* m_pointerReader = nullptr;
    MindMapFocusBanner* m_focusBanner = nullptr;
    QPointer<QWidget> m_hoverCard;
    QPointer<QVariantAnimation> m_cardFade;
    double m_cardPresence = 0;
    bool m_cardLeaving = false;
    MindMapErrorBanner* m_errorBanner = nullptr;
    QAction* m_escape = nullptr;
    QAction* m_search = nullptr;

    std::optional<QUuid> m_hoveredNodeID;
    std::optional<QUuid> m_hoverCardByKeyboard; // the hover card Return opened
    ClockTimer m_hoverDismissal;
    ClockTimer m_searchReveal;
    bool m_searchVisible = false;
    bool m_searchFocused = false;
    bool m_fittedInitialViewport = false;
    // The viewport the screen fitted itself; while the map still stands there, a new window size
    // fits it again. Moved by the learner, or restored as they left it, it stays.
    std::optional<CanvasViewport> m_fittedViewport;
    // Concepts arrived before the layout placed any (a large map is laid out off the main thread).
    bool m_fitWhenLaidOut = false;
    qsizetype m_conceptCount = 0;
    bool m_shown = false;
    std::stop_source m_task{std::nostopstate};
    MindMapGenerationsAsked m_ownGenerationsAsked;
};

} // namespace tovan
