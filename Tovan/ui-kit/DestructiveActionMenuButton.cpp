#include "ui-kit/DestructiveActionMenuButton.h"

#include "ui-kit/AnchoredPopup.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanSymbols.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace tovan {

namespace {
namespace destructiveactionmenubutton_detail {

bool isInside(const QWidget* container, const QObject* receiver)
{
    if (!container || !receiver || !receiver->isWidgetType())
        return false;
    const auto* w = static_cast<const QWidget*>(receiver);
    return w == container || container->isAncestorOf(w);
}

} // namespace destructiveactionmenubutton_detail
} // namespace

DestructiveActionMenuButton::DestructiveActionMenuButton(Configuration configuration, QWidget* parent)
    : QAbstractButton(parent), m_configuration(std::move(configuration))
{
    setFocusPolicy(Qt::NoFocus);
    applyPointingHandCursor(this);
    applyTexts();
    connect(this, &QAbstractButton::clicked, this, &DestructiveActionMenuButton::showMenu);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &DestructiveActionMenuButton::applicationStateChanged);
}

DestructiveActionMenuButton::~DestructiveActionMenuButton()
{
    closeMenu();
}

void DestructiveActionMenuButton::setConfiguration(Configuration configuration)
{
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
    const QRectF icon(QPointF((width() - 16) / 2.0, (height() - 16) / 2.0), QSizeF(16, 16));
    TovanSymbols::paint(&p, icon, QStringLiteral("ellipsis"), TovanPalette::secondaryLabel());
}

void DestructiveActionMenuButton::showMenu()
{
    if (m_panel) {
        closeMenu();
        return;
    }
    QWidget* host = window();
    if (!host || !isVisible())
        return;

    QPointer<DestructiveActionMenuButton> self(this);
    DestructiveActionMenuPanel::Rows rows;
    rows.destructiveTitle = m_configuration.destructiveTitle;
    // Each row reads the action current when it is pressed, after the panel has gone.
    rows.destructiveAction = [self] {
        if (!self)
            return;
        self->closeMenu();
        if (const auto action = self->m_configuration.destructiveAction)
            action();
    };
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
}

void DestructiveActionMenuButton::placePanel()
{
    std::optional<QRectF> frame;
    QRectF trigger;
    if (m_panel->isWindow()) {
        trigger = QRectF(QPointF(mapToGlobal(QPoint(0, 0))), QSizeF(size()));
        if (QScreen* s = screen())
            frame = QRectF(s->availableGeometry());
    } else {
        trigger = QRectF(QPointF(mapTo(window(), QPoint(0, 0))), QSizeF(size()));
        frame = QRectF(window()->rect());
    }
    m_panel->move(m_panel->geometry().panelOrigin(trigger, frame).toPoint());
}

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
    }
    m_hiddenWhileInactive = false;
}

bool DestructiveActionMenuButton::eventFilter(QObject* watched, QEvent* event)
{
    using destructiveactionmenubutton_detail::isInside;
    if (!m_monitoring)
        return QAbstractButton::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::ShortcutOverride;
    if (key && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Claimed before any shortcut sees it; the key press itself is swallowed.
        event->accept();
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
    closeMenu();
    return false;
}

void DestructiveActionMenuButton::applicationStateChanged(Qt::ApplicationState state)
{
    // Hidden with the application, back with it; the menu counts as open meanwhile.
    if (!m_panel)
        return;
    if (state != Qt::ApplicationActive && m_panel->isVisible()) {
        m_panel->hide();
        m_hiddenWhileInactive = true;
    } else if (state == Qt::ApplicationActive && m_hiddenWhileInactive) {
        m_hiddenWhileInactive = false;
        m_panel->show();
    }
}

} // namespace tovan
