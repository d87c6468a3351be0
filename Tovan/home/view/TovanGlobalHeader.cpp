/*
 * Positions the header's controls by hand and passes their clicks to the owner's callbacks.
 * relayout() works out the whole row from the window's width, the insets and the header's own
 * place in the window. It runs after width or inset changes, on resize, move and show, and when
 * the watched window or its chrome metrics change. followWindow() sets up that watching when the
 * header is shown, since the window it ends up in may not be known at construction.
 */
#include "home/view/TovanGlobalHeader.h"

#include "home/view/AppearanceToggle.h"
#include "home/view/HeaderSymbolButton.h"
#include "home/view/SearchLauncher.h"
#include "home/view/TovanBreadcrumb.h"
#include "home/view/TovanHistoryControls.h"
#include "ui-kit/OpenTovanSettingsAction.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanLeafMark.h"
#include "ui-kit/TovanWindowChromeMetrics.h"

#include <QEvent>
#include <QPainter>
#include <QShortcut>

namespace tovan {

namespace {

// The leaf mark as the home button: 24 × 24, drawn 4 points right of where it is laid out.
class HomeMarkButton : public QAbstractButton {
public:
    explicit HomeMarkButton(QWidget* parent) : QAbstractButton(parent)
    {
        // 4 points wider than the mark, so that the shifted drawing is not clipped at the widget's
        // edge.
        setFixedSize(28, 24);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(QStringLiteral("Go to Home"));
        setToolTip(QStringLiteral("Home"));
        applyPointingHandCursor(this);
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), this);
        shortcut->setContext(Qt::WindowShortcut);
        // Going through click() gives the shortcut the same path as the mouse: the clicked signal,
        // and from there the owner's showHome.
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (isEnabled() && isVisible())
                click();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        TovanLeafMark::paint(p, QRectF(4, 0, 24, 24));
    }
};

} // namespace

TovanGlobalHeader::TovanGlobalHeader(QWidget* parent)
    : QWidget(parent), m_home(new HomeMarkButton(this)), m_history(new TovanHistoryControls(this)),
      m_breadcrumb(new TovanBreadcrumb(this)), m_search(new SearchLauncher(this)),
      m_compactSearch(new CompactSearchLauncher(this)), m_appearance(new AppearanceToggle({}, this)),
      m_settings(new HeaderSymbolButton(QStringLiteral("gearshape"), QSize(32, 32), 16,
                                        HeaderSymbolButton::Ink::secondary, this))
{
    setFixedHeight(int(routeHeader::kGlobalHeaderHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_settings->setAccessibleName(QStringLiteral("Settings"));
    m_settings->setToolTip(QStringLiteral("Settings (Ctrl+,)"));
    m_settings->setWindowShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(m_settings, &QAbstractButton::clicked, this, [this] { openTovanSettings::perform(this); });
    // The callback is looked up at the time of the click, so setActions can replace the actions
    // later without reconnecting anything. An empty callback makes the click do nothing. Search
    // and the history controls work the same way.
    connect(m_home, &QAbstractButton::clicked, this, [this] {
        if (m_actions.showHome)
            m_actions.showHome();
    });
    auto search = [this] {
        if (m_actions.search)
            m_actions.search();
    };
    connect(m_search, &QAbstractButton::clicked, this, search);
    connect(m_compactSearch, &QAbstractButton::clicked, this, search);
    m_history->setActions({[this] {
                               if (m_actions.goBack)
                                   m_actions.goBack();
                           },
                           [this] {
                               if (m_actions.goForward)
                                   m_actions.goForward();
                           },
                           [this] {
                               if (m_actions.refresh)
                                   m_actions.refresh();
                           }});
    relayout();
}

void TovanGlobalHeader::setActions(Actions actions)
{
    m_actions = std::move(actions);
}

void TovanGlobalHeader::setHistory(bool canGoBack, bool canGoForward)
{
    m_history->setHistory(canGoBack, canGoForward);
}

void TovanGlobalHeader::setNames(const QString& accountName, const std::optional<QString>& contextName)
{
    m_breadcrumb->setNames(accountName, contextName);
    relayout();
}

void TovanGlobalHeader::setAppearanceBinding(AppearanceBinding binding)
{
    m_appearance->setBinding(std::move(binding));
}

void TovanGlobalHeader::setEdgeToEdgeInset(double inset)
{
    m_edgeInset = inset;
    // The size hint depends on this inset and on the window width, so a parent layout has to be
    // told to ask again.
    updateGeometry();
    relayout();
}

void TovanGlobalHeader::setWindowWidth(std::optional<double> width)
{
    m_windowWidth = width;
    updateGeometry();
    relayout();
}

double TovanGlobalHeader::windowWidth() const
{
    if (m_windowWidth)
        return *m_windowWidth;
    return window() ? window()->width() : width();
}

routeHeader::Insets TovanGlobalHeader::insets() const
{
    // Full screen and the position of the window buttons decide the insets, which is why relayout
    // reads them afresh instead of storing them.
    return routeHeader::globalHeaderInsets(tovanWindowIsFullScreen(this), tovanTrafficLightLeadingEdge(this),
                                           tovanTrafficLightTrailingEdge(this));
}

bool TovanGlobalHeader::showsCompactSearch() const
{
    return routeHeader::usesCompactSearchLauncher(windowWidth());
}

QSize TovanGlobalHeader::sizeHint() const
{
    return {int(routeHeader::layoutWidth(windowWidth(), m_edgeInset)), int(routeHeader::kGlobalHeaderHeight)};
}

void TovanGlobalHeader::relayout()
{
    const bool compact = showsCompactSearch();
    m_search->setVisible(!compact);
    m_compactSearch->setVisible(compact);

    // The row spans the window from its left edge, wherever the screen placed the header.
    const double origin = window() && window() != this ? -mapTo(window(), QPoint(0, 0)).x() : 0;
    const routeHeader::Insets in = insets();
    // From here on positions are in the header's own coordinates. If the header sits 20 points
    // right of the window's edge, origin is -20, and a leading inset of 80 puts the first control
    // at 60 here, which is 80 in the window.
    const double left = origin + in.leading;
    const double right = origin + windowWidth() - in.trailing;
    const int h = height();
    auto centred = [h](QWidget* w, double x) {
        w->setGeometry(int(std::round(x)), (h - w->height()) / 2, w->width(), w->height());
    };

    double x = left;
    m_home->setGeometry(int(std::round(x)), (h - 24) / 2, 28, 24);
    // Advances by the mark's 24 points, not the widget's 28, so the button's last 4 points reach
    // into the 12-point gap. With left at 80 the mark is painted from 84 to 108 and the history
    // controls start at 116.
    x += 24 + 12;
    // No layout manages the header's children, so the history controls must be brought to their
    // hinted size before their width is used.
    m_history->adjustSize();
    centred(m_history, x);
    x += m_history->width() + 12;

    QWidget* launcher = compact ? static_cast<QWidget*>(m_compactSearch) : static_cast<QWidget*>(m_search);
    // The right-hand group is placed from the edge inwards: settings, the appearance toggle
    // directly against it, then 8 points and whichever search launcher is visible. The breadcrumb
    // gets what remains, so it is the part that shrinks in a narrow window.
    double r = right - m_settings->width();
    centred(m_settings, r);
    r -= m_appearance->width();
    centred(m_appearance, r);
    r -= 8 + launcher->width();
    centred(launcher, r);

    // Keeps 12 points clear before the launcher. With x at 250 and r at 300 the breadcrumb gets 38
    // points; with r at 255 the result would be -7 and is held at 0.
    const double crumbWidth = std::max(0.0, r - 12 - x);
    m_breadcrumb->setGeometry(int(std::round(x)), (h - 20) / 2, int(crumbWidth), 20);
}

void TovanGlobalHeader::followWindow()
{
    // Full screen and the window buttons move the row.
    if (auto* metrics = TovanWindowChromeMetrics::forWidget(this); metrics && metrics != m_metrics) {
        // The header may have moved to a window with other metrics; the old ones must no longer
        // trigger a layout here.
        if (m_metrics)
            disconnect(m_metrics, nullptr, this, nullptr);
        m_metrics = metrics;
        connect(metrics, &TovanWindowChromeMetrics::changed, this, &TovanGlobalHeader::relayout);
    }
    QWidget* w = window();
    if (w == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    // Stored even when the header is itself the window, so the early return above works on the
    // next show. In that case no filter is installed, because resizeEvent already reports the
    // change.
    m_watchedWindow = w;
    if (w && w != this)
        w->installEventFilter(this);
}

void TovanGlobalHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void TovanGlobalHeader::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The row's origin is derived from the header's position in the window, so a move without a
    // resize still shifts every control.
    relayout();
}

void TovanGlobalHeader::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Must come before relayout, so that later changes of the window are already being watched
    // once the row is placed.
    followWindow();
    relayout();
}

bool TovanGlobalHeader::eventFilter(QObject* watched, QEvent* event)
{
    // The window can change width or state without the header itself being resized. The event is
    // only observed and goes on to its receiver.
    if (watched == m_watchedWindow && (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange))
        relayout();
    return QWidget::eventFilter(watched, event);
}

} // namespace tovan
