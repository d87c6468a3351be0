/*
 * Places items left to right and wraps them into lines. heightForWidth(), sizeHint() and
 * setGeometry() all measure the items through itemSizes() and hand the sizes to arrange(), so the
 * height promised for a width matches the lines later laid out at that width. Offsets and sizes
 * are matched to items by index, so the lists must stay the same length and order.
 */
#include "assessments/view/FlowLayout.h"

#include <QWidget>

#include <cmath>

namespace tovan {

// With width 100, spacing 10 and items of 40x20, 40x20 and 40x30, the first two go to x 0 and 50.
// The third would end at 140, so it goes to (0, 30), and the size is 100 by 60.
FlowLayout::Arrangement FlowLayout::arrange(std::optional<double> width, const QList<QSizeF>& sizes, double spacing)
{
    const double limit = width ? *width : kUnboundedWidth;
    Arrangement out;
    out.offsets.reserve(sizes.size());
    double x = 0;
    double y = 0;
    double lineHeight = 0;
    for (const QSizeF& size : sizes) {
        // x already includes the gap before this item, and an item ending exactly at the limit
        // still fits.
        if (x > 0 && x + size.width() > limit) {
            y += lineHeight + spacing;
            x = 0;
            lineHeight = 0;
        }
        out.offsets.append(QPointF(x, y));
        x += size.width() + spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    // Spacing is added to y on wrapping, so none follows the last line; an empty list has height
    // 0.
    out.size = QSizeF(limit, y + lineHeight);
    return out;
}

FlowLayout::FlowLayout(double spacing, QWidget* parent) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items but not their widgets. takeAt(0) returns null once the list is
    // empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // Qt walks a layout by index until it gets null, so an index out of range must return null
    // rather than assert.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QList<QSizeF> FlowLayout::itemSizes() const
{
    // Every pass measures again: each item's ideal size.
    QList<QSizeF> sizes;
    sizes.reserve(m_items.size());
    // An empty item, such as one for a hidden widget, gets a zero size instead of being skipped,
    // which keeps the indices aligned.
    for (const QLayoutItem* item : m_items)
        sizes.append(item->isEmpty() ? QSizeF(0, 0) : QSizeF(item->sizeHint()));
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    // Clamped at 0 for widths smaller than the margins.
    const double inner = std::max(0, width - m.left() - m.right());
    // Rounded up so that a fractional height doesn't cut off the last line.
    return int(std::ceil(arrange(inner, itemSizes(), m_spacing).size.height())) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSizeF s = arrange(std::nullopt, itemSizes(), m_spacing).size;
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height()))).grownBy(m);
}

QSize FlowLayout::minimumSize() const
{
    // Any width will do: a narrow layout wraps, an over-wide item overflows.
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    // The base class records the rectangle that geometry() reports.
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QSizeF> sizes = itemSizes();
    const Arrangement a = arrange(double(inner.width()), sizes, m_spacing);
    for (int i = 0; i < m_items.size(); ++i) {
        const QPointF at = QPointF(inner.topLeft()) + a.offsets.at(i);
        m_items.at(i)->setGeometry(QRect(QPoint(int(std::round(at.x())), int(std::round(at.y()))),
                                         sizes.at(i).toSize()));
    }
}

} // namespace tovan
