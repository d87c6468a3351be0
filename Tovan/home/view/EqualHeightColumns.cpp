/*
 * Shares one width equally among the items in a row and derives the layout's height from that
 * width. Sizing runs from columnWidth through heightForWidth to the size hints, while setGeometry
 * takes its frames from homeDashboard::equalColumns with the same count and spacing. The layout
 * owns the items still in its list; takeAt hands an item over to the caller.
 */
#include "home/view/EqualHeightColumns.h"

#include "home/model/HomeDashboardLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tovan {

EqualHeightColumns::EqualHeightColumns(double spacing, QWidget* parent) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

EqualHeightColumns::~EqualHeightColumns()
{
    while (!m_items.isEmpty())
        delete m_items.takeFirst();
}

void EqualHeightColumns::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* EqualHeightColumns::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

double EqualHeightColumns::columnWidth(double width) const
{
    const auto n = static_cast<double>(m_items.size());
    // The gaps come off before the division: width 620, spacing 20 and two items give (620 - 20) /
    // 2 = 300. A width smaller than the gaps gives 0, not a negative column.
    return n == 0 ? 0 : std::max((width - m_spacing * (n - 1)) / n, 0.0);
}

QSize EqualHeightColumns::sizeHint() const
{
    if (m_items.isEmpty())
        return {0, 0};
    int width = 0;
    for (auto* item : m_items)
        width += item->sizeHint().width();
    width += static_cast<int>(std::ceil(m_spacing * (m_items.size() - 1)));
    return {width, heightForWidth(width)};
}

QSize EqualHeightColumns::minimumSize() const
{
    return {0, m_items.isEmpty() ? 0 : heightForWidth(0)};
}

int EqualHeightColumns::heightForWidth(int width) const
{
    const int column = static_cast<int>(std::floor(columnWidth(width)));
    int tallest = 0;
    for (auto* item : m_items) {
        const int h = item->hasHeightForWidth() ? item->heightForWidth(column) : item->sizeHint().height();
        // Minimum heights count too, so a short size hint cannot squeeze an item.
        tallest = std::max({tallest, h, item->minimumSize().height()});
    }
    return tallest;
}

void EqualHeightColumns::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const auto frames = homeDashboard::equalColumns(QRectF(rect), static_cast<int>(m_items.size()), m_spacing);
    for (int i = 0; i < frames.size(); ++i)
        m_items[i]->setGeometry(frames[i].toRect());
}

} // namespace tovan
