#pragma once

#include <QAccessible>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUuid>

#include <optional>

class QGraphicsItem;
#include <QGraphicsView>
class QKeyEvent;

namespace tovan {

class CanvasCardFocusRing;

// A small button that a card carries (a branch's collapse button), as its source describes it now.
struct CanvasCardButton {
    QString name;        // what a screen reader says
    QString description; // its help text
    // What the button shows or hides is shown (true) or hidden (false); none for a plain button.
    std::optional<bool> expanded;
    QRectF viewRect;  // in the view's viewport points
    QRectF itemFrame; // in the coordinates of the item that draws it, and its corner radius there
    double cornerRadius = 0;
};

// What a canvas of painted cards tells its keyboard and its screen-reader side: which cards there
// are, where they lie, what they are called and what acting on one does.
class CanvasCardSource {
public:
    virtual ~CanvasCardSource() = default;

    // The cards that can take the keyboard now, in reading order.
    virtual QList<QUuid> cardOrder() const = 0;
    // Quicker answers than the whole order, asked after every change of the cards.
    virtual bool hasCards() const { return !cardOrder().isEmpty(); }
    virtual bool containsCard(const QUuid& id) const { return cardOrder().contains(id); }
    // The first of cardOrder(), or none.
    virtual std::optional<QUuid> firstCard() const
    {
        const QList<QUuid> order = cardOrder();
        return order.isEmpty() ? std::nullopt : std::optional<QUuid>(order.first());
    }
    // The card's frame in the view's viewport points; empty when it is not placed.
    virtual QRectF cardViewRect(const QUuid& id) const = 0;
    // The item that draws the card (null when none is drawn now), its frame in the item's own
    // coordinates and its corner radius there: the ring hangs on the item and follows it.
    virtual QGraphicsItem* cardItem(const QUuid& id) const = 0;
    virtual QRectF cardItemFrame(const QUuid& id) const = 0;
    virtual double cardCornerRadius(const QUuid& id) const = 0;

    virtual QAccessible::Role viewRole() const = 0;
    // What the cards are, as a whole ("Questions"), for a screen reader.
    virtual QString viewName() const = 0;
    virtual QAccessible::Role cardRole() const = 0;
    virtual QString cardName(const QUuid& id) const = 0;
    virtual QString cardDescription(const QUuid&) const { return {}; }
    virtual bool isCardSelected(const QUuid& id) const = 0;
    // Whether the card's children are shown (true) or hidden (false); none for a card without any.
    virtual std::optional<bool> cardExpanded(const QUuid&) const { return std::nullopt; }

    // Where keyboard focus starts when it comes into the cards; none: the first in reading order.
    virtual std::optional<QUuid> preferredCard() const { return std::nullopt; }
    // The shown card a card that is no longer shown was folded into (the nearest ancestor still
    // shown, whose branch collapsed); none when it was not folded away (deleted, say).
    virtual std::optional<QUuid> cardFoldedInto(const QUuid&) const { return std::nullopt; }
    // Where an arrow leads by the cards' structure (the card itself: nowhere); none: the nearest
    // card that way on screen.
    virtual std::optional<QUuid> cardNeighbour(const QUuid&, int /*key*/) const { return std::nullopt; }
    // A key of the source's own on the focused card (true when it took it).
    virtual bool handleCardKey(const QUuid&, const QKeyEvent&) { return false; }
    // A key beyond the cards' own that the focused card takes now, before the window's shortcuts
    // (Escape on an opened card); handed to handleCardKey.
    virtual bool takesCardKey(const QUuid&, const QKeyEvent&) const { return false; }

    // The button the card carries now, none by default: the keyboard's stop after its card (Tab
    // from the focused card, Shift+Tab back), a child of the card for a screen reader.
    virtual std::optional<CanvasCardButton> cardButton(const QUuid&) const { return std::nullopt; }
    // The item that draws the card's button, made now if need be (the ring hangs on it); null when none.
    virtual QGraphicsItem* cardButtonItem(const QUuid&) const { return nullptr; }
    // The card whose button lies under a viewport point, if any.
    virtual std::optional<QUuid> cardButtonAt(QPointF /*viewportPoint*/) const { return std::nullopt; }
    // Return, Space and the screen reader's press on the card's button: what a click on it does.
    virtual void pressCardButton(const QUuid&) {}

    // Return, Space and the screen reader's press: what a click on the card does.
    virtual void activateCard(const QUuid& id) = 0;
    virtual void toggleCard(const QUuid&) {}
    virtual bool hasCardMenu() const { return false; }
    virtual void openCardMenu(const QUuid&, const QPoint& /*globalPos*/) {}
    // Moves what the view shows by `delta` viewport points (content moves with it).
    virtual void panViewBy(QPointF delta) = 0;
};

// The keyboard path through a graphics view of painted cards: Tab into the view focuses a card (the
// source's preferred one, else the one focused before, else the first in reading order), the arrows move
// to the next card that way, Return and Space act as a click does, the menu key or Shift+F10 opens
// the card's menu. A card's button is the stop after the card: Tab goes onto it and Shift+Tab back,
// Return and Space press it, the arrows go on from its card. The focused card (or button) is brought into view and ringed while the keyboard moved it
// there, and every move is told to a screen reader. The view's accessible object lists the cards.
class CanvasCardKeyboard : public QObject {
    Q_OBJECT
public:
    // Space kept between a card brought into view and the view's edges, in points.
    static constexpr double viewMargin = 24;

    // The source must outlive this object; both usually belong to the view.
    CanvasCardKeyboard(QGraphicsView* view, CanvasCardSource& source);
    ~CanvasCardKeyboard() override;

    // The keyboard of a view, or null.
    static CanvasCardKeyboard* of(const QObject* view);

    QGraphicsView* view() const { return m_view; }
    CanvasCardSource& source() const { return m_source; }
    // The cards in reading order, as last read from the source.
    const QList<QUuid>& order() const;
    qsizetype indexOf(const QUuid& id) const;

    const std::optional<QUuid>& currentCard() const { return m_current; }
    // Whether focus is on the current card's button rather than on the card.
    bool isOnButton() const { return m_current && m_onButton; }
    // Whether the ring is drawn now (the keyboard moved focus onto the current card).
    bool showsRing() const;
    // The card's ring item while it is drawn.
    CanvasCardFocusRing* ring() const;
    // Makes `id` the focused card: into view, ringed when `byKeyboard`, told to a screen reader.
    void focusCard(const QUuid& id, bool byKeyboard);
    // Focus onto the button of card `id` (nothing when it has none), ringed when `byKeyboard`.
    void focusCardButton(const QUuid& id, bool byKeyboard);
    // After the cards changed (order, places, items): the ring follows its card, and when the
    // focused card went, focus passes to the preferred or first one.
    void refresh();

    // The card's accessible object (a child of the view's), or null.
    QAccessibleInterface* cardInterface(const QUuid& id) const;
    // The accessible object of the card's button (the card's child), or null.
    QAccessibleInterface* cardButtonInterface(const QUuid& id) const;

    // The card nearest to `from` in an arrow's direction among `rects`: within a quarter turn of
    // the direction if any is, else anywhere on that side; none when no card lies that way.
    static std::optional<QUuid> nearestCard(const QUuid& from, int key, const QList<QPair<QUuid, QRectF>>& rects);
    // How far to move the content so `card` lies inside `area` with `margin` to spare (its top-left
    // corner first when it is larger than the area).
    static QPointF panToShow(const QRectF& card, const QRectF& area, double margin);

Q_SIGNALS:
    // The focused card changed (or was focused again).
    void currentCardChanged(const QUuid& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveTo(const QUuid& id, bool byKeyboard, bool onButton = false); // focusCard without moving the view
    bool keyPressed(QKeyEvent& key);
    // Tab onto the focused card's button, Shift+Tab back onto the card (true when taken).
    bool tabbed(const QKeyEvent& key);
    // A card key, or one the focused card takes.
    bool takesKey(const QKeyEvent& key) const;
    void focusEntered(Qt::FocusReason reason);
    std::optional<QUuid> startingCard() const;
    std::optional<QUuid> cardAt(QPointF viewportPoint) const;
    void bringIntoView(const QUuid& id);
    void placeRing();
    void tell() const;

    QPointer<QGraphicsView> m_view;
    CanvasCardSource& m_source;
    std::optional<QUuid> m_current;
    bool m_ringWanted = false; // the keyboard put focus on the current card
    bool m_onButton = false;   // on the current card's button
    QPointer<CanvasCardFocusRing> m_ring;
    mutable std::optional<QList<QUuid>> m_order;
    mutable QHash<QUuid, qsizetype> m_index;
};

} // namespace tovan
