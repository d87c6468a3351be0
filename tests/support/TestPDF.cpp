/*
 * Makes PDF bytes in memory for tests in two ways. flatPDF lists its objects by hand, with
 * references worked out from their positions, and hands them to pdfworker::plainPDF. makePDF and
 * makeHtmlPDF paint through a QPdfWriter into a QBuffer, with no margins and 72 units an inch, so
 * painter coordinates are page points.
 */
#include "TestPDF.h"

#include "sources/model/PDFWorkerServer.h"
#include "ui-kit/TovanFonts.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace tovan::test {

QPointF pdfLineOrigin(int line) { return QPointF(72, 72 + 24.0 * line); }

QByteArray flatPDF(int pages)
{
    // 1 the catalog, 2 the tree, 3 … pages + 2 the pages, then their contents, then the font.
    const int firstContent = pages + 3;
    // With two pages, the pages are objects 3 and 4, their contents 5 and 6, and the font 7. The
    // appends below must keep this order, or the references point at the wrong objects.
    const int font = firstContent + pages;
    QByteArray kids;
    kids.reserve(qsizetype(pages) * 10);
    for (int page = 0; page < pages; ++page)
        kids += QByteArray::number(page + 3) + " 0 R ";
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>"};
    objects.reserve(2 * pages + 3);
    for (int page = 0; page < pages; ++page)
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents "
                       + QByteArray::number(firstContent + page) + " 0 R /Resources << /Font << /F "
                       + QByteArray::number(font) + " 0 R >> >> >>");
    for (int page = 0; page < pages; ++page) {
        const QByteArray text = "BT /F 24 Tf 72 700 Td (Page " + QByteArray::number(page + 1) + ") Tj ET";
        // Length counts the text alone; the newline before endstream is not part of it.
        objects.append("<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream");
    }
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return pdfworker::plainPDF(objects);
}

QByteArray makePDF(const QList<QStringList>& pages, QSizeF pageSize)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72); // one device unit per point
    writer.setPageSize(QPageSize(pageSize, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.setFont(TovanFonts::font(14));
    for (qsizetype page = 0; page < pages.size(); ++page) {
        // The writer starts on its first page, so only later entries need a new one.
        if (page > 0)
            writer.newPage();
        const QStringList& lines = pages.at(page);
        for (qsizetype line = 0; line < lines.size(); ++line) {
            const QPointF origin = pdfLineOrigin(int(line));
            painter.drawText(QPointF(origin.x(), origin.y() + 14), lines.at(line));
        }
    }
    // Ending the painter completes the file, so it has to come before bytes is returned.
    painter.end();
    return bytes;
}

QByteArray makeHtmlPDF(const QString& html, QSizeF pageSize)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(pageSize, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QTextDocument document;
    document.setDefaultFont(TovanFonts::font(14));
    document.setDocumentMargin(0);
    // 72 points stay free on both sides: a 612-point page wraps its text at 468.
    document.setTextWidth(pageSize.width() - 144);
    document.setHtml(html);
    QPainter painter(&writer);
    painter.translate(72, 72);
    document.drawContents(&painter);
    painter.end();
    return bytes;
}

} // namespace tovan::test
