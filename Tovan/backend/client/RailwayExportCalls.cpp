#include "backend/client/RailwayExportCalls.h"

#include "backend/APIErrorEnvelope.h"
#include "backend/client/ExportFileNames.h"
#include "foundation/Async.h"
#include "foundation/ContentDecoder.h"
#include "foundation/FileEndMarks.h"
#include "foundation/FileSystemError.h"
#include "foundation/Iso8601.h"
#include "foundation/PrivateFiles.h"
#include "foundation/UuidText.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QMutex>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>

namespace tovan {

namespace {

// How much of the reply Qt should buffer before we take it, and how much is taken in one turn of
// the event loop: Qt can still hand over far more at once when the disk falls behind.
constexpr qint64 readBufferBytes = 1 << 20;
constexpr qint64 takePieceBytes = 512 << 10;
// Pieces waiting for the writer beyond this: nothing more is taken from the reply until it catches
// up (Qt then stops reading the socket), so memory stays bounded.
constexpr qint64 maximumPendingBytes = 8 << 20;

// Writes the received file on a thread of its own, in arrival order: a write can wait on the disk
// for tens of milliseconds, which the main thread must never do. The file goes through QFile: a
// close() called from this binary would bind to the one libQt6WebEngineCore exports and load
// WebEngine at every start.
class BodyWriter {
public:
    explicit BodyWriter(const QString& path) : m_shared(std::make_shared<Shared>())
    {
        m_shared->file = std::make_unique<QFile>(path);
        QFile& file = *m_shared->file;
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)
            || !file.setPermissions(files::privateFile)) {
            const QString detail = file.errorString();
            file.remove();
            throw FileSystemError(FileSystemError::Operation::create, path, detail);
        }
        // One thread, so pieces are written in the order they came.
        m_pool.setMaxThreadCount(1);
    }
    BodyWriter(const BodyWriter&) = delete;
    BodyWriter& operator=(const BodyWriter&) = delete;
    ~BodyWriter()
    {
        // Pieces still queued are dropped: the file is about to go.
        m_shared->abandoned = true;
        m_pool.waitForDone();
        closeFile(*m_shared);
    }

    void write(QByteArray piece)
    {
        m_shared->pending += piece.size();
        m_pool.start([shared = m_shared, piece = std::move(piece)] {
            if (!shared->abandoned && !shared->failed && shared->file->write(piece) != piece.size())
                fail(*shared);
            shared->pending -= piece.size();
        });
    }
    qint64 pendingBytes() const { return m_shared->pending; }
    bool failed() const { return m_shared->failed; }
    QString error() const
    {
        QMutexLocker lock(&m_shared->mutex);
        return m_shared->error;
    }
    // Closes the file once every queued piece is written.
    QFuture<void> finish()
    {
        return QtConcurrent::run(&m_pool, [shared = m_shared] { closeFile(*shared); });
    }

private:
    // The file is used by one thread at a time: the writer's, then (after waitForDone) the owner's.
    struct Shared {
        std::unique_ptr<QFile> file;
        std::atomic<qint64> pending{0};
        std::atomic<bool> failed{false};
        std::atomic<bool> abandoned{false};
        QMutex mutex;
        QString error;
    };
    static void fail(Shared& shared)
    {
        QMutexLocker lock(&shared.mutex);
        shared.error = shared.file->errorString();
        shared.failed = true;
    }
    static void closeFile(Shared& shared)
    {
        if (!shared.file->isOpen())
            return;
        if (!shared.file->flush() && !shared.failed)
            fail(shared);
        shared.file->close();
    }

    std::shared_ptr<Shared> m_shared;
    QThreadPool m_pool;
};

// The body of one reply as it arrives: a successful body goes into a private file beside the parked
// exports (written by a BodyWriter), an error body into memory (bounded). The file is removed when
// this goes, unless it was moved into an export's folder.
class ReceivedBody {
public:
    explicit ReceivedBody(const QString& folder)
        : m_path(folder + QStringLiteral("/.receiving-") + uuid::upper(uuid::make())),
          m_writer(std::make_unique<BodyWriter>(m_path))
    {
    }
    ReceivedBody(const ReceivedBody&) = delete;
    ReceivedBody& operator=(const ReceivedBody&) = delete;
    ~ReceivedBody()
    {
        m_writer.reset();
        if (!m_moved)
            QFile::remove(m_path);
    }

    // False while the writer is too far behind.
    bool canTake() const { return m_writer->pendingBytes() < maximumPendingBytes; }

    // Takes one piece of what the reply holds; a file that refused a write aborts the transfer.
    void take(QNetworkReply& reply)
    {
        if (writeFailed()) {
            if (reply.isRunning())
                reply.abort();
            return;
        }
        const QByteArray chunk = reply.read(takePieceBytes);
        if (chunk.isEmpty())
            return;
        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int code = status.isValid() ? status.toInt() : 0;
        if (code >= 200 && code <= 299) {
            writeDecoded(reply, chunk);
            return;
        }
        // An error body longer than an envelope is dropped unread; its status decides.
        if (m_errorBodyCut)
            return;
        if (m_errorBody.size() + chunk.size() > RailwayAPIClient::maximumErrorBodyBytes) {
            cutErrorBody(reply);
            return;
        }
        m_errorBody.append(chunk);
    }
    void cutErrorBody(QNetworkReply& reply)
    {
        m_errorBodyCut = true;
        m_errorBody = QByteArray();
        if (reply.isRunning())
            reply.abort();
    }
    bool errorBodyCut() const { return m_errorBodyCut; }

    // Whether the transfer was ended here for a coding that cannot be undone.
    bool codingRefused() const { return m_codingError.has_value(); }
    // Throws for a coding that could not be undone, or for an encoded body whose coding did not
    // come to its end (cut, whatever the transfer said); true when the coding's check sum proved
    // the body whole, false when it came as it is.
    bool wholeByItsCoding(const QByteArray& contentEncoding)
    {
        if (!m_codingChecked) {
            m_codingChecked = true;
            m_decoder = ContentDecoder::forCoding(contentEncoding);
        }
        if (m_codingError)
            throw *m_codingError;
        if (!m_decoder)
            return false;
        if (!m_decoder->ended())
            throw TransportError(TransportError::Kind::networkConnectionLost,
                                 QStringLiteral("the export's coding ended before its own end"));
        return true;
    }

    bool writeFailed() const { return m_writer->failed(); }
    FileSystemError writeError() const
    {
        return FileSystemError(FileSystemError::Operation::write, m_path, m_writer->error());
    }
    const QByteArray& errorBody() const { return m_errorBody; }
    // Every piece written and the file closed, on the writer's thread.
    QFuture<void> finishWriting() { return m_writer->finish(); }
    // Once written: whether the file is whole as its format tells, read off the main thread.
    QFuture<bool> isWhole(FileEndMark mark) const
    {
        return QtConcurrent::run([mark, path = m_path] { return fileAtPathIsWhole(mark, path); });
    }

    // Moves the received file to `target` (same file system: a rename, never a copy).
    void moveTo(const QString& target)
    {
        if (writeFailed())
            throw writeError();
        if (!QFile::rename(m_path, target))
            throw FileSystemError(FileSystemError::Operation::move, target);
        m_moved = true;
    }

private:
    // A body that came encoded all the same is undone as it comes (a piece at a time, in memory
    // bounded by the decoder's ratio).
    void writeDecoded(QNetworkReply& reply, const QByteArray& chunk)
    {
        if (m_codingError)
            return;
        if (!m_codingChecked) {
            m_codingChecked = true;
            try {
                m_decoder = ContentDecoder::forCoding(reply.rawHeader("Content-Encoding"));
            } catch (const TransportError& refused) {
                refuse(reply, refused);
                return;
            }
        }
        if (!m_decoder) {
            m_writer->write(chunk);
            return;
        }
        QByteArray decoded;
        if (!m_decoder->decode(chunk, decoded)) {
            refuse(reply, TransportError(TransportError::Kind::badServerResponse,
                                         QStringLiteral("the export's bytes are not of the coding it names")));
            return;
        }
        if (!decoded.isEmpty())
            m_writer->write(std::move(decoded));
    }
    void refuse(QNetworkReply& reply, TransportError error)
    {
        m_codingError = std::move(error);
        if (reply.isRunning())
            reply.abort();
    }

    QString m_path;
    std::unique_ptr<BodyWriter> m_writer;
    std::unique_ptr<ContentDecoder> m_decoder;
    bool m_codingChecked = false;
    std::optional<TransportError> m_codingError;
    QByteArray m_errorBody;
    bool m_errorBodyCut = false;
    bool m_moved = false;
};

// Whether a later turn is already asked for, and whether the call's own frame has taken over
// (after the reply's end it drains the rest itself).
struct DrainState {
    bool queued = false;
    bool handedOver = false;
};

// Takes one piece and, when more is buffered, comes back for the next one on a later turn of the
// event loop.
void continueDraining(QNetworkReply* reply, std::weak_ptr<ReceivedBody> weakBody, std::shared_ptr<DrainState> state)
{
    const auto target = weakBody.lock();
    if (!target || state->handedOver)
        return;
    const bool took = target->canTake();
    if (took)
        target->take(*reply);
    if (reply->bytesAvailable() <= 0 || target->writeFailed())
        return;
    state->queued = true;
    const auto again = [reply, weakBody, state] {
        state->queued = false;
        continueDraining(reply, weakBody, state);
    };
    // A writer that is behind gets a moment; otherwise the next piece comes on the next turn.
    if (took)
        QMetaObject::invokeMethod(reply, again, Qt::QueuedConnection);
    else
        QTimer::singleShot(2, reply, again);
}

struct Attempt {
    RailwayHTTPResponse response;
    std::optional<QString> transferContentType;
    std::shared_ptr<ReceivedBody> body;
    bool lengthHeld = false; // the body came to the length it announced
};

QCoro::Task<Attempt> receive(RailwayAPIClient client, QUrl url, QByteArray body, QString token,
                             std::chrono::milliseconds timeout, std::stop_token stop)
{
    Attempt result;
    result.body = std::make_shared<ReceivedBody>(exportParkingFolder());
    QNetworkRequest request = client.makeRequest(url, token, timeout);
    RailwayAPIClient::addJsonBodyHeaders(request, body);
    async::askForUnencodedBody(request);
    async::OwnedReply reply(client.session()->post(request, body));
    QNetworkReply* raw = reply.get();
    raw->setReadBufferSize(readBufferBytes);
    // Weak: a reply outliving this frame never keeps the file (or writes into it).
    const std::weak_ptr<ReceivedBody> weakBody = result.body;
    // One piece a turn; what is left waits for the next turn, so other work runs in between.
    auto drain = std::make_shared<DrainState>();
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, weakBody, drain] {
        if (!drain->queued)
            continueDraining(raw, weakBody, drain);
    });
    // A declared error body too long for an envelope is not waited for.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, weakBody] {
        if (const auto target = weakBody.lock(); target && RailwayAPIClient::errorBodyPastCap(*raw))
            target->cutErrorBody(*raw);
    });
    try {
        co_await async::finished(raw, stop);
    } catch (const TransportError&) {
        // The abort after a refused write reads as a transfer failure; the write is the cause.
        if (result.body->writeFailed())
            throw result.body->writeError();
        // Our own abort of an error body past its cap, or of a coding that cannot be undone, is no
        // failure of the transfer: the reply's checks come first.
        if (!result.body->errorBodyCut() && !result.body->codingRefused())
            throw;
    }
    drain->handedOver = true;
    while (raw->bytesAvailable() > 0 && !result.body->writeFailed()) {
        const bool took = result.body->canTake();
        if (took)
            result.body->take(*raw);
        co_await async::sleep(std::chrono::milliseconds(took ? 0 : 2), stop);
    }
    QFuture<void> written = result.body->finishWriting();
    co_await written;
    if (result.body->writeFailed())
        throw result.body->writeError();
    result.response = RailwayHTTPResponse::fromReply(*raw);
    result.response.errorBodyCut = result.body->errorBodyCut();
    result.lengthHeld = async::bodyLengthIsHeld(raw);
    const QVariant type = raw->header(QNetworkRequest::ContentTypeHeader);
    if (type.isValid() && !type.toString().isEmpty())
        result.transferContentType = type.toString();
    co_return result;
}

QString headerText(const QByteArray& value)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(value);
    return decoder.hasError() ? QString::fromLatin1(value) : text;
}

bool isSchemaVersionOne(const QByteArray& value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < value.size() && (value.at(i) == '+' || value.at(i) == '-')) {
        negative = value.at(i) == '-';
        ++i;
    }
    if (i == value.size())
        return false;
    for (qsizetype j = i; j < value.size(); ++j)
        if (value.at(j) < '0' || value.at(j) > '9')
            return false;
    while (i < value.size() - 1 && value.at(i) == '0')
        ++i;
    return !negative && value.sliced(i) == "1";
}

void failOnAnswerStatus(const Attempt& attempt)
{
    const QByteArray& data = attempt.body->errorBody();
    if (attempt.response.statusCode == 404) {
        std::optional<APIErrorEnvelope> envelope;
        try {
            envelope = RailwayAPIClient::decode<APIErrorEnvelope>(data);
        } catch (const DecodingError&) {
        }
        // The code as sent, its contract unchecked: "no_notes", "no_cards" and "not_found" have
        // texts of their own in the media model.
        if (envelope)
            throw RailwayClientError::server(envelope->error.code, envelope->error.message, envelope->error.retryable);
    }
    RailwayAPIClient::validateResponse(attempt.response, data);
    throw RailwayClientError::invalidResponse();
}

// A file is taken only when it is whole as its format tells, whatever its headers say: a length
// held proves only that the server's length was sent (a short one cuts the file), and a body
// without one rests on its transfer's end, which Qt 6.4 now and then reports for a cut. A format
// with no end mark of its own is taken only by its length.
QCoro::Task<void> checkWhole(std::shared_ptr<ReceivedBody> body, bool lengthHeld, std::optional<FileEndMark> endMark)
{
    if (!endMark) {
        if (lengthHeld)
            co_return;
        throw TransportError(TransportError::Kind::networkConnectionLost,
                             QStringLiteral("the export came without its length, and its format has no end mark"));
    }
    // Made outside the co_await: GCC 12 destroys a temporary awaited inside a condition too early.
    QFuture<bool> reading = body->isWhole(*endMark);
    if (!co_await reading)
        async::throwNotWhole(lengthHeld);
}

QCoro::Task<DownloadedExport> runDownload(RailwayAPIClient client, QString path, QByteArray body, QString suggested,
                                          std::optional<FileEndMark> endMark, std::chrono::milliseconds timeout,
                                          std::stop_token stop)
{
    const QString token = co_await client.accessToken()();
    if (stop.stop_requested())
        throw TaskCancelledError();
    if (token.isEmpty())
        throw RailwayClientError::unauthorized();
    const QUrl url = client.makeURL(path);
    Attempt attempt = co_await receive(client, url, body, token, timeout, stop);
    if (attempt.response.isHTTP && attempt.response.statusCode == 401) {
        attempt = Attempt{};
        const QString fresh = co_await client.refreshAccessToken()();
        if (stop.stop_requested())
            throw TaskCancelledError();
        if (fresh.isEmpty())
            throw RailwayClientError::unauthorized();
        attempt = co_await receive(client, url, body, fresh, timeout, stop);
    }
    if (stop.stop_requested())
        throw TaskCancelledError();
    if (!attempt.response.isHTTP)
        throw RailwayClientError::invalidResponse();
    if (!attempt.response.isSuccess())
        failOnAnswerStatus(attempt);

    RailwayAPIClient::checkAPIContractHeader(attempt.response);
    if (const auto endpoint = attempt.response.header("X-Tovan-Endpoint-Contract-Version"))
        if (*endpoint != "learning-export-v1")
            throw RailwayClientError::unsupportedAPIContract();
    const ExportReplyHeaders headers = checkExportHeaders(attempt.response);
    const bool proven = attempt.body->wholeByItsCoding(attempt.response.header("Content-Encoding").value_or(QByteArray()));
    co_await checkWhole(attempt.body, attempt.lengthHeld || proven, endMark);
    if (stop.stop_requested())
        throw TaskCancelledError();

    std::optional<QString> disposition;
    if (const auto value = attempt.response.header("Content-Disposition"))
        disposition = headerText(*value);
    const QString filename = exportFileNames::contentDispositionFileName(disposition, suggested);

    const QString folder = exportParkingFolder() + u'/' + uuid::upper(uuid::make());
    if (!files::ensurePrivateFolder(folder)) {
        files::removeFolder(folder);
        throw FileSystemError(FileSystemError::Operation::createFolder, folder);
    }
    const QString parked = folder + u'/' + filename;
    try {
        attempt.body->moveTo(parked);
    } catch (...) {
        files::removeFolder(folder);
        throw;
    }

    DownloadedExport result;
    result.temporaryFileURL = QUrl::fromLocalFile(parked);
    result.filename = filename;
    if (const auto type = attempt.response.header("Content-Type"))
        result.mimeType = headerText(*type);
    else if (attempt.transferContentType)
        result.mimeType = *attempt.transferContentType;
    else
        result.mimeType = QStringLiteral("application/octet-stream");
    result.snapshotAt = headers.snapshotAt;
    result.contentFingerprint = headers.contentFingerprint;
    co_return result;
}

// Notion's export and DOCX are ZIPs; Markdown is UTF-8 text, which tells only a cut inside a
// character.
std::optional<FileEndMark> studyGuideEndMark(StudyGuideExportFormat format)
{
    switch (format) {
    case StudyGuideExportFormat::pdf: return FileEndMark::pdf;
    case StudyGuideExportFormat::notion:
    case StudyGuideExportFormat::googleDocs: return FileEndMark::zip;
    case StudyGuideExportFormat::markdown: return FileEndMark::utf8Text;
    }
    return std::nullopt;
}

QCoro::Task<WorkspaceExportOptions> fetchOptions(RailwayAPIClient client, QUuid workspaceID, std::stop_token stop)
{
    const RailwayRequest request = railwayRequests::fetchExportOptions(workspaceID);
    WorkspaceExportOptions options = co_await perform<WorkspaceExportOptions>(client, request, std::move(stop));
    if (!options.isSupportedContract())
        throw RailwayClientError::unsupportedExportContract();
    co_return options;
}

} // namespace

QString exportParkingFolder()
{
    return files::temporaryFolder(QStringLiteral("TovanExports"));
}

namespace railwayRequests {
RailwayRequest fetchExportOptions(const QUuid& workspaceID)
{
    return {QStringLiteral("GET"), QStringLiteral("/v1/workspaces/") + pathID(workspaceID) + QStringLiteral("/exports/options"),
            std::nullopt, railwayTimeouts::standard};
}

RailwayRequest downloadStudyGuide(const QUuid& workspaceID, const StudyGuideExportRequest& request)
{
    return {QStringLiteral("POST"),
            QStringLiteral("/v1/workspaces/") + pathID(workspaceID) + QStringLiteral("/exports/study-guide"),
            RailwayAPIClient::encode(request), exportDownloadTimeout};
}

RailwayRequest downloadAnkiDeck(const QUuid& workspaceID, const AnkiExportRequest& request)
{
    return {QStringLiteral("POST"), QStringLiteral("/v1/workspaces/") + pathID(workspaceID) + QStringLiteral("/exports/anki"),
            RailwayAPIClient::encode(request), exportDownloadTimeout};
}
} // namespace railwayRequests

ExportReplyHeaders checkExportHeaders(const RailwayHTTPResponse& response)
{
    const auto schema = response.header("X-Tovan-Export-Schema-Version");
    const auto contract = response.header("X-Tovan-Export-Contract-Version");
    const auto renderer = response.header("X-Tovan-Export-Renderer-Version");
    const auto snapshot = response.header("X-Tovan-Export-Snapshot-At");
    const auto fingerprint = response.header("X-Tovan-Export-Content-Fingerprint");
    if (!schema || !contract || !renderer || !snapshot || !fingerprint)
        throw RailwayClientError::unsupportedExportContract();
    const QString snapshotText = QString::fromUtf8(*snapshot);
    std::optional<QDateTime> snapshotAt = iso8601::parseFractional(snapshotText);
    if (!snapshotAt)
        snapshotAt = iso8601::parse(snapshotText);
    const QString fingerprintText = QString::fromUtf8(*fingerprint);
    if (!isSchemaVersionOne(*schema) || !snapshotAt || QString::fromUtf8(*contract) != exportContract::contractVersion()
        || QString::fromUtf8(*renderer) != exportContract::rendererVersion()
        || !exportContract::isContentFingerprint(fingerprintText))
        throw RailwayClientError::unsupportedExportContract();
    return {*snapshotAt, fingerprintText};
}

QCoro::Task<WorkspaceExportOptions> fetchExportOptions(RailwayAPIClient client, QUuid workspaceID, std::stop_token stop)
{
    return fetchOptions(std::move(client), workspaceID, std::move(stop));
}

QCoro::Task<DownloadedExport> downloadStudyGuide(RailwayAPIClient client, QUuid workspaceID,
                                                 StudyGuideExportRequest request, std::stop_token stop)
{
    // Encoded before anything is sent: an encoding error ends the call here.
    const RailwayRequest r = railwayRequests::downloadStudyGuide(workspaceID, request);
    const QString suggested = exportFileNames::defaultStudyGuideFileName(QStringLiteral("tovan"), request.format);
    return runDownload(std::move(client), r.path, *r.body, suggested, studyGuideEndMark(request.format), r.timeout,
                       std::move(stop));
}

QCoro::Task<DownloadedExport> downloadAnkiDeck(RailwayAPIClient client, QUuid workspaceID, AnkiExportRequest request,
                                               std::stop_token stop)
{
    const RailwayRequest r = railwayRequests::downloadAnkiDeck(workspaceID, request);
    // A deck is a ZIP (an .apkg).
    return runDownload(std::move(client), r.path, *r.body, QStringLiteral("tovan.apkg"), FileEndMark::zip, r.timeout,
                       std::move(stop));
}

} // namespace tovan
