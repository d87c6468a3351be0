/*
 * Traps Tab inside a layer by filtering events of the whole application, and moves focus between
 * pages by walking Qt's focus chain. Show and Hide of the layer lead to takeOver() and giveBack(),
 * which share m_previous, the widget to return to, and m_shown, which switches the key handling
 * on. A Tab press then goes from eventFilter() to nextInside(), which picks the next control with
 * the same test firstTabStopIn() uses.
 */
#include "ui-kit/ModalFocusScope.h"

#include "ui-kit/KeyboardFocusRing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace tovan {

namespace {
namespace modalfocusscope {

bool takesTabFocus(const QWidget* w)
{
    // A widget with a focus proxy is passed over because setFocus() on it would land on the proxy
    // instead.
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// Tab is typed into these, not used to move.
bool keepsItsTab(const QWidget* w)
{
    if (auto* edit = qobject_cast<const QTextEdit*>(w))
        return !edit->tabChangesFocus() && !edit->isReadOnly();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(w))
        return !edit->tabChangesFocus() && !edit->isReadOnly();
    return false;
}

} // namespace modalfocusscope
} // namespace

QWidget* firstTabStopIn(QWidget* root)
{
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain())
        if (root->isAncestorOf(w) && modalfocusscope::takesTabFocus(w))
            return w;
    return nullptr;
}

void passFocusOn(QWidget* page, std::function<QWidget*()> next, QObject* context)
{
    // The focus is checked now, while the old page still stands; `next` is asked in a later turn
    // of the event loop, and not at all if `context` is destroyed first.
    QWidget* focus = QApplication::focusWidget();
    if (!page || !focus || (focus != page && !page->isAncestorOf(focus)))
        return;
    QTimer::singleShot(0, context, [next = std::move(next)] {
        QWidget* to = next ? next() : nullptr;
        if (QWidget* first = to ? firstTabStopIn(to) : nullptr)
            first->setFocus(Qt::OtherFocusReason);
    });
}

ModalFocusScope::ModalFocusScope(QWidget* layer) : QObject(layer), m_layer(layer)
{
    // Events of the layer itself arrive through both filters, so one Show can run takeOver()
    // twice; the second run just stores the same widget again.
    layer->installEventFilter(this);
    qApp->installEventFilter(this);
    // Made when the learner opens it: the focus now is the one to give back.
    QWidget* focus = QApplication::focusWidget();
    if (focus && !contains(focus))
        m_previous = focus;
    // A layer already on screen sends no Show, so it takes over at once.
    if (layer->isVisible())
        takeOver();
}

ModalFocusScope::~ModalFocusScope()
{
    // The layer is going: the page gets its focus back.
    if (m_shown)
        giveBack();
}

bool ModalFocusScope::contains(const QWidget* widget) const
{
    return widget && (widget == m_layer || m_layer->isAncestorOf(widget));
}

QWidget* ModalFocusScope::nextInside(QWidget* from, bool forward) const
{
    QWidget* w = from;
    for (int guard = 0; guard < 100000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        // The focus chain is a ring: being back at `from` means the layer has no other stop.
        if (!w || w == from)
            return from;
        if (contains(w) && w != m_layer && modalfocusscope::takesTabFocus(w))
            return w;
    }
    return from;
}

void ModalFocusScope::takeOver()
{
    m_shown = true;
    QWidget* focus = QApplication::focusWidget();
    // If focus is already inside by the time the layer shows, the widget remembered in the
    // constructor stands.
    if (focus && !contains(focus)) {
        m_previous = focus;
        m_previousRinged = KeyboardFocusRing::install().hasKeyboardFocus(focus);
    }
}

void ModalFocusScope::giveBack()
{
    m_shown = false;
    QWidget* focus = QApplication::focusWidget();
    // Focus that has meanwhile settled outside the layer is left there.
    if (m_previous && m_previous->isVisible() && m_previous->isEnabled() && (!focus || contains(focus))) {
        // Focus the keyboard had comes back showing the ring, as it left.
        if (m_previousRinged)
            KeyboardFocusRing::giveKeyboardFocus(m_previous);
        else
            m_previous->setFocus(Qt::OtherFocusReason);
    }
    m_previous = nullptr;
    m_previousRinged = false;
}

bool ModalFocusScope::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_layer) {
        if (event->type() == QEvent::Show)
            takeOver();
        else if (event->type() == QEvent::Hide && m_shown)
            giveBack();
        return false;
    }
    if (event->type() != QEvent::KeyPress || !m_shown || !m_layer->isVisible())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    // Shift+Tab usually arrives as Key_Backtab, but Key_Tab with Shift counts too. Ctrl+Tab is
    // neither direction and passes through.
    const bool backward = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (!forward && !backward)
        return false;
    // The application filter also sees the press on its way through windows and parent widgets;
    // acting just on the focus widget moves the focus once.
    auto* focus = qobject_cast<QWidget*>(watched);
    if (!focus || focus != QApplication::focusWidget() || !contains(focus) || modalfocusscope::keepsItsTab(focus))
        return false;
    QWidget* next = nextInside(focus, forward);
    if (next != focus)
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Swallowed even when focus stays put, or Qt's own Tab handling could carry it to the page
    // behind.
    return true;
}

} // namespace tovan
