/*
 * Paints the composer's small controls: a turning gradient ring, two kinds of symbol button and a
 * card for one attachment. The ring takes its angle from the shared animation clock and subscribes
 * to it only when it is visible, in the active window and motion is not reduced. Fully shown, it
 * copies cached frames, each built on first need from two unturned layers; while it fades in or
 * out it draws its layers directly. Those pictures hold colours, size and pixel ratio, so a change
 * in one of these must discard them. The buttons and the card report clicks through signals or
 * callbacks.
 */
#include "canvas/view/composer/CanvasComposerControls.h"

#include "canvas/model/CanvasAttachmentContent.h"
#include "ui-kit/AccessibilityHidden.h"
#include "ui-kit/AngularGradient.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/HoverProgress.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEnterEvent>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace tovan {

namespace {
namespace composercontrols_detail {

QColor rgb(double r, double g, double b, double a = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}
QColor white(double a) { return rgb(1, 1, 1, a); }


QGradientStops spectrumStops()
{
    return {{0, white(0.82)},           {0.1, rgb(0.54, 0.38, 0.98)}, {0.2, rgb(0.34, 0.68, 1.0)},
            {0.32, white(0.9)},         {0.43, rgb(0.3, 0.84, 0.68)}, {0.54, white(0.84)},
            {0.66, rgb(1.0, 0.82, 0.35)}, {0.76, rgb(1.0, 0.52, 0.31)}, {0.87, white(0.92)},
            {1.0, rgb(0.74, 0.38, 0.95)}};
}

// The first and last stops are equal, so the glint closes round the ring without a visible seam.
QGradientStops whiteStops()
{
    return {{0, white(0.82)}, {0.18, white(0.18)}, {0.34, white(0.76)}, {0.52, white(0.22)},
            {0.68, white(0.88)}, {0.84, white(0.2)}, {1.0, white(0.82)}};
}

// A stroke blurred by `radius`: the same ring drawn a few times, wider and fainter.
void blurredRing(QPainter& p, const QRectF& circle, const QBrush& brush, double width, double radius, double opacity,
                 double baseOpacity)
{
    constexpr int passes = 4;
    // The widest stroke comes first and the narrower ones pile up on its middle, so the ring fades
    // outwards. Width 6.2 and radius 3.2 give strokes 12.6, 11, 9.4 and 7.8 wide.
    for (int i = passes; i >= 1; --i) {
        const double spread = radius * i / passes;
        // setOpacity() replaces the painter's opacity instead of multiplying it, so the share of
        // the fade has to be part of each value. An opacity of 0.62 gives about 0.2 a pass at full
        // appearance.
        p.setOpacity(opacity / passes * 1.3 * baseOpacity);
        p.setPen(QPen(brush, width + 2 * spread, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(circle);
    }
    // Leaves the opacity at the caller's level; paintSpectrumRing() draws its core stroke straight
    // after and relies on it.
    p.setOpacity(baseOpacity);
}

} // namespace composercontrols_detail
} // namespace

// --- ComposerSubmitBorderBeam

ComposerSubmitBorderBeam::ComposerSubmitBorderBeam(QWidget* parent) : QWidget(parent)
{
    // The ring lies over the send button, so clicks have to pass through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hideFromAccessibility(this); // decoration: the send button under it speaks
    connect(&TovanMotionPreference::shared(), &TovanMotionPreference::reduceMotionChanged, this,
            &ComposerSubmitBorderBeam::followMotionPreference);
}

ComposerSubmitBorderBeam::~ComposerSubmitBorderBeam()
{
    // hideEvent() cannot be relied on here: once this destructor has finished, the base class no
    // longer reaches the override, so the clock must be told now.
    TovanAnimationClock::shared().unsubscribe(this);
}

// Maps a clock time to a share of one turn, from 0 up to but not including 1. With reduced motion
// the answer is a fixed 0.1, so the ring stands at one angle.
double ComposerSubmitBorderBeam::phase(double t, bool reduceMotion)
{
    if (reduceMotion)
        return 0.1;
    double p = std::fmod(t, period) / period;
    // fmod() keeps the sign of its first argument: a time a quarter period before zero gives
    // -0.25, which becomes 0.75.
    if (p < 0)
        p += 1;
    // A tiny negative remainder plus 1 can round to exactly 1, which is outside the range and
    // means the start of a turn.
    return p >= 1 ? 0 : p;
}

double ComposerSubmitBorderBeam::currentPhase() const
{
    return phase(TovanAnimationClock::shared().now(), TovanMotionPreference::shared().reduceMotion());
}

bool ComposerSubmitBorderBeam::isTicking() const
{
    return TovanAnimationClock::shared().isSubscribed(this);
}

void ComposerSubmitBorderBeam::setAppearance(double appearance)
{
    // The clamp makes both ends exact: paintEvent() draws nothing at 0 and uses the cached frames
    // only at 1.
    m_appearance = std::clamp(appearance, 0.0, 1.0);
    update();
}

// The one place that subscribes to the clock. It checks all its conditions afresh, so the
// preference signal, showing and window activation can call it without saying what changed.
void ComposerSubmitBorderBeam::followMotionPreference()
{
    auto& clock = TovanAnimationClock::shared();
    // A window in the background shows the beam standing: nobody is about to press send there.
    if (!TovanMotionPreference::shared().reduceMotion() && isVisible() && isActiveWindow())
        clock.subscribe(this, 1.0 / 45.0);
    else
        clock.unsubscribe(this);
    // Once unsubscribed no tick brings a repaint, so the ring is drawn here once more for its new
    // state.
    update();
}

void ComposerSubmitBorderBeam::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    followMotionPreference();
}

void ComposerSubmitBorderBeam::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    TovanAnimationClock::shared().unsubscribe(this);
}

bool ComposerSubmitBorderBeam::event(QEvent* event)
{
    // Children hear of their window's activation through these, not through ActivationChange.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        followMotionPreference();
    return handled;
}

void ComposerSubmitBorderBeam::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The cached pictures have the light or dark colours painted into them; emptying them makes
    // paintCached() start again.
    if (event->type() == QEvent::PaletteChange)
        m_layers = {};
}

void ComposerSubmitBorderBeam::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layers, their origin and the finished frames are all measured from the widget's size.
    m_layers = {};
}

namespace {
namespace composercontrols_detail {

struct BeamGeometry {
    QPointF centre;
    QRectF circle;
};

// The ring has its fixed diameter unless the widget's shorter side is smaller, and then it shrinks
// to that side. The centre is taken from a QRectF because QRect::center() gives whole numbers: for
// a side of 46 it gives 22 instead of 23.
BeamGeometry beamGeometry(const QRect& rect)
{
    const QPointF c = QRectF(rect).center();
    const double d = std::min<double>(ComposerSubmitBorderBeam::ringDiameter, std::min(rect.width(), rect.height()));
    return {c, QRectF(c.x() - d / 2, c.y() - d / 2, d, d)};
}

// The gradient runs from the top-left to the bottom-right of the circle's square, so its dimmer
// middle falls at the top right and bottom left. drawEllipse() also fills with the current brush,
// so this and the other ring painters need a painter without one.
void paintBaseRing(QPainter& painter, const QRectF& circle, bool dark)
{
    QLinearGradient base(circle.topLeft(), circle.bottomRight());
    if (dark)
        base.setStops({{0, white(0.76)}, {0.5, white(0.26)}, {1, white(0.64)}});
    else
        base.setStops({{0, white(1)}, {0.5, rgb(0.77, 0.79, 0.81)}, {1, white(1)}});
    painter.setPen(QPen(QBrush(base), 2.4));
    painter.drawEllipse(circle);
}

// Glow, glint and core: the spectrum and its white glint turned `theta` degrees clockwise.
void paintSpectrumRing(QPainter& painter, const BeamGeometry& g, double theta, bool dark, double shown)
{
    // Rotating a conic gradient by θ is the same as starting it θ further on.
    const QConicalGradient spectrum = kit::angularGradient(g.centre, theta, spectrumStops());
    const QConicalGradient glint = kit::angularGradient(g.centre, theta, whiteStops());
    // The wide coloured glow goes down first, then the white glint, then the thin core, so that
    // the sharp line stays on top of the blur.
    blurredRing(painter, g.circle, QBrush(spectrum), 6.2, 3.2, dark ? 0.62 : 0.48, shown);
    blurredRing(painter, g.circle, QBrush(glint), 3.6, 1.1, 1.0, shown);
    painter.setPen(QPen(QBrush(spectrum), 1.6));
    painter.drawEllipse(g.circle);
}

void paintInnerRim(QPainter& painter, const QRectF& circle, bool dark)
{
    painter.setPen(QPen(white(dark ? 0.3 : 0.66), 0.75));
    painter.drawEllipse(circle.adjusted(2, 2, -2, -2));
}

// The sheen swung `degrees` about the centre, clipped inside the ring.
void paintSheen(QPainter& painter, const BeamGeometry& g, double degrees, bool dark, double shown)
{
    painter.save();
    QPainterPath clip;
    clip.addEllipse(g.circle.adjusted(3, 3, -3, -3));
    // The clip is set before the painter is moved and turned, so it stays in place while the bar
    // swings inside it.
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.translate(g.centre);
    painter.rotate(degrees);
    QLinearGradient sheen(QPointF(0, -27), QPointF(0, 27));
    sheen.setStops({{0, rgb(0, 0, 0, 0)}, {0.2, rgb(0.49, 0.37, 0.95)}, {0.4, rgb(0.31, 0.72, 1.0)},
                    {0.6, white(0.76)}, {0.8, rgb(1.0, 0.67, 0.28)}, {1, rgb(0, 0, 0, 0)}});
    painter.setPen(Qt::NoPen);
    const double sheenOpacity = dark ? 0.2 : 0.15;
    // The bars are 18.8, about 16.5, about 14.3 and 12 wide. In dark mode each is painted at about
    // 0.09, so the middle, covered by all four, is strongest and the sides fade.
    for (int i = 3; i >= 0; --i) { // blurred by widening faint copies
        painter.setOpacity(sheenOpacity / 2.2 * shown);
        painter.setBrush(sheen);
        const double spread = 3.4 * i / 3;
        painter.drawRect(QRectF(-6 - spread, -27, 12 + 2 * spread, 54));
    }
    // Drops the clip, turn, brush and opacity together, so the caller's painter is as it was.
    painter.restore();
}

// A picture of the widget's square grown to its diagonal: turned, its corners still hold the glow
// that spills past the widget's edge.
QImage layerImage(const QSize& size, double ratio, QPointF& origin)
{
    // For a widget of 46 × 46 the diagonal is about 65.1, so the side is 66 + 2 = 68 and the
    // origin is (-11, -11).
    const int side = int(std::ceil(std::hypot(size.width(), size.height()))) + 2;
    origin = QPointF((size.width() - side) / 2.0, (size.height() - side) / 2.0);
    QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    // Set before anything is painted, so that callers draw in logical units: at ratio 2 a side of
    // 68 is 136 pixels but still measures 68.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// Draws `image`, made unturned about `centre` with its corner at `origin`, turned `degrees` clockwise.
void drawTurned(QPainter& painter, const QImage& image, const QPointF& origin, const QPointF& centre, double degrees)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The steps act on the picture from the last to the first: the centre is moved to zero, the
    // picture is turned there and then moved back. Without both moves it would swing about the
    // widget's corner.
    painter.translate(centre);
    painter.rotate(degrees);
    painter.translate(-centre);
    painter.drawImage(origin, image);
    painter.restore();
}

} // namespace composercontrols_detail
} // namespace

// Draws each layer afresh, without the cache, for the short time in which scale and opacity change
// from frame to frame. At full appearance its layers and their order match those of a cached
// frame.
void ComposerSubmitBorderBeam::paintDirect(QPainter& painter, double p, bool dark) const
{
    using namespace composercontrols_detail;
    const BeamGeometry g = beamGeometry(rect());
    // Every layer's opacity is relative to how far the beam has appeared.
    const double shown = m_appearance;
    // Serves the base ring and, since the helpers leave the opacity as they found it, the inner
    // rim too. The spectrum and the sheen set their own opacities and so are given `shown` as an
    // argument.
    painter.setOpacity(shown);
    paintBaseRing(painter, g.circle, dark);
    paintSpectrumRing(painter, g, ringDegrees(p), dark, shown);
    paintInnerRim(painter, g.circle, dark);
    paintSheen(painter, g, sheenDegrees(p), dark, shown);
}

// Rounds a phase down to the start of its frame, so all moments within one frame share a picture.
// If a turn had 100 frames, 0.257 would become 0.25.
double ComposerSubmitBorderBeam::framePhase(double p)
{
    return std::floor(p * framesPerTurn) / framesPerTurn;
}

void ComposerSubmitBorderBeam::paintCached(QPainter& painter, double p, bool dark)
{
    using namespace composercontrols_detail;
    const BeamGeometry g = beamGeometry(rect());
    // Only the turning changes from frame to frame: the turning layers are drawn once, unturned, and
    // each frame of a turn is those pictures turned (a ring is the same drawn turned as started
    // further on), kept so that later turns only copy it.
    const double ratio = devicePixelRatioF();
    // The layers are null at first and after a resize or palette change. Scheme and ratio are
    // compared as well, since the pictures are right for one of each only.
    if (m_layers.spectrum.isNull() || m_layers.dark != dark || m_layers.ratio != ratio) {
        m_layers.dark = dark;
        m_layers.ratio = ratio;
        // The finished frames are made from the layers, so they go with them. They start as null
        // images and are filled one by one during the first turn, which spreads the cost.
        m_layers.frames.assign(framesPerTurn, QImage());
        m_layers.spectrum = layerImage(size(), ratio, m_layers.origin);
        QPainter ring(&m_layers.spectrum);
        ring.setRenderHint(QPainter::Antialiasing);
        ring.setBrush(Qt::NoBrush);
        // The origin is negative, so this moves the widget's corner inwards within the larger
        // picture, and the geometry `g` can be used unchanged.
        ring.translate(-m_layers.origin);
        // Drawn at angle 0 and full opacity so that one picture serves every frame; the angle is
        // added when a frame is put together.
        paintSpectrumRing(ring, g, 0, dark, 1);
        ring.end();
        m_layers.sheen = layerImage(size(), ratio, m_layers.origin);
        QPainter sheen(&m_layers.sheen);
        sheen.setRenderHint(QPainter::Antialiasing);
        sheen.translate(-m_layers.origin);
        paintSheen(sheen, g, 0, dark, 1);
    }
    const double shownPhase = framePhase(p);
    // The phase was divided by the frame count, and multiplying it back can land just below a
    // whole number. Rounding finds the right index where cutting off would give the one before.
    const int index = std::clamp(int(std::lround(shownPhase * framesPerTurn)), 0, framesPerTurn - 1);
    // A reference, so that a picture built below stays in the cache for later turns.
    QImage& frame = m_layers.frames[size_t(index)];
    if (frame.isNull()) {
        frame = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        QPainter f(&frame);
        f.setRenderHint(QPainter::Antialiasing);
        f.setBrush(Qt::NoBrush);
        paintBaseRing(f, g.circle, dark);
        // The same order as in paintDirect(), so the stacking does not change when the fade ends
        // and the cached frames take over. The two layers turn by their own angles, which is why
        // they are separate pictures.
        drawTurned(f, m_layers.spectrum, m_layers.origin, g.centre, ringDegrees(shownPhase));
        paintInnerRim(f, g.circle, dark);
        drawTurned(f, m_layers.sheen, m_layers.origin, g.centre, sheenDegrees(shownPhase));
    }
    painter.drawImage(QPointF(0, 0), frame);
}

void ComposerSubmitBorderBeam::paintEvent(QPaintEvent*)
{
    if (m_appearance <= 0)
        return;
    const bool dark = colorSchemeOf(this) == ColorScheme::dark;
    const double p = currentPhase();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    if (m_appearance < 1) {
        // Coming or going: scaled from 0.82 about the centre, each layer at its share of the fade.
        const QPointF c = QRectF(rect()).center();
        // Half appeared, the ring is drawn at 0.91. The scale reaches 1 together with the
        // appearance, so the change to cached frames brings no jump in size.
        const double scale = 0.82 + 0.18 * m_appearance;
        painter.translate(c);
        painter.scale(scale, scale);
        painter.translate(-c);
        paintDirect(painter, p, dark);
        return;
    }
    paintCached(painter, p, dark);
}

// --- ComposerIconButton

ComposerIconButton::ComposerIconButton(const QString& help, const QString& symbol, bool disabled,
                                       std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_help(help), m_symbol(symbol), m_action(std::move(action)),
      m_hover(new HoverProgress(this))
{
    setFixedSize(34, 34);
    setToolTip(help);
    setAccessibleName(help);
    setEnabled(!disabled);
    // Reached by Tab; a click leaves focus in the composer's field.
    setFocusPolicy(Qt::TabFocus);
    // The same radius as the hover background in paintEvent(), so both outlines agree.
    setProperty("focusRingRadius", 9);
    applyPointingHandCursor(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a button without an action has to be caught
        // here.
        if (isEnabled() && m_action)
            m_action();
    });
}

bool ComposerIconButton::isHovered() const
{
    return m_hover->isHovered();
}

double ComposerIconButton::highlight() const
{
    // A disabled button shows no highlight, whatever the hover progress says about the pointer.
    return isEnabled() ? m_hover->progress() : 0;
}

void ComposerIconButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hover->setHovered(true);
}

void ComposerIconButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hover->setHovered(false);
}

void ComposerIconButton::paintEvent(QPaintEvent*)
{
    using namespace composercontrols_detail;
    const ColorScheme scheme = colorSchemeOf(this);
    const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (highlight() > 0) {
        p.setPen(Qt::NoPen);
        // The background fades with the hover: halfway through, its alpha is scaled by 0.06.
        p.setBrush(TovanPalette::withAlphaScaled(secondary, 0.12 * highlight()));
        p.drawPath(kit::continuousRoundedRect(QRectF(rect()), 9));
    }
    const double size = 17; // a 15-point medium symbol
    const QRectF glyph(QRectF(rect()).center() - QPointF(size / 2, size / 2), QSizeF(size, size));
    TovanSymbols::paint(&p, glyph, m_symbol, TovanPalette::withAlphaScaled(secondary, isEnabled() ? 1 : 0.45));
}

// --- ComposerSymbolButton

ComposerSymbolButton::ComposerSymbolButton(Look look, QWidget* parent) : QAbstractButton(parent), m_look(std::move(look))
{
    setFixedSize(m_look.size);
    // Neither a click nor Tab moves the focus here, so it stays where the user was typing.
    setFocusPolicy(Qt::NoFocus);
    applyPointingHandCursor(this);
}

void ComposerSymbolButton::paintEvent(QPaintEvent*)
{
    const bool dark = colorSchemeOf(this) == ColorScheme::dark;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    // Both colour callbacks are optional and are asked at each paint, so they follow the current
    // scheme. Without `circle` no disc is drawn; without `foreground` the symbol gets the
    // secondary label colour.
    if (m_look.circle) {
        const double d = m_look.circleDiameter;
        p.setPen(Qt::NoPen);
        p.setBrush(m_look.circle(dark));
        p.drawEllipse(QRectF(c.x() - d / 2, c.y() - d / 2, d, d));
    }
    const double s = m_look.symbolSize;
    TovanSymbols::paint(&p, QRectF(c.x() - s / 2, c.y() - s / 2, s, s), m_look.symbol,
                        m_look.foreground ? m_look.foreground(dark) : TovanPalette::secondaryLabel());
}

// --- ComposerAttachmentCard

ComposerAttachmentCard::ComposerAttachmentCard(CanvasQuestionAttachment attachment, std::function<void()> remove,
                                               QWidget* parent)
    : QWidget(parent), m_attachment(std::move(attachment))
{
    setFixedSize(205, 58);
    // The full picture lives only in this constructor; the card keeps just the small thumbnail, or
    // none if decoding gave a null image.
    const QImage image = attachmentContent::decodeImage(m_attachment);
    if (!image.isNull()) {
        // Fill the 38-point square, aspect kept, overflow cropped; made once for the card.
        const qreal dpr = std::max<qreal>(2.0, devicePixelRatioF());
        // At least two pixels a point are used, since the thumbnail is not remade for a denser
        // screen. At ratio 1 or 2 the side is 76.
        const int side = int(std::ceil(38 * dpr));
        const QImage filled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // A 400 × 200 picture is scaled to 152 × 76, and the 76 columns from x = 38 are kept, so
        // equal strips are lost on both sides.
        m_thumbnail = QPixmap::fromImage(filled.copy((filled.width() - side) / 2, (filled.height() - side) / 2, side, side));
        m_thumbnail.setDevicePixelRatio(dpr);
    }
    ComposerSymbolButton::Look look;
    look.symbol = QStringLiteral("xmark");
    look.symbolSize = 11;
    look.size = {24, 24};
    look.foreground = [](bool dark) {
        return TovanPalette::color(SemanticColor::secondaryLabel, dark ? ColorScheme::dark : ColorScheme::light);
    };
    m_remove = new ComposerSymbolButton(look, this);
    m_remove->setAccessibleName(QStringLiteral("Remove ") + m_attachment.name);
    // Placed by hand, as the card has a fixed size and no layout: x = 173 leaves 8 at the right,
    // and y = 17 centres it. These numbers must follow setFixedSize() above.
    m_remove->move(205 - 8 - 24, (58 - 24) / 2);
    connect(m_remove, &QAbstractButton::clicked, this, [remove = std::move(remove)] {
        if (remove)
            remove();
    });
}

QString ComposerAttachmentCard::placeholderSymbol() const
{
    return attachmentContent::isImage(m_attachment.mimeType) ? QStringLiteral("photo") : QStringLiteral("doc");
}

QString ComposerAttachmentCard::sizeText() const
{
    return attachmentContent::formattedByteCount(m_attachment.size);
}

void ComposerAttachmentCard::paintEvent(QPaintEvent*)
{
    using namespace composercontrols_detail;
    const ColorScheme scheme = colorSchemeOf(this);
    const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so that the border, 1 wide and centred on its path, is not cut at the
    // widget's edge.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = kit::continuousRoundedRect(card, 10);
    p.fillPath(shape, TovanPalette::withAlphaScaled(secondary, 0.055));
    p.setPen(QPen(TovanPalette::withAlphaScaled(secondary, 0.16), 1));
    p.drawPath(shape);

    const QRectF thumb(8, 10, 38, 38);
    const QPainterPath thumbShape = kit::continuousRoundedRect(thumb, 7);
    if (hasThumbnail()) {
        p.fillPath(thumbShape, TovanPalette::withAlphaScaled(secondary, 0.06));
        p.save();
        p.setClipPath(thumbShape);
        // The target is in logical units but the source rectangle is in the pixmap's own pixels,
        // hence its full size and not 38 × 38.
        p.drawPixmap(thumb, m_thumbnail, QRectF(QPointF(0, 0), QSizeF(m_thumbnail.size())));
        p.restore();
    } else {
        p.fillPath(thumbShape, TovanPalette::withAlphaScaled(secondary, 0.08));
        TovanSymbols::paint(&p, QRectF(thumb.center() - QPointF(9, 9), QSizeF(18, 18)), placeholderSymbol(), secondary);
    }

    // Text column between the thumbnail and the remove button (flexible space of at least 5).
    const double left = thumb.right() + 9;
    // Taken from the button itself, so the text follows if it is moved. With the button at 173 the
    // column runs from 55 to 168, which is 113 wide.
    const double right = m_remove->geometry().left() - 5;
    const QFont nameFont = TovanFonts::font(12, FontWeight::semibold);
    const QFont sizeFont = TovanFonts::font(10.5);
    const QFontMetricsF nameMetrics(nameFont), sizeMetrics(sizeFont);
    // The two lines and the gap of 3 are centred as one block: line heights of 15 and 13 make 31,
    // which starts at y = 13.5 in the card's 58.
    const double block = nameMetrics.height() + 3 + sizeMetrics.height();
    double y = (height() - block) / 2;
    p.setFont(nameFont);
    p.setPen(TovanPalette::color(SemanticColor::label, scheme));
    p.drawText(QRectF(left, y, right - left, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(m_attachment.name, Qt::ElideRight, right - left));
    y += nameMetrics.height() + 3;
    p.setFont(sizeFont);
    p.setPen(secondary);
    p.drawText(QRectF(left, y, right - left, sizeMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, sizeText());
}

} // namespace tovan
