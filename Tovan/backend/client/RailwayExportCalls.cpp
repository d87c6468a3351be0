#include "backend/client/RailwayExportCalls.h"

#include "backend/APIErrorEnvelope.h"
#include "backend/client/ExportFileNames.h"
#include "foundation/Async.h"
#include "foundation/FileEndMarks.h"
#include "foundation/FileSystemError.h"
#include "foundation/Iso8601.h"
#include "foundation/PrivateFiles.h"
#include "foundation/UuidText.h"
#include "foundation/WholeDownload.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QNetworkReply>
#include <QStringDecoder>

#include <memory>

namespace tovan {

namespace {

// Pieces waiting for the intake beyond this: nothing more is taken from the reply until it catches
// up (Qt then stops reading the socket), so memory stays bounded.
constexpr qint64 maximumPendingBytes = 8 << 20;

// The body of one reply as it arrives: a successful body is undone and written into a private file
// beside the parked exports by a download intake, off the main thread; an error body goes into
// memory (bounded). The file is removed when this goes, unless it was moved into an export's folder.
class ReceivedBody : public download::ReplyBodyTaker {
public:
    explicit ReceivedBody(const QString& folder)
        : m_path(folder + QStringLiteral("/.receiving-") + uuid::upper(uuid::make())),
          m_intake(download::DownloadIntake::intoFile(m_path, exportMaximumBytes))
    {
    }
    ReceivedBody(const ReceivedBody&) = delete;
    ReceivedBody& operator=(const ReceivedBody&) = delete;
    ~ReceivedBody() override
    {
        m_intake.reset();
        if (!m_moved)
            QFile::remove(m_path);
    }

    bool canTake() const override { return m_intake->pendingBytes() < maximumPendingBytes; }
    bool hasStopped() const override { return m_intake->failed(); }

    // Takes one piece of what the reply holds.
    void take(QNetworkReply& reply) override
    {
        const QByteArray chunk = reply.read(download::replyPieceBytes);
        if (chunk.isEmpty())
            return;
        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int code = status.isValid() ? status.toInt() : 0;
        if (code >= 200 && code <= 299) {
            if (!m_codingGiven) {
                m_codingGiven = true;
                m_intake->setCoding(reply.rawHeader("Content-Encoding"));
            }
            m_intake->take(chunk);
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

    // Whether the transfer was ended here for a body that cannot be kept whatever else comes (its
    // coding not undone, or past the most an export may be): the reply's checks come first.
    bool refused() const { return m_intake->failed() && !m_intake->writeFailed(); }
    bool writeFailed() const { return m_intake->writeFailed(); }
    [[noreturn]] void throwFailure() const { std::rethrow_exception(m_intake->failure()); }
    const QByteArray& errorBody() const { return m_errorBody; }
    // Every piece undone and written, the file closed and judged, off the main thread.
    QFuture<std::exception_ptr> finish(bool lengthHeld, std::optional<FileEndMark> format)
    {
        return m_intake->finish(lengthHeld, format);
    }

    // Moves the received file to `target` (same file system: a rename, never a copy).
    void moveTo(const QString& target)
    {
        if (!QFile::rename(m_path, target))
            throw FileSystemError(FileSystemError::Operation::move, target);
        m_moved = true;
    }

private:
    QString m_path;
    std::unique_ptr<download::DownloadIntake> m_intake;
    bool m_codingGiven = false;
    QByteArray m_errorBody;
    bool m_errorBodyCut = false;
    bool m_moved = false;
};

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
    // Weak: a reply outliving this frame never keeps the file (or writes into it).
    const std::weak_ptr<ReceivedBody> weakBody = result.body;
    download::ReplyDrain drain(raw, weakBody);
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
            result.body->throwFailure();
        // Our own abort of an error body past its cap, or of a body that cannot be kept, is no
        // failure of the transfer: the reply's checks come first.
        if (!result.body->errorBodyCut() && !result.body->refused())
            throw;
    }
    co_await drain.drainRest(stop);
    if (result.body->writeFailed())
        result.body->throwFailure();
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
    // Made outside the co_await: GCC 12 destroys a temporary awaited inside a condition too early.
    QFuture<std::exception_ptr> judging = attempt.body->finish(attempt.lengthHeld, endMark);
    if (const std::exception_ptr refused = co_await judging)
        std::rethrow_exception(refused);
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

// Notion's export and DOCX are ZIPs; Markdown is UTF-8 text.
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
