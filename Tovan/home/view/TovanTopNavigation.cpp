/*
 * Places a button, a divider and a tab capsule by hand in window coordinates, and turns clicks
 * into calls to the stored callbacks. relayout() does the placing and runs on show, resize, move,
 * a new window width, a metrics change and a resize of the window seen through an event filter.
 * showEvent() hooks up the metrics and the window, because the window can differ from one show to
 * the next. The callbacks are read at click time, so they may be set after construction, and an
 * empty one makes the click do nothing.
 */
#include "home/view/TovanTopNavigation.h"

#include "home/view/SlidingNavigationCapsule.h"
#include "ui-kit/BorderBeamButton.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanWindowChromeMetrics.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QShortcut>

namespace tovan {

namespace {
class VerticalDivider : public QWidget {
public:
    // No Qt layout sizes this child, so the fixed size is what relayout() reads when it centres
    // and advances.
    explicit VerticalDivider(QWidget* parent) : QWidget(parent) { setFixedSize(1, 28); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), TovanPalette::separator()); }
};
} // namespace

TovanTopNavigation::TovanTopNavigation(HomeNavigationTab selectedTab, int workspaceCount, QWidget* parent)
    : QWidget(parent), m_newWorkspace(new BorderBeamButton(QStringLiteral("New workspace"), std::nullopt, std::nullopt, this)),
      m_divider(new VerticalDivider(this)),
      m_capsule(new SlidingNavigationCapsule(selectedTab, workspaceCount, {}, this))
{
    setFixedHeight(int(routeHeader::kTopNavigationHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Navigation"));
    applyPointingHandCursor(m_newWorkspace);
    // relayout() only moves the children, so the button must get its size here, before the first
    // placing.
    m_newWorkspace->resize(m_newWorkspace->sizeHint());
    auto newWorkspace = [this] {
        if (m_navigate)
            m_navigate(HomeDestination::newWorkspace());
    };
    connect(m_newWorkspace, &QAbstractButton::clicked, this, newWorkspace);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), m_newWorkspace);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        // click() emits clicked, so the shortcut takes the same path as the mouse and the
        // navigation is written once.
        if (m_newWorkspace->isEnabled() && m_newWorkspace->isVisible())
            m_newWorkspace->click();
    });
    m_capsule->setNavigate([this](HomeNavigationTab tab) {
        if (tab == HomeNavigationTab::workspaces) {
            if (m_navigate)
                m_navigate(HomeDestination::workspaces());
        } else if (m_onHome) {
            m_onHome();
        }
    });
}

void TovanTopNavigation::setSelectedTab(HomeNavigationTab tab)
{
    m_capsule->setSelectedTab(tab);
}

void TovanTopNavigation::setWorkspaceCount(int count)
{
    m_capsule->setWorkspaceCount(count);
}

void TovanTopNavigation::setEdgeToEdgeInset(double inset)
{
    // The inset enters only sizeHint(), so the parent layout is told and the children stay where
    // they are.
    m_edgeInset = inset;
    updateGeometry();
}

void TovanTopNavigation::setWindowWidth(std::optional<double> width)
{
    m_windowWidth = width;
    updateGeometry();
    relayout();
}

double TovanTopNavigation::windowWidth() const
{
    // A width set by the screen wins over the live window width; passing nullopt goes back to the
    // live one.
    if (m_windowWidth)
        return *m_windowWidth;
    return window() ? window()->width() : width();
}

routeHeader::Insets TovanTopNavigation::insets() const
{
    return routeHeader::topNavigationInsets(tovanTrafficLightLeadingEdge(this));
}

QSize TovanTopNavigation::sizeHint() const
{
    return {int(routeHeader::layoutWidth(windowWidth(), m_edgeInset)), int(routeHeader::kTopNavigationHeight)};
}

double TovanTopNavigation::origin() const
{
    // The window's left edge in this widget's coordinates: 0 when the row starts at that edge,
    // -240 when it starts 240 to the right of it.
    return window() && window() != this ? -mapTo(window(), QPoint(0, 0)).x() : 0;
}

void TovanTopNavigation::relayout()
{
    const routeHeader::Insets in = insets();
    // One row, centred on its tallest member, hanging from the top inset.
    const int rowHeight = std::max({m_newWorkspace->height(), m_divider->height(), m_capsule->height()});
    const int top = int(in.top);
    double x = origin() + in.leading;
    // Centres a child in the row and steps 12 past it: in a row 40 high, a divider of 28 sits 6
    // below the top. x stays a double and is rounded only for the move, so rounding errors do not
    // add up.
    auto place = [&](QWidget* w) {
        w->move(int(std::round(x)), top + (rowHeight - w->height()) / 2);
        x += w->width() + 12;
    };
    place(m_newWorkspace);
    place(m_divider);
    place(m_capsule);
}

QRectF TovanTopNavigation::capsuleShadowRect() const
{
    // The shadow spreads by its reach on all sides of the shifted capsule, so it must be painted
    // by this widget, outside the child's own rectangle.
    const double reach = TovanShadow::reach(SlidingNavigationCapsule::kShadowRadius);
    return QRectF(m_capsule->geometry())
        .translated(0, SlidingNavigationCapsule::kShadowOffset)
        .adjusted(-reach, -reach, reach, reach);
}

void TovanTopNavigation::paintEvent(QPaintEvent* event)
{
    // The divider along the bottom edge, across the whole window, and the capsule's shadow. The
    // beam button's frames repaint above them, and need no painter here.
    const QRectF divider(origin(), height() - 1, windowWidth(), 1);
    // toAlignedRect() rounds outwards, so a partly covered pixel still counts as due.
    const bool dividerDue = event->rect().intersects(divider.toAlignedRect());
    const bool shadowDue = event->rect().intersects(capsuleShadowRect().toAlignedRect());
    if (!dividerDue && !shadowDue)
        return;
    QPainter p(this);
    if (shadowDue) {
        const QRectF body = QRectF(m_capsule->geometry());
        TovanShadow::paintRoundedRect(p, body, body.height() / 2, QColor(0, 0, 0, qRound(255 * SlidingNavigationCapsule::kShadowOpacity)),
                                      SlidingNavigationCapsule::kShadowRadius, QPointF(0, SlidingNavigationCapsule::kShadowOffset));
    }
    if (dividerDue)
        p.fillRect(divider, TovanPalette::separator());
}

void TovanTopNavigation::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void TovanTopNavigation::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    relayout();
}

void TovanTopNavigation::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A repeated show with the same metrics must not connect twice, or relayout() would run once
    // per connection.
    if (auto* metrics = TovanWindowChromeMetrics::forWidget(this); metrics && metrics != m_metrics) {
        if (m_metrics)
            disconnect(m_metrics, nullptr, this, nullptr);
        m_metrics = metrics;
        connect(metrics, &TovanWindowChromeMetrics::changed, this, &TovanTopNavigation::relayout);
    }
    QWidget* w = window();
    if (w != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = w;
        // When this widget is itself the window, its own resizeEvent() does the work and no filter
        // is needed.
        if (w && w != this)
            w->installEventFilter(this);
    }
    relayout();
}

bool TovanTopNavigation::eventFilter(QObject* watched, QEvent* event)
{
    // The window can change width while this row keeps its size, and both the insets and the
    // painted divider follow the window. The event is passed on, not consumed.
    if (watched == m_watchedWindow && event->type() == QEvent::Resize) {
        relayout();
        update();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tovan
