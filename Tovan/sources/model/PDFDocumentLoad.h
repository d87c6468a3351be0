#pragma once

#include "sources/model/PDFRemoteDocument.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// Opening a PDF for the page view: the file is fetched with the reader's download session (or read
// from disk), then opened in the PDF helper process, so neither a large nor a hostile document
// stalls the window.
namespace tovan::pdfdocument {

struct LoadedPDF {
    std::shared_ptr<PDFRemoteDocument> document;
    QMap<qint64, QString> pageTexts; // 1-based page number to its text, only pages with text
};

// The texts of some pages read in one go, and how many of the document's pages are read now.
struct PageTextsRead {
    QMap<qint64, QString> texts; // 1-based page number to its text, only pages with text
    int pagesRead = 0;            // pages 1 … pagesRead are read (or given up)
};

// The text of every page that has some, read by the helper behind the pictures in batches, in page
// order; keys are 1-based page numbers. `batchRead`, when set, gets each batch as it comes. A page
// the helper cannot read within its limits has no text. Throws TaskCancelledError when stopped.
QCoro::Task<QMap<qint64, QString>> extractPageTexts(std::shared_ptr<PDFRemoteDocument> document, std::stop_token stop = {},
                                                    std::function<void(const PageTextsRead&)> batchRead = {});

// Opens `bytes` in a helper and waits for it (tests and tools). None when the bytes are not a PDF
// the helper can open within its limits (or it has no pages). With `withTexts` the page texts come too.
std::optional<LoadedPDF> open(QByteArray bytes, bool withTexts = true,
                              PDFRemoteDocument::Limits limits = PDFRemoteDocument::defaultLimits());

// Fetches `url` (http or https through the download session, or a local file) and opens it in the
// helper, without its page texts (extractPageTexts takes those, so the first page can show first).
// Throws when the transfer fails, the server answers outside 2xx, the file cannot be read or the
// bytes are not a PDF (UnreadablePDFError); a download that came without its length (or a checked
// coding) and does not end with a PDF's trailer fails as a lost connection, and one that came whole
// is left to the PDF engine, whatever follows its trailer (download::checkWhole). `firstPage` is drawn by
// the helper right after it opens the file.
QCoro::Task<std::shared_ptr<PDFRemoteDocument>> load(QUrl url, std::stop_token stop = {},
                                                     pdfworker::FirstPage firstPage = {});

} // namespace tovan::pdfdocument
