/*
 * Draws a capsule button with beams turning in its ring, and keeps the frames of a turn as images
 * so that later turns can copy them. Showing the button, window activation and the motion
 * preference all lead to one method that joins or leaves the shared clock. While joined, ticks ask
 * for a repaint once the clock's angle reaches another frame, and painting turns that angle into
 * an index and fetches or draws its image. Hiding drops the images, and a button held down
 * bypasses them.
 */
#include "ui-kit/BorderBeamButton.h"

#include "ui-kit/AngularGradient.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tovan {

// The size is fixed at 130 by 52, which makes the radius property 26. The clock is not joined
// here: that waits for showEvent, as a hidden button has nothing to turn.
BorderBeamButton::BorderBeamButton(const QString& text, std::optional<QColor> fill, std::optional<QColor> foreground,
                                   QWidget* parent)
    : QAbstractButton(parent)
    , m_fill(fill)
    , m_foreground(foreground)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    setProperty("focusRingRadius", sizeHint().height() / 2.0);
    connect(&TovanMotionPreference::shared(), &TovanMotionPreference::reduceMotionChanged, this,
            &BorderBeamButton::followMotionPreference);
}

BorderBeamButton::~BorderBeamButton()
{
    // The tick callback captures this object, so it has to be withdrawn before the button is gone.
    TovanAnimationClock::shared().unsubscribe(this);
}

// Floors the angle to one of 162 equal steps of about 2.22 degrees. 90 gives 40 (0.25 × 162 =
// 40.5), and -90 wraps to 0.75 of a turn and gives 121.
int BorderBeamButton::frameIndex(double degrees)
{
    double turn = std::fmod(degrees / 360.0, 1.0);
    if (turn < 0)
        turn += 1.0;
    // A tiny negative turn can round to exactly 1.0 when wrapped, which would give 162, one past
    // the last frame; the clamp holds it at 161.
    return std::clamp(int(std::floor(turn * kFramesPerTurn)), 0, kFramesPerTurn - 1);
}

// fmod keeps the sign of its input, so negative readings are lifted by one period. With a duration
// of 4.5, a reading of 10 gives 80 degrees and -1 gives 280.
double BorderBeamButton::beamAngle(double t, double duration)
{
    const double period = std::max(duration, 1.0);
    double phase = std::fmod(t, period);
    if (phase < 0)
        phase += period;
    return phase / period * 360.0;
}

QGradientStops BorderBeamButton::beamStops(ColorScheme scheme)
{
    // Weakens only the alpha: in the light scheme the first colour ends at 0.95 × 0.6 = 0.57.
    const double k = scheme == ColorScheme::light ? 0.6 : 1.0;
    const QColor clear(0, 0, 0, 0);
    const QColor a = QColor::fromRgbF(1, 0.6, 0.24, 0.95 * k), b = QColor::fromRgbF(1, 0.96, 0.91, k), c = QColor::fromRgbF(0.55, 0.84, 1, 0.95 * k),
                 d = QColor::fromRgbF(0.36, 0.49, 0.98, 0.85 * k);
    // Two identical heads half a turn apart.
    return {{0.0, clear}, {0.32, clear}, {0.35, a}, {0.366, b}, {0.383, c}, {0.40, d}, {0.43, clear},
            {0.82, clear}, {0.85, a}, {0.866, b}, {0.883, c}, {0.90, d}, {0.93, clear}};
}

bool BorderBeamButton::isBeamActive() const
{
    return !TovanMotionPreference::shared().reduceMotion();
}

bool BorderBeamButton::isTurning() const
{
    return TovanAnimationClock::shared().isSubscribed(this);
}

double BorderBeamButton::currentAngle() const
{
    // Reduced motion is tested before the held angle, so it puts the beams at 0 even in a
    // background window.
    if (!isBeamActive())
        return 0.0;
    return m_heldAngle ? *m_heldAngle : beamAngle(TovanAnimationClock::shared().now(), kDuration);
}

int BorderBeamButton::keptFrameCount() const
{
    return int(std::count_if(m_frames.images.begin(), m_frames.images.end(),
                             [](const QImage& image) { return !image.isNull(); }));
}

void BorderBeamButton::followMotionPreference()
{
    auto& clock = TovanAnimationClock::shared();
    if (isBeamActive() && isVisible() && isActiveWindow()) {
        // With the held angle cleared, currentAngle reads the clock again, so the beams jump to
        // the clock's position instead of resuming from where they stood.
        m_heldAngle.reset();
        clock.subscribe(this, 1.0 / kFramesPerSecond, [this] { tick(); });
    } else {
        // A window going to the background keeps the frame it shows.
        if (!isBeamActive() || !isVisible())
            m_heldAngle.reset();
        else if (!m_heldAngle)
            m_heldAngle = currentAngle();
        clock.unsubscribe(this);
    }
    update();
}

void BorderBeamButton::tick()
{
    // A tick that lands on the frame already shown draws nothing. The whole button is repainted:
    // Qt copies one rectangle in a single pass, while the ring's region (about a hundred spans)
    // is split over its drawing threads on every frame and costs more than the pixels it saves.
    if (frameIndex(currentAngle()) != m_shownFrame || isDown())
        update();
}

void BorderBeamButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    followMotionPreference();
}

void BorderBeamButton::hideEvent(QHideEvent* event)
{
    // showEvent joins the clock again, and the frames are then redrawn one at a time as the beams
    // reach them.
    TovanAnimationClock::shared().unsubscribe(this);
    m_heldAngle.reset();
    releaseFrames();
    QAbstractButton::hideEvent(event);
}

bool BorderBeamButton::event(QEvent* event)
{
    // The widgets of a window hear of its activation through these.
    const bool handled = QAbstractButton::event(event);
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        followMotionPreference();
    return handled;
}

void BorderBeamButton::changeEvent(QEvent* event)
{
    // A repaint is enough for both: the disabled opacity is applied while copying, and keptFrame
    // notices a changed scheme by itself.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    QAbstractButton::changeEvent(event);
}

void BorderBeamButton::releaseFrames()
{
    m_frames = {};
    // No index equals -1, so the next tick is sure to ask for a repaint.
    m_shownFrame = -1;
}

QImage BorderBeamButton::paintDirect(double degrees)
{
    QImage image(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatioF());
    // A new QImage starts with undefined pixels, which would show outside the capsule.
    image.fill(Qt::transparent);
    paintButton(image, degrees);
    return image;
}

const QImage& BorderBeamButton::keptFrame(int index)
{
    const ColorScheme scheme = colorSchemeOf(this);
    // The fill and foreground are not compared because only the constructor sets them. Replacing
    // the set ends any reference returned earlier. A full set at ratio 1 takes 130 × 52 × 4 × 162
    // bytes, about 4.4 MB, hence the filling on demand.
    if (m_frames.size != size() || m_frames.ratio != devicePixelRatioF() || m_frames.scheme != scheme
        || m_frames.text != text()) {
        m_frames = {size(), devicePixelRatioF(), scheme, text(), std::vector<QImage>(size_t(kFramesPerTurn))};
    }
    QImage& frame = m_frames.images[size_t(index)];
    if (frame.isNull())
        frame = paintDirect(frameAngle(index));
    return frame;
}

void BorderBeamButton::paintEvent(QPaintEvent*)
{
    // Drawn as one piece first so that the disabled opacity applies to the whole button.
    QPainter out(this);
    out.setOpacity(isEnabled() ? 1.0 : 0.44);
    // The pressed look is not among the things keptFrame compares, so it is drawn afresh each
    // time; stored, it would reappear after release.
    if (isDown()) {
        m_shownFrame = -1;
        out.drawImage(0, 0, paintDirect(currentAngle()));
        return;
    }
    m_shownFrame = frameIndex(currentAngle());
    out.drawImage(0, 0, keptFrame(m_shownFrame));
}

void BorderBeamButton::paintButton(QPaintDevice& device, double degrees)
{
    QPainter p(&device);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = rect();
    const QPointF centre = outer.center();
    // Set before the clip and the shapes, so ring, body and text shrink together about the centre.
    if (isDown()) {
        p.translate(centre);
        p.scale(0.98, 0.98);
        p.translate(-centre);
    }
    const ColorScheme scheme = colorSchemeOf(this);
    const QPainterPath ring = kit::capsule(outer);

    // Ring: the base, then the turning beams, clipped to the outer capsule.
    p.save();
    p.setClipPath(ring);
    if (scheme == ColorScheme::light) {
        p.fillPath(ring, QColor(226, 226, 223));
    } else {
        QLinearGradient base(outer.topLeft(), outer.bottomLeft());
        base.setColorAt(0, QColor::fromRgbF(0.23, 0.23, 0.24));
        base.setColorAt(1, QColor::fromRgbF(0.09, 0.09, 0.09));
        p.fillPath(ring, base);
    }
    // At 130 by 52 the diagonal plus 4 is about 144, so 240 applies; either way the square covers
    // the whole capsule.
    const double d = std::max(std::hypot(outer.width(), outer.height()) + 4, 240.0);
    const QRectF beamFrame(centre.x() - d / 2, centre.y() - d / 2, d, d);
    p.fillRect(beamFrame, kit::angularGradient(centre, degrees, beamStops(scheme)));
    p.restore();

    // The filled capsule, 2 px inside.
    const QRectF inner = outer.adjusted(2, 2, -2, -2);
    // Painted over the middle of the beams, which leaves just the 2 px ring visible; a translucent
    // fill lets them show through.
    const QPainterPath body = kit::capsule(inner);
    if (m_fill) {
        QColor fill = *m_fill;
        fill.setAlphaF(fill.alphaF() * (isDown() ? 0.86f : 1.0f));
        p.fillPath(body, fill);
    } else {
        QLinearGradient fill(inner.topLeft(), inner.bottomLeft());
        fill.setColorAt(0, QColor::fromRgbF(0.12, 0.12, 0.13));
        fill.setColorAt(1, QColor::fromRgbF(0.05, 0.05, 0.06));
        p.fillPath(body, fill);
    }
    if (isDown())
        p.fillPath(body, QColor::fromRgbF(1, 1, 1, 0.06));
    p.setFont(TovanFonts::font(14, FontWeight::semibold));
    p.setPen(m_foreground.value_or(QColor(Qt::white)));
    p.drawText(inner, Qt::AlignCenter, text());
}

} // namespace tovan
