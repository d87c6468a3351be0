#pragma once

#include "canvas/model/CanvasFocusLayout.h"
#include "canvas/model/CanvasLayoutAlgorithm.h"
#include "canvas/view/card/CanvasCardStateStore.h"
#include "canvas/view/layer/CanvasEdgeGeometry.h"
#include "canvas/view/layer/NotebookCanvasLayerState.h"
#include "ui-kit/CanvasDottedBackground.h"
#include "ui-kit/CanvasGestureView.h"

#include <QGraphicsObject>
#include <QGraphicsView>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QVariantAnimation;

namespace tovan {

class NotebookCanvasModel;
class CanvasEdgeItem;
class CanvasNodeCard;
class CanvasBranchJunctionItem;
class CanvasChildNavigation;
class CanvasCardDragFilter;
class CanvasCardActions;
class CanvasCardEditorOverlay;
class CanvasExpandedCardOverlay;
class NotebookCanvasCards;

// The zoomable, pannable surface of a notebook canvas: one scene in canvas units whose view
// transform is the viewport's mapping, so panning and zooming move no item. It shows the question
// cards (the overview's, or the expanded one in focus), the curves between them, the branch
// junctions of the overview and the parent and child navigation of the focus, over a dot grid.
// Empty-canvas gestures pan, zoom and deselect; cards of the overview can be dragged.
//
// Card and junction items are made only for the questions near the view, as it pans or zooms onto
// them, and released once it has gone far from them; a card made again reads its question from
// the model and its own state from the card state store, so it comes back as it was. The keyboard's
// order and the accessible cards (and their junctions) cover every shown question, made or not.
//
// The screen hosts it, adds its own layers to `canvasScene()` (ordered by `canvasLayerZ`) and its
// overlays above it, and moves the viewport through `showViewport`.
class NotebookCanvasLayer final : public CanvasGestureView {
    Q_OBJECT
public:
    static constexpr double dotSpacing = 16;
    // Opening a card eases over 0.24 s; browsing the roots and the overview over 0.25 s.
    static constexpr int focusAnimationMilliseconds = 240;
    static constexpr int browseAnimationMilliseconds = 250;
    // Cards (and junctions) are made within this many view points of the view and released past
    // `releaseMargin`: a notebook of fifty thousand questions makes the few dozen in sight.
    static constexpr double cardMargin = 240;
    static constexpr double releaseMargin = 1200;

    NotebookCanvasLayer(NotebookCanvasModel& model, NotebookCanvasLayerState& state, QWidget* parent = nullptr);
    ~NotebookCanvasLayer() override;

    NotebookCanvasModel& model() const { return m_model; }
    NotebookCanvasLayerState& state() const { return m_state; }
    QGraphicsScene* canvasScene() const { return m_scene; }

    // Moves the viewport, eased in and out over `milliseconds` when animated unless motion is reduced.
    void showViewport(const CanvasViewport& viewport, bool animated, int milliseconds = focusAnimationMilliseconds);
    bool isAnimatingViewport() const;
    // How long the running move lasts; 0 when none runs.
    int viewportAnimationMilliseconds() const;

    // The composer's geometry while a question is expanded (its width and bottom gap), else none.
    std::optional<CanvasFocusLayout> focusLayout() const;

    // Leaves focus and clears the selection; the composer's parent is dropped only when it was the
    // selected question.
    void deselectCanvas();

    // What the last drawing used.
    const CanvasLayoutAlgorithm::Arrangement& arrangement() const { return m_arrangement; }
    const CanvasIdMap<CanvasNodeLayout>& visibleNodes() const { return m_visible; }
    QList<CanvasEdgeStroke> edgeStrokes() const; // in screen points under the current viewport
    CanvasEdgeItem* edgeItem() const { return m_edges; }
    // The card of a question, when one is made now.
    CanvasNodeCard* cardItem(const QUuid& id) const { return m_cards.value(id); }
    const QHash<QUuid, CanvasNodeCard*>& cardItems() const { return m_cards; }
    // The card of a shown question, made now wherever it lies (the keyboard moving onto it); null
    // when the question is not shown.
    CanvasNodeCard* ensureCard(const QUuid& id);
    // The cards' own states (editor, delete mode, answer lens), by question id.
    CanvasCardStateStore& cardStates() { return m_cardStates; }
    CanvasBranchJunctionItem* junctionItem(const QUuid& id) const { return m_junctions.value(id); }
    // Whether the question's card carries a branch junction now (the overview, a shown card with
    // children), made or not, and where its centre lies in canvas units.
    bool hasJunction(const QUuid& id);
    std::optional<QPointF> junctionAnchor(const QUuid& id);
    // The junction of a question that has one, made now wherever it lies (the keyboard on it).
    CanvasBranchJunctionItem* ensureJunction(const QUuid& id);
    const QHash<QUuid, CanvasBranchJunctionItem*>& junctionItems() const { return m_junctions; }
    CanvasChildNavigation& childNavigation() const { return *m_navigation; }
    // The cards' actions, context menu and delete sheet.
    CanvasCardActions& cardActions() const { return *m_actions; }
    // The widget tree over the opened card.
    CanvasExpandedCardOverlay& expandedOverlay() const { return *m_overlay; }
    CanvasCardEditorOverlay& cardEditors() const { return *m_editors; }
    // The cards' keyboard path and screen-reader side.
    NotebookCanvasCards& cards() const { return *m_cardKeys; }

Q_SIGNALS:
    // The arrangement or the visible nodes changed (other layers re-read them).
    void arrangementChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class CanvasCardDragFilter;

    QSizeF canvasSize() const;
    void applyViewportToView();
    void rebuild();              // everything from the model and the state
    void relayout();             // positions after the questions moved, items kept
    void refreshVisibility();    // after a collapse: nothing is laid out again
    // One question replaced in place: when its links and the cards' order held, only what moved
    // is placed again.
    void questionReplaced(const QUuid& id);
    canvasEdgeGeometry::Inputs edgeInputs();
    void refreshEdges();
    // Only the curves into and out of the cards that moved, and the replaced question's own.
    void refreshEdgesOf(const QList<QUuid>& moved, const QUuid& replaced);
    void refreshNavigation();
    void refreshExpandedContent();
    void refreshCardEditors();
    void takeArrangement();
    // The effective parent map of the model's questions, made again only when their links change.
    const QHash<QUuid, QUuid>& parents();
    bool parentsHold();
    static bool sameLink(const CanvasQuestion& q, const std::pair<QUuid, QUuid>& link);
    // The questions that are somebody's parent.
    const QSet<QUuid>& parentIDs();

    // The made cards and junctions: those of shown questions near the view, and the kept ones.
    void syncItems();             // every made one brought up to date, then followView
    void followView();            // after the view moved: near ones made, far ones released
    // These questions' places changed, and `replaced` was replaced in place; nothing else.
    void syncMoved(const QList<QUuid>& ids, const QUuid& replaced);
    QRectF worldAround(double margin) const;
    bool shows(const QUuid& id) const;
    bool keepsCard(const QUuid& id, const CanvasNodeCard* card) const;
    CanvasNodeCard* makeCard(const QUuid& id);
    void releaseCard(QHash<QUuid, CanvasNodeCard*>::iterator& it);
    void styleCard(CanvasNodeCard* card, const CanvasNodeLayout* node);
    void placeJunction(const QUuid& id, const CanvasNodeLayout& node);
    bool keepsJunction(const QUuid& id) const;
    void releaseJunction(QHash<QUuid, CanvasBranchJunctionItem*>::iterator& it);

    // Change handlers.
    void questionsChanged();
    void expandedChanged();
    void focusRequested();
    void searchFocusChanged();
    // The canvas has the size its layout gave it, so a first viewport can be placed in it.
    bool hasItsSize() const;
    // The first viewport, once the size is known: the opened card, else the initial placement.
    void placeFirstViewport();
    void initializeViewport(const CanvasIdMap<CanvasNodeLayout>& nodes);
    void showFocusedViewport(bool animated);

    // Gestures.
    void pan(QSizeF delta);
    void zoom(double factor, QPointF anchor);

    // Dragging a card.
    bool filterCardEvent(QGraphicsItem* card, QEvent* event);

    NotebookCanvasModel& m_model;
    NotebookCanvasLayerState& m_state;
    QGraphicsScene* m_scene = nullptr;
    CanvasEdgeItem* m_edges = nullptr;
    CanvasCardDragFilter* m_dragFilter = nullptr;
    CanvasCardStateStore m_cardStates;
    QHash<QUuid, CanvasNodeCard*> m_cards;
    QHash<QGraphicsItem*, QUuid> m_cardIDs;
    QHash<QUuid, CanvasBranchJunctionItem*> m_junctions;
    std::unique_ptr<CanvasChildNavigation> m_navigation;
    std::unique_ptr<CanvasCardActions> m_actions;
    std::unique_ptr<CanvasExpandedCardOverlay> m_overlay;
    std::unique_ptr<CanvasCardEditorOverlay> m_editors;
    std::unique_ptr<NotebookCanvasCards> m_cardKeys;
    CanvasLayoutAlgorithm::Arrangement m_arrangement;
    QHash<QUuid, QUuid> m_parents;
    std::vector<std::pair<QUuid, QUuid>> m_parentLinks; // what m_parents was made from: id and raw parent
    bool m_parentsValid = false;
    bool m_linksChecked = false; // m_parentLinks are known to be the questions' links
    std::optional<QSet<QUuid>> m_parentIDs; // made from m_parents when first asked
    QSet<QUuid> m_hidden;               // below a collapsed branch
    CanvasIdMap<CanvasNodeLayout> m_visible;
    // Made at a drag's first step, by the visible nodes' positions: a drag step looks up the curves
    // into and out of the cards it moved without a map of ids.
    struct StrokeIndex {
        std::vector<std::pair<qsizetype, qsizetype>> ends; // by curve: its parent's and child's visible node
        std::vector<qsizetype> into;                        // by node: the curve into it, or -1
        std::vector<qsizetype> outStart;                    // by node: where its curves out begin in `out`
        std::vector<qsizetype> out;                         // curves, grouped by their parent node
    };
    std::optional<StrokeIndex> m_strokeIndex;
    std::optional<QUuid> m_expandedID; // the one the items were built for
    qsizetype m_questionCount = 0;
    CanvasDottedBackground m_dots;
    QPointer<QVariantAnimation> m_animation;
    double m_edgeZoom = 1;

    struct Drag {
        QUuid questionID;
        QPointF pressPoint; // view points
        std::optional<CanvasWorldPoint> start;
    };
    std::optional<Drag> m_drag;
};

} // namespace tovan
