/*
 * Draws a small selection indicator, either as a widget or straight into another widget's painter.
 * The widget's paintEvent works out a scale and origin and calls the same static paint that
 * outside callers use, so both routes give the same look. The static function takes its whole
 * state as arguments and restores the painter afterwards.
 */
#include "exports/view/SelectionMark.h"

#include "ui-kit/AccessibilityHidden.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QPainter>
#include <QPainterPath>

namespace tovan {

SelectionMark::SelectionMark(bool selected, SelectionMarkStyle style, QColor tint, QWidget* parent)
    : QWidget(parent)
    , m_selected(selected)
    , m_style(style)
    , m_tint(std::move(tint))
{
    setFixedSize(sizeHint());
    // Presses pass through to the widget underneath, so clicking the mark acts on the row or card
    // that holds it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hideFromAccessibility(this);
}

void SelectionMark::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize SelectionMark::sizeHint() const
{
    return {int(side), int(side)};
}

void SelectionMark::paint(QPainter& painter, QPointF origin, double scale, bool selected, SelectionMarkStyle style,
                          const QColor& tint, const QColor& secondary)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(origin, QSizeF(side * scale, side * scale));
    const bool isCheck = style == SelectionMarkStyle::check;
    const double strokeWidth = (isCheck ? 1.3 : 1.4) * scale;
    QPainterPath base;
    if (isCheck)
        base = kit::continuousRoundedRect(square, 5 * scale);
    else
        base.addEllipse(square);
    if (selected)
        painter.fillPath(base, tint);
    // A selected mark is outlined in its fill colour, so no grey rim remains around it.
    const QColor outline = selected ? tint : TovanPalette::withAlphaScaled(secondary, isCheck ? 0.5 : 0.38);
    painter.strokePath(base, QPen(outline, strokeWidth));
    if (selected) {
        if (style == SelectionMarkStyle::radio) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            // Insetting 6 on each side of the 18 square leaves a white dot 6 across at scale 1.
            painter.drawEllipse(square.adjusted(6 * scale, 6 * scale, -6 * scale, -6 * scale));
        } else {
            const double glyph = (isCheck ? 9 : 8) * scale;
            const QRectF box(square.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph));
            TovanSymbols::paint(&painter, box, QStringLiteral("checkmark"), Qt::white);
        }
    }
    painter.restore();
}

void SelectionMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The smaller dimension sets the scale and the rest is split evenly: a 36 × 18 widget gives
    // scale 1 and origin (9, 0).
    const double s = std::min(width(), height()) / side;
    const QPointF origin((width() - side * s) / 2, (height() - side * s) / 2);
    paint(painter, origin, s, m_selected, m_style, m_tint,
          TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(this)));
}

} // namespace tovan
