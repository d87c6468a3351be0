/*
 * Paints a push button entirely by itself: shadow, opaque base, tinted fill, border, then the
 * optional symbol and the title. Enter and leave events drive the hover progress, buttonStyle
 * turns its current value into a style, and paintEvent reads opacities and shadow size from that
 * style. The size hint and the painting use the same font and constants and have to change
 * together.
 */
#include "sources/view/list/TonalDestructiveButton.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/HoverProgress.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tovan {

namespace {
namespace tonaldestructive_detail {

constexpr double symbolSize = 13;
constexpr double symbolGap = 6;
constexpr double shadowRoom = 6; // below and beside the shape, for the shadow

QFont titleFont()
{
    return TovanFonts::font(13, FontWeight::medium);
}

} // namespace tonaldestructive_detail
} // namespace

QColor TonalDestructiveButtonStyle::destructiveRed()
{
    // Fixed for both colour schemes, unlike the palette colours used elsewhere in the painting.
    return QColor::fromRgbF(0.76f, 0.20f, 0.18f, 1.0f);
}

TonalDestructiveButton::TonalDestructiveButton(const QString& title, const QString& symbolName, QWidget* parent, Tone tone)
    : QPushButton(title, parent), m_symbol(symbolName), m_tone(tone), m_hover(new HoverProgress(this, 140))
{
    setObjectName(QStringLiteral("tonalDestructiveButton"));
    setFlat(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyPointingHandCursor(this);
}

bool TonalDestructiveButton::isHovered() const
{
    return m_hover->isHovered();
}

TonalDestructiveButtonStyle TonalDestructiveButton::buttonStyle() const
{
    // Built anew on each call, so a paint during the ease gets the value in between.
    return {m_hover->progress()};
}

QSize TonalDestructiveButton::sizeHint() const
{
    using namespace tonaldestructive_detail;
    const QFontMetricsF metrics(titleFont());
    double width = metrics.horizontalAdvance(text()) + 2 * TonalDestructiveButtonStyle::horizontalPadding;
    if (!m_symbol.isEmpty())
        width += symbolSize + symbolGap;
    // One shadowRoom covers top and bottom together: 34 + 6 = 40. The shape starts 3 from the top
    // and leaves 3 below; pressed, it moves to 4 and leaves 2.
    return {int(std::ceil(width + 2 * shadowRoom)), int(TonalDestructiveButtonStyle::height + shadowRoom)};
}

void TonalDestructiveButton::paintEvent(QPaintEvent*)
{
    using namespace tonaldestructive_detail;
    const TonalDestructiveButtonStyle style = buttonStyle();
    const bool pressed = isDown();
    const ColorScheme scheme = colorSchemeOf(this);
    // Despite its name, this holds the label colour in the neutral tone; symbol and title are both
    // drawn in it.
    const QColor red = m_tone == Tone::destructive ? TonalDestructiveButtonStyle::destructiveRed()
                                                   : TovanPalette::color(SemanticColor::label, scheme);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(shadowRoom, shadowRoom / 2 + TonalDestructiveButtonStyle::verticalOffset(pressed),
                                width() - 2 * shadowRoom, TonalDestructiveButtonStyle::height);
    const QPainterPath path = kit::continuousRoundedRect(shape, TonalDestructiveButtonStyle::cornerRadius);

    // A soft shadow two points down: a few widening rings of falling opacity.
    const int rings = int(style.shadowRadius());
    // Each ring is filled whole, from the widest to the narrowest, so the opacities add up towards
    // the middle. At rest each has 0.05 / 4 = 0.0125, which makes the shadow fade outwards.
    for (int i = rings; i >= 1; --i) {
        const double spread = double(i);
        const QRectF ring = shape.translated(0, 2).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2);
        painter.fillPath(kit::continuousRoundedRect(ring, TonalDestructiveButtonStyle::cornerRadius + spread / 2),
                         QColor::fromRgbF(0, 0, 0, float(style.shadowOpacity() / rings)));
    }
    // The fill over the window background, so that the shadow does not show through it.
    painter.fillPath(path, TovanPalette::color(SemanticColor::windowBackground, scheme));
    // The opacity is 0.075 at rest, 0.105 hovered and 0.14 pressed. The neutral tone fills with
    // the secondary label colour, not with the colour of its text.
    painter.fillPath(path, TovanPalette::withAlphaScaled(m_tone == Tone::destructive ? red : TovanPalette::color(SemanticColor::secondaryLabel, scheme),
                                                        style.fillOpacity(pressed)));
    painter.setPen(QPen(TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::label, scheme),
                                                      style.borderOpacity()),
                        TonalDestructiveButtonStyle::borderWidth));
    painter.drawPath(path);

    const QFontMetricsF metrics(titleFont());
    const double textWidth = metrics.horizontalAdvance(text());
    // Symbol, gap and title are centred as one block: a title 50 wide with a symbol makes 50 + 13
    // + 6 = 69, so it starts 34.5 left of the centre.
    const double contentWidth = textWidth + (m_symbol.isEmpty() ? 0 : symbolSize + symbolGap);
    double x = shape.center().x() - contentWidth / 2;
    if (!m_symbol.isEmpty()) {
        TovanSymbols::paint(&painter, QRectF(x, shape.center().y() - symbolSize / 2, symbolSize, symbolSize), m_symbol,
                            red);
        x += symbolSize + symbolGap;
    }
    painter.setFont(titleFont());
    painter.setPen(red);
    // One extra unit of width leaves slack for rounding of the measured text.
    painter.drawText(QRectF(x, shape.top(), textWidth + 1, shape.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void TonalDestructiveButton::enterEvent(QEnterEvent* event)
{
    m_hover->setHovered(true);
    QPushButton::enterEvent(event);
}

void TonalDestructiveButton::leaveEvent(QEvent* event)
{
    m_hover->setHovered(false);
    QPushButton::leaveEvent(event);
}

} // namespace tovan
