/*
 * Draws a question as a plain framed card and calls the select action on a click or Return.
 * Callers hold only a QGraphicsObject: create builds the item, and update casts it back to hand it
 * new content. Both go through setContent, which sizes the item and asks for a repaint; painting
 * then reads the stored copy.
 */
#include "canvas/view/layer/CanvasLayerCards.h"

#include "canvas/model/CanvasLayoutAlgorithm.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace tovan {

namespace {
namespace canvasLayerCardsDetail {

// A plain card: the question's text in a rounded frame, selected by a click or Return.
class CanvasPlainCardItem final : public QGraphicsObject {
public:
    CanvasPlainCardItem(const CanvasCardContent& content, const CanvasCardActions& actions) : m_actions(actions)
    {
        // Key events reach only a focusable item, so Return depends on this flag.
        setFlag(ItemIsFocusable);
        setAcceptedMouseButtons(Qt::LeftButton);
        setCacheMode(NoCache);
        setContent(content);
    }
    void setContent(const CanvasCardContent& content)
    {
        const QSizeF size = content.expanded
                                ? QSizeF(CanvasLayoutAlgorithm::focusedCardWidth, CanvasLayoutAlgorithm::focusedCardHeight)
                                : QSizeF(CanvasLayoutAlgorithm::cardWidth, CanvasLayoutAlgorithm::cardHeight);
        // The scene must hear of the change while boundingRect still gives the old size, or its
        // index goes stale. A repaint alone is enough when the size stays.
        if (size != m_size) {
            prepareGeometryChange();
            m_size = size;
        }
        m_content = content;
        update();
    }
    // The selected pen is 2 wide, so 1 unit of it falls outside the frame; the margin must cover
    // that.
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), m_size).adjusted(-2, -2, 2, 2); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override
    {
        const QRectF frame(QPointF(0, 0), m_size);
        const double detail = option->levelOfDetailFromTransform(painter->worldTransform());
        painter->setPen(QPen(m_content.selected ? TovanPalette::accent() : TovanPalette::separator(),
                             m_content.selected ? 2 : 1));
        painter->setBrush(TovanPalette::controlBackground());
        // Zoomed out, a square frame without text is enough: at a detail of 0.3 the drawing ends
        // here, at exactly 0.35 it goes on.
        if (detail < 0.35) {
            painter->drawRect(frame);
            return;
        }
        painter->setRenderHint(QPainter::Antialiasing);
        painter->drawRoundedRect(frame, 18, 18);
        painter->setPen(TovanPalette::label());
        painter->setFont(TovanFonts::font(17, FontWeight::semibold));
        painter->drawText(frame.adjusted(18, 16, -18, -16), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                          m_content.question.questionText);
    }

protected:
    // Accepting the press makes this item the mouse grabber; otherwise the release would not
    // arrive here.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        // A press dragged off the card and released outside selects nothing.
        if (boundingRect().contains(event->pos()) && m_actions.select)
            m_actions.select();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_actions.select) {
            m_actions.select();
            return;
        }
        QGraphicsObject::keyPressEvent(event);
    }

private:
    CanvasCardActions m_actions;
    CanvasCardContent m_content;
    QSizeF m_size;
};

} // namespace canvasLayerCardsDetail
} // namespace

namespace canvasLayerCards {

QGraphicsObject* create(const CanvasCardContent& content, const CanvasCardActions& actions)
{
    return new canvasLayerCardsDetail::CanvasPlainCardItem(content, actions);
}

void update(QGraphicsObject* card, const CanvasCardContent& content)
{
    // The cast is unchecked: `card` must come from create.
    static_cast<canvasLayerCardsDetail::CanvasPlainCardItem*>(card)->setContent(content);
}

} // namespace canvasLayerCards

} // namespace tovan
