/*
 * Measures and paints a pill with an animated mark on the left and a label on the right. The
 * static pillSize and paint do the work from their arguments alone; the widget supplies its stored
 * label, colour and style together with the current scheme, motion setting and time. Size hint and
 * painting both go through pillSize, so the space requested matches what is drawn. The shared
 * animation clock drives repaints from construction until destruction.
 */
#include "ui-kit/TovanLoadingCapsule.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanHelix.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tovan {

namespace {
constexpr double kLeadingInset = 12;
constexpr double kTrailingInset = 14;
constexpr double kHelixLabelSpacing = 10;
// The height reserved for the mark is the same for both sizes, so compact changes the pill's width
// and not its height.
constexpr double kHelixSlotHeight = 24;
} // namespace

// Used for measuring as well as drawing. If the two used different fonts or spacing, the label
// would no longer fit the width computed for it.
QFont TovanLoadingCapsule::labelFont()
{
    QFont font = TovanFonts::font(12, FontWeight::semibold);
    // Qt keeps letter spacing in 1/64 pixel steps; 13/64 is the step nearest to 0.2.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 13.0 / 64.0);
    return font;
}

// The width is 60 px plus the label, or 52 px when compact (12 + 16 + 10 + 14). The height is 44
// unless the font's line is taller than that.
QSizeF TovanLoadingCapsule::pillSize(const QString& label, bool compact)
{
    const QFontMetricsF metrics(labelFont());
    const double height = std::max(minimumHeight, std::max(kHelixSlotHeight, metrics.height()));
    return {kLeadingInset + helixSize(compact) + kHelixLabelSpacing + metrics.horizontalAdvance(label) + kTrailingInset, height};
}

void TovanLoadingCapsule::paint(QPainter& painter, QPointF topLeft, const QString& label, const QColor& helixColor,
                                TovanLoadingCapsuleStyle style, bool compact, ColorScheme scheme, bool reduceMotion,
                                double t)
{
    const QSizeF size = pillSize(label, compact);
    const QRectF pill(topLeft, size);
    const double radius = size.height() / 2;
    const bool route = style == TovanLoadingCapsuleStyle::route;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow is painted before the fill, so it stays beneath the pill.
    TovanShadow::paintRoundedRect(painter, pill, radius, QColor::fromRgbF(0, 0, 0, 0.18f), shadowBlur);

    const QPainterPath shape = kit::capsule(pill);
    QColor fill;
    if (route) {
        fill = QColor::fromRgbF(0, 0, 0, 0.92f);
    } else {
        // Stands in for the regular material: the window background, slightly translucent.
        fill = TovanPalette::color(SemanticColor::windowBackground, scheme);
        fill.setAlphaF(0.9f);
    }
    painter.fillPath(shape, fill);
    // The stroke is centred on the pill's edge, so half of its 1 px width falls outside the pill
    // size.
    QPen border(QColor::fromRgbF(1, 1, 1, route ? 0.13f : 0.08f), 1);
    painter.strokePath(shape, border);

    const double helix = helixSize(compact);
    const QPointF helixCenter(pill.left() + kLeadingInset + helix / 2, pill.center().y());
    TovanHelix::paint(painter, helixCenter, helix, helixColor, reduceMotion, t);

    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(route ? QColor(Qt::white) : TovanPalette::color(SemanticColor::label, scheme));
    const double textLeft = pill.left() + kLeadingInset + helix + kHelixLabelSpacing;
    // drawText with a point takes the baseline, so the line box is centred first and the ascent
    // added. With a centre at 22, a line height of 16 and an ascent of 12, the baseline is 22 - 8
    // + 12 = 26.
    const double baseline = pill.center().y() - metrics.height() / 2 + metrics.ascent();
    painter.drawText(QPointF(textLeft, baseline), label);
    painter.restore();
}

TovanLoadingCapsule::TovanLoadingCapsule(const QString& label, const QColor& color, TovanLoadingCapsuleStyle style,
                                         bool compact, QWidget* parent)
    : QWidget(parent), m_label(label), m_color(color), m_style(style), m_compact(compact)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Rounded up to whole pixels so the margins are never smaller than the shadow's reach.
    const int margin = int(std::ceil(TovanShadow::reach(shadowBlur)));
    setContentsMargins(margin, margin, margin, margin);
    // The pill is painted at its computed size and does not stretch, so layouts are told to keep
    // to the size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
    connect(&TovanMotionPreference::shared(), &TovanMotionPreference::reduceMotionChanged, this, [this] { update(); });
    TovanAnimationClock::shared().subscribe(this, 1.0 / 60.0);
}

TovanLoadingCapsule::~TovanLoadingCapsule()
{
    TovanAnimationClock::shared().unsubscribe(this);
}

void TovanLoadingCapsule::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    setAccessibleName(label);
    // The size hint depends on the label's width, so the layout has to ask for it again. A colour
    // change needs only a repaint.
    updateGeometry();
    update();
}

void TovanLoadingCapsule::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize TovanLoadingCapsule::sizeHint() const
{
    const QSizeF pill = pillSize(m_label, m_compact);
    const QMargins m = contentsMargins();
    // The pill is rounded up before the margins are added, so a fractional width such as 130.2
    // gets 131 px between them.
    return {int(std::ceil(pill.width())) + m.left() + m.right(), int(std::ceil(pill.height())) + m.top() + m.bottom()};
}

void TovanLoadingCapsule::changeEvent(QEvent* event)
{
    // The scheme is looked up on each paint, so a repaint is enough to pick up its fill and label
    // colours.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void TovanLoadingCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The contents rectangle starts inside the margins, which leaves the shadow its room on the
    // top and left.
    paint(painter, contentsRect().topLeft(), m_label, m_color, m_style, m_compact, colorSchemeOf(this),
          TovanMotionPreference::shared().reduceMotion(), TovanAnimationClock::shared().now());
}

} // namespace tovan
