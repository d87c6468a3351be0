/*
 * Draws an emblem through a graphics effect, so that it can reach beyond the widget's own square.
 * Hover, activation and reduce motion are inputs whose setters compare isAnimating() before and
 * after the change; when it flips, every motion track heads for 1 or 0. Each track step stores its
 * value and asks for a repaint, which ends in paintEmblem(). That either blits a cached picture,
 * when nothing moves, or calls paintArtwork() directly.
 */
#include "ui-kit/IdentityArtworkView.h"

#include <QEnterEvent>
#include "ui-kit/CachedPicture.h"
#include "ui-kit/OverflowPaintEffect.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace tovan {


IdentityArtworkView::IdentityArtworkView(const QUuid& id, double size, QWidget* parent)
    : QWidget(parent)
    , m_id(id)
    , m_size(size)
{
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QString()); // decorative only
    setFixedSize(sizeHint());
    // The square is centred in a widget rounded up to whole pixels: a size of 40.5 gives an edge
    // of 41 and a square starting at 0.25.
    setGraphicsEffect(new kit::OverflowPaintEffect(this, std::ceil(m_size * kOverflow) + 2, [this](QPainter& p) {
        const QRectF square(QPointF((width() - m_size) / 2.0, (height() - m_size) / 2.0), QSizeF(m_size, m_size));
        paintEmblem(p, square);
    }));
}

IdentityArtworkView::~IdentityArtworkView() = default;

QSize IdentityArtworkView::sizeHint() const
{
    const int edge = int(std::ceil(m_size));
    return {edge, edge};
}

// The returned index is the handle that motion() takes; the first track gets 0.
int IdentityArtworkView::addMotionTrack(int durationMs)
{
    m_tracks.append(Track{durationMs});
    return int(m_tracks.size()) - 1;
}

double IdentityArtworkView::motion(int track) const
{
    // An index out of range reads a default-built Track instead of failing.
    return m_tracks.value(track).value;
}

void IdentityArtworkView::setReduceMotion(bool on)
{
    if (m_reduceMotion == on)
        return;
    // Must be read before the flag changes, since animatingMaybeChanged() acts only on a
    // difference.
    const bool was = isAnimating();
    m_reduceMotion = on;
    animatingMaybeChanged(was);
}

void IdentityArtworkView::setHovered(bool hovered)
{
    const bool was = isAnimating();
    m_hovered = hovered;
    // Leaving also ends an activation, so it doesn't carry over to the next hover.
    if (!hovered)
        m_activated = false;
    animatingMaybeChanged(was);
}

void IdentityArtworkView::setActivated(bool activated)
{
    const bool was = isAnimating();
    m_activated = activated;
    animatingMaybeChanged(was);
}

void IdentityArtworkView::setTransition(double scale, double opacity)
{
    m_transitionScale = scale;
    m_transitionOpacity = opacity;
    update();
}

// Without a flip it returns early and leaves running animations undisturbed. On a flip each track
// turns round from where it stands: one at 0.3 on the way to 1 goes back from 0.3.
void IdentityArtworkView::animatingMaybeChanged(bool wasAnimating)
{
    const bool now = isAnimating();
    if (now == wasAnimating)
        return;
    const double target = now ? 1.0 : 0.0;
    for (int i = 0; i < m_tracks.size(); ++i) {
        Track& track = m_tracks[i];
        if (track.animation) {
            track.animation->stop();
            delete track.animation;
            track.animation = nullptr;
        }
        if (m_reduceMotion) {
            track.value = target;
            continue;
        }
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(track.value);
        animation->setEndValue(target);
        animation->setDuration(track.durationMs);
        animation->setEasingCurve(QEasingCurve::InOutCubic);
        // Captures the index, not the Track reference, because appending another track can move
        // the list's storage.
        connect(animation, &QVariantAnimation::valueChanged, this, [this, i](const QVariant& v) {
            m_tracks[i].value = v.toDouble();
            update();
        });
        track.animation = animation;
        animation->start();
    }
    // Needed for the reduce motion branch, which changes values without any animation step to
    // trigger a repaint.
    update();
}

void IdentityArtworkView::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void IdentityArtworkView::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void IdentityArtworkView::mousePressEvent(QMouseEvent* event)
{
    // Recognised alongside the enclosing view's own click: the press travels on to the parent.
    if (event->button() == Qt::LeftButton)
        setActivated(!m_activated);
    event->ignore();
}

void IdentityArtworkView::paintEvent(QPaintEvent*)
{
    // Painting happens in the overflow effect; nothing is drawn inside the widget's own pass.
}

bool IdentityArtworkView::isAtRest() const
{
    // A finished animation stays in its track until the next flip, so the pointer alone doesn't
    // tell whether the track moves.
    for (const Track& track : m_tracks) {
        if (track.animation && track.animation->state() == QAbstractAnimation::Running)
            return false;
    }
    return true;
}

void IdentityArtworkView::paintEmblem(QPainter& painter, const QRectF& frame) const
{
    if (m_transitionOpacity <= 0 || m_transitionScale <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Multiplied into the painter's current opacity, so a fade already set on the painter still
    // counts.
    painter.setOpacity(painter.opacity() * m_transitionOpacity);
    // Limited to rest because the key holds the track values: a moving track would ask for a new
    // picture at nearly every step.
    if (m_transitionScale == 1.0 && isAtRest()) {
        // At rest the emblem is a pure function of its class, id, size and track values, and its
        // layered shadows are costly to blur: drawn once, blitted after that.
        QString key = QStringLiteral("emblem %1 %2").arg(QString::fromLatin1(metaObject()->className()),
                                                         m_id.toString(QUuid::WithoutBraces));
        // Keeps the resting pictures apart: two tracks add " 0 0" when idle and " 1 1" when fully
        // animated.
        for (const Track& track : m_tracks)
            key += QLatin1Char(' ') + QString::number(track.value);
        // The same margin as the overflow effect uses, so the cached picture has as much room
        // around the square.
        const double margin = std::ceil(m_size * kOverflow) + 2;
        cachedPicture::paint(painter, key, frame, margin, [this](QPainter& p, const QRectF& f) { paintArtwork(p, f); });
        painter.restore();
        return;
    }
    if (m_transitionScale != 1.0) {
        // Scales about the centre: at 0.5, the left edge of a frame from 0 to 40 lands at 10 and
        // the right edge at 30.
        const QPointF c = frame.center();
        painter.translate(c);
        painter.scale(m_transitionScale, m_transitionScale);
        painter.translate(-c);
    }
    paintArtwork(painter, frame);
    painter.restore();
}

} // namespace tovan
