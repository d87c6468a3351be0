#pragma once

#include "canvas/view/card/CanvasCardStateStore.h"
#include "canvas/view/card/CanvasNodeCardPresentation.h"

#include <QGraphicsObject>
#include <QPixmap>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace tovan {

class NotebookCanvasModel;

// One question drawn on the canvas: the collapsed 335 × 130 tile of the question tree, or the
// 1200 × 710 frame of the opened question. A painted item (no widgets inside), so a scene of
// thousands of cards stays cheap: the card reads its question and what belongs to it from the
// model, lays its texts out once per change of that content and repaints only when it changes.
//
// Geometry: pos() is the card's centre (the canvas layout's node centre), so changing form keeps
// it in place. Positions, visibility and dragging belong to the scene; the scene also says which
// form to show (setExpanded, from the model's expanded question) and at what zoom the canvas is
// drawn (setDisplayScale, which sizes the expanded form's contents).
//
// The card's own state (editor, pending delete mode, answer lens) lives in the shared
// CanvasCardStateStore, by question id, so both forms and a rebuilt card see one state.
class CanvasNodeCard final : public QGraphicsObject {
    Q_OBJECT
public:
    enum { Type = UserType + 0x2605 };
    // Below this level of detail (a card's points per screen point) the collapsed card is drawn as
    // its shape and colours only, and its orb stands still.
    static constexpr double farDetail = 0.2;

    // The model and the store must outlive the card.
    CanvasNodeCard(QUuid questionID, NotebookCanvasModel& model, CanvasCardStateStore& states,
                   QGraphicsItem* parent = nullptr);
    ~CanvasNodeCard() override;

    QUuid questionID() const { return m_questionID; }
    // What the card draws, as last read from the model (kept when the question disappears).
    const CanvasNodeCardContent& content() const { return m_content; }
    // What a card of the question reads from the model, made or not; none when it is not there.
    static std::optional<CanvasNodeCardContent> contentOf(NotebookCanvasModel& model, const QUuid& questionID);
    CanvasCardState cardState() const;
    // The model's selected question is this one.
    bool isQuestionSelected() const { return m_selected; }

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    double displayScale() const { return m_displayScale; }
    void setDisplayScale(double zoom);
    // While the opened card's own content is shown over the frame (a widget tree that the canvas
    // places there), the expanded frame draws only its shadow, background and border; otherwise it
    // shows the relationship badge and the question itself.
    bool expandedContentShown() const { return m_expandedContentShown; }
    void setExpandedContentShown(bool shown);
    // Where the opened frame, standing in for its content, paints the answer's thinking indicator:
    // where the content will show it, so a new question is never blank while its card opens.
    // None while the content is shown, or when the answer column would show anything else.
    std::optional<QRectF> standInThinkingRect() const;
    // 1 collapsed; from the zoom when expanded.
    double interfaceScale() const;

    static QSizeF size(bool expanded) { return CanvasNodeCardPresentation::size(expanded); }
    QSizeF size() const { return size(m_expanded); }
    // The card's frame in item coordinates (centred on the origin).
    QRectF frameRect() const;
    QRectF statusBadgeRect() const;
    // Where the collapsed form's inline editor starts, in card points from the card's top-left
    // corner: under the header, between the side margins.
    static QPointF collapsedEditorOrigin();
    static double collapsedEditorWidth();
    // The height left to it above the bottom margin.
    static double collapsedEditorHeight();

    // What the laid-out form shows: the question's lines (the last one cut with an ellipsis when
    // the text goes on), the pills' labels as drawn and the child count ("" when none).
    QStringList shownQuestionLines() const;
    QStringList shownPillLabels() const;
    QString shownChildCount() const;
    // Where the question text ends and the pill row starts (item coordinates; collapsed form).
    double questionTextBottom() const;
    double pillRowTop() const;

    QString accessibleLabel() const;
    // The tooltip at a point of the card (item coordinates), empty where there is none.
    QString toolTipAt(const QPointF& point) const;

    // What the selection of a card writes into the model: the question is selected, opened and
    // becomes the composer's parent, as a follow-up.
    static void selectQuestion(NotebookCanvasModel& model, const QUuid& questionID);
    // Selects this card's question (a click or Return).
    void activate();

    // How often the texts were laid out, the card was painted and the orb drew a frame (for tests).
    int layoutBuildCount() const { return m_layoutBuilds; }
    int paintCount() const { return m_paints; }
    int orbFrameCount() const { return m_orbFrames; }
    // How many pictures of a card's shadow, background and border were drawn (all cards share them).
    static int chromePictureCount();
    // Lays out now if the content changed since the last layout.
    void ensureLayout() const;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    // After a click or Return selected the question.
    void activated(const QUuid& questionID);
    // The form, and with it the size, changed.
    void formChanged(bool expanded);
    // A secondary click asked for the card's menu, at this screen point.
    void contextMenuRequested(const QUuid& questionID, const QPoint& screenPos);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    bool sceneEvent(QEvent* event) override;

private:
    struct Layout;
    void refreshContent();
    void refreshSelection();
    void contentDidChange();
    void buildLayout() const;
    void paintCollapsed(QPainter& painter, ColorScheme scheme) const;
    void paintExpanded(QPainter& painter, ColorScheme scheme);
    void paintStatusBadge(QPainter& painter, ColorScheme scheme);
    void paintShadow(QPainter& painter) const;
    void paintFar(QPainter& painter, ColorScheme scheme) const;
    void paintCollapsedChrome(QPainter& painter, ColorScheme scheme) const;

    const QUuid m_questionID;
    NotebookCanvasModel& m_model;
    CanvasCardStateStore& m_states;
    CanvasNodeCardContent m_content;
    bool m_selected = false;
    bool m_expanded = false;
    double m_displayScale = 1;
    bool m_expandedContentShown = false;
    QPointF m_pressPosition;
    bool m_pressed = false;

    mutable std::unique_ptr<Layout> m_layout; // null when stale
    struct CachedShadow {
        bool expanded = false;
        bool selected = false;
        qreal devicePixelRatio = 0;
        QPixmap pixmap;
    };
    mutable CachedShadow m_shadow;
    mutable int m_layoutBuilds = 0;
    int m_paints = 0;
    int m_orbFrames = 0;
};

} // namespace tovan
