#pragma once

#include <QByteArray>
#include <QMap>
#include <QPdfDocument>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>

class QThread;

// Opening a PDF for the page view: the file is fetched with the reader's download session (or read
// from disk), then parsed and its page texts extracted on a worker thread, so a large document
// never stalls the window.
namespace tovan::pdfdocument {

struct LoadedPDF {
    std::shared_ptr<QPdfDocument> document;
    QMap<qint64, QString> pageTexts; // 1-based page number to its text, only pages with text
};

// The text of every page that has some; keys are 1-based page numbers. Stops early (with what it
// has) once `stop` is requested.
QMap<qint64, QString> pageTexts(QPdfDocument& document, std::stop_token stop = {});

// The page texts extracted on a worker thread; the document may stay on the main thread meanwhile
// (QtPdf serialises every call into the PDF library). `document` is held until the worker is done.
// Throws TaskCancelledError when stopped.
QCoro::Task<QMap<qint64, QString>> extractPageTexts(std::shared_ptr<QPdfDocument> document, std::stop_token stop = {});

// Parses `bytes` as a PDF on the calling thread and hands the document to `target`. None when the
// bytes are not a readable PDF (or it has no pages). With `withTexts` the page texts come too.
std::optional<LoadedPDF> open(QByteArray bytes, QThread* target, bool withTexts = true);

// Fetches `url` (http or https through the download session, or a local file) and parses it off the
// main thread, without its page texts (extractPageTexts takes those, so the first page can show
// first). Throws when the transfer fails, the server answers outside 2xx, the file cannot be read or
// the bytes are not a PDF.
QCoro::Task<std::shared_ptr<QPdfDocument>> load(QUrl url, std::stop_token stop = {});

} // namespace tovan::pdfdocument
