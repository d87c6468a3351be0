#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace tovan {

// Where the pages of a PDF stand in the page view: one vertical column, each page scaled and
// centred, 26 points of margin around the column and between pages. Content coordinates have their
// origin at the column's top-left corner; page coordinates are PDF points from the page's top-left.
class PDFPageColumn {
public:
    static constexpr double margin = 26.0;

    PDFPageColumn() = default;
    PDFPageColumn(QList<QSizeF> pageSizes, double scale, double viewportWidth);

    int pageCount() const { return int(m_sizes.size()); }
    double scale() const { return m_scale; }
    QSizeF contentSize() const { return m_contentSize; }
    QRectF pageRect(int page) const; // content coordinates; empty for a page that does not exist

    // The page under a content point; with `nearest`, the closest page when the point falls between
    // pages or beside them. None without pages (or off every page without `nearest`).
    std::optional<int> pageAt(QPointF contentPoint, bool nearest) const;
    // Pages that meet the band [top, bottom] of content coordinates, in order.
    QList<int> pagesIn(double top, double bottom) const;
    // The page taking the largest part of the band (the first of equals); none without pages.
    std::optional<int> mostVisiblePage(double top, double bottom) const;

    QPointF toPage(int page, QPointF contentPoint) const;
    QPointF toContent(int page, QPointF pagePoint) const;
    QRectF toContent(int page, const QRectF& pageRect) const;

private:
    QList<QSizeF> m_sizes;
    QList<QRectF> m_rects;
    double m_scale = 1.0;
    QSizeF m_contentSize;
};

namespace pdfmarks {
// The rectangles of a text range merged line by line: rectangles that share most of their height
// join into one, in the order their lines first appear. Empty rectangles are dropped.
QList<QRectF> lineRects(const QList<QRectF>& rects);
// Where the selection toolbar is anchored for a selection whose first-page rectangle is
// `rectInView`: the rectangle's horizontal middle, 24 points above its top, never above y 28.
QPointF selectionAnchor(const QRectF& rectInView);
} // namespace pdfmarks

} // namespace tovan
