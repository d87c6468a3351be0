#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;
class QPdfWriter;
#include <optional>

// Real files the stand-in writes and reads: PDFs and slide decks for the seed and for tests, ZIP
// archives for exports, and the text of the PDFs and decks a learner uploads.

namespace standin {

// A seed text's pages: separated by "---" lines, each line of text one entry, blank lines left out.
QList<QStringList> pagesOf(const QString& text);

// A PDF that `draw` paints on A4 pages at 72 dots an inch, the painter's font set to the stand-in's
// (12 pixels).
QByteArray paintPdf(const QString& title, const std::function<void(QPdfWriter& writer, QPainter& painter)>& draw);

// A PDF of the given pages, one line of text per entry, so that each line is found as written.
QByteArray writePdf(const QString& title, const QList<QStringList>& pages);

struct Slide {
    QString title;
    QStringList lines;
};
// A PowerPoint deck (.pptx) of the given slides, each a title and its lines: the least a
// presentation needs for LibreOffice to open it as PowerPoint would.
QByteArray writeDeck(const QList<Slide>& slides);

// A ZIP archive with its entries stored, uncompressed.
QByteArray zipOf(const QList<QPair<QString, QByteArray>>& entries);

// The text of each page of a PDF as a reader gets it from the file (lines end in "\r\n"), so that
// offsets into it are the reader's; nullopt when the file is no PDF. Pages past `maxPages` are not
// read: the stand-in answers on one thread.
std::optional<QStringList> pdfPageTexts(const QByteArray& pdf, int maxPages = 300);

// A deck turned into a PDF by the conversion the reader uses (LibreOffice headless), then read as
// one. `done` gets the PDF's page texts, or nullopt when the deck could not be converted; it is
// called later, from the event loop, unless `context` is gone by then.
void readDeck(QObject* context, const QByteArray& deck, std::function<void(std::optional<QStringList>)> done);

// The private folder decks are being read in (LibreOffice's profile inside), empty while none is.
QString deckReadingFolder();

} // namespace standin
