/*
 * Draws the account and context names as a single line of parts set 7 points apart. setNames
 * rebuilds the part list, and sizeHint and paintEvent both measure that list with fontOf and the
 * same gap, so the two must change together. With less width than hinted, the line is cut short
 * instead of wrapped.
 */
#include "home/view/TovanBreadcrumb.h"

#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QPainter>

namespace tovan {

using Part = routeHeader::BreadcrumbPart;

TovanBreadcrumb::TovanBreadcrumb(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setNames(QString(), std::nullopt);
}

void TovanBreadcrumb::setNames(const QString& accountName, const std::optional<QString>& contextName)
{
    m_parts = routeHeader::breadcrumbParts(accountName, contextName);
    setAccessibleName(routeHeader::breadcrumbAccessibleName(accountName, contextName));
    updateGeometry();
    update();
}

QColor TovanBreadcrumb::colorOf(const Part& part)
{
    if (part.role == Part::Role::separator)
        return TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.35);
    if (part.emphasized)
        return TovanPalette::label();
    return TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.65);
}

QFont TovanBreadcrumb::fontOf(const Part& part)
{
    const bool semibold = part.role == Part::Role::segment && part.emphasized;
    return TovanFonts::font(14, semibold ? FontWeight::semibold : FontWeight::regular);
}

QSize TovanBreadcrumb::sizeHint() const
{
    double width = 0;
    for (const Part& part : m_parts)
        width += QFontMetricsF(fontOf(part)).horizontalAdvance(part.text);
    // Gaps lie between parts, so three parts add 14. The lower bound keeps an empty list from
    // giving a width of -7.
    width += 7 * std::max<qsizetype>(0, m_parts.size() - 1);
    // Rounded up, because losing a fraction of a point would make the last part end in an ellipsis
    // at its own hinted width.
    return {int(std::ceil(width)), 20};
}

void TovanBreadcrumb::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    double x = 0;
    for (const Part& part : m_parts) {
        // Parts that would start past the edge are skipped. At width 100, a part 40 wide starting
        // at 80 is elided into 20, and the next would start at 127, which ends the loop.
        if (x >= width())
            break;
        const QFont font = fontOf(part);
        const QFontMetricsF metrics(font);
        const double w = metrics.horizontalAdvance(part.text);
        p.setFont(font);
        p.setPen(colorOf(part));
        // One line: a part that does not fit ends in an ellipsis.
        const QString shown = x + w > width() ? metrics.elidedText(part.text, Qt::ElideRight, width() - x) : part.text;
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
        x += w + 7;
    }
}

} // namespace tovan
