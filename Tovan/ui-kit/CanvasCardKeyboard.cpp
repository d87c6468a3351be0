#include "ui-kit/CanvasCardKeyboard.h"

#include "ui-kit/AccessibleCanvasCards.h"
#include "ui-kit/AccessibleFocusNews.h"
#include "ui-kit/AccessiblePaintedItems.h"
#include "ui-kit/CanvasCardFocusRing.h"
#include "ui-kit/KeyboardFocusRing.h"

#include <QFocusEvent>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace tovan {

namespace {
namespace canvascardkeyboard {

QHash<const QObject*, CanvasCardKeyboard*>& registry()
{
    static QHash<const QObject*, CanvasCardKeyboard*> keyboards;
    return keyboards;
}

bool isArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// The keys the cards take while one has focus, before any shortcut of the window sees them.
bool isCardKey(const QKeyEvent& key)
{
    if (KeyboardFocusRing::isMenuKey(key))
        return true;
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: return true;
    default: return false;
    }
}

// Return, Enter or Space alone: what presses the focused card or its button.
bool isPress(const QKeyEvent& key)
{
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Space;
}

} // namespace canvascardkeyboard
} // namespace

CanvasCardKeyboard::CanvasCardKeyboard(QGraphicsView* view, CanvasCardSource& source)
    : QObject(view), m_view(view), m_source(source)
{
    canvascardkeyboard::registry().insert(view, this);
    AccessibleCanvasCards::installFactory();
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    renewAccessibleInterface(view);
}

CanvasCardKeyboard::~CanvasCardKeyboard()
{
    auto& keyboards = canvascardkeyboard::registry();
    for (auto it = keyboards.begin(); it != keyboards.end();) {
        if (it.value() == this)
            it = keyboards.erase(it);
        else
            ++it;
    }
}

CanvasCardKeyboard* CanvasCardKeyboard::of(const QObject* view)
{
    return canvascardkeyboard::registry().value(view);
}

const QList<QUuid>& CanvasCardKeyboard::order() const
{
    if (!m_order) {
        m_order = m_source.cardOrder();
        m_index.clear();
        m_index.reserve(m_order->size());
        for (qsizetype i = 0; i < m_order->size(); ++i)
            m_index.insert(m_order->at(i), i);
    }
    return *m_order;
}

qsizetype CanvasCardKeyboard::indexOf(const QUuid& id) const
{
    order();
    return m_index.value(id, -1);
}

bool CanvasCardKeyboard::showsRing() const
{
    return m_ring && m_ring->isVisible();
}

CanvasCardFocusRing* CanvasCardKeyboard::ring() const
{
    return showsRing() ? m_ring.data() : nullptr;
}

QAccessibleInterface* CanvasCardKeyboard::cardInterface(const QUuid& id) const
{
    if (!m_view || indexOf(id) < 0)
        return nullptr;
    auto* cards = dynamic_cast<AccessibleCanvasCards*>(QAccessible::queryAccessibleInterface(m_view.data()));
    return cards ? cards->card(id) : nullptr;
}

QAccessibleInterface* CanvasCardKeyboard::cardButtonInterface(const QUuid& id) const
{
    if (!m_view || indexOf(id) < 0 || !m_source.cardButton(id))
        return nullptr;
    auto* cards = dynamic_cast<AccessibleCanvasCards*>(QAccessible::queryAccessibleInterface(m_view.data()));
    return cards ? cards->button(id) : nullptr;
}

void CanvasCardKeyboard::focusCard(const QUuid& id, bool byKeyboard)
{
    if (indexOf(id) < 0)
        return;
    moveTo(id, byKeyboard);
    bringIntoView(id);
}

void CanvasCardKeyboard::focusCardButton(const QUuid& id, bool byKeyboard)
{
    if (indexOf(id) < 0 || !m_source.cardButton(id))
        return;
    moveTo(id, byKeyboard, true);
    bringIntoView(id);
}

void CanvasCardKeyboard::moveTo(const QUuid& id, bool byKeyboard, bool onButton)
{
    m_current = id;
    m_onButton = onButton;
    m_ringWanted = byKeyboard;
    placeRing();
    tell();
    Q_EMIT currentCardChanged(id);
}

void CanvasCardKeyboard::refresh()
{
    // The order is read again only when something asks for it (a key, a screen reader): a drag
    // step or a layout change costs no sort of every card.
    m_order.reset();
    if (!m_view)
        return;
    // The focused button went (its card opened, its branch's last child deleted): focus stays on
    // its card.
    const bool buttonWent = m_onButton && (!m_current || !m_source.cardButton(*m_current));
    if (buttonWent)
        m_onButton = false;
    if (AccessibleCanvasCards* cards = AccessibleCanvasCards::madeFor(m_view.data()))
        cards->tellButtonChanges();
    const bool hasCards = m_source.hasCards();
    const bool viewRinged = KeyboardFocusRing::install().ringedWidget() == m_view;
    // With cards the ring goes round the focused card; without, round the view.
    if (m_view->property(KeyboardFocusRing::ownFocusProperty).toBool() != hasCards)
        m_view->setProperty(KeyboardFocusRing::ownFocusProperty, hasCards);
    if (!m_view->hasFocus()) {
        placeRing();
        return;
    }
    if (m_current && !m_source.containsCard(*m_current)) {
        // Folded away: focus goes to the card whose branch folded, brought into view.
        if (const std::optional<QUuid> folded = m_source.cardFoldedInto(*m_current);
            folded && m_source.containsCard(*folded)) {
            m_current.reset();
            moveTo(*folded, m_ringWanted);
            bringIntoView(*folded);
            return;
        }
        m_current.reset();
        // The focused card went (deleted): focus goes on to another one, where the change that
        // took it away leaves the view.
        if (const std::optional<QUuid> next = hasCards ? startingCard() : std::nullopt) {
            moveTo(*next, m_ringWanted);
            return;
        }
    }
    // Cards that arrive while the view has focus (a map still loading) give it a card to start on,
    // ringed when the keyboard had brought focus to the empty view.
    if (!m_current && hasCards) {
        m_current = startingCard();
        if (viewRinged && m_current) {
            moveTo(*m_current, true);
            return;
        }
    }
    if (buttonWent && m_current && m_source.containsCard(*m_current))
        tell();
    placeRing();
}

std::optional<QUuid> CanvasCardKeyboard::startingCard() const
{
    // Asked when cards arrive: tens of thousands of them are not put in order for it.
    if (const std::optional<QUuid> preferred = m_source.preferredCard(); preferred && m_source.containsCard(*preferred))
        return preferred;
    if (m_current && m_source.containsCard(*m_current))
        return m_current;
    return m_source.firstCard();
}

std::optional<QUuid> CanvasCardKeyboard::cardAt(QPointF viewportPoint) const
{
    const QList<QUuid>& cards = order();
    for (qsizetype i = cards.size() - 1; i >= 0; --i) {
        if (m_source.cardViewRect(cards[i]).contains(viewportPoint))
            return cards[i];
    }
    return std::nullopt;
}

bool CanvasCardKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_view)
        return false;
    if (watched == m_view.data()) {
        switch (event->type()) {
        case QEvent::FocusIn: focusEntered(static_cast<QFocusEvent*>(event)->reason()); break;
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A menu or another window for a while: the ring comes back with the focus.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_ringWanted = false;
            placeRing();
            break;
        }
        case QEvent::ShortcutOverride:
            if (!order().isEmpty() && takesKey(*static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress: return keyPressed(*static_cast<QKeyEvent*>(event));
        default: break;
        }
    } else if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress) {
        // The pointer's focus: the card (or card's button) under it becomes current, without a ring.
        m_ringWanted = false;
        const QPointF at = static_cast<QMouseEvent*>(event)->position();
        if (const std::optional<QUuid> button = m_source.cardButtonAt(at)) {
            m_current = button;
            m_onButton = true;
        } else if (const std::optional<QUuid> hit = cardAt(at)) {
            m_current = hit;
            m_onButton = false;
        }
        placeRing();
    }
    return false;
}

void CanvasCardKeyboard::focusEntered(Qt::FocusReason reason)
{
    if (reason == Qt::MouseFocusReason)
        return; // the press chooses the card
    // Tab comes in on the card focus starts on; focus coming back (a menu closed, the window came
    // back, a screen handed it over) stays on the card it left.
    const bool entered = KeyboardFocusRing::showsRingFor(reason);
    const bool keep = !entered && m_current && indexOf(*m_current) >= 0;
    const std::optional<QUuid> target = keep ? m_current : startingCard();
    if (!target)
        return;
    const bool back = (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) && m_ringWanted;
    const bool moved = reason == Qt::OtherFocusReason && KeyboardFocusRing::install().isKeyboardInUse();
    if (entered || moved) {
        // Shift+Tab comes in on the last stop: the card's button when it carries one.
        if (reason == Qt::BacktabFocusReason && m_source.cardButton(*target))
            focusCardButton(*target, true);
        else if (keep && m_onButton && m_source.cardButton(*target))
            focusCardButton(*target, true);
        else
            focusCard(*target, true);
        return;
    }
    if (!keep)
        m_onButton = false;
    m_current = target;
    if (!back)
        m_ringWanted = false;
    placeRing();
}

bool CanvasCardKeyboard::keyPressed(QKeyEvent& key)
{
    using namespace canvascardkeyboard;
    if (order().isEmpty())
        return false;
    if (tabbed(key))
        return true;
    if (!takesKey(key))
        return false;
    if (!m_current || indexOf(*m_current) < 0) {
        // The first key after the cards changed: it lands on the card focus starts on.
        focusCard(*startingCard(), true);
        if (isArrow(key.key()))
            return true;
    }
    const QUuid current = *m_current;
    if (m_onButton && isPress(key) && m_source.cardButton(current)) {
        // As a click on the button: focus stays on it (or goes to its card when the press took it away).
        if (!key.isAutoRepeat()) {
            m_ringWanted = true;
            m_source.pressCardButton(current);
        }
        return true;
    }
    if (m_source.handleCardKey(current, key)) {
        m_ringWanted = true;
        refresh();
        return true;
    }
    if (KeyboardFocusRing::isMenuKey(key)) {
        if (m_source.hasCardMenu()) {
            const QRectF shown = m_source.cardViewRect(current);
            m_source.openCardMenu(current, m_view->viewport()->mapToGlobal(shown.center().toPoint()));
        }
        return true;
    }
    switch (key.key()) {
    case Qt::Key_Home: focusCard(order().first(), true); return true;
    case Qt::Key_End: focusCard(order().last(), true); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!key.isAutoRepeat()) {
            m_ringWanted = true;
            m_source.activateCard(current);
        }
        return true;
    default: break;
    }
    std::optional<QUuid> next = m_source.cardNeighbour(current, key.key());
    if (!next || indexOf(*next) < 0) {
        QList<QPair<QUuid, QRectF>> rects;
        rects.reserve(order().size());
        for (const QUuid& id : order())
            rects.append({id, m_source.cardViewRect(id)});
        next = nearestCard(current, key.key(), rects);
    }
    if (next)
        focusCard(*next, true);
    else
        placeRing(); // nothing that way: the ring shows where focus stays
    return true;
}

bool CanvasCardKeyboard::tabbed(const QKeyEvent& key)
{
    if ((key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) != Qt::NoModifier || !m_current
        || indexOf(*m_current) < 0)
        return false;
    const bool back = key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && (key.modifiers() & Qt::ShiftModifier));
    const bool forward = key.key() == Qt::Key_Tab && !back;
    if (forward && !m_onButton && m_source.cardButton(*m_current)) {
        focusCardButton(*m_current, true);
        return true;
    }
    if (back && m_onButton) {
        focusCard(*m_current, true);
        return true;
    }
    return false; // on out of the view
}

bool CanvasCardKeyboard::takesKey(const QKeyEvent& key) const
{
    const std::optional<QUuid> card = m_current && indexOf(*m_current) >= 0 ? m_current : startingCard();
    return canvascardkeyboard::isCardKey(key) || (card && m_source.takesCardKey(*card, key));
}

void CanvasCardKeyboard::bringIntoView(const QUuid& id)
{
    QRectF shown = m_source.cardViewRect(id);
    // A button on the card's edge comes into view with it.
    if (const std::optional<CanvasCardButton> button = m_onButton && m_current == id ? m_source.cardButton(id) : std::nullopt)
        shown = shown.united(button->viewRect);
    if (shown.isEmpty())
        return;
    const QPointF delta = panToShow(shown, QRectF(m_view->viewport()->rect()), viewMargin);
    if (!delta.isNull())
        m_source.panViewBy(delta);
}

void CanvasCardKeyboard::placeRing()
{
    const bool wanted = m_view && m_view->hasFocus() && m_ringWanted && m_current && m_source.containsCard(*m_current);
    const std::optional<CanvasCardButton> button = wanted && m_onButton ? m_source.cardButton(*m_current) : std::nullopt;
    QGraphicsItem* item = !wanted ? nullptr : button ? m_source.cardButtonItem(*m_current) : m_source.cardItem(*m_current);
    if (!item) {
        if (m_ring)
            m_ring->hide();
        return;
    }
    if (m_ring && m_ring->parentItem() != item)
        delete m_ring.data();
    if (!m_ring)
        m_ring = new CanvasCardFocusRing(item);
    if (button)
        m_ring->setFrame(button->itemFrame, button->cornerRadius);
    else
        m_ring->setFrame(m_source.cardItemFrame(*m_current), m_source.cardCornerRadius(*m_current));
    m_ring->show();
}

void CanvasCardKeyboard::tell() const
{
    if (m_current && m_view && m_view->hasFocus())
        AccessibleFocusNews::shared().tell(m_onButton ? cardButtonInterface(*m_current) : cardInterface(*m_current));
}

std::optional<QUuid> CanvasCardKeyboard::nearestCard(const QUuid& from, int key, const QList<QPair<QUuid, QRectF>>& rects)
{
    QPointF direction;
    switch (key) {
    case Qt::Key_Left: direction = {-1, 0}; break;
    case Qt::Key_Right: direction = {1, 0}; break;
    case Qt::Key_Up: direction = {0, -1}; break;
    case Qt::Key_Down: direction = {0, 1}; break;
    default: return std::nullopt;
    }
    const auto origin = std::find_if(rects.cbegin(), rects.cend(), [&from](const auto& r) { return r.first == from; });
    if (origin == rects.cend())
        return std::nullopt;
    const QPointF start = origin->second.center();
    struct Best {
        std::optional<QUuid> id;
        double score = 0;
        void offer(const QUuid& candidate, double s)
        {
            if (!id || s < score) {
                id = candidate;
                score = s;
            }
        }
    };
    Best inCone;
    Best onSide;
    for (const auto& [id, rect] : rects) {
        if (id == from || rect.isEmpty())
            continue;
        const QPointF v = rect.center() - start;
        const double along = v.x() * direction.x() + v.y() * direction.y();
        const double across = std::abs(v.x() * direction.y() - v.y() * direction.x());
        if (along <= 0.5)
            continue;
        // Off the line counts double, so the card straight ahead wins over a nearer one aside.
        const double score = along + 2 * across;
        if (across <= along)
            inCone.offer(id, score);
        onSide.offer(id, score);
    }
    return inCone.id ? inCone.id : onSide.id;
}

QPointF CanvasCardKeyboard::panToShow(const QRectF& card, const QRectF& area, double margin)
{
    const QRectF room = area.adjusted(margin, margin, -margin, -margin);
    const auto axis = [](double low, double high, double roomLow, double roomHigh) {
        if (high - low > roomHigh - roomLow || low < roomLow)
            return roomLow - low;
        if (high > roomHigh)
            return roomHigh - high;
        return 0.0;
    };
    return {axis(card.left(), card.right(), room.left(), room.right()),
            axis(card.top(), card.bottom(), room.top(), room.bottom())};
}

} // namespace tovan
