/*
 * Paints and sizes a capsule-shaped text button. Enter and leave events record the hover state and
 * ask for a repaint; paintEvent then hands that state, Qt's own pressed state and the current
 * colours to a static painter that keeps nothing between calls. Measuring and painting share
 * labelFont(), so the width asked for fits the text drawn.
 */
#include "exports/view/MediaCancelButton.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tovan {

void MediaCancelButtonStyle::paint(QPainter& painter, const QRectF& frame, const QString& label, const QFont& font,
                                   const QColor& labelColor, const QColor& secondary, bool pressed, bool hovering,
                                   double scale)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Strokes are centred on their path, so at scale 1 half of the 1-wide line falls outside it;
    // the 0.5 inset keeps that half within the frame.
    const QPainterPath shape = kit::capsule(frame.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.fillPath(shape, TovanPalette::withAlphaScaled(secondary, fillOpacity(pressed, hovering)));
    painter.strokePath(shape, QPen(TovanPalette::withAlphaScaled(secondary, strokeOpacity(hovering)), 1 * scale));
    painter.setFont(font);
    painter.setPen(labelColor);
    painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, label);
    painter.restore();
}

MediaCancelButton::MediaCancelButton(const QString& text, double scale, QWidget* parent)
    : QAbstractButton(parent)
    , m_scale(scale)
{
    setText(text);
    setAccessibleName(text);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

QFont MediaCancelButton::labelFont() const
{
    return TovanFonts::font(13 * m_scale, FontWeight::semibold);
}

QSize MediaCancelButton::sizeHint() const
{
    const double textWidth = QFontMetricsF(labelFont()).horizontalAdvance(text());
    // At scale 1 a label 40 wide would need 84 and gets the minimum of 96, while one 70 wide gets
    // 114. Rounding up keeps a fractional width from being cut.
    return {int(std::ceil(std::max(96 * m_scale, textWidth + 44 * m_scale))), int(std::ceil(42 * m_scale))};
}

void MediaCancelButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ColorScheme scheme = colorSchemeOf(this);
    MediaCancelButtonStyle::paint(painter, rect(), text(), labelFont(), palette().color(QPalette::WindowText),
                                  TovanPalette::color(SemanticColor::secondaryLabel, scheme), isDown(), m_hovering,
                                  m_scale);
}

void MediaCancelButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MediaCancelButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace tovan
