#pragma once

#include "ui-kit/AccessiblePaintedItems.h"
#include "ui-kit/CanvasCardKeyboard.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QUuid>

#include <QGraphicsView>

namespace tovan {

// A graphics view of painted cards for assistive technology: the view (a list or a tree, as its
// source says) with its own widgets first and then one child per card in reading order, each made
// when first asked for and kept by card id until the view's object goes; a card's button is the
// card's child, kept the same way.
class AccessibleCanvasCards : public QAccessibleWidget {
public:
    explicit AccessibleCanvasCards(QGraphicsView* view);
    ~AccessibleCanvasCards() override;

    // Answers for every view that has a CanvasCardKeyboard (installed once).
    static void installFactory();
    // The object made for `view` so far, without making one.
    static AccessibleCanvasCards* madeFor(const QGraphicsView* view);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    // The view's own name, else the one its source gives the cards as a whole.
    QString text(QAccessible::Text t) const override;

    CanvasCardKeyboard* keyboard() const;
    QAccessibleInterface* card(const QUuid& id) const;
    QAccessibleInterface* button(const QUuid& id) const;
    // Tells a screen reader of the buttons it has met whose name or open state changed since.
    void tellButtonChanges() const;

private:
    mutable QHash<QUuid, QAccessible::Id> m_cards;
    mutable QHash<QUuid, QAccessible::Id> m_buttons;
};

// One card: named and described by its source, focused with the keyboard's current card, pressed,
// toggled and its menu opened as the keyboard does it.
class AccessibleCanvasCard : public AccessiblePaintedItem, public QAccessibleActionInterface {
public:
    AccessibleCanvasCard(QGraphicsView* view, const QUuid& id);

    QUuid id() const { return m_id; }
    bool isValid() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    // Its button, when it carries one.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

private:
    CanvasCardKeyboard* keyboard() const;
    QAccessibleInterface* buttonFace() const;

    QPointer<QGraphicsView> m_view;
    QUuid m_id;
};

// A card's button (a branch's collapse button): a push button named by its source, expandable when
// it shows and hides something, focused with the keyboard's button, pressed as the keyboard does.
class AccessibleCanvasCardButton : public AccessiblePaintedItem, public QAccessibleActionInterface {
public:
    AccessibleCanvasCardButton(QGraphicsView* view, const QUuid& cardID);

    QUuid cardID() const { return m_id; }
    bool isValid() const override;
    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

    // A name or open state changed since last told: a screen reader is told now.
    void tellChanges();

private:
    CanvasCardKeyboard* keyboard() const;
    std::optional<CanvasCardButton> button() const;

    QPointer<QGraphicsView> m_view;
    QUuid m_id;
    QString m_toldName;
    std::optional<bool> m_toldExpanded;
};

} // namespace tovan
