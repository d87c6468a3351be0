#pragma once

#include "contracts/canvas/PrincipleEvidenceState.h"
#include "mindmap/model/MindMapLayout.h"

#include <QGraphicsObject>
#include <QStaticText>

#include <functional>

namespace tovan {

// The card of one concept on the map: 210 × 76 world units, drawn at its natural size in the
// canvas's world coordinates (the view's transform scales it). Its title is laid out once per
// change of title or depth, never per paint, and not before the card is first painted or asked for
// its lines (a map of thousands of cards shows a few of them). A click selects; the control in its top-right corner
// collapses or expands the branch, the whole subtree when Alt is held at the click.
class MindMapNodeView final : public QGraphicsObject {
    Q_OBJECT
public:
    struct Inputs {
        QString title;
        MindMapLayoutPoint point;
        PrincipleEvidenceState state = PrincipleEvidenceState::notEncountered;
        qsizetype evidenceCount = 0;
        qsizetype descendantCount = 0;
        bool hasGap = false;
        bool hasChildren = false;
        qsizetype collapsedCount = 0;
        bool highlighted = false;
        bool selected = false;

        bool operator==(const Inputs&) const = default;
    };

    static constexpr double width = MindMapLayout::cardWidth;
    static constexpr double height = MindMapLayout::cardHeight;
    static constexpr double selectedZ = 5;
    static constexpr double restingZ = 3;

    // `zoom` is the canvas's current zoom, read at every paint and click.
    MindMapNodeView(const double& zoom, QGraphicsItem* parent = nullptr);

    // Repaints only when something changed; relays out the title only when it or the depth did.
    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return m_inputs; }

    std::function<void()> select;
    std::function<void(bool includingSubtree)> toggle;

    bool isHovering() const { return m_hovering; }
    // Whether the control exists at the current zoom, and where it sits in card coordinates.
    bool hasControl() const;
    QRectF controlRect() const;
    bool showsCountLine() const;
    // The title as laid out: at most two lines, the second elided.
    QStringList titleLines() const
    {
        prepareTexts();
        return m_titleLines;
    }
    QString accessibleText() const;
    QString controlToolTip() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void prepareTexts() const;
    void layOutTitle() const;
    void paintControl(QPainter& painter) const;

    const double& m_zoom;
    Inputs m_inputs;
    bool m_hovering = false;
    bool m_pressedOnControl = false;
    // Made when first needed after a change.
    mutable bool m_titleStale = true;
    mutable bool m_captionStale = true;
    mutable bool m_countStale = true;
    mutable QStringList m_titleLines;
    mutable QList<QStaticText> m_titleTexts;
    mutable double m_titleLineHeight = 0;
    mutable QStaticText m_caption;
    mutable QStaticText m_countText;
};

} // namespace tovan
