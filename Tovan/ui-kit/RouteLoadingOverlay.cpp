/*
 * Shows the coordinator's capsule over the host, fading and sliding it in and out. sync turns a
 * change of visibility into an animation of the presence between 0 and 1. setPresence shows the
 * widget and joins the shared clock when the presence leaves 0, and undoes both when it returns
 * there. Painting and repaint requests both take the pill's place from capsuleRect, which steers
 * around the areas to keep clear.
 */
#include "ui-kit/RouteLoadingOverlay.h"

#include "ui-kit/RouteLoadingCoordinator.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanLoadingCapsule.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tovan {

namespace {
constexpr double kMove = 10;
constexpr double kStartScale = 0.98;
} // namespace

RouteLoadingOverlay::RouteLoadingOverlay(RouteLoadingCoordinator* coordinator, QWidget* host)
    : QWidget(host), m_coordinator(coordinator)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    if (host) {
        setGeometry(host->rect());
        // The overlay is not in a layout, so it follows the host's size by watching its resize
        // events.
        host->installEventFilter(this);
    }
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setPresence(value.toDouble()); });
    if (m_coordinator)
        connect(m_coordinator, &RouteLoadingCoordinator::changed, this, &RouteLoadingOverlay::sync);
    raise();
    // Hidden while there is no capsule: spread over the whole route, it would otherwise take a paint
    // event with every repaint beneath it (a turning beam's 36 a second).
    setVisible(false);
    sync();
}

RouteLoadingOverlay::~RouteLoadingOverlay()
{
    // The overlay may be destroyed while the capsule is still shown, before setPresence has left
    // the clock.
    TovanAnimationClock::shared().unsubscribe(this);
}

bool RouteLoadingOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

QRectF RouteLoadingOverlay::capsuleRect() const
{
    const QString label = m_coordinator ? m_coordinator->label() : QString();
    const QSizeF size = TovanLoadingCapsule::pillSize(label, false);
    return placeCapsule(width(), size, m_keepClear ? m_keepClear() : QList<QRectF>{});
}

void RouteLoadingOverlay::setKeepClear(std::function<QList<QRectF>()> keepClear)
{
    m_keepClear = std::move(keepClear);
    updateCapsuleArea();
}

QRectF RouteLoadingOverlay::placeCapsule(double width, QSizeF pill, const QList<QRectF>& keepClear)
{
    // Growing each piece by the gap lets a plain overlap test enforce the distance. Empty rects
    // are dropped.
    QList<QRectF> grown;
    for (const QRectF& r : keepClear)
        if (r.isValid())
            grown << r.adjusted(-clearGap, -clearGap, clearGap, clearGap);
    // Rects that merely share an edge do not intersect, so a pill placed exactly at a grown edge
    // counts as clear.
    const auto clear = [&grown](const QRectF& place) {
        return std::none_of(grown.cbegin(), grown.cend(), [&place](const QRectF& r) { return r.intersects(place); });
    };
    const double centred = (width - pill.width()) / 2;
    const QRectF rest(QPointF(centred, topInset), pill);
    if (clear(rest))
        return rest;
    // Along the top: just beside each piece, as near the middle as it can be.
    const double low = edgeInset;
    const double high = width - edgeInset - pill.width();
    // With width 600, a 120 by 30 pill and a piece at x 200 to 350 across the top, the grown piece
    // spans 192 to 358. The centred 240 is blocked, leaving 72 and 358 as candidates within 14 to
    // 466. They lie 168 and 118 from the centre, so 358 wins. On a tie the earlier candidate
    // stays.
    std::optional<QRectF> best;
    for (const QRectF& r : grown) {
        for (const double x : {r.left() - pill.width(), r.right()}) {
            if (x < low || x > high)
                continue;
            const QRectF place(QPointF(x, topInset), pill);
            if (clear(place) && (!best || std::abs(x - centred) < std::abs(best->left() - centred)))
                best = place;
        }
    }
    if (best)
        return *best;
    // Below what shares the top with it.
    double below = topInset;
    // Only pieces crossing the pill's band at the top push it down: one ending at 40 grows to 48,
    // so the pill starts at 48.
    for (const QRectF& r : grown)
        if (r.intersects(QRectF(0, topInset, width, pill.height())))
            below = std::max(below, r.bottom());
    return QRectF(QPointF(centred, below), pill);
}

void RouteLoadingOverlay::sync()
{
    const bool visible = m_coordinator && m_coordinator->isVisible();
    // changed also fires for label, colour and token, so only a flip of visibility may restart the
    // animation.
    if (visible != m_wasVisible) {
        m_wasVisible = visible;
        const bool reduce = TovanMotionPreference::shared().reduceMotion();
        m_animation.stop();
        m_animation.setDuration(reduce ? 120 : 180);
        // Starting from the current presence lets a reversal halfway through a fade carry on
        // without a jump.
        m_animation.setStartValue(m_presence);
        m_animation.setEndValue(visible ? 1.0 : 0.0);
        m_animation.start();
        // Each showing is announced; leaving and relabelling in place are not.
        if (visible)
            TovanAnnouncer::shared().announce(this, m_coordinator->label());
    }
    // Needed even when visibility stays the same, since a new label can change the pill's width
    // and place.
    updateCapsuleArea();
}

void RouteLoadingOverlay::setPresence(double presence)
{
    const bool wasShown = m_presence > 0;
    m_presence = std::clamp(presence, 0.0, 1.0);
    const bool shown = m_presence > 0;
    // Acting only on the crossing from 0 keeps the clock subscription to one per showing, not one
    // per animation step.
    if (shown && !wasShown) {
        setVisible(true);
        raise();
        // Repaint only the capsule's area: the overlay spans the whole route content.
        TovanAnimationClock::shared().subscribe(this, 1.0 / 60.0, [this] { updateCapsuleArea(); });
    } else if (!shown && wasShown) {
        TovanAnimationClock::shared().unsubscribe(this);
        setVisible(false);
    }
    updateCapsuleArea();
}

void RouteLoadingOverlay::updateCapsuleArea()
{
    const double reach = TovanShadow::reach(TovanLoadingCapsule::shadowBlur);
    // The extra room above covers the slide, which starts 10 higher than the resting place.
    const QRect area = capsuleRect().adjusted(-reach, -reach - kMove, reach, reach).toAlignedRect();
    // Including the previous area erases what the pill leaves behind when it moves or shrinks.
    update(area.united(m_lastPainted));
    m_lastPainted = area;
}

void RouteLoadingOverlay::paintEvent(QPaintEvent*)
{
    // The coordinator is a guarded pointer and can vanish while the capsule is still fading.
    if (m_presence <= 0 || !m_coordinator)
        return;
    QPainter painter(this);
    const bool reduce = TovanMotionPreference::shared().reduceMotion();
    const QRectF pill = capsuleRect();
    painter.setOpacity(m_presence);
    if (!reduce) {
        // Comes down from 10 points above, growing from 98 %.
        const double scale = kStartScale + (1 - kStartScale) * m_presence;
        const QPointF center = pill.center();
        // At presence 0.5 the pill sits 5 above its place at scale 0.99; at 1 both changes are
        // gone.
        painter.translate(0, -kMove * (1 - m_presence));
        // Moving the centre to the origin and back makes the pill grow about its own middle.
        painter.translate(center);
        painter.scale(scale, scale);
        painter.translate(-center);
    }
    TovanLoadingCapsule::paint(painter, pill.topLeft(), m_coordinator->label(), m_coordinator->color().toColor(),
                               TovanLoadingCapsuleStyle::route, false, colorSchemeOf(this), reduce,
                               TovanAnimationClock::shared().now());
}

} // namespace tovan
