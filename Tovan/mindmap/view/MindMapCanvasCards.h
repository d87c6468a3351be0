#pragma once

#include "ui-kit/CanvasCardKeyboard.h"

#include <QDateTime>
#include <QPointer>

#include <functional>

namespace tovan {

class FirstPrinciplesMindMapViewModel;
class MindMapCanvas;

// The map's concept cards for the keyboard and a screen reader: a tree read parent first, children
// top to bottom. Left goes to the parent, Right to the first child (a collapsed concept opens
// first), Up and Down to the sibling above or below (else the nearest card that way); Return and
// Space select the concept and open its inspector, as a click does.
class MindMapCanvasCards final : public CanvasCardSource {
public:
    // `openCard` opens the hover card (the concept inspector) beside a concept; `now` is the clock
    // of the learning states.
    MindMapCanvasCards(MindMapCanvas& canvas, FirstPrinciplesMindMapViewModel& model,
                       std::function<void(const QUuid&)> openCard, std::function<QDateTime()> now);
    ~MindMapCanvasCards() override;

    CanvasCardKeyboard& keyboard() const { return *m_keyboard; }

    QList<QUuid> cardOrder() const override;
    bool hasCards() const override;
    bool containsCard(const QUuid& id) const override;
    QRectF cardViewRect(const QUuid& id) const override;
    QGraphicsItem* cardItem(const QUuid& id) const override;
    QRectF cardItemFrame(const QUuid& id) const override;
    double cardCornerRadius(const QUuid& id) const override;
    QAccessible::Role viewRole() const override { return QAccessible::Tree; }
    QString viewName() const override { return QStringLiteral("Concepts"); }
    QAccessible::Role cardRole() const override { return QAccessible::TreeItem; }
    QString cardName(const QUuid& id) const override;
    QString cardDescription(const QUuid& id) const override;
    bool isCardSelected(const QUuid& id) const override;
    std::optional<bool> cardExpanded(const QUuid& id) const override;
    std::optional<QUuid> preferredCard() const override;
    std::optional<QUuid> cardNeighbour(const QUuid& id, int key) const override;
    bool handleCardKey(const QUuid& id, const QKeyEvent& key) override;
    void activateCard(const QUuid& id) override;
    void toggleCard(const QUuid& id) override;
    void panViewBy(QPointF delta) override;

    static QString hint() { return QStringLiteral("Select to inspect this concept"); }

private:
    // The placed children of a concept (the roots for none), top to bottom.
    QList<QUuid> placedChildren(const std::optional<QUuid>& parent) const;

    MindMapCanvas& m_canvas;
    FirstPrinciplesMindMapViewModel& m_model;
    std::function<void(const QUuid&)> m_openCard;
    std::function<QDateTime()> m_now;
    QPointer<CanvasCardKeyboard> m_keyboard; // the canvas's child
};

} // namespace tovan
