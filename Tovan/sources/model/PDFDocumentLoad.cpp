#include "sources/model/PDFDocumentLoad.h"

#include "foundation/TovanError.h"
#include "sources/model/SourceReaderModel.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace tovan::pdfdocument {

QCoro::Task<QMap<qint64, QString>> extractPageTexts(std::shared_ptr<PDFRemoteDocument> document, std::stop_token stop)
{
    QMap<qint64, QString> texts;
    for (int index = 0; index < document->pageCount() && !document->hasGivenUp(); ++index) {
        if (stop.stop_requested())
            throw TaskCancelledError();
        const std::optional<QString> text = co_await document->pageText(index);
        if (text && !text->isEmpty())
            texts.insert(index + 1, *text);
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
        bytes = co_await SourceReaderModel::downloadFile(url, stop);
    } else {
        throw TovanError(QStringLiteral("The document's address cannot be opened."));
    }
    if (stop.stop_requested())
        throw TaskCancelledError();
    co_return co_await PDFRemoteDocument::open(std::move(bytes), stop, PDFRemoteDocument::defaultLimits(), firstPage);
}

} // namespace tovan::pdfdocument
