/*
 * Presents the cards painted in a graphics view, and the buttons on them, as a tree of accessible
 * objects: the view's face holds the cards, and a card holds its button. The faces keep a view
 * pointer and a card id and ask the view's CanvasCardKeyboard and its source afresh for order,
 * focus, names and rectangles, so they follow the canvas without being updated. Actions go back
 * the same way to the source or the keyboard. The view's face registers cards and buttons with Qt
 * on demand, remembers their ids and deletes them when it goes.
 */
#include "ui-kit/AccessibleCanvasCards.h"

#include "ui-kit/AccessibleExpansion.h"
#include "ui-kit/CanvasCardKeyboard.h"

#include <QGraphicsView>

namespace tovan {

namespace {
namespace accessiblecanvascards {

// Maps a view to the face made for it. The face's constructor enters it and its destructor takes
// it out, so a lookup here never has to create one.
QHash<const QGraphicsView*, AccessibleCanvasCards*>& made()
{
    static QHash<const QGraphicsView*, AccessibleCanvasCards*> faces;
    return faces;
}

QAccessibleInterface* factory(const QString&, QObject* object)
{
    // Only a view that already has its keyboard when Qt asks is claimed; null leaves other objects
    // to the remaining factories.
    if (auto* view = qobject_cast<QGraphicsView*>(object); view && CanvasCardKeyboard::of(view))
        return new AccessibleCanvasCards(view);
    return nullptr;
}

// The interface of `id` registered in `made`, made and registered at its first asking.
template <typename Interface>
QAccessibleInterface* madeOnce(QHash<QUuid, QAccessible::Id>& made, QGraphicsView* view, const QUuid& id)
{
    // A remembered id is resolved through Qt's registry again, so asking twice for one card gives
    // the same object. Code that compares interface pointers, such as indexOfChild, depends on
    // that.
    const auto found = made.constFind(id);
    if (found != made.cend())
        return QAccessible::accessibleInterface(*found);
    // Registering hands the new object to Qt's registry. Only its id is kept here, and the
    // destructor has to release it through deleteAccessibleInterface, not with delete.
    const QAccessible::Id registered = QAccessible::registerAccessibleInterface(new Interface(view, id));
    made.insert(id, registered);
    return QAccessible::accessibleInterface(registered);
}
} // namespace accessiblecanvascards
} // namespace

// The base class needs a role before the body runs, so the keyboard is looked up in the
// initializer; Client stands in when the view has none.
AccessibleCanvasCards::AccessibleCanvasCards(QGraphicsView* view)
    : QAccessibleWidget(view, CanvasCardKeyboard::of(view) ? CanvasCardKeyboard::of(view)->source().viewRole()
                                                           : QAccessible::Client)
{
    accessiblecanvascards::made().insert(view, this);
}

AccessibleCanvasCards::~AccessibleCanvasCards()
{
    auto& made = accessiblecanvascards::made();
    // The entry is searched by value instead of by view: this needs no answer from the widget,
    // which may already be going, and it leaves alone an entry that by now points to another face.
    for (auto it = made.begin(); it != made.end();) {
        if (it.value() == this)
            it = made.erase(it);
        else
            ++it;
    }
    // The buttons first: each names its card as its parent.
    for (const QAccessible::Id id : std::as_const(m_buttons))
        QAccessible::deleteAccessibleInterface(id);
    for (const QAccessible::Id id : std::as_const(m_cards))
        QAccessible::deleteAccessibleInterface(id);
}

AccessibleCanvasCards* AccessibleCanvasCards::madeFor(const QGraphicsView* view)
{
    return accessiblecanvascards::made().value(view);
}

void AccessibleCanvasCards::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessiblecanvascards::factory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString AccessibleCanvasCards::text(QAccessible::Text t) const
{
    // A name set on the view itself wins; the source is asked only for an empty Name, so other
    // empty texts stay empty.
    QString text = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && text.isEmpty())
        if (const CanvasCardKeyboard* keys = keyboard())
            text = keys->source().viewName();
    return text;
}

CanvasCardKeyboard* AccessibleCanvasCards::keyboard() const
{
    return CanvasCardKeyboard::of(widget());
}

int AccessibleCanvasCards::childCount() const
{
    const CanvasCardKeyboard* keys = keyboard();
    return QAccessibleWidget::childCount() + (keys ? int(keys->order().size()) : 0);
}

QAccessibleInterface* AccessibleCanvasCards::child(int index) const
{
    // Widgets take the first indexes and cards follow. With two widgets and three cards, child(1)
    // is the second widget, child(3) is order[1], and child(5) is null because 5 - 2 reaches the
    // order's size.
    const int widgets = QAccessibleWidget::childCount();
    if (index < widgets)
        return QAccessibleWidget::child(index);
    const CanvasCardKeyboard* keys = keyboard();
    if (!keys || index - widgets >= keys->order().size())
        return nullptr;
    return card(keys->order().at(index - widgets));
}

QAccessibleInterface* AccessibleCanvasCards::card(const QUuid& id) const
{
    // The id is not checked against the keyboard's order. A face whose card has left the order
    // stays registered and reports itself invalid, and it answers again if the same id comes back.
    return accessiblecanvascards::madeOnce<AccessibleCanvasCard>(m_cards, static_cast<QGraphicsView*>(widget()), id);
}

QAccessibleInterface* AccessibleCanvasCards::button(const QUuid& id) const
{
    return accessiblecanvascards::madeOnce<AccessibleCanvasCardButton>(m_buttons, static_cast<QGraphicsView*>(widget()), id);
}

void AccessibleCanvasCards::tellButtonChanges() const
{
    // The cast relies on m_buttons being filled by button() alone, which registers nothing but
    // AccessibleCanvasCardButton. Buttons never asked for are not here, so nothing is told of
    // them.
    for (const QAccessible::Id id : std::as_const(m_buttons))
        if (auto* face = static_cast<AccessibleCanvasCardButton*>(QAccessible::accessibleInterface(id)))
            face->tellChanges();
}

int AccessibleCanvasCards::indexOfChild(const QAccessibleInterface* child) const
{
    const int widgets = QAccessibleWidget::childCount();
    // A card's interface exists only once it has been registered, so searching the remembered ids
    // is enough to recognise it. A known card that has left the order gives -1; anything that is
    // not a card is left to the base class.
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) != child)
            continue;
        const CanvasCardKeyboard* keys = keyboard();
        const qsizetype at = keys ? keys->indexOf(it.key()) : -1;
        return at < 0 ? -1 : widgets + int(at);
    }
    return QAccessibleWidget::indexOfChild(child);
}

QAccessibleInterface* AccessibleCanvasCards::childAt(int x, int y) const
{
    auto* view = static_cast<QGraphicsView*>(widget());
    QWidget* port = view->viewport();
    // Assistive technology asks in screen coordinates, while the source's rectangles and button
    // test work in those of the viewport.
    const QPoint local = port->mapFromGlobal(QPoint(x, y));
    const CanvasCardKeyboard* keys = keyboard();
    // The view's own widgets (an opened card's content) lie over the cards.
    if (!keys || !port->rect().contains(local) || port->childAt(local))
        return QAccessibleWidget::childAt(x, y);
    // A card's button lies over the cards, partly outside its own.
    if (const std::optional<QUuid> carrier = keys->source().cardButtonAt(local); carrier && keys->indexOf(*carrier) >= 0)
        return card(*carrier);
    const QList<QUuid>& order = keys->order();
    // The last in reading order is drawn last where cards overlap.
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        if (keys->source().cardViewRect(order[i]).contains(local))
            return card(order[i]);
    }
    return QAccessibleWidget::childAt(x, y);
}

QAccessibleInterface* AccessibleCanvasCards::focusChild() const
{
    const CanvasCardKeyboard* keys = keyboard();
    // Cards have the focus only while the view itself holds the keyboard; when a widget inside it
    // does, the base class finds that one. The current card must also still be in the order. If
    // the keyboard is on a button that its card no longer carries, the card is reported instead.
    if (keys && widget()->hasFocus() && keys->currentCard() && keys->indexOf(*keys->currentCard()) >= 0) {
        const QUuid current = *keys->currentCard();
        if (keys->isOnButton() && keys->source().cardButton(current))
            return button(current);
        return card(current);
    }
    return QAccessibleWidget::focusChild();
}

// --- one card

AccessibleCanvasCard::AccessibleCanvasCard(QGraphicsView* view, const QUuid& id)
    : AccessiblePaintedItem(view), m_view(view), m_id(id)
{
}

CanvasCardKeyboard* AccessibleCanvasCard::keyboard() const
{
    // The view is held by a QPointer, so a face that outlives it finds null here and becomes
    // invalid instead of reaching into a destroyed view.
    return m_view ? CanvasCardKeyboard::of(m_view.data()) : nullptr;
}

bool AccessibleCanvasCard::isValid() const
{
    const CanvasCardKeyboard* keys = keyboard();
    // The other methods test this before they use keyboard() or m_view without a null check: true
    // means that both exist and that the card is in the order.
    return keys && keys->indexOf(m_id) >= 0;
}

QString AccessibleCanvasCard::text(QAccessible::Text t) const
{
    if (!isValid())
        return {};
    switch (t) {
    case QAccessible::Name: return keyboard()->source().cardName(m_id);
    case QAccessible::Description: return keyboard()->source().cardDescription(m_id);
    default: return {};
    }
}

QRect AccessibleCanvasCard::rect() const
{
    if (!isValid())
        return {};
    // Rounds outward to whole pixels so that no part of the card is cut off: a left edge of 10.4
    // and a width of 20.2 become 10 and 21. The corner is then moved to screen coordinates and the
    // size kept.
    const QRect r = keyboard()->source().cardViewRect(m_id).toAlignedRect();
    return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::Role AccessibleCanvasCard::role() const
{
    const CanvasCardKeyboard* keys = keyboard();
    return keys ? keys->source().cardRole() : QAccessible::ListItem;
}

QAccessible::State AccessibleCanvasCard::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const CanvasCardKeyboard* keys = keyboard();
    const CanvasCardSource& source = keys->source();
    state.focusable = true;
    // The card and its button are never focused together: the button's state() makes the same test
    // with isOnButton() the other way round.
    state.focused = m_view->hasFocus() && keys->currentCard() == m_id && !keys->isOnButton();
    state.selectable = true;
    state.selected = source.isCardSelected(m_id);
    // No value means the card does not expand at all, and none of the three flags is set. A value
    // of false gives expandable and collapsed, true gives expandable and expanded.
    if (const std::optional<bool> expanded = source.cardExpanded(m_id)) {
        state.expandable = true;
        state.expanded = *expanded;
        state.collapsed = !*expanded;
    }
    const QRectF shown = source.cardViewRect(m_id);
    // A card that is partly in view still counts as on screen.
    state.offscreen = !shown.intersects(QRectF(m_view->viewport()->rect()));
    return state;
}

void* AccessibleCanvasCard::interface_cast(QAccessible::InterfaceType type)
{
    // The caller gets a void pointer and treats it as a QAccessibleActionInterface. That is a
    // second base class with its own address inside the object, so the cast must be made here,
    // before the type is lost.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QAccessibleInterface* AccessibleCanvasCard::buttonFace() const
{
    if (!isValid() || !keyboard()->source().cardButton(m_id))
        return nullptr;
    // The button's face is fetched through the view's face, which keeps one per card. Making one
    // here would give a new object at each call and break the pointer comparison in indexOfChild.
    auto* cards = dynamic_cast<AccessibleCanvasCards*>(QAccessible::queryAccessibleInterface(m_view.data()));
    return cards ? cards->button(m_id) : nullptr;
}

int AccessibleCanvasCard::childCount() const
{
    return isValid() && keyboard()->source().cardButton(m_id) ? 1 : 0;
}

QAccessibleInterface* AccessibleCanvasCard::child(int index) const
{
    return index == 0 ? buttonFace() : nullptr;
}

int AccessibleCanvasCard::indexOfChild(const QAccessibleInterface* child) const
{
    return child && child == buttonFace() ? 0 : -1;
}

QAccessibleInterface* AccessibleCanvasCard::childAt(int x, int y) const
{
    QAccessibleInterface* button = buttonFace();
    return button && button->rect().contains(x, y) ? button : nullptr;
}

QAccessibleInterface* AccessibleCanvasCard::focusChild() const
{
    const CanvasCardKeyboard* keys = keyboard();
    // Answers only for the button. When the card itself is focused this is null, and the view's
    // focusChild names the card.
    if (keys && m_view->hasFocus() && keys->currentCard() == m_id && keys->isOnButton())
        return buttonFace();
    return nullptr;
}

QStringList AccessibleCanvasCard::actionNames() const
{
    if (!isValid())
        return {};
    // Toggle and menu are listed only when the source offers them for now. doAction tests the same
    // conditions again, since they may have changed after the list was read.
    const CanvasCardSource& source = keyboard()->source();
    QStringList names{pressAction(), setFocusAction()};
    if (source.cardExpanded(m_id))
        names << toggleAction();
    if (source.hasCardMenu())
        names << showMenuAction();
    return names;
}

void AccessibleCanvasCard::doAction(const QString& name)
{
    if (!isValid())
        return;
    CanvasCardKeyboard* keys = keyboard();
    CanvasCardSource& source = keys->source();
    const QUuid id = m_id; // acting may take this card away
    if (name == pressAction()) {
        source.activateCard(id);
    } else if (name == setFocusAction()) {
        // Both steps are needed: state() calls the card focused only when the view has the
        // keyboard and this card is the current one.
        m_view->setFocus(Qt::OtherFocusReason);
        keys->focusCard(id, true);
    } else if (name == toggleAction() && source.cardExpanded(id)) {
        source.toggleCard(id);
    } else if (name == showMenuAction() && source.hasCardMenu()) {
        source.openCardMenu(id, rect().center());
    }
}

QStringList AccessibleCanvasCard::keyBindingsForAction(const QString& name) const
{
    if (name == pressAction())
        return {QStringLiteral("Return")};
    if (name == showMenuAction())
        return {QStringLiteral("Shift+F10")};
    return {};
}

// --- a card's button

AccessibleCanvasCardButton::AccessibleCanvasCardButton(QGraphicsView* view, const QUuid& cardID)
    : AccessiblePaintedItem(view), m_view(view), m_id(cardID)
{
    // Takes the present name and open state as already told, so the first tellChanges reports only
    // what changed after this face was made.
    if (const std::optional<CanvasCardButton> now = button()) {
        m_toldName = now->name;
        m_toldExpanded = now->expanded;
    }
}

CanvasCardKeyboard* AccessibleCanvasCardButton::keyboard() const
{
    return m_view ? CanvasCardKeyboard::of(m_view.data()) : nullptr;
}

std::optional<CanvasCardButton> AccessibleCanvasCardButton::button() const
{
    // Reads the button from the source at each call. No value covers a missing view, a missing
    // keyboard, a card outside the order and a card without a button, and isValid() is false for
    // all of them.
    const CanvasCardKeyboard* keys = keyboard();
    if (!keys || keys->indexOf(m_id) < 0)
        return std::nullopt;
    return keys->source().cardButton(m_id);
}

bool AccessibleCanvasCardButton::isValid() const
{
    return button().has_value();
}

QAccessibleInterface* AccessibleCanvasCardButton::parent() const
{
    // The parent is the card's face, made now if nobody asked for it before. The view's destructor
    // deletes buttons ahead of cards because of this link.
    auto* cards = m_view ? dynamic_cast<AccessibleCanvasCards*>(QAccessible::queryAccessibleInterface(m_view.data())) : nullptr;
    return cards ? cards->card(m_id) : nullptr;
}

QString AccessibleCanvasCardButton::text(QAccessible::Text t) const
{
    const std::optional<CanvasCardButton> now = button();
    if (!now)
        return {};
    switch (t) {
    case QAccessible::Name: return now->name;
    case QAccessible::Description: return now->description;
    default: return {};
    }
}

QRect AccessibleCanvasCardButton::rect() const
{
    const std::optional<CanvasCardButton> now = button();
    if (!now)
        return {};
    // Rounded outward and moved to screen coordinates in the same way as the card's rectangle.
    const QRect r = now->viewRect.toAlignedRect();
    return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State AccessibleCanvasCardButton::state() const
{
    QAccessible::State state;
    const std::optional<CanvasCardButton> now = button();
    if (!now) {
        state.invalid = true;
        return state;
    }
    const CanvasCardKeyboard* keys = keyboard();
    state.focusable = true;
    state.focused = m_view->hasFocus() && keys->currentCard() == m_id && keys->isOnButton();
    if (now->expanded) {
        state.expandable = true;
        state.expanded = *now->expanded;
        state.collapsed = !*now->expanded;
    }
    state.offscreen = !now->viewRect.intersects(QRectF(m_view->viewport()->rect()));
    return state;
}

void* AccessibleCanvasCardButton::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList AccessibleCanvasCardButton::actionNames() const
{
    if (!isValid())
        return {};
    return {pressAction(), setFocusAction()};
}

void AccessibleCanvasCardButton::doAction(const QString& name)
{
    if (!isValid())
        return;
    CanvasCardKeyboard* keys = keyboard();
    const QUuid id = m_id; // pressing may take this button away
    if (name == pressAction()) {
        keys->source().pressCardButton(id);
    } else if (name == setFocusAction()) {
        m_view->setFocus(Qt::OtherFocusReason);
        keys->focusCardButton(id, true);
    }
}

QStringList AccessibleCanvasCardButton::keyBindingsForAction(const QString& name) const
{
    if (name == pressAction())
        return {QStringLiteral("Space")};
    return {};
}

void AccessibleCanvasCardButton::tellChanges()
{
    const std::optional<CanvasCardButton> now = button();
    if (!now)
        return; // gone: nothing is said of it until it is back
    // The comparison also tells "not expandable" from "collapsed". From false to true goes through
    // tell() with the new value; from true to no value there is no direction to pass on, so only a
    // plain state change event goes out.
    if (now->expanded != m_toldExpanded) {
        // Stored before the event is sent, so a call that comes back here while it is being
        // handled finds nothing new to tell.
        m_toldExpanded = now->expanded;
        if (now->expanded) {
            accessibleExpansion::tell(this, *now->expanded);
        } else {
            QAccessible::State changed;
            changed.expanded = true;
            changed.collapsed = true;
            QAccessibleStateChangeEvent event(this, changed);
            QAccessible::updateAccessibility(&event);
        }
    }
    if (now->name != m_toldName) {
        // Name changes are told apart from open state changes, so a button whose label turns with
        // its state sends both, the state first.
        m_toldName = now->name;
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace tovan
