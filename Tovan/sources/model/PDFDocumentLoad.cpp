#include "sources/model/PDFDocumentLoad.h"

#include "foundation/TovanError.h"
#include "sources/model/SourceReaderModel.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace tovan::pdfdocument {

QCoro::Task<QMap<qint64, QString>> extractPageTexts(std::shared_ptr<PDFRemoteDocument> document, std::stop_token stop,
                                                    std::function<void(const PageTextsRead&)> batchRead)
{
    using Batch = QCoro::Task<std::optional<QList<QString>>>;
    QMap<qint64, QString> texts;
    int page = 0;
    // After a batch that failed, its pages are read one by one, so that only the page that fails
    // is given up (as textless) and the batches go on after it.
    int singlyUntil = 0;
    const auto readable = [&](int from) {
        while (from < document->pageCount() && (document->isPageTextless(from) || document->isPageBroken(from)))
            ++from;
        return from;
    };
    // The next batch is asked before the window takes the one just read, so the helper reads on
    // meanwhile; never more than one ahead. A reading that ends early drops it.
    std::optional<Batch> ahead;
    int aheadFrom = -1;
    struct DropAhead {
        PDFRemoteDocument& document;
        std::optional<Batch>& ahead;
        ~DropAhead()
        {
            if (ahead) {
                ahead.reset();
                document.dropPageTextBatches();
            }
        }
    } dropAhead{*document, ahead};
    while (page < document->pageCount() && !document->hasGivenUp()) {
        if (stop.stop_requested())
            throw TaskCancelledError();
        if (document->isPageTextless(page) || document->isPageBroken(page)) {
            ++page;
            continue;
        }
        PageTextsRead read;
        if (page < singlyUntil) {
            const std::optional<QString> text = co_await document->pageText(page);
            if (stop.stop_requested())
                throw TaskCancelledError();
            if (text && !text->isEmpty())
                read.texts.insert(page + 1, *text);
            ++page;
        } else {
            if (ahead && aheadFrom != page) {
                ahead.reset(); // a page between became textless: asked again from here
                document->dropPageTextBatches();
            }
            Batch asking = ahead ? std::move(*ahead) : document->pageTexts(page);
            ahead.reset();
            const std::optional<QList<QString>> batch = co_await std::move(asking);
            if (stop.stop_requested())
                throw TaskCancelledError();
            if (!batch) {
                singlyUntil = page + document->limits().textBatch.pages;
                continue;
            }
            for (qsizetype i = 0; i < batch->size(); ++i)
                if (!batch->at(i).isEmpty())
                    read.texts.insert(page + 1 + i, batch->at(i));
            page += int(batch->size());
            const int next = readable(page);
            if (next < document->pageCount() && !document->hasGivenUp()) {
                aheadFrom = next;
                ahead = document->pageTexts(next);
            }
        }
        read.pagesRead = page;
        // One by one at the end: inserting a map copies it and merges every page read before into the copy.
        for (auto it = read.texts.cbegin(); it != read.texts.cend(); ++it)
            texts.insert(texts.cend(), it.key(), it.value());
        if (batchRead)
            batchRead(read);
    }
    if (stop.stop_requested())
        throw TaskCancelledError();
    co_return texts;
}

std::optional<LoadedPDF> open(QByteArray bytes, bool withTexts, PDFRemoteDocument::Limits limits)
{
    std::shared_ptr<PDFRemoteDocument> document = PDFRemoteDocument::openNow(std::move(bytes), limits);
    if (!document)
        return std::nullopt;
    LoadedPDF loaded{document, {}};
    if (withTexts)
        loaded.pageTexts = QCoro::waitFor(extractPageTexts(document));
    return loaded;
}

QCoro::Task<std::shared_ptr<PDFRemoteDocument>> load(QUrl url, std::stop_token stop, pdfworker::FirstPage firstPage)
{
    const QString scheme = url.scheme().toLower();
    QByteArray bytes;
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        QFuture<std::optional<QByteArray>> reading = QtConcurrent::run([path]() -> std::optional<QByteArray> {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            return file.readAll();
        });
        std::optional<QByteArray> read = co_await reading;
        if (!read)
            throw TovanError(QStringLiteral("The file is not a readable PDF."));
        bytes = std::move(*read);
    } else if (scheme == u"http" || scheme == u"https") {
        bytes = co_await SourceReaderModel::downloadFile(url, FileEndMark::pdf, stop);
    } else {
        throw TovanError(QStringLiteral("The document's address cannot be opened."));
    }
    if (stop.stop_requested())
        throw TaskCancelledError();
    co_return co_await PDFRemoteDocument::open(std::move(bytes), stop, PDFRemoteDocument::defaultLimits(), firstPage);
}

} // namespace tovan::pdfdocument
