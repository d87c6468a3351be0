#pragma once

#include "canvas/model/CanvasViewport.h"
#include "mindmap/model/MindMapLayout.h"
#include "mindmap/view/MindMapNodeView.h"
#include "ui-kit/CanvasDottedBackground.h"
#include "ui-kit/CanvasGestureView.h"

#include <QDateTime>
#include <QGraphicsView>
#include <QImage>
#include <QRegion>
#include <QHash>
#include <QSet>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace tovan {

class FirstPrinciplesMindMapViewModel;
class MindMapEdgesItem;

// The map's drawing surface: one scene in world units whose view transform is the model's
// viewport, so pans and zooms move no item. It draws the dot grid, every curve in one item and a
// card for each placed concept near the view, and turns empty-canvas input into pan, zoom and
// deselect. It keeps no map state: everything is read from and written to the view model, through
// its specific signals, so a card released far from the view is made again as it was.
class MindMapCanvas final : public CanvasGestureView {
    Q_OBJECT
public:
    static constexpr double dotSpacing = 16;
    static constexpr int layoutAnimationMilliseconds = 240;
    // Cards are made for the concepts within `cardMargin` view points of the view and released past
    // `releaseMargin`: a branch of ten thousand concepts makes the few dozen in sight, and a pan
    // back and forth finds its cards still made and laid out.
    static constexpr double cardMargin = 240;
    static constexpr double releaseMargin = 1200;

    // `dismissHover` runs after a click on empty canvas has cleared the selection; `now` is the clock
    // of the learning states (the current time when empty).
    MindMapCanvas(FirstPrinciplesMindMapViewModel& model, std::function<void()> dismissHover,
                  std::function<QDateTime()> now = {}, QWidget* parent = nullptr);
    ~MindMapCanvas() override;

    FirstPrinciplesMindMapViewModel& model() const { return m_model; }
    // The card of a concept, when one is made now.
    MindMapNodeView* card(const QUuid& id) const { return m_cards.value(id); }
    const QHash<QUuid, MindMapNodeView*>& cards() const { return m_cards; }
    // The card of a placed concept, made now wherever it lies (the keyboard moving onto a concept
    // out of view); null when it is not placed.
    MindMapNodeView* ensureCard(const QUuid& id);
    // A concept whose card is kept, besides the selected and the hovered one, however far the view
    // goes (the keyboard's focused card, which its ring hangs on).
    void setKeptCard(std::function<std::optional<QUuid>()> kept) { m_kept = std::move(kept); }
    MindMapEdgesItem* edges() const { return m_edges; }
    bool isAnimatingLayout() const;
    // The clock of the learning states; the current time unless a test or picture fixes it.
    void setNow(std::function<QDateTime()> now);
    // The card under a point of the map area, or none.
    MindMapNodeView* cardAt(QPointF point) const;
    // A card's rectangle in the map area's points.
    QRectF cardRect(const QUuid& id) const;

    // The map as last drawn is kept as one picture of the view. Panels laid over the map (the hover
    // card, the toolbar's bubbles) repaint what lies under them from it; only a change of the map
    // itself (pan, zoom, an item, the colour scheme) draws the part it touched again.
    bool isLayerEnabled() const { return m_layerEnabled; }
    void setLayerEnabled(bool enabled);
    // The part of the view the picture no longer shows as it is (view points).
    const QRegion& staleLayer() const { return m_staleLayer; }

    // The next viewport change eases from what is shown to the new viewport over 0.24 s (none
    // while motion is reduced or the canvas is hidden). The view model holds the new viewport at once.
    void easeNextViewportChange();
    void dontEaseNextViewportChange() { m_easeNext = false; }
    bool isEasingViewport() const;
    // The viewport as drawn now.
    CanvasViewport shownViewport() const { return m_shown; }

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyViewport();
    void showViewport(const CanvasViewport& v);
    void stopViewportEasing();
    void sceneChanged(const QList<QRectF>& rects);
    void invalidateLayer();
    void layoutChanged();
    void refreshInputs();
    void refreshHighlights();
    void moveCardsTo(const MindMapLayout& layout, bool animated);
    void placeAt(double progress);
    void finishAnimation();
    struct Spot;
    MindMapNodeView* makeCard(const Spot& spot);
    std::optional<MindMapNodeView::Inputs> inputsFor(const QUuid& id, const QDateTime& now,
                                                     const std::optional<QUuid>& selected) const;
    void updateCards();
    bool keeps(const QUuid& id, const MindMapNodeView* card) const;
    QRectF worldAround(double margin) const;
    void pan(QSizeF delta);
    void zoom(double factor, QPointF anchor);
    void deselect();

    FirstPrinciplesMindMapViewModel& m_model;
    std::function<void()> m_dismissHover;
    std::function<QDateTime()> m_now;
    QGraphicsScene* m_scene = nullptr;
    MindMapEdgesItem* m_edges = nullptr;
    double m_zoom = 1; // what the cards and curves read
    QHash<QUuid, MindMapNodeView*> m_cards;
    QSet<QUuid> m_highlighted; // the search results the cards show
    CanvasDottedBackground m_dots;

    // Every placed concept, made or not: where its card starts and goes in a layout change under
    // way (the same point at rest), and whether it is new to the map and fades in.
    struct Spot {
        QUuid id;
        CanvasWorldPoint from;
        CanvasWorldPoint to;
        bool arriving = false;
    };
    std::vector<Spot> m_spots;
    MindMapLayout m_placed; // the layout the cards last went to
    double m_progress = 1; // of the layout change under way
    QList<MindMapNodeView*> m_leaving; // cards of concepts no longer placed, fading out
    QPointer<QVariantAnimation> m_animation;
    std::function<std::optional<QUuid>()> m_kept;

    QImage m_layer;
    QRegion m_staleLayer;
    bool m_layerEnabled = true;

    CanvasViewport m_shown;
    bool m_easeNext = false;
    QPointer<QVariantAnimation> m_viewportAnimation;
};

} // namespace tovan
