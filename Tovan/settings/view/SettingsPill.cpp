/*
 * Paints a push button as a rounded pill and works out its colours anew at each paint: the
 * enabled, hover and down states go through the style's look(), and the light and dark pairs it
 * returns are resolved against the widget. Event handlers only flip the hover flag or ask for a
 * repaint. The size hint and the painting both measure glyph, gap and text with the same numbers,
 * so a change to one needs the same change in the other.
 */
#include "settings/view/SettingsPill.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanSymbols.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace tovan {

SettingsPillStyle::Look SettingsPillStyle::look(bool enabled, bool hovered, bool pressed) const
{
    Look l;
    if (!enabled) {
        l = {SettingsPalette::mutedInk(), SettingsPalette::hoverFill(), SettingsPalette::border()};
    } else if (primary) {
        l = {SettingsPalette::surface(), SettingsPalette::accent(), SettingsPalette::accent()};
    } else {
        // A press counts as well as a hover, so holding the space key shows the fill even with the
        // pointer elsewhere.
        l = {SettingsPalette::ink(), hovered || pressed ? SettingsPalette::hoverFill() : SettingsPalette::surface(),
             SettingsPalette::border()};
    }
    if (icon)
        l.border.reset();
    return l;
}

SettingsPill::SettingsPill(const QString& text, SettingsPillStyle style, QWidget* parent)
    : QAbstractButton(parent), m_style(style)
{
    setText(text);
    setFont(TovanFonts::font(SettingsPillStyle::fontSize, FontWeight::semibold));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(text);
}

void SettingsPill::setSymbol(const QString& symbolName, double pointSize)
{
    m_symbol = symbolName;
    m_symbolSize = pointSize;
    // The symbol is part of the size hint, so the layout has to ask for it again; setGlyphColor
    // changes no size and only repaints.
    updateGeometry();
    update();
}

void SettingsPill::setGlyphColor(std::optional<SettingsColor> color)
{
    m_glyphColor = color;
    update();
}

QSize SettingsPill::sizeHint() const
{
    const QFontMetricsF metrics(font());
    double width = 0;
    if (!m_symbol.isEmpty())
        width += m_symbolSize + (text().isEmpty() ? 0 : 6);
    width += metrics.horizontalAdvance(text());
    double height = std::max(metrics.height(), m_symbol.isEmpty() ? 0.0 : m_symbolSize);
    if (!m_style.icon) {
        width += 2 * SettingsPillStyle::horizontalInset;
        height += 2 * SettingsPillStyle::verticalInset;
    }
    // Rounded up so that nothing is cut. A text 80.3 wide and 15 high with a 12-point symbol gives
    // 12 + 6 + 80.3 + 30 = 128.3, so 129 wide, and 15 + 16 = 31 high.
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void SettingsPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SettingsPillStyle::Look l = currentLook();
    const QRectF shape = QRectF(rect());
    p.fillPath(kit::continuousRoundedRect(shape, m_style.cornerRadius()), l.fill.resolve(this));
    if (l.border) {
        // One point wide, inside the edge.
        p.setPen(QPen(l.border->resolve(this), 1));
        p.setBrush(Qt::NoBrush);
        // The pen is centred on its path, so half a point of inset keeps the line inside the
        // widget; the radius shrinks by the same half, 18 to 17.5, to stay parallel to the fill.
        p.drawPath(kit::continuousRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), m_style.cornerRadius() - 0.5));
    }
    const QColor textColor = l.text.resolve(this);
    const QFontMetricsF metrics(font());
    const double textWidth = metrics.horizontalAdvance(text());
    const double glyph = m_symbol.isEmpty() ? 0 : m_symbolSize;
    const double gap = (!m_symbol.isEmpty() && !text().isEmpty()) ? 6 : 0;
    double x = (width() - (glyph + gap + textWidth)) / 2;
    if (!m_symbol.isEmpty()) {
        // A disabled pill drops its own glyph colour, so glyph and text grey together.
        const QColor glyphColor = m_glyphColor && isEnabled() ? m_glyphColor->resolve(this) : textColor;
        TovanSymbols::paint(&p, QRectF(x, (height() - glyph) / 2, glyph, glyph), m_symbol, glyphColor);
        x += glyph + gap;
    }
    if (!text().isEmpty()) {
        p.setFont(font());
        p.setPen(textColor);
        // The spare point of width keeps rounding from clipping the last letter.
        p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        p.setPen(QPen(SettingsPalette::accent().resolve(this), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(kit::continuousRoundedRect(shape.adjusted(1, 1, -1, -1), m_style.cornerRadius() - 1));
    }
}

void SettingsPill::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void SettingsPill::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void SettingsPill::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
}

} // namespace tovan
