/*
 * Takes in a download piece by piece, undoes its coding, keeps it in a file or in memory within a
 * byte limit, and judges at the end whether it came whole. DownloadIntake queues the pieces to a
 * pool of one thread, where Shared decodes and keeps them and then judges the body. ReplyDrain
 * moves a network reply's buffered bytes to a ReplyBodyTaker a piece at a time, until drainRest
 * takes over. The first failure is held in Shared and turns later pieces away. The coding must be
 * set before the first piece is taken, and takeBytes belongs after the future of finish is done.
 */
#include "foundation/WholeDownload.h"

#include "foundation/Async.h"
#include "foundation/ContentDecoder.h"
#include "foundation/FileSystemError.h"
#include "foundation/PrivateFiles.h"
#include "foundation/TovanError.h"

#include <QBuffer>
#include <QFile>
#include <QMutex>
#include <QPromise>
#include <QNetworkReply>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

namespace tovan::download {

namespace {
namespace wholedownload_detail {

[[noreturn]] void throwCut(const char* why)
{
    throw TransportError(TransportError::Kind::networkConnectionLost, QString::fromLatin1(why));
}

// Returned rather than thrown, since its callers run on the intake's thread and store it with
// fail().
TransportError tooLarge(qint64 maximumBytes)
{
    return TransportError(TransportError::Kind::dataLengthExceedsMaximum, QStringLiteral("more than %1 bytes").arg(maximumBytes));
}

} // namespace wholedownload_detail
} // namespace

using namespace wholedownload_detail;

// Returns for a body that passes and throws otherwise: a TransportError when the bytes may have
// been cut short, a DamagedFileError when the content itself is bad. With transferProven a cut is
// ruled out, so a PDF is accepted without being read, while zip and text are still examined.
void checkWhole(QIODevice& body, std::optional<FileEndMark> format, bool transferProven)
{
    if (!format) {
        if (!transferProven)
            throwCut("the file came without its length, and its format has no end mark");
        return;
    }
    switch (*format) {
    case FileEndMark::pdf:
        if (!transferProven && !fileIsWhole(FileEndMark::pdf, body))
            throwCut("the file ended before its format's end");
        return;
    case FileEndMark::zip:
        if (fileIsWhole(FileEndMark::zip, body))
            return;
        // End records in place above damaged entries are no cut.
        if (!transferProven) {
            // Only the tail is read here. A body shorter than the tail would give a negative
            // start, so it is clamped to 0 and the whole body is read.
            const qint64 size = body.size();
            const qint64 start = std::max<qint64>(0, size - fileEndMarkTailBytes);
            if (!body.seek(start) || !fileEndsWhole(FileEndMark::zip, body.read(size - start), size))
                throwCut("the file ended before its format's end");
        }
        throw DamagedFileError();
    case FileEndMark::utf8Text:
        switch (utf8TextState(body)) {
        case TextState::whole: return;
        case TextState::cutInItsLastCharacter:
            if (!transferProven)
                throwCut("the text ended inside a character");
            throw DamagedFileError();
        case TextState::notUtf8: throw DamagedFileError();
        }
    }
}

// What the caller's thread and the pool's thread share. The atomics may be read from either at any
// time and failure only under the mutex; file, bytes, decoder and kept have no guard and rely on
// the pool running one task at a time, with the caller touching them only before the first task or
// after the last.
struct DownloadIntake::Shared {
    // Through QFile: a close() called from this binary would bind to the one libQt6WebEngineCore
    // exports and load the web engine at every start.
    std::unique_ptr<QFile> file; // none: into memory
    QString path;
    QByteArray bytes;
    std::unique_ptr<ContentDecoder> decoder;
    qint64 maximumBytes = 0;
    qint64 kept = 0;
    std::atomic<qint64> pending{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> writeFailed{false};
    std::atomic<bool> abandoned{false};
    mutable QMutex mutex;
    std::exception_ptr failure;

    // The first failure wins; later ones are dropped. The flag failed is set last, so a thread
    // that sees it also finds writeFailed and failure already filled in.
    void fail(std::exception_ptr why, bool write = false)
    {
        QMutexLocker lock(&mutex);
        if (failed)
            return;
        failure = std::move(why);
        writeFailed = write;
        failed = true;
    }
    // The coding the server named, undone within this download's own limit.
    void useCoding(const QByteArray& contentEncoding)
    {
        try {
            decoder = ContentDecoder::forCoding(contentEncoding);
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        if (decoder)
            decoder->setLimit(maximumBytes);
    }
    // Keeps decoded bytes; memory's are appended by the decoder itself.
    void keep(QByteArrayView piece)
    {
        // Counted before storing, so the piece that crosses the limit is not kept. With a limit of
        // 10, pieces of 6 and 4 bytes fit exactly, and one more byte makes 11 and fails.
        kept += piece.size();
        if (kept > maximumBytes) {
            fail(std::make_exception_ptr(tooLarge(maximumBytes)));
            return;
        }
        if (!file) {
            bytes.append(piece);
        } else if (file->write(piece.data(), piece.size()) != piece.size()) {
            fail(std::make_exception_ptr(FileSystemError(FileSystemError::Operation::write, path, file->errorString())), true);
        }
    }
    void absorb(const QByteArray& piece)
    {
        if (abandoned || failed)
            return;
        if (!decoder) {
            keep(piece);
            return;
        }
        QByteArray decoded;
        // For a body in memory the decoder appends straight to bytes, which saves a copy; for a
        // file it fills a scratch array that keep() then writes out.
        QByteArray& out = file ? decoded : bytes;
        const qsizetype before = out.size();
        const bool decodes = decoder->decode(piece, out);
        // Asked before the decoder's result, so that a body past the limit is reported as too
        // large even if decoding also returned false.
        if (decoder->pastLimit()) {
            fail(std::make_exception_ptr(tooLarge(maximumBytes)));
            return;
        }
        if (!decodes) {
            fail(std::make_exception_ptr(UndecodableFileError()));
            return;
        }
        if (file) {
            keep(decoded);
        } else {
            kept += out.size() - before;
        }
    }
    void close()
    {
        if (!file || !file->isOpen())
            return;
        if (!file->flush() && !failed)
            fail(std::make_exception_ptr(FileSystemError(FileSystemError::Operation::write, path, file->errorString())), true);
        file->close();
    }
    // Gives the exception that describes what is wrong, or null for a whole body. The file is
    // closed first, because a failed flush is recorded as a failure and must be seen by the check
    // below; it is then opened again for reading. A failure met while taking pieces outranks
    // anything the content check would find.
    std::exception_ptr judge(bool lengthHeld, std::optional<FileEndMark> format)
    {
        close();
        {
            QMutexLocker lock(&mutex);
            if (failure)
                return failure;
        }
        try {
            if (decoder && !decoder->ended())
                throwCut("the file's coding ended before its own end");
            // A decoder that reached its own end proves the transfer as well as a matching length
            // does, so either one is enough.
            const bool proven = lengthHeld || decoder != nullptr;
            if (file) {
                QFile reading(path);
                if (!reading.open(QIODevice::ReadOnly))
                    throw FileSystemError(FileSystemError::Operation::read, path, reading.errorString());
                checkWhole(reading, format, proven);
            } else {
                QBuffer reading(&bytes);
                reading.open(QIODevice::ReadOnly);
                checkWhole(reading, format, proven);
            }
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
};

DownloadIntake::DownloadIntake(std::shared_ptr<Shared> shared) : m_shared(std::move(shared))
{
    // One thread, so pieces are undone and written in the order they came.
    m_pool.setMaxThreadCount(1);
}

// NewOnly refuses a path that already exists, and the permissions are narrowed before the first
// byte is written.
std::unique_ptr<DownloadIntake> DownloadIntake::intoFile(const QString& path, qint64 maximumBytes)
{
    auto shared = std::make_shared<Shared>();
    shared->path = path;
    shared->maximumBytes = maximumBytes;
    shared->file = std::make_unique<QFile>(path);
    QFile& file = *shared->file;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)
        || !file.setPermissions(files::privateFile)) {
        const QString detail = file.errorString();
        file.remove();
        throw FileSystemError(FileSystemError::Operation::create, path, detail);
    }
    return std::unique_ptr<DownloadIntake>(new DownloadIntake(std::move(shared)));
}

std::unique_ptr<DownloadIntake> DownloadIntake::intoMemory(qint64 maximumBytes)
{
    auto shared = std::make_shared<Shared>();
    shared->maximumBytes = maximumBytes;
    return std::unique_ptr<DownloadIntake>(new DownloadIntake(std::move(shared)));
}

DownloadIntake::~DownloadIntake()
{
    // Pieces still queued are dropped: the body is about to go.
    m_shared->abandoned = true;
    // Tasks still queued run, but absorb() returns at once when it sees abandoned. Only after this
    // wait is the pool's thread done with the file, so closing it from here cannot collide with a
    // write.
    m_pool.waitForDone();
    m_shared->close();
}

void DownloadIntake::setCoding(const QByteArray& contentEncoding)
{
    m_shared->useCoding(contentEncoding);
}

// Empty pieces, and those after a failure, are ignored. pending counts bytes as received, before
// decoding: it rises here and falls once the piece is absorbed, even if absorbing it failed. The
// task holds its own reference to Shared.
void DownloadIntake::take(QByteArray piece)
{
    if (piece.isEmpty() || m_shared->failed)
        return;
    m_shared->pending += piece.size();
    m_pool.start([shared = m_shared, piece = std::move(piece)] {
        shared->absorb(piece);
        shared->pending -= piece.size();
    });
}

qint64 DownloadIntake::pendingBytes() const { return m_shared->pending; }
bool DownloadIntake::failed() const { return m_shared->failed; }
bool DownloadIntake::writeFailed() const { return m_shared->writeFailed; }

std::exception_ptr DownloadIntake::failure() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->failure;
}

QFuture<std::exception_ptr> DownloadIntake::finish(bool lengthHeld, std::optional<FileEndMark> format)
{
    // Queued as the pieces are, so that it runs after every one of them.
    auto promise = std::make_shared<QPromise<std::exception_ptr>>();
    QFuture<std::exception_ptr> judged = promise->future();
    promise->start();
    m_pool.start([shared = m_shared, promise, lengthHeld, format] {
        promise->addResult(shared->judge(lengthHeld, format));
        promise->finish();
    });
    return judged;
}

// Leaves the store empty, so a second call returns nothing. No lock is taken: call it only when no
// task is queued or running.
QByteArray DownloadIntake::takeBytes() { return std::exchange(m_shared->bytes, QByteArray()); }

// Throws the failure that judge() returns, otherwise returns the decoded body. pieceBytes must be
// positive, or the loop would not advance; with 10 bytes received and pieces of 4, it absorbs 4, 4
// and 2, and stops early once a piece fails.
QByteArray wholeBody(const QByteArray& received, const QByteArray& contentEncoding, bool lengthHeld,
                     std::optional<FileEndMark> format, qint64 maximumBytes, qsizetype pieceBytes)
{
    // Run here, on the caller's thread: the same steps the intake's thread takes.
    DownloadIntake::Shared shared;
    shared.maximumBytes = maximumBytes;
    shared.useCoding(contentEncoding);
    for (qsizetype at = 0; at < received.size() && !shared.failed; at += pieceBytes)
        shared.absorb(received.sliced(at, std::min(pieceBytes, received.size() - at)));
    if (const std::exception_ptr error = shared.judge(lengthHeld, format))
        std::rethrow_exception(error);
    return shared.bytes;
}

// ---- Taking a reply's body ----------------------------------------------------------------------

struct ReplyDrain::State {
    bool queued = false;     // a later turn is already asked for
    bool handedOver = false; // drainRest has taken over
};

namespace {
namespace wholedownload_detail {

// Takes one piece and, when more is buffered, comes back for the next one on a later turn.
void continueDraining(QNetworkReply* reply, std::weak_ptr<ReplyBodyTaker> weakTaker,
                      std::shared_ptr<ReplyDrain::State> state)
{
    const auto taker = weakTaker.lock();
    if (!taker || state->handedOver)
        return;
    // A taker that cannot take yet leaves the bytes in the reply, to be tried again shortly.
    const bool took = taker->canTake() && !taker->hasStopped();
    if (took)
        taker->take(*reply);
    // A body that cannot be kept is not waited for.
    if (taker->hasStopped()) {
        if (reply->isRunning())
            reply->abort();
        return;
    }
    // Nothing is scheduled when the buffer is empty; the next readyRead starts the draining again.
    if (reply->bytesAvailable() <= 0)
        return;
    // While this is set, readyRead starts no second chain of turns beside the one already waiting.
    state->queued = true;
    const auto again = [reply, weakTaker, state] {
        state->queued = false;
        continueDraining(reply, weakTaker, state);
    };
    // A taker that is behind gets a moment; otherwise the next piece comes on the next turn.
    if (took)
        QMetaObject::invokeMethod(reply, again, Qt::QueuedConnection);
    else
        QTimer::singleShot(2, reply, again);
}

} // namespace wholedownload_detail
} // namespace

// The read buffer is bounded, so a slow taker holds back the network instead of letting the body
// pile up in memory. The reply is the context of the connection and of the later turns, so none of
// them runs after it is destroyed; the taker is held weakly and may go first.
ReplyDrain::ReplyDrain(QNetworkReply* reply, std::weak_ptr<ReplyBodyTaker> taker)
    : m_reply(reply), m_taker(std::move(taker)), m_state(std::make_shared<State>())
{
    reply->setReadBufferSize(replyReadBufferBytes);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, weak = m_taker, state = m_state] {
        if (!state->queued)
            continueDraining(reply, weak, state);
    });
}

// Takes what is still buffered and ends when the buffer is empty, so it is meant for a reply that
// has finished receiving. Setting handedOver makes any turn already queued return without taking,
// which leaves this loop the only reader. It pauses between pieces, for 2 ms when the taker was
// not ready. This object and the reply must outlive the task.
QCoro::Task<void> ReplyDrain::drainRest(std::stop_token stop)
{
    m_state->handedOver = true;
    for (;;) {
        const auto taker = m_taker.lock();
        if (!taker || taker->hasStopped() || m_reply->bytesAvailable() <= 0)
            co_return;
        const bool took = taker->canTake();
        if (took)
            taker->take(*m_reply);
        co_await async::sleep(std::chrono::milliseconds(took ? 0 : 2), stop);
    }
}

} // namespace tovan::download
