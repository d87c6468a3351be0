#pragma once

#include <QByteArray>
#include <QPointF>
#include <QSizeF>
#include <QStringList>

namespace tovan::test {

// A small PDF written with QPdfWriter: one page per entry of `pages`, each line of a page drawn from
// the top in 14-pixel text, 24 points apart, starting 72 points from the top-left corner. Sizes are
// in points (the default is US Letter).
QByteArray makePDF(const QList<QStringList>& pages, QSizeF pageSize = QSizeF(612, 792));

// A one-page PDF of rich text (`html`, links included as <a href>) laid out from 72 points from the
// top-left corner in 14-pixel text.
QByteArray makeHtmlPDF(const QString& html, QSizeF pageSize = QSizeF(612, 792));

// A PDF of `pages` US Letter pages in one flat page tree, written by hand as long documents often
// are: the catalog, the tree's one node, every page object next to each other, then each page's
// content stream ("Page N" in Helvetica) and the font, with a correct cross-reference table.
QByteArray flatPDF(int pages);

// The top-left of line `line` of a page made by makePDF, in page points (its baseline is 14 lower).
QPointF pdfLineOrigin(int line);

} // namespace tovan::test
