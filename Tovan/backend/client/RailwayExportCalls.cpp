#include "backend/client/RailwayExportCalls.h"

#include "backend/APIErrorEnvelope.h"
#include "backend/client/ExportFileNames.h"
#include "foundation/Async.h"
#include "foundation/FileSystemError.h"
#include "foundation/Iso8601.h"
#include "foundation/PrivateFiles.h"
#include "foundation/UuidText.h"

#include <QFile>
#include <QNetworkReply>
#include <QStringDecoder>

#include <memory>

namespace tovan {

namespace {

// How much of the reply Qt should buffer before we take it, and how much is written in one turn
// of the event loop: Qt can still hand over far more at once (a slow disk lets it pile up), and
// writing 100 MB in one go would hold up the main thread for a good part of a second.
constexpr qint64 readBufferBytes = 1 << 20;
constexpr qint64 writePieceBytes = 512 << 10;

// The body of one reply as it arrives: a successful body goes into a private file beside the parked
// exports, an error body into memory (bounded). The file is removed when this goes, unless it was
// moved into an export's folder.
class ReceivedBody {
public:
    explicit ReceivedBody(const QString& folder)
        : m_path(folder + QStringLiteral("/.receiving-") + uuid::upper(uuid::make())), m_file(m_path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !m_file.setPermissions(files::privateFile)) {
            const QString detail = m_file.errorString();
            m_file.remove();
            throw FileSystemError(FileSystemError::Operation::create, m_path, detail);
        }
    }
    ReceivedBody(const ReceivedBody&) = delete;
    ReceivedBody& operator=(const ReceivedBody&) = delete;
    ~ReceivedBody()
    {
        if (m_moved)
            return;
        m_file.close();
        QFile::remove(m_path);
    }

    // Takes one piece of what the reply holds; a file that refuses a write aborts the transfer.
    void take(QNetworkReply& reply)
    {
        if (m_writeFailed)
            return;
        const QByteArray chunk = reply.read(writePieceBytes);
        if (chunk.isEmpty())
            return;
        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int code = status.isValid() ? status.toInt() : 0;
        if (code >= 200 && code <= 299) {
            if (m_file.write(chunk) != chunk.size()) {
                m_writeFailed = true;
                m_writeError = m_file.errorString();
                reply.abort();
            }
            return;
        }
        // Only the start of an oversized error body is kept; it would not decode anyway.
        const qint64 room = RailwayAPIClient::maximumResponseBodyBytes - m_errorBody.size();
        if (room > 0)
            m_errorBody.append(chunk.left(room));
    }

    bool writeFailed() const { return m_writeFailed; }
    FileSystemError writeError() const
    {
        return FileSystemError(FileSystemError::Operation::write, m_path, m_writeError);
    }
    const QByteArray& errorBody() const { return m_errorBody; }

    void close()
    {
        if (!m_file.isOpen())
            return;
        if (!m_file.flush()) {
            m_writeFailed = true;
            m_writeError = m_file.errorString();
        }
        m_file.close();
    }

    // Moves the received file to `target` (same file system: a rename, never a copy).
    void moveTo(const QString& target)
    {
        close();
        if (m_writeFailed)
            throw writeError();
        if (!QFile::rename(m_path, target))
            throw FileSystemError(FileSystemError::Operation::move, target);
        m_moved = true;
    }

private:
    QString m_path;
    QFile m_file;
    QByteArray m_errorBody;
    bool m_writeFailed = false;
    QString m_writeError;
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
    target->take(*reply);
    if (reply->bytesAvailable() <= 0 || target->writeFailed())
        return;
    state->queued = true;
    QMetaObject::invokeMethod(
        reply,
        [reply, weakBody, state] {
            state->queued = false;
            continueDraining(reply, weakBody, state);
        },
        Qt::QueuedConnection);
}

struct Attempt {
    RailwayHTTPResponse response;
    std::optional<QString> transferContentType;
    std::shared_ptr<ReceivedBody> body;
};

QCoro::Task<Attempt> receive(RailwayAPIClient client, QUrl url, QByteArray body, QString token,
                             std::chrono::milliseconds timeout, std::stop_token stop)
{
    Attempt result;
    result.body = std::make_shared<ReceivedBody>(exportParkingFolder());
    QNetworkRequest request = client.makeRequest(url, token, timeout);
    RailwayAPIClient::addJsonBodyHeaders(request, body);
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
    try {
        co_await async::finished(raw, stop);
    } catch (const TransportError&) {
        // The abort after a refused write reads as a transfer failure; the write is the cause.
        if (result.body->writeFailed())
            throw result.body->writeError();
        throw;
    }
    drain->handedOver = true;
    while (raw->bytesAvailable() > 0 && !result.body->writeFailed()) {
        result.body->take(*raw);
        co_await async::sleep(std::chrono::milliseconds(0), stop);
    }
    result.body->close();
    if (result.body->writeFailed())
        throw result.body->writeError();
    result.response = RailwayHTTPResponse::fromReply(*raw);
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

QCoro::Task<DownloadedExport> runDownload(RailwayAPIClient client, QString path, QByteArray body, QString suggested,
                                          std::chrono::milliseconds timeout, std::stop_token stop)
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

QCoro::Task<DownloadedExport> downloadExport(RailwayAPIClient client, QString path, QByteArray body,
                                             QString suggestedFileName, std::chrono::milliseconds timeout,
                                             std::stop_token stop)
{
    return runDownload(std::move(client), std::move(path), std::move(body), std::move(suggestedFileName), timeout,
                       std::move(stop));
}

QCoro::Task<DownloadedExport> downloadStudyGuide(RailwayAPIClient client, QUuid workspaceID,
                                                 StudyGuideExportRequest request, std::stop_token stop)
{
    // Encoded before anything is sent: an encoding error ends the call here.
    const RailwayRequest r = railwayRequests::downloadStudyGuide(workspaceID, request);
    const QString suggested = exportFileNames::defaultStudyGuideFileName(QStringLiteral("tovan"), request.format);
    return runDownload(std::move(client), r.path, *r.body, suggested, r.timeout, std::move(stop));
}

QCoro::Task<DownloadedExport> downloadAnkiDeck(RailwayAPIClient client, QUuid workspaceID, AnkiExportRequest request,
                                               std::stop_token stop)
{
    const RailwayRequest r = railwayRequests::downloadAnkiDeck(workspaceID, request);
    return runDownload(std::move(client), r.path, *r.body, QStringLiteral("tovan.apkg"), r.timeout, std::move(stop));
}

} // namespace tovan
