/*
 * Paints a source kind as a symbol over a faint rounded square of the same colour. The kind is the
 * only state: paintEvent derives colour and symbol from it each time, so a change of kind or
 * palette needs just a repaint.
 */
#include "sources/view/SourceKindBadge.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanSymbols.h"

#include <QEvent>
#include <QPainter>

namespace tovan {

SourceKindBadge::SourceKindBadge(SourceKind kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    setFixedSize(34, 34);
    setAccessibleName(sourceKind::displayName(kind));
}

void SourceKindBadge::setKind(SourceKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    setAccessibleName(sourceKind::displayName(kind));
    update();
}

SemanticColor SourceKindBadge::colorRole(SourceKind kind)
{
    switch (kind) {
    case SourceKind::pdf: return SemanticColor::red;
    case SourceKind::powerpoint: return SemanticColor::orange;
    case SourceKind::website: return SemanticColor::blue;
    case SourceKind::youtube: return SemanticColor::pink;
    case SourceKind::markdown: return SemanticColor::purple;
    case SourceKind::text: return SemanticColor::teal;
    }
    // Reached only by a value outside the listed kinds. The switch has no default, so compilers
    // can warn when a new kind lacks a colour.
    return SemanticColor::gray;
}

void SourceKindBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = TovanPalette::color(colorRole(m_kind));
    QColor fill = color;
    fill.setAlphaF(0.11f);
    // This size must match setFixedSize and side. The centre is 17, so the 17-wide symbol runs
    // from 8.5 to 25.5.
    const QRectF box(0, 0, 34, 34);
    painter.fillPath(kit::continuousRoundedRect(box, 9), fill);
    // A 15-point semibold symbol is about 17 pixels tall.
    const QRectF symbol(box.center().x() - 8.5, box.center().y() - 8.5, 17, 17);
    TovanSymbols::paint(&painter, symbol, sourceKind::symbolName(m_kind), color);
}

void SourceKindBadge::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
}

} // namespace tovan
