#include "sources/model/PDFDocumentLoad.h"

#include "foundation/TovanError.h"
#include "sources/model/SourceReaderModel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace tovan::pdfdocument {

QMap<qint64, QString> pageTexts(QPdfDocument& document, std::stop_token stop)
{
    QMap<qint64, QString> texts;
    for (int index = 0; index < document.pageCount() && !stop.stop_requested(); ++index) {
        const QString text = document.getAllText(index).text();
        if (!text.isEmpty())
            texts.insert(index + 1, text);
    }
    return texts;
}

std::optional<LoadedPDF> open(QByteArray bytes, QThread* target, bool withTexts)
{
    auto document = std::make_shared<QPdfDocument>();
    // The document reads from the buffer for as long as it lives; as its child the buffer moves
    // with it to the target thread.
    auto* buffer = new QBuffer(document.get());
    buffer->setData(std::move(bytes));
    if (!buffer->open(QIODevice::ReadOnly))
        return std::nullopt;
    document->load(buffer);
    if (document->status() != QPdfDocument::Status::Ready || document->pageCount() < 1)
        return std::nullopt;
    LoadedPDF loaded{document, withTexts ? pageTexts(*document) : QMap<qint64, QString>()};
    if (target && target != QThread::currentThread())
        document->moveToThread(target);
    return loaded;
}

QCoro::Task<QMap<qint64, QString>> extractPageTexts(std::shared_ptr<QPdfDocument> document, std::stop_token stop)
{
    // The worker gets a plain pointer: this frame keeps the document alive (and lets it go on the
    // main thread) until the worker has finished.
    QPdfDocument* const raw = document.get();
    // Started in its own statement: g++ 12 destroys a lambda's captures twice when the lambda is a
    // temporary of a co_await expression.
    QFuture<QMap<qint64, QString>> work = QtConcurrent::run([raw, stop] { return pageTexts(*raw, stop); });
    QMap<qint64, QString> texts = co_await work;
    if (stop.stop_requested())
        throw TaskCancelledError();
    co_return texts;
}

QCoro::Task<std::shared_ptr<QPdfDocument>> load(QUrl url, std::stop_token stop)
{
    QThread* const mainThread = QCoreApplication::instance()->thread();
    const QString scheme = url.scheme().toLower();
    QFuture<std::optional<LoadedPDF>> opening;
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        opening = QtConcurrent::run([path, mainThread]() -> std::optional<LoadedPDF> {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            return open(file.readAll(), mainThread, false);
        });
    } else if (scheme == u"http" || scheme == u"https") {
        QByteArray bytes = co_await SourceReaderModel::downloadFile(url, stop);
        if (stop.stop_requested())
            throw TaskCancelledError();
        opening = QtConcurrent::run([bytes = std::move(bytes), mainThread]() mutable { return open(std::move(bytes), mainThread, false); });
    } else {
        throw TovanError(QStringLiteral("The document's address cannot be opened."));
    }
    std::optional<LoadedPDF> loaded = co_await opening;
    if (stop.stop_requested())
        throw TaskCancelledError();
    if (!loaded)
        throw TovanError(QStringLiteral("The file is not a readable PDF."));
    co_return std::move(loaded->document);
}

} // namespace tovan::pdfdocument
