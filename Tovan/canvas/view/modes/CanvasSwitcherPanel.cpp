/*
 * Hosts the mode switcher in a frameless tool window that refuses focus until the keyboard is lent
 * to it. takeKeyboard sets m_keyboard and lifts the refusal; Tab past an end, Escape and
 * deactivation all lead to giveKeyboardBack, which clears the flag and restores the refusal.
 * setTakesFocus does the switching for both. The window's mask follows the region the switcher
 * reports as interactive.
 */
#include "canvas/view/modes/CanvasSwitcherPanel.h"

#include "canvas/model/CanvasSwitcherPanelGeometry.h"
#include "canvas/view/modes/CanvasMagneticModeSwitcher.h"
#include "canvas/view/modes/CanvasMagneticStopTarget.h"
#include "ui-kit/KeyboardFocusRing.h"

#include <QKeyEvent>
#include <QTimer>

namespace tovan {

namespace canvasSwitcherPanelDetail {
constexpr Qt::WindowFlags panelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                                       | Qt::NoDropShadowWindowHint;
} // namespace canvasSwitcherPanelDetail

CanvasSwitcherPanel::CanvasSwitcherPanel(CanvasMagneticSwitcherInputs inputs, ColorScheme scheme, ContinuousClock& clock)
    : QWidget(nullptr, canvasSwitcherPanelDetail::panelFlags)
    , m_switcher(new CanvasMagneticModeSwitcher(std::move(inputs), clock, this))
    , m_scheme(scheme)
{
    setWindowTitle(QStringLiteral("Notebook modes"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    const QSize size = canvasSwitcherPanel::panelSize.toSize();
    setFixedSize(size);
    m_switcher->setGeometry(QRect(QPoint(0, 0), size));
    setPalette(TovanPalette::palette(scheme));
    // The window already has the refusing flags here, so this call only sets the attributes and
    // takes the stops out of the Tab order.
    setTakesFocus(false);
    connect(m_switcher, &CanvasMagneticModeSwitcher::interactiveRegionChanged, this, &CanvasSwitcherPanel::refreshMask);
    // The signal only reports later changes, so the first mask is set by hand.
    refreshMask();
}

void CanvasSwitcherPanel::setContent(CanvasMagneticSwitcherInputs inputs, ColorScheme scheme)
{
    if (scheme != m_scheme) {
        m_scheme = scheme;
        setPalette(TovanPalette::palette(scheme));
        update();
    }
    m_switcher->setInputs(std::move(inputs));
}

void CanvasSwitcherPanel::attachTo(QWidget* window)
{
    // Hidden, it holds no keyboard.
    m_keyboard = false;
    // Hiding comes before setTakesFocus, which would otherwise show the panel again after changing
    // its flags. m_keyboard is already false, so a deactivation caused by hiding hands nothing
    // back.
    hide();
    if (parentWidget() != window || (windowFlags() & Qt::WindowDoesNotAcceptFocus) == 0) {
        setTakesFocus(false);
        setParent(window, canvasSwitcherPanelDetail::panelFlags);
    }
}

void CanvasSwitcherPanel::setTakesFocus(bool takes)
{
    // Nothing in it is a stop of the keyboard unless the keyboard was brought here.
    for (CanvasMagneticStopTarget* stop : m_switcher->keyboardOrder())
        stop->setFocusPolicy(takes ? Qt::TabFocus : Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating, !takes);
    setAttribute(Qt::WA_X11DoNotAcceptFocus, !takes);
    // Flags that already match are left alone, because setting them again would rebuild the native
    // window and make it flicker.
    if (bool(windowFlags() & Qt::WindowDoesNotAcceptFocus) == !takes)
        return;
    // New flags make the native window again: it is shown again where it stood.
    const QRect frame = geometry();
    // Both values are read first because setWindowFlags hides the widget.
    const bool shown = isVisible();
    setWindowFlags(takes ? canvasSwitcherPanelDetail::panelFlags & ~Qt::WindowDoesNotAcceptFocus
                         : canvasSwitcherPanelDetail::panelFlags);
    setGeometry(frame);
    if (shown)
        show();
}

bool CanvasSwitcherPanel::takeKeyboard()
{
    if (!isVisible())
        return false;
    const QList<CanvasMagneticStopTarget*> stops = m_switcher->keyboardOrder();
    // The displayed mode may have no stop of its own; the first stop in keyboard order then takes
    // the focus.
    CanvasMagneticStopTarget* first = m_switcher->stopTarget(m_switcher->state().displayedMode());
    if (!first)
        first = stops.first();
    m_keyboard = true;
    // The refusal has to be lifted before activateWindow, or the window could not become active.
    setTakesFocus(true);
    raise();
    activateWindow();
    KeyboardFocusRing::giveKeyboardFocus(first);
    return true;
}

void CanvasSwitcherPanel::giveKeyboardBack(std::optional<bool> forward)
{
    if (!m_keyboard)
        return;
    // Cleared before the flags change, since rebuilding the window can deactivate it; event() then
    // sees no keyboard to give back.
    m_keyboard = false;
    setTakesFocus(false);
    if (forward)
        Q_EMIT keyboardLeft(*forward);
}

bool CanvasSwitcherPanel::focusNextPrevChild(bool next)
{
    // Returns true even at the ends, so Qt does not wrap the focus round. With three stops, Tab on
    // index 2 gives 3 and leaves forward, Shift+Tab on index 0 gives -1 and leaves backward; focus
    // on something that is no stop gives -1 and leaves too.
    const QList<CanvasMagneticStopTarget*> stops = m_switcher->keyboardOrder();
    const qsizetype at = stops.indexOf(qobject_cast<CanvasMagneticStopTarget*>(focusWidget()));
    const qsizetype to = at + (next ? 1 : -1);
    if (at < 0 || to < 0 || to >= stops.size()) {
        giveKeyboardBack(next);
        return true;
    }
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void CanvasSwitcherPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_keyboard) {
        giveKeyboardBack(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CanvasSwitcherPanel::event(QEvent* event)
{
    // The learner went elsewhere (a click in the notebook window): the panel takes no focus again.
    if (event->type() == QEvent::WindowDeactivate && m_keyboard)
        QTimer::singleShot(0, this, [this] {
            // Checked a turn later because rebuilding the window in setTakesFocus can deactivate
            // it briefly. No direction is passed, so keyboardLeft stays silent and the focus
            // remains where the learner put it.
            if (m_keyboard && !isActiveWindow())
                giveKeyboardBack(std::nullopt);
        });
    return QWidget::event(event);
}

void CanvasSwitcherPanel::refreshMask()
{
    setMask(m_switcher->interactiveRegion());
}

} // namespace tovan
