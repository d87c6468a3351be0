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
// cards (all of the overview's, or the expanded one in focus), the curves between them, the branch
// junctions of the overview and the parent and child navigation of the focus, over a dot grid.
// Empty-canvas gestures pan, zoom and deselect; cards of the overview can be dragged.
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
    CanvasNodeCard* cardItem(const QUuid& id) const { return m_cards.value(id); }
    // The cards' own states (editor, delete mode, answer lens), by question id.
    CanvasCardStateStore& cardStates() { return m_cardStates; }
    CanvasBranchJunctionItem* junctionItem(const QUuid& id) const { return m_junctions.value(id); }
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
    void refreshEdges();
    void refreshJunctions();
    void refreshNavigation();
    void refreshExpandedContent();
    void refreshCardEditors();
    void placeCard(CanvasNodeCard* card, const CanvasNodeLayout& node);
    void syncCards();
    void takeArrangement();
    // The effective parent map of the model's questions, made again only when their links change.
    const QHash<QUuid, QUuid>& parents();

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
    CanvasIdMap<CanvasNodeLayout> m_visible;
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
