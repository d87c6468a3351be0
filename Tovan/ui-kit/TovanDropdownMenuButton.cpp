/*
 * Turns a press on the trigger into an open menu, and a press on a row into a selection change
 * reported to the parent. showMenu measures the stored configuration, builds the panel and its
 * rows, places it, shows it and then starts filtering application events; closeMenu undoes this
 * from whatever state the menu is in. Rows call back through lambdas into handleSelection and
 * setHoveredRow, which update the shared state and push it to the rows. The selection kept here is
 * a working copy that the next setConfiguration call overwrites. A non-null m_panel means open,
 * even while the panel is hidden.
 */
#include "ui-kit/TovanDropdownMenuButton.h"

#include "ui-kit/AnchoredPopup.h"
#include "ui-kit/TovanDropdownMenuPanel.h"
#include "ui-kit/TovanDropdownTriggerButton.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tovan {

namespace {
// Shared by the getter and the setter below; an empty optional leaves the choice to the platform
// check.
std::optional<TovanDropdownMenuButton::PanelHosting>& hostingOverride()
{
    static std::optional<TovanDropdownMenuButton::PanelHosting> value;
    return value;
}
bool isInside(const QWidget* container, const QObject* receiver)
{
    if (!container || !receiver || !receiver->isWidgetType())
        return false;
    const auto* w = static_cast<const QWidget*>(receiver);
    return w == container || container->isAncestorOf(w);
}
} // namespace

TovanDropdownMenuButton::PanelHosting TovanDropdownMenuButton::panelHosting()
{
    if (hostingOverride())
        return *hostingOverride();
    // Wayland clients cannot position their own top-level windows.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ? PanelHosting::windowOverlay
                                                                              : PanelHosting::floatingWindow;
}

void TovanDropdownMenuButton::setPanelHostingOverride(std::optional<PanelHosting> hosting)
{
    hostingOverride() = hosting;
}

TovanDropdownMenuButton::TovanDropdownMenuButton(TovanDropdownMenuConfiguration configuration, QWidget* parent)
    : QWidget(parent)
{
    m_trigger = new TovanDropdownTriggerButton(this);
    resize(240, 36);
    connect(m_trigger, &QAbstractButton::clicked, this, &TovanDropdownMenuButton::showMenu);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &TovanDropdownMenuButton::applicationStateChanged);
    m_configuration = configuration;
    setConfiguration(configuration);
}

// The panel is a child of the trigger's window, not of this widget, so without this call it would
// not go away together with the control.
TovanDropdownMenuButton::~TovanDropdownMenuButton()
{
    closeMenu();
}

void TovanDropdownMenuButton::resizeEvent(QResizeEvent* event)
{
    m_trigger->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void TovanDropdownMenuButton::setConfiguration(const TovanDropdownMenuConfiguration& configuration)
{
    // The comparison needs the old configuration, so it must come before the assignment. Closing
    // also empties the row map, which leaves refreshSelection below with nothing to update.
    if (m_configuration.layoutDiffers(configuration))
        closeMenu();
    m_configuration = configuration;
    refreshSelection();
    m_trigger->configure(configuration.title, configuration.triggerSymbol, configuration.triggerAppearance);
    m_trigger->setAccessibleName(configuration.accessibilityLabel);
    m_trigger->setToolTip(configuration.accessibilityLabel);
}

void TovanDropdownMenuButton::showMenu()
{
    // The trigger's click always lands here, so a second click has to close the menu rather than
    // build another panel.
    if (m_panel) {
        closeMenu();
        return;
    }
    QWidget* window = m_trigger->window();
    if (!window || !m_trigger->isVisible())
        return;

    const auto geometry = TovanDropdownMenuGeometry::measure(m_configuration, m_trigger->width());
    if (panelHosting() == PanelHosting::floatingWindow) {
        // A frameless, never-activated tool window above the trigger's window, placed where we say.
        m_panel = new TovanDropdownMenuPanel(geometry, window,
                                             Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                                                 | Qt::NoDropShadowWindowHint | Qt::X11BypassWindowManagerHint
                                                 | Qt::WindowStaysOnTopHint);
    } else {
        m_panel = new TovanDropdownMenuPanel(geometry, window, Qt::Widget);
    }
    m_panel->setObjectName(QStringLiteral("dropdown-panel"));

    // Rows span the full card width, so their fill is pulled in by the padding plus 2: with the
    // default padding of 4 it starts 6 px from the card's edge.
    const double inset = m_configuration.menuOuterPadding + 2;
    m_optionRows.clear();
    if (const auto& clear = m_configuration.clearOption) {
        TovanDropdownMenuRow::Setup setup;
        setup.title = clear->title;
        setup.detail = clear->detail;
        setup.symbol = clear->symbol;
        setup.tint = clear->accent ? tovanDropdownAccentColor(*clear->accent) : TovanPalette::color(SemanticColor::red);
        setup.accented = true;
        setup.enabled = clear->isEnabled;
        setup.selected = m_configuration.selectedIDs.isEmpty();
        setup.horizontalHoverInset = inset;
        // closeMenu only schedules the panel's deletion, so a row and its lambdas can outlive this
        // control; the guarded pointer turns a late callback into a no-op.
        QPointer<TovanDropdownMenuButton> self(this);
        const QString key = clear->id;
        setup.action = [self] {
            if (self)
                self->handleSelection(std::nullopt);
        };
        setup.hoverChanged = [self, key](bool h) {
            if (self)
                self->setHoveredRow(key, h);
        };
        m_clearRow = m_panel->addClearRow(std::move(setup));
    }
    // Ids are the keys for lookup, selection and hover, so they must be distinct: a second row
    // with the same id would replace the first in m_optionRows, and the first would get no more
    // updates.
    for (int i = 0; i < m_configuration.options.size(); ++i) {
        const auto& option = m_configuration.options.at(i);
        TovanDropdownMenuRow::Setup setup;
        setup.title = option.title;
        setup.detail = option.detail;
        setup.symbol = option.symbol;
        setup.tint = option.accent ? tovanDropdownAccentColor(*option.accent) : TovanPalette::label();
        setup.accented = option.accent.has_value();
        setup.enabled = option.isEnabled;
        setup.selected = m_configuration.selectedIDs.contains(option.id);
        setup.horizontalHoverInset = inset;
        QPointer<TovanDropdownMenuButton> self(this);
        // The lambdas need their own copy of the id, because `option` refers into m_configuration,
        // which setConfiguration can replace while the row still exists.
        const QString id = option.id;
        setup.action = [self, id] {
            if (self)
                self->handleSelection(id);
        };
        setup.hoverChanged = [self, id](bool h) {
            if (self)
                self->setHoveredRow(id, h);
        };
        auto* row = m_panel->addOptionRow(i, std::move(setup));
        row->setObjectName(QStringLiteral("dropdown-row:") + id);
        m_optionRows.insert(id, row);
    }
    // Rows are added and the position is set before show, so the panel first appears complete and
    // in place.
    placePanel();
    m_panel->show();
    // As an overlay the panel is an ordinary child of the window and must be stacked above its
    // siblings.
    if (!m_panel->isWindow())
        m_panel->raise();
    // On the application object the filter sees events for other widgets too, which is how presses
    // outside the panel are noticed. m_monitoring pairs this with the removal in closeMenu.
    qApp->installEventFilter(this);
    m_monitoring = true;
}

void TovanDropdownMenuButton::placePanel()
{
    const auto& g = m_panel->geometry();
    QWidget* window = m_trigger->window();
    QRectF trigger;
    std::optional<QRectF> frame;
    // The coordinates must match how showMenu created the panel: move() takes screen positions for
    // a top-level window, but positions relative to the parent for a child widget.
    if (panelHosting() == PanelHosting::floatingWindow) {
        trigger = QRectF(QPointF(m_trigger->mapToGlobal(QPoint(0, 0))), QSizeF(m_trigger->size()));
        frame = QRectF(AnchoredPopup::windowFrame(m_trigger));
    } else {
        trigger = QRectF(QPointF(m_trigger->mapTo(window, QPoint(0, 0))), QSizeF(m_trigger->size()));
        frame = QRectF(window->rect());
    }
    const QPointF origin = g.panelOrigin(trigger, m_configuration.menuAlignment, m_configuration.menuPlacement, frame);
    m_panel->move(origin.toPoint());
}

// Can be called at any time, including when nothing is open; each part checks or simply resets its
// own state.
void TovanDropdownMenuButton::closeMenu()
{
    if (m_monitoring) {
        qApp->removeEventFilter(this);
        m_monitoring = false;
    }
    if (m_panel) {
        m_panel->hide();
        // Later: a row's own press handler may be what closes the menu.
        m_panel->deleteLater();
        // The object lives on until the event loop deletes it, so the pointer is cleared by hand
        // to make isMenuOpen false at once.
        m_panel = nullptr;
    }
    // The map holds plain pointers that do not notice deletion, so it must be emptied before the
    // rows go.
    m_optionRows.clear();
    m_clearRow = nullptr;
    m_hoveredRowID.reset();
    m_hiddenWhileInactive = false;
}

void TovanDropdownMenuButton::handleSelection(const std::optional<QString>& id)
{
    auto& selected = m_configuration.selectedIDs;
    if (id) {
        const auto& options = m_configuration.options;
        const auto it = std::find_if(options.cbegin(), options.cend(), [&](const auto& o) { return o.id == *id; });
        if (it != options.cend() && !it->isEnabled)
            return;
        // Multiple selection toggles: with {a, b} selected, pressing b leaves {a}. The rows are
        // refreshed here because the menu may stay open.
        if (m_configuration.allowsMultipleSelection) {
            if (selected.contains(*id))
                selected.remove(*id);
            else
                selected.insert(*id);
            refreshSelection();
        } else {
            // A single choice replaces the whole set, so pressing the selected row again keeps it
            // selected.
            selected = {*id};
        }
    } else {
        selected.clear();
        if (m_configuration.allowsMultipleSelection)
            refreshSelection();
    }
    // Closing comes before the callback, so the parent's code already finds the menu closed when
    // it runs.
    if (m_configuration.closesOnSelection)
        closeMenu();
    // The parent gets the pressed id, not the resulting set; with multiple selection it has to
    // apply the toggle to its own copy.
    if (m_configuration.select)
        m_configuration.select(id);
}

void TovanDropdownMenuButton::refreshSelection()
{
    // The clear row stands for "nothing chosen" and carries the checkmark exactly while the set is
    // empty.
    if (m_clearRow)
        m_clearRow->setSelected(m_configuration.selectedIDs.isEmpty());
    for (auto it = m_optionRows.cbegin(); it != m_optionRows.cend(); ++it)
        it.value()->setSelected(m_configuration.selectedIDs.contains(it.key()));
}

void TovanDropdownMenuButton::setHoveredRow(const QString& id, bool hovered)
{
    // Entering one row may be reported before leaving the last. A leave therefore counts only if
    // its id is still the current one; otherwise it would wipe the new row's hover.
    if (hovered)
        m_hoveredRowID = id;
    else if (m_hoveredRowID == id)
        m_hoveredRowID.reset();
    const QString clearKey = m_configuration.clearOption ? m_configuration.clearOption->id : QString();
    // An empty optional equals no string, not even an empty id, so every row loses its hover when
    // none is current.
    if (m_clearRow)
        m_clearRow->setHovered(m_hoveredRowID == clearKey);
    for (auto it = m_optionRows.cbegin(); it != m_optionRows.cend(); ++it)
        it.value()->setHovered(m_hoveredRowID == it.key());
}

bool TovanDropdownMenuButton::eventFilter(QObject* watched, QEvent* event)
{
    if (m_monitoring && handleMonitoredEvent(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool TovanDropdownMenuButton::handleMonitoredEvent(QObject* receiver, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Escape is handled before the receiver is examined, so it works wherever the keyboard
        // focus is.
        if (key->key() == Qt::Key_Escape) {
            if (type == QEvent::ShortcutOverride) {
                // Claim Escape so no shortcut sees it; the key press that follows is swallowed.
                event->accept();
                return true;
            }
            closeMenu();
            return true;
        }
        // For other keys the decision waits for the key press itself.
        if (type == QEvent::ShortcutOverride)
            return false;
    } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (button != Qt::LeftButton && button != Qt::RightButton)
            return false;
        // A press on the trigger reaches it and toggles the menu there.
        if (button == Qt::LeftButton && isInside(m_trigger, receiver))
            return false;
    } else if (type != QEvent::Wheel) {
        return false;
    }
    // Events travel through the window object first; judge them at the widget that gets them.
    if (!receiver->isWidgetType())
        return false;
    if (isInside(m_panel, receiver))
        return false;
    if (type == QEvent::KeyPress && isInside(m_trigger, receiver)) {
        // These keys can activate the focused trigger. Closing the menu here would make the
        // resulting click open it again instead of closing it.
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter)
            return false;
    }
    // Returning false after closing lets the event continue to the widget it was meant for.
    closeMenu();
    return false;
}

void TovanDropdownMenuButton::applicationStateChanged(Qt::ApplicationState state)
{
    // The panel hides with the application and comes back with it; the menu stays open meanwhile.
    if (!m_panel)
        return;
    // The flag is set only when this code did the hiding, so reactivation shows just a panel that
    // was hidden here. closeMenu resets it.
    if (state != Qt::ApplicationActive && m_panel->isVisible()) {
        m_panel->hide();
        m_hiddenWhileInactive = true;
    } else if (state == Qt::ApplicationActive && m_hiddenWhileInactive) {
        m_hiddenWhileInactive = false;
        m_panel->show();
    }
}

} // namespace tovan
