/*
 * Shows two navigation tabs over a marker that slides between them. The tabs report hover, focus
 * and clicks to the capsule, which keeps these beside the selected tab; indicatorTab() reduces all
 * four to one tab, and follow() brings the marker there, sliding or at once. The capsule paints
 * the body and the marker, and the tabs, being its children, paint their labels on top. A click
 * only marks its tab as pending and calls the navigate callback: the selection itself changes
 * through setSelectedTab.
 */
#include "home/view/SlidingNavigationCapsule.h"

#include "ui-kit/AccessibleSelection.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QEasingCurve>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QLocale>
#include <QPainter>
#include <QVariantAnimation>

#include <utility>

namespace tovan {

namespace {

// One tab: its label over the capsule's marker, focusable, read out as a tab that is selected
// exactly when it is the tab of the screen shown.
class CapsuleTab : public QAbstractButton {
public:
    // Runs inside the capsule's initialiser list, so `capsule` may be stored and used as the
    // parent here, but its tab methods must not be called yet.
    CapsuleTab(HomeNavigationTab tab, SlidingNavigationCapsule* capsule)
        : QAbstractButton(capsule), m_tab(tab), m_capsule(capsule)
    {
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(title());
        accessibleSelection::mark(this, QAccessible::PageTab);
        applyPointingHandCursor(this);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_capsule)
                m_capsule->tabClicked(m_tab);
        });
    }
    // The capsule is going: nothing is told to it any more.
    void release() { m_capsule = nullptr; }
    QString title() const { return m_tab == HomeNavigationTab::home ? QStringLiteral("Home") : QStringLiteral("Workspaces"); }
    QString symbol() const { return m_tab == HomeNavigationTab::home ? QStringLiteral("house") : QStringLiteral("folder"); }

protected:
    // Only entering is reported. The capsule clears the hover in its own leaveEvent, so crossing
    // the gap between the tabs does not send the marker back.
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        if (m_capsule)
            m_capsule->tabHovered(m_tab);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QAbstractButton::focusInEvent(event);
        if (m_capsule)
            m_capsule->tabFocused(m_tab, true);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QAbstractButton::focusOutEvent(event);
        if (m_capsule)
            m_capsule->tabFocused(m_tab, false);
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!m_capsule)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Ink and weight follow the tab the marker is heading for, so they switch when a slide
        // starts, not when it arrives.
        const bool marked = m_capsule->indicatorTab() == m_tab;
        const QColor ink = marked ? TovanPalette::windowBackground() : TovanPalette::secondaryLabel();
        const QFont font = TovanFonts::font(14, marked ? FontWeight::semibold : FontWeight::regular);
        const QString count = m_tab == HomeNavigationTab::workspaces ? m_capsule->countText() : QString();
        const QFontMetricsF metrics(font);
        // Symbol, gap and title, then a gap and the count if there is one, centred as a group.
        // With a title 80 wide and a count 20 wide that is 12 + 7 + 80 + 7 + 20 = 126, which
        // starts at 12 in a tab 150 wide. The title is measured in the font chosen above, so the
        // group shifts a little when the weight changes.
        double contentWidth = 12 + 7 + metrics.horizontalAdvance(title());
        if (!count.isEmpty())
            contentWidth += 7 + metrics.horizontalAdvance(count);
        double x = (width() - contentWidth) / 2.0;
        TovanSymbols::paint(&p, QRectF(x, (height() - 12) / 2.0, 12, 12), symbol(), ink);
        x += 12 + 7;
        p.setFont(font);
        p.setPen(ink);
        const double titleWidth = metrics.horizontalAdvance(title());
        // The extra 1 leaves room for rounding, as drawText clips to its rectangle.
        p.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, title());
        if (!count.isEmpty()) {
            x += titleWidth + 7;
            p.setPen(marked ? TovanPalette::withAlpha(TovanPalette::windowBackground(), 0.72)
                            : TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.82));
            p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, count);
        }
    }

private:
    HomeNavigationTab m_tab;
    SlidingNavigationCapsule* m_capsule;
};

} // namespace

SlidingNavigationCapsule::SlidingNavigationCapsule(HomeNavigationTab selectedTab, int workspaceCount,
                                                   std::function<void(HomeNavigationTab)> navigate, QWidget* parent)
    : QWidget(parent), m_selected(selectedTab), m_workspaceCount(workspaceCount), m_navigate(std::move(navigate)),
      m_home(new CapsuleTab(HomeNavigationTab::home, this)),
      m_workspaces(new CapsuleTab(HomeNavigationTab::workspaces, this)), m_slide(new QVariantAnimation(this))
{
    setFixedSize(sizeHint());
    m_home->setGeometry(tabFrame(HomeNavigationTab::home).toRect());
    m_workspaces->setGeometry(tabFrame(HomeNavigationTab::workspaces).toRect());
    accessibleSelection::setChosen(m_home, selectedTab == HomeNavigationTab::home);
    accessibleSelection::setChosen(m_workspaces, selectedTab == HomeNavigationTab::workspaces);
    // The marker starts in place, with no slide on first show.
    m_indicator = tabFrame(indicatorTab());
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Rises steeply and then settles, so most of the distance is covered early. A spline easing
    // curve has to end at (1, 1).
    curve.addCubicBezierSegment(QPointF(0.22, 1.0), QPointF(0.36, 1.0), QPointF(1.0, 1.0));
    m_slide->setEasingCurve(curve);
    m_slide->setDuration(kDurationMs);
    // m_indicator holds the marker's place at every step, which is also where a redirected slide
    // sets out from.
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_indicator = v.toRectF();
        update();
        m_home->update();
        m_workspaces->update();
    });
}

QSize SlidingNavigationCapsule::sizeHint() const
{
    return {kInset * 2 + kHomeWidth + kSpacing + kWorkspacesWidth, kHeight};
}

QRectF SlidingNavigationCapsule::tabFrame(HomeNavigationTab tab) const
{
    // Centres the 40-high tabs: a height of 52, for example, leaves 6 above and below.
    const double top = (kHeight - 40) / 2.0;
    if (tab == HomeNavigationTab::home)
        return {double(kInset), top, double(kHomeWidth), 40};
    return {double(kInset + kHomeWidth + kSpacing), top, double(kWorkspacesWidth), 40};
}

HomeNavigationTab SlidingNavigationCapsule::indicatorTab() const
{
    return homeNavigationTab::indicatorTab(m_selected, m_hovered, m_focused, m_pending);
}

QAbstractButton* SlidingNavigationCapsule::tabButton(HomeNavigationTab tab) const
{
    return tab == HomeNavigationTab::home ? m_home : m_workspaces;
}

bool SlidingNavigationCapsule::isSliding() const
{
    return m_slide->state() == QAbstractAnimation::Running;
}

QString SlidingNavigationCapsule::countText() const
{
    // Uses the default locale's digit grouping, so 1234 reads "1,234" in US English. The text is
    // never empty; the tab's emptiness test is there for Home, which has no count.
    return QLocale().toString(m_workspaceCount);
}

void SlidingNavigationCapsule::setSelectedTab(HomeNavigationTab tab)
{
    if (tab == m_selected)
        return;
    m_selected = tab;
    // The screen has changed, so a click still waiting for it no longer has a say in where the
    // marker goes.
    m_pending.reset();
    accessibleSelection::setChosen(m_home, tab == HomeNavigationTab::home);
    accessibleSelection::setChosen(m_workspaces, tab == HomeNavigationTab::workspaces);
    follow(false);
}

void SlidingNavigationCapsule::setWorkspaceCount(int count)
{
    if (count == m_workspaceCount)
        return;
    m_workspaceCount = count;
    // Only this tab draws the count, and its width is fixed, so a repaint is enough.
    m_workspaces->update();
}

void SlidingNavigationCapsule::tabHovered(HomeNavigationTab tab)
{
    // An empty m_hovered equals no tab, so the first hover always gets past this test.
    if (m_hovered == tab)
        return;
    m_hovered = tab;
    follow(true);
}

void SlidingNavigationCapsule::tabClicked(HomeNavigationTab tab)
{
    // Set before the callback: navigating may call setSelectedTab straight away, which clears the
    // pending tab. In the other order the mark would be left behind after the change. The marker
    // also sets off without waiting for the new screen.
    m_pending = tab;
    follow(true);
    if (m_navigate)
        m_navigate(tab);
}

// m_slide is a child and outlives this body, while its valueChanged handler uses both tabs, so it
// is disconnected before they are deleted.
SlidingNavigationCapsule::~SlidingNavigationCapsule()
{
    // A tab that loses focus or hover as it goes tells its capsule: the tabs go while this capsule
    // is still whole, each released first so that the other's going reaches nobody.
    m_slide->disconnect(this);
    // The cast holds because both members are only ever created as CapsuleTab.
    for (QAbstractButton* tab : {m_home, m_workspaces})
        static_cast<CapsuleTab*>(tab)->release();
    // The member is null before the delete begins, so nothing reached during it can find a
    // half-destroyed tab there.
    delete std::exchange(m_home, nullptr);
    delete std::exchange(m_workspaces, nullptr);
}

void SlidingNavigationCapsule::tabFocused(HomeNavigationTab tab, bool focused)
{
    // Losing focus clears only the tab's own mark. When focus passes from Home to Workspaces, a
    // focus-out from Home cannot wipe a mark that Workspaces has already set.
    if (focused)
        m_focused = tab;
    else if (m_focused == tab)
        m_focused.reset();
    follow(false);
}

void SlidingNavigationCapsule::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (!m_hovered)
        return;
    m_hovered.reset();
    follow(true);
}

void SlidingNavigationCapsule::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A running slide would go on writing rectangles computed earlier, so it is stopped and the
    // marker put in place directly.
    m_slide->stop();
    m_indicator = tabFrame(indicatorTab());
}

// Called after each change to the selected, hovered, focused or pending tab. It slides only if
// asked to, if reduced motion is off and if the capsule is visible; otherwise the marker jumps.
void SlidingNavigationCapsule::follow(bool animated)
{
    const QRectF target = tabFrame(indicatorTab());
    if (animated && !TovanMotionPreference::shared().reduceMotion() && isVisible()) {
        // A slide already bound for this place is left alone, as a restart would begin its
        // duration again. This happens when a click on a hovered tab leaves the target unchanged.
        if (m_slide->state() == QAbstractAnimation::Running && m_slide->endValue().toRectF() == target)
            return;
        m_slide->stop();
        // Starts from where the marker is now, so a slide turned round halfway goes back from
        // there without a jump.
        m_slide->setStartValue(m_indicator);
        m_slide->setEndValue(target);
        m_slide->start();
    } else {
        // Without an animation of its own the marker goes at once, also past a slide under way.
        m_slide->stop();
        m_indicator = target;
    }
    update();
    m_home->update();
    m_workspaces->update();
}

void SlidingNavigationCapsule::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Continuous corners: the body's radius of 26 is half its height, a capsule. Its shadow lies
    // outside this widget and is cast by the top navigation behind it.
    const QRectF body = QRectF(rect()).adjusted(0.625, 0.625, -0.625, -0.625);
    // The inset of 0.625 is half the 1.25 pen, which keeps the whole outline within the widget.
    p.setBrush(TovanPalette::windowBackground());
    p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.16), 1.25));
    p.drawPath(kit::capsule(body));
    // Without this the body's outline pen would also draw round the marker and make it larger than
    // the tab's frame.
    p.setPen(Qt::NoPen);
    p.setBrush(TovanPalette::label());
    p.drawPath(kit::capsule(m_indicator));
}

} // namespace tovan
