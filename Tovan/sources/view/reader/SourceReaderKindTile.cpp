/*
 * Paints a source kind's symbol in its tint on a pale rounded square of the same tint. setKind
 * stores the kind and asks for a repaint; paintEvent then finds the colour through tintRole and
 * scales the drawing from the side fixed at construction.
 */
#include "sources/view/reader/SourceReaderKindTile.h"

#include "sources/model/SourceReaderScreenRules.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanSymbols.h"

#include <QPainter>

namespace tovan {

SourceReaderKindTile::SourceReaderKindTile(int side, QWidget* parent) : QWidget(parent), m_side(side)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SourceReaderKindTile::setKind(SourceKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    update();
}

SemanticColor SourceReaderKindTile::tintRole(SourceKind kind)
{
    switch (sourcereaderscreen::kindTint(kind)) {
    case sourcereaderscreen::KindTint::red: return SemanticColor::red;
    case sourcereaderscreen::KindTint::orange: return SemanticColor::orange;
    case sourcereaderscreen::KindTint::green: return SemanticColor::green;
    case sourcereaderscreen::KindTint::blue: return SemanticColor::blue;
    }
    // Reached only by a value outside the four tints listed above, so the function still returns a
    // colour.
    return SemanticColor::blue;
}

void SourceReaderKindTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = TovanPalette::color(tintRole(m_kind));
    const QRectF r(0, 0, m_side, m_side);
    // Proportions follow the side: at 26 the corner radius is 7.28, the glyph 11.18 and the margin
    // around it 7.41.
    p.fillPath(kit::continuousRoundedRect(r, m_side * 0.28), TovanPalette::withAlpha(tint, 0.10));
    const double glyph = m_side * 0.43;
    const QRectF g((m_side - glyph) / 2, (m_side - glyph) / 2, glyph, glyph);
    TovanSymbols::paint(&p, g, sourcereaderscreen::kindTileSymbol(m_kind), tint);
}

} // namespace tovan
