/*
 * Turns page sizes into one rectangle per page when constructed, then answers layout questions
 * from those rectangles. Point and band lookups binary search them, which works because the
 * constructor stacks pages downwards; the most visible page is chosen from the band lookup, with
 * the point lookup as fallback. Conversions between page and content coordinates share the same
 * rectangles and scale. The pdfmarks functions keep no state.
 */
#include "sources/model/PDFPageColumn.h"

#include <algorithm>
#include <cmath>

namespace tovan {

PDFPageColumn::PDFPageColumn(QList<QSizeF> pageSizes, double scale, double viewportWidth)
    : m_sizes(std::move(pageSizes)), m_scale(scale)
{
    double widest = 0;
    for (const QSizeF& size : m_sizes)
        widest = std::max(widest, size.width() * scale);
    // At least the viewport's width, so narrow pages are centred in the view: a widest page of 900
    // in a viewport of 800 gives 952.
    const double width = std::max(viewportWidth, widest + 2 * margin);
    double y = margin;
    m_rects.reserve(m_sizes.size());
    for (const QSizeF& size : m_sizes) {
        const QSizeF scaled(size.width() * scale, size.height() * scale);
        m_rects.append(QRectF(QPointF((width - scaled.width()) / 2.0, y), scaled));
        y += scaled.height() + margin;
    }
    // y already includes the margin below the last page: one page 100 high gives 152.
    m_contentSize = QSizeF(width, m_sizes.isEmpty() ? 0.0 : y);
}

QRectF PDFPageColumn::pageRect(int page) const
{
    return page >= 0 && page < m_rects.size() ? m_rects.at(page) : QRectF();
}

std::optional<int> PDFPageColumn::pageAt(QPointF p, bool nearest) const
{
    if (m_rects.isEmpty())
        return std::nullopt;
    // Pages are sorted by their top: the first whose bottom reaches below the point holds it or
    // is the next one down.
    const auto it = std::lower_bound(m_rects.cbegin(), m_rects.cend(), p.y(),
                                     [](const QRectF& r, double y) { return r.bottom() < y; });
    int index = int(it - m_rects.cbegin());
    if (index < m_rects.size() && m_rects.at(index).contains(p))
        return index;
    if (!nearest)
        return std::nullopt;
    if (index >= m_rects.size())
        return int(m_rects.size()) - 1;
    // In a gap of 26, a point 10 below the upper page goes to it; at 13 the tie goes to the lower.
    // Beside a page the right side is zero or negative, so that page stays.
    if (index > 0 && p.y() - m_rects.at(index - 1).bottom() < m_rects.at(index).top() - p.y())
        return index - 1;
    return index;
}

QList<int> PDFPageColumn::pagesIn(double top, double bottom) const
{
    QList<int> pages;
    auto it = std::lower_bound(m_rects.cbegin(), m_rects.cend(), top, [](const QRectF& r, double y) { return r.bottom() < y; });
    for (; it != m_rects.cend() && it->top() <= bottom; ++it)
        pages.append(int(it - m_rects.cbegin()));
    return pages;
}

std::optional<int> PDFPageColumn::mostVisiblePage(double top, double bottom) const
{
    std::optional<int> best;
    double bestShare = -1;
    for (const int page : pagesIn(top, bottom)) {
        const QRectF& r = m_rects.at(page);
        const double share = std::min(r.bottom(), bottom) - std::max(r.top(), top);
        // The half-point lead keeps rounding from favouring a later page: 300.3 does not displace
        // 300. Starting at -1 lets a page that only touches the band count.
        if (share > bestShare + 0.5) {
            best = page;
            bestShare = share;
        }
    }
    // The band lies in a margin, so the page nearest its top is taken.
    if (!best && !m_rects.isEmpty())
        best = pageAt(QPointF(0, top), true);
    return best;
}

QPointF PDFPageColumn::toPage(int page, QPointF contentPoint) const
{
    const QRectF r = pageRect(page);
    return (contentPoint - r.topLeft()) / m_scale;
}

QPointF PDFPageColumn::toContent(int page, QPointF pagePoint) const { return pageRect(page).topLeft() + pagePoint * m_scale; }

QRectF PDFPageColumn::toContent(int page, const QRectF& rect) const
{
    return QRectF(toContent(page, rect.topLeft()), rect.size() * m_scale);
}

namespace pdfmarks {

QList<QRectF> lineRects(const QList<QRectF>& rects)
{
    QList<QRectF> lines;
    for (const QRectF& r : rects) {
        if (r.isEmpty())
            continue;
        bool joined = false;
        for (QRectF& line : lines) {
            const double shared = std::min(line.bottom(), r.bottom()) - std::max(line.top(), r.top());
            // Only heights are compared, so pieces far apart on one line still join: a 6-high
            // superscript sharing 3 with a 12-high line is merged. Rectangles that don't overlap
            // vertically give a negative share and stay apart.
            if (shared >= 0.5 * std::min(line.height(), r.height())) {
                line = line.united(r);
                joined = true;
                break;
            }
        }
        if (!joined)
            lines.append(r);
    }
    return lines;
}

QPointF selectionAnchor(const QRectF& rectInView)
{
    return QPointF(rectInView.center().x(), std::max(rectInView.top() - 24.0, 28.0));
}

} // namespace pdfmarks

} // namespace tovan
