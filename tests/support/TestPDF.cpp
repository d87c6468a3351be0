#include "TestPDF.h"

#include "ui-kit/TovanFonts.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace tovan::test {

QPointF pdfLineOrigin(int line) { return QPointF(72, 72 + 24.0 * line); }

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
        if (page > 0)
            writer.newPage();
        const QStringList& lines = pages.at(page);
        for (qsizetype line = 0; line < lines.size(); ++line) {
            const QPointF origin = pdfLineOrigin(int(line));
            painter.drawText(QPointF(origin.x(), origin.y() + 14), lines.at(line));
        }
    }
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
    document.setTextWidth(pageSize.width() - 144);
    document.setHtml(html);
    QPainter painter(&writer);
    painter.translate(72, 72);
    document.drawContents(&painter);
    painter.end();
    return bytes;
}

} // namespace tovan::test
