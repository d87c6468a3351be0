#pragma once

#include "ui-kit/CanvasCardKeyboard.h"

#include <QPointer>

namespace tovan {

class NotebookCanvasLayer;

// The canvas's question cards for the keyboard and a screen reader: the cards shown, read top to
// bottom and left to right (the opened card alone while one is open). Arrows go to the nearest
// card that way, Return and Space select and open a card as a click does, Escape closes the opened
// one, the menu key or Shift+F10 opens its menu. A card's branch junction is its button: Tab from
// the card goes onto it, Return or Space collapses or expands the branch as a click on it does.
class NotebookCanvasCards final : public CanvasCardSource {
public:
    explicit NotebookCanvasCards(NotebookCanvasLayer& layer);
    ~NotebookCanvasCards() override;

    CanvasCardKeyboard& keyboard() const { return *m_keyboard; }

    QList<QUuid> cardOrder() const override;
    bool hasCards() const override;
    bool containsCard(const QUuid& id) const override;
    std::optional<QUuid> firstCard() const override;
    QRectF cardViewRect(const QUuid& id) const override;
    QGraphicsItem* cardItem(const QUuid& id) const override;
    QRectF cardItemFrame(const QUuid& id) const override;
    double cardCornerRadius(const QUuid& id) const override;
    QAccessible::Role viewRole() const override { return QAccessible::List; }
    QString viewName() const override { return QStringLiteral("Questions"); }
    QAccessible::Role cardRole() const override { return QAccessible::ListItem; }
    QString cardName(const QUuid& id) const override;
    // The answer's state as the status mark says it, then what the card's pills say.
    QString cardDescription(const QUuid& id) const override;
    bool isCardSelected(const QUuid& id) const override;
    std::optional<QUuid> preferredCard() const override;
    // The nearest ancestor still shown.
    std::optional<QUuid> cardFoldedInto(const QUuid& id) const override;
    // The branch junction, while the card carries one.
    std::optional<CanvasCardButton> cardButton(const QUuid& id) const override;
    QGraphicsItem* cardButtonItem(const QUuid& id) const override;
    std::optional<QUuid> cardButtonAt(QPointF viewportPoint) const override;
    void pressCardButton(const QUuid& id) override;
    void activateCard(const QUuid& id) override;
    // Escape on the opened card closes it, focus staying on it; an arrow closes it and goes on to
    // the card that way (while a card is open it is the only one in reach).
    bool takesCardKey(const QUuid& id, const QKeyEvent& key) const override;
    bool handleCardKey(const QUuid& id, const QKeyEvent& key) override;
    bool hasCardMenu() const override { return true; }
    void openCardMenu(const QUuid& id, const QPoint& globalPos) override;
    void panViewBy(QPointF delta) override;

private:
    NotebookCanvasLayer& m_layer;
    QPointer<CanvasCardKeyboard> m_keyboard; // the layer's child
};

} // namespace tovan
