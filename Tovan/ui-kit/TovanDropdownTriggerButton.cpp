/*
 * Paints a dropdown trigger in one of four looks and repaints it when its content, hover state or
 * palette changes. configure stores the title, symbol and appearance; the enter and leave handlers
 * store the hover flag. Nothing is drawn there: each change only asks for an update, and
 * paintEvent then reads the stored state and the current palette afresh. Mouse and keyboard
 * activation stay with QAbstractButton, which is why the overridden handlers pass their events on
 * to it.
 */
#include "ui-kit/TovanDropdownTriggerButton.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace tovan {

namespace {
} // namespace

TovanDropdownTriggerButton::TovanDropdownTriggerButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // Same size as sizeHint, so a trigger that no layout manages still starts with a usable area.
    resize(240, 36);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Tab reaches the trigger but a mouse click does not move focus to it, so clicking does not
    // bring up the focus ring.
    setFocusPolicy(Qt::TabFocus);
}

void TovanDropdownTriggerButton::configure(const QString& title, const QString& symbolName,
                                           const TovanDropdownTriggerAppearance& appearance)
{
    // Screens configure their dropdowns again on every change of their model; an unchanged trigger
    // is not repainted, nor the card beneath it.
    if (title == m_displayTitle && symbolName == m_symbolName && appearance == m_appearance && text() == title)
        return;
    m_displayTitle = title;
    m_symbolName = symbolName;
    m_appearance = appearance;
    // The base class text is not what gets painted, since paintEvent draws m_displayTitle. It
    // keeps the button's own text, which accessibility reads, equal to the title.
    setText(title);
    setAccessibleDescription(title);
    update();
}

// Moves each component, alpha included, from the control background toward the accent by a
// fraction f. Hovering a light chip gives f = 0.10, so a component of 1.0 against an accent
// component of 0.0 becomes 0.9.
QColor TovanDropdownTriggerButton::relationshipBackground(const QColor& controlBackground, const QColor& accent,
                                                          bool hovered, bool dark)
{
    // A plain component blend, as the platform's colour blending does.
    const double f = hovered ? (dark ? 0.16 : 0.10) : (dark ? 0.11 : 0.065);
    // Both colours are converted to RGB first, so the blend works on like components even if one
    // was specified in another model.
    const QColor a = controlBackground.toRgb(), b = accent.toRgb();
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f), float(a.greenF() + (b.greenF() - a.greenF()) * f),
                            float(a.blueF() + (b.blueF() - a.blueF()) * f), float(a.alphaF() + (b.alphaF() - a.alphaF()) * f));
}

void TovanDropdownTriggerButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TovanDropdownTriggerButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TovanDropdownTriggerButton::changeEvent(QEvent* event)
{
    // Colours are looked up while painting and none are cached, so a repaint is enough to follow a
    // new palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
    QAbstractButton::changeEvent(event);
}

void TovanDropdownTriggerButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = TovanPalette::isDark();
    const double w = width(), h = height();
    const QRectF bounds(0, 0, w, h);
    // The half-pixel inset keeps a 1 px outline inside the widget: at height 36 the path runs from
    // 0.5 to 35.5 and its stroke covers 0 to 36.
    const QPainterPath shape = kit::continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 9);
    const QFont titleFont = TovanFonts::font(13, FontWeight::medium);
    const QColor label = TovanPalette::label();
    const QColor chevronColor = TovanPalette::tertiaryLabel();

    auto drawChevron = [&](const QRectF& r) { TovanSymbols::paint(&p, r, QStringLiteral("chevron.down"), chevronColor); };
    auto drawTitle = [&](const QRectF& r, Qt::Alignment alignment, const QFont& font, const QColor& color) {
        p.setFont(font);
        p.setPen(color);
        // Measured with the very font that is drawn, so the shortened title fits the rectangle's
        // width.
        const QString elided = QFontMetricsF(font).elidedText(m_displayTitle, Qt::ElideRight, r.width());
        p.drawText(r, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, elided);
    };

    switch (m_appearance.kind) {
    case TovanDropdownTriggerAppearance::Kind::relationship: {
        const QColor accent = tovanDropdownAccentColor(m_appearance.accent);
        // Soft glow under the chip, inside our own bounds.
        p.fillPath(shape.translated(0, 1), TovanPalette::withAlpha(accent, m_hovered ? 0.14 : 0.065));
        // The opaque order matters here: the glow lies lowest, the chip covers all but its shifted
        // edge, and the outline goes on last.
        p.fillPath(shape, relationshipBackground(TovanPalette::controlBackground(), accent, m_hovered, dark));
        p.strokePath(shape, QPen(TovanPalette::withAlpha(accent, m_hovered ? 0.48 : 0.30), 1));
        // Image leading, hugging the title, the pair centred.
        const QFont font = TovanFonts::font(11.5, FontWeight::semibold);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(m_displayTitle);
        const bool hasImage = TovanSymbols::contains(m_symbolName);
        const double imageEdge = 13, gap = hasImage ? 4 : 0;
        // Image and title are centred as one block with at least 8 px free on each side. At width
        // 240 with a 100 px title and an image, total is 13 + 4 + 100 = 117 and x starts at 61.5.
        const double total = std::min(w - 16, (hasImage ? imageEdge + gap : 0) + textWidth);
        double x = (w - total) / 2;
        if (hasImage) {
            TovanSymbols::paint(&p, QRectF(x, (h - imageEdge) / 2, imageEdge, imageEdge), m_symbolName, accent);
            x += imageEdge + gap;
        }
        // The title gets what the image left of total: in the same example x is now 78.5, so 117 -
        // 17 = 100. When total was capped, this is narrower than the text and the title is elided.
        drawTitle(QRectF(x, 0, total - (x - (w - total) / 2), h), Qt::AlignLeft, font, accent);
        break;
    }
    case TovanDropdownTriggerAppearance::Kind::bordered: {
        p.fillPath(shape, TovanPalette::windowBackground());
        p.strokePath(shape, QPen(TovanPalette::withAlpha(TovanPalette::color(SemanticColor::gray), dark ? 0.52 : 0.55), 1));
        TovanSymbols::paint(&p, QRectF(12, (h - 16) / 2, 16, 16), m_symbolName, TovanPalette::secondaryLabel());
        // The title spans 37 to w - 33, which leaves 9 px before the chevron at w - 24. The lower
        // bound of zero keeps the width from going negative on a trigger narrower than 70 px.
        drawTitle(QRectF(37, (h - 20) / 2, std::max(0.0, w - 70), 20), Qt::AlignLeft, titleFont, label);
        drawChevron(QRectF(w - 24, (h - 10) / 2, 10, 10));
        break;
    }
    case TovanDropdownTriggerAppearance::Kind::compact:
        // Right alignment keeps the title next to the chevron whatever its length, with the same 9
        // px gap as the bordered look.
        drawTitle(QRectF(0, (h - 20) / 2, std::max(0.0, w - 24), 20), Qt::AlignRight, titleFont, label);
        drawChevron(QRectF(w - 15, (h - 10) / 2, 10, 10));
        break;
    case TovanDropdownTriggerAppearance::Kind::symbolOnly:
        TovanSymbols::paint(&p, QRectF((w - 20) / 2, (h - 20) / 2, 20, 20), m_symbolName, label);
        break;
    }
    // Drawn after the switch so the ring lies over every look, including the two that have no
    // outline of their own.
    if (hasFocus()) {
        p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::accent(), 0.6), 2));
        p.drawPath(shape);
    }
}

} // namespace tovan
