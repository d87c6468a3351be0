/*
 * Paints a button without a frame: an optional symbol, then the text, both in one ink. Enter and
 * leave events only tell HoverProgress which way to go; the colour is worked out from its progress
 * at each paint. The size hint and the painting use the same font height and gap, so they must be
 * changed together.
 */
#include "ui-kit/SubtleHoverButton.h"

#include "ui-kit/HoverProgress.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QPainter>

namespace tovan {

SubtleHoverButton::SubtleHoverButton(const QString& text, const QString& symbolName, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbolName(symbolName)
    , m_hover(new HoverProgress(this))
{
    setText(text);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFont(TovanFonts::font(13, FontWeight::medium));
}

QSize SubtleHoverButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // The symbol is a square as high as the font plus a gap of 4. At a font height of 16 it adds
    // 20 to the width, and the button is 22 high.
    const int icon = m_symbolName.isEmpty() ? 0 : fm.height() + 4;
    return {fm.horizontalAdvance(text()) + icon + 4, fm.height() + 6};
}

QColor SubtleHoverButton::currentForeground() const
{
    const QColor a = TovanPalette::secondaryLabel(), b = TovanPalette::label();
    const double t = m_hover->progress();
    // Blends each channel, alpha included, in a straight line: a channel going from 0.4 to 0.8 is
    // 0.5 at a progress of 0.25.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

bool SubtleHoverButton::isHovered() const
{
    return m_hover->isHovered();
}

double SubtleHoverButton::hoverProgress() const
{
    return m_hover->progress();
}

void SubtleHoverButton::enterEvent(QEnterEvent* event)
{
    m_hover->setHovered(true);
    QAbstractButton::enterEvent(event);
}

void SubtleHoverButton::leaveEvent(QEvent* event)
{
    m_hover->setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void SubtleHoverButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(currentOpacity());
    const QColor ink = currentForeground();
    QRectF r = rect();
    if (!m_symbolName.isEmpty()) {
        const double edge = QFontMetricsF(font()).height();
        TovanSymbols::paint(&p, QRectF(r.left(), (r.height() - edge) / 2, edge, edge), m_symbolName, ink);
        // Moves the text past the symbol; without a symbol it starts at the left edge.
        r.setLeft(r.left() + edge + 4);
    }
    p.setFont(font());
    p.setPen(ink);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

} // namespace tovan
