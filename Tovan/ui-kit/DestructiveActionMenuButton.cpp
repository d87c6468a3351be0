/*
 * Shows a button that opens a panel of action rows. Opening builds the panel from the
 * configuration, places and shows it, then makes the button an event filter on the whole
 * application; closing removes that filter and discards the panel. While it is open, the filter
 * turns the focused button's keys into row movement or activation, and closes the panel on Escape,
 * on other key presses and on clicks or wheel steps outside it. A row's callback closes the menu
 * before it runs its action. Assistive technology goes through the same click and open calls.
 */
#include "ui-kit/DestructiveActionMenuButton.h"

#include "ui-kit/AccessiblePopup.h"
#include "ui-kit/AnchoredPopup.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanSymbols.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace tovan {

namespace {
namespace destructiveactionmenubutton_detail {

// True for the container itself as well as its descendants. A null argument or a receiver that is
// not a widget, such as a window object, counts as outside.
bool isInside(const QWidget* container, const QObject* receiver)
{
    if (!container || !receiver || !receiver->isWidgetType())
        return false;
    const auto* w = static_cast<const QWidget*>(receiver);
    return w == container || container->isAncestorOf(w);
}

bool isMenuKey(const QKeyEvent& key)
{
    return KeyboardFocusRing::isMenuKey(key);
}

// Read as a button that opens a menu, expanded while the panel is open.
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(DestructiveActionMenuButton* button) : QAccessibleWidget(button, QAccessible::Button) {}
    DestructiveActionMenuButton* button() const { return static_cast<DestructiveActionMenuButton*>(widget()); }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.expandable = true;
        s.expanded = button()->isMenuOpen();
        s.collapsed = !button()->isMenuOpen();
        return s;
    }
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString& name) override
    {
        // The press action goes through click() and so can also close an open menu, while the
        // show-menu action does nothing when the menu is already open.
        if (name == pressAction())
            button()->click();
        else if (name == showMenuAction() && !button()->isMenuOpen())
            button()->showMenu();
    }
};

QAccessibleInterface* buttonFactory(const QString&, QObject* object)
{
    if (auto* button = qobject_cast<DestructiveActionMenuButton*>(object))
        return new ButtonAccessible(button);
    // Null tells Qt that this factory does not serve the object, so the lookup goes on to others.
    return nullptr;
}

} // namespace destructiveactionmenubutton_detail
} // namespace

DestructiveActionMenuButton::DestructiveActionMenuButton(Configuration configuration, QWidget* parent)
    : QAbstractButton(parent), m_configuration(std::move(configuration))
{
    // The static initialiser runs once per process, so the factory is registered a single time
    // however many buttons are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(destructiveactionmenubutton_detail::buttonFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Reached by Tab; a click opens the panel without taking focus from where it is.
    setFocusPolicy(Qt::TabFocus);
    setProperty("focusRingRadius", 7);
    applyPointingHandCursor(this);
    applyTexts();
    connect(this, &QAbstractButton::clicked, this, &DestructiveActionMenuButton::showMenu);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &DestructiveActionMenuButton::applicationStateChanged);
}

DestructiveActionMenuButton::~DestructiveActionMenuButton()
{
    // The panel is parented to the window rather than to this button, so it would outlive the
    // button if it were not closed here.
    closeMenu();
}

void DestructiveActionMenuButton::setConfiguration(Configuration configuration)
{
    // Only the button's own texts are refreshed below; a panel that is already open keeps the
    // titles it was built with.
    m_configuration = std::move(configuration);
    applyTexts();
}

void DestructiveActionMenuButton::applyTexts()
{
    setToolTip(m_configuration.accessibilityContext + QStringLiteral(" actions"));
    setAccessibleName(QStringLiteral("Actions for ") + m_configuration.itemName);
    setAccessibleDescription(m_configuration.accessibilityContext + QStringLiteral(" actions"));
}

void DestructiveActionMenuButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres a 16-point icon box: a button 28 wide puts its left edge at (28 - 16) / 2 = 6.
    const QRectF icon(QPointF((width() - 16) / 2.0, (height() - 16) / 2.0), QSizeF(16, 16));
    TovanSymbols::paint(&p, icon, QStringLiteral("ellipsis"), TovanPalette::secondaryLabel());
}

void DestructiveActionMenuButton::showMenu()
{
    // A call while the panel exists closes it, which makes click() a toggle. Callers that may only
    // open the menu check for a panel first.
    if (m_panel) {
        closeMenu();
        return;
    }
    QWidget* host = window();
    if (!host || !isVisible())
        return;

    // The row callbacks are held by the panel, so they keep a guarded pointer and do nothing once
    // the button is gone.
    QPointer<DestructiveActionMenuButton> self(this);
    DestructiveActionMenuPanel::Rows rows;
    rows.destructiveTitle = m_configuration.destructiveTitle;
    // Each row reads the action current when it is pressed, after the panel has gone.
    rows.destructiveAction = [self] {
        if (!self)
            return;
        self->closeMenu();
        // The local copy keeps the callable alive while it runs, even if the action replaces the
        // configuration or destroys the button.
        if (const auto action = self->m_configuration.destructiveAction)
            action();
    };
    // The second row needs both a title and an action; with either one absent the panel gets no
    // such row.
    if (m_configuration.secondaryTitle && m_configuration.secondaryAction) {
        rows.secondaryTitle = m_configuration.secondaryTitle;
        rows.secondarySymbol = m_configuration.secondarySymbol.value_or(QStringLiteral("arrow.clockwise"));
        rows.secondaryAction = [self, action = m_configuration.secondaryAction] {
            if (!self)
                return;
            self->closeMenu();
            action();
        };
    }
    rows.detailText = m_configuration.detailText;

    m_panel = new DestructiveActionMenuPanel(std::move(rows), host, AnchoredPopup::windowFlags());
    m_panel->setObjectName(QStringLiteral("destructive-action-panel"));
    placePanel();
    AnchoredPopup::show(m_panel);
    qApp->installEventFilter(this);
    m_monitoring = true;
    m_currentRow = -1;
    // Opened from the keyboard (the button only takes focus from it): the top row is current.
    if (hasFocus())
        setCurrentRow(0);
    accessiblePopup::tellExpansion(this);
}

ActionMenuRow* DestructiveActionMenuButton::currentRow() const
{
    if (!m_panel || m_currentRow < 0)
        return nullptr;
    const QList<ActionMenuRow*> rows = m_panel->rows();
    return m_currentRow < rows.size() ? rows.at(m_currentRow) : nullptr;
}

// Moves the keyboard highlight by updating the rows together, so at most one is current. The index
// is clamped: with two rows, 5 selects row 1 and -3 selects row 0. A panel without rows leaves the
// index at -1.
void DestructiveActionMenuButton::setCurrentRow(int index)
{
    if (!m_panel)
        return;
    const QList<ActionMenuRow*> rows = m_panel->rows();
    m_currentRow = rows.isEmpty() ? -1 : std::clamp(index, 0, int(rows.size()) - 1);
    for (int i = 0; i < rows.size(); ++i)
        rows.at(i)->setKeyboardCurrent(i == m_currentRow);
}

void DestructiveActionMenuButton::keyPressEvent(QKeyEvent* event)
{
    if (destructiveactionmenubutton_detail::isMenuKey(*event)) {
        // Opens but never closes, since showMenu() would close an existing panel.
        if (!m_panel)
            showMenu();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void DestructiveActionMenuButton::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key arrives as a key press and, on some desktops, as this event too: it only opens.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        if (!m_panel)
            showMenu();
        event->accept();
        return;
    }
    QAbstractButton::contextMenuEvent(event);
}

// Handles keys for an open panel while the button has focus. True makes the event filter stop the
// event; false leaves it to the filter's Escape and outside-event checks.
bool DestructiveActionMenuButton::handleMenuKey(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The application filter sees a key at the window object before the widget. Waiting until the
    // button is the receiver keeps one key press from moving the row twice.
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || watched != this || !hasFocus() || !m_panel)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        // Half of a chord (Shift+F10, Shift+Tab): the key that completes it decides.
        return true;
    default: break;
    }
    // The keypad flag is dropped so that keypad Enter and arrows count as unmodified keys.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool menuKey = destructiveactionmenubutton_detail::isMenuKey(*key);
    if (modifiers != Qt::NoModifier && !menuKey)
        return false;
    const int rows = int(m_panel->rows().size());
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        break;
    default:
        if (!menuKey)
            return false;
    }
    // Claimed before any shortcut of the window sees it.
    event->accept();
    const bool repeatsMove = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
    // An accepted override is followed by the key press itself, so acting on both would move
    // twice. Of held keys only Up and Down repeat; a held Return is swallowed, so it activates
    // nothing again.
    if (type == QEvent::ShortcutOverride || (key->isAutoRepeat() && !repeatsMove))
        return true;
    switch (key->key()) {
    // Movement wraps. With two rows, Down from row 1 gives (1 + 1) % 2 = 0, and Up from row 0
    // gives (0 + 2 - 1) % 2 = 1. With no current row, Down starts at the top and Up at the bottom.
    case Qt::Key_Down: setCurrentRow(m_currentRow < 0 ? 0 : (m_currentRow + 1) % rows); break;
    case Qt::Key_Up: setCurrentRow(m_currentRow < 0 ? rows - 1 : (m_currentRow + rows - 1) % rows); break;
    case Qt::Key_Home: setCurrentRow(0); break;
    case Qt::Key_End: setCurrentRow(rows - 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // As a click on the row: the panel closes, then the row acts; with no row current, as a
        // click on the button.
        if (ActionMenuRow* row = currentRow())
            row->activate();
        else
            closeMenu();
        break;
    default: break; // the menu key leaves an open panel open
    }
    return true;
}

void DestructiveActionMenuButton::placePanel()
{
    std::optional<QRectF> frame;
    QRectF trigger;
    // A panel that is its own window is positioned in screen coordinates, an embedded one in those
    // of the host window. Trigger and frame must use the same system as the move below.
    if (m_panel->isWindow()) {
        trigger = QRectF(QPointF(mapToGlobal(QPoint(0, 0))), QSizeF(size()));
        frame = QRectF(AnchoredPopup::windowFrame(this));
    } else {
        trigger = QRectF(QPointF(mapTo(window(), QPoint(0, 0))), QSizeF(size()));
        frame = QRectF(window()->rect());
    }
    m_panel->move(m_panel->geometry().panelOrigin(trigger, frame).toPoint());
}

// May be called with nothing open: both blocks are then skipped and only the row index and the
// inactive flag are reset.
void DestructiveActionMenuButton::closeMenu()
{
    if (m_monitoring) {
        qApp->removeEventFilter(this);
        m_monitoring = false;
    }
    if (m_panel) {
        m_panel->hide();
        // Later: a row's own press handler may be what closes the menu.
        m_panel->deleteLater();
        m_panel = nullptr;
        accessiblePopup::tellExpansion(this);
    }
    m_currentRow = -1;
    m_hiddenWhileInactive = false;
}

bool DestructiveActionMenuButton::eventFilter(QObject* watched, QEvent* event)
{
    using destructiveactionmenubutton_detail::isInside;
    if (!m_monitoring)
        return QAbstractButton::eventFilter(watched, event);
    // Runs before the Escape and outside checks, because an arrow key sent to the button would
    // otherwise count as an outside key press and close the panel.
    if (handleMenuKey(watched, event))
        return true;
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::ShortcutOverride;
    if (key && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Claimed before any shortcut sees it; the key press itself is swallowed.
        event->accept();
        // Closing waits for the key press. Closing on the override would remove this filter, and
        // the Escape press that follows would reach the focused widget.
        if (type == QEvent::KeyPress)
            closeMenu();
        return true;
    }
    const bool press = (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
                       && (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
                           || static_cast<QMouseEvent*>(event)->button() == Qt::RightButton);
    if (!(type == QEvent::KeyPress || press || type == QEvent::Wheel))
        return false;
    // Events pass through the window object first; judge them at the widget that gets them.
    if (!watched->isWidgetType() || isInside(m_panel, watched))
        return false;
    // The event is passed on after closing, so the click, wheel step or key still takes effect
    // where it was aimed.
    closeMenu();
    return false;
}

void DestructiveActionMenuButton::applicationStateChanged(Qt::ApplicationState state)
{
    // Hidden with the application, back with it; the menu counts as open meanwhile.
    if (!m_panel)
        return;
    // The visibility check means that only a panel hidden here is marked for return. A further
    // inactive state finds it hidden and leaves the mark in place. The panel and the event filter
    // both survive the hiding.
    if (state != Qt::ApplicationActive && m_panel->isVisible()) {
        m_panel->hide();
        m_hiddenWhileInactive = true;
    } else if (state == Qt::ApplicationActive && m_hiddenWhileInactive) {
        m_hiddenWhileInactive = false;
        m_panel->show();
    }
}

} // namespace tovan
