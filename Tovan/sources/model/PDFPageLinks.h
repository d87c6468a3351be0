#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QUrl>

class QPdfDocument;

namespace tovan {

// One link of a PDF page: either an address (`url`) or a place in the document (`page`, 0-based,
// with `location` in page points). Bounds are page points from the top-left corner.
struct PDFPageLink {
    QRectF bounds;
    QUrl url;
    int page = -1;
    QPointF location;
};

// The links on one page of `document`, in the page's order.
QList<PDFPageLink> pdfPageLinks(QPdfDocument* document, int page);

} // namespace tovan
