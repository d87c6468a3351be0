/*
 * Carries the calls about sources: listing, uploading, importing, processing, reading, annotating,
 * linking and deleting them. The functions in railwayRequests build a request as a plain value,
 * the coroutines at the end send it and decode the reply, and the accept functions stand between a
 * decoded reply and the caller where a reply has to match its request. Two calls leave the common
 * perform path: the file upload streams a multipart form and handles its own token refresh, and
 * the content fetch takes the raw bytes so that it can move a large decode to a worker thread.
 */
#include "backend/client/RailwaySourceCalls.h"

#include "foundation/Async.h"
#include "foundation/UuidText.h"

#include <QCoro/QCoroFuture>
#include <QHostAddress>
#include <QIODevice>
#include <QNetworkReply>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <cstring>

namespace tovan {

namespace {
namespace sourcecalls_detail {

// A source's content past this many bytes of JSON is decoded on a worker: about 8 ms of decoding.
constexpr qsizetype workerDecodeBytes = 4 * 1024 * 1024;

// The tail is appended as it stands, without encoding, so it has to be Latin-1 and bring its own
// leading slash: "/detail" gives "/v1/sources/{id}/detail".
QString sourcePath(const QUuid& sourceID, const char* tail)
{
    return QStringLiteral("/v1/sources/") + pathID(sourceID) + QLatin1String(tail);
}

QString linkPath(const QUuid& notebookID)
{
    return QStringLiteral("/v1/notebooks/") + pathID(notebookID) + QStringLiteral("/sources/link");
}

// The listing and the file upload share this path and differ in method; the link import adds
// "/url" to it.
QString uploadPath(const QUuid& workspaceID)
{
    return QStringLiteral("/v1/workspaces/") + pathID(workspaceID) + QStringLiteral("/sources");
}

// Body for requests whose ids are all in the path, leaving just the contract fields to send.
QByteArray contractBody() { return RailwayAPIClient::encode(SourceContractRequest{}); }

RailwayRequest get(QString path, std::chrono::milliseconds timeout = railwayTimeouts::standard)
{
    return {QStringLiteral("GET"), std::move(path), std::nullopt, timeout};
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The form's parts read one after another. Random access with a known size, so the network
// layer reads it in small chunks as it sends (never buffering it whole) and sets its length.
class FormBody final : public QIODevice {
public:
    // The array holds implicitly shared QByteArrays, so building a body copies no file bytes and
    // the parts stay alive as long as the device does.
    explicit FormBody(const SourceUploadForm& form) : m_parts{form.head, form.file, form.tail}
    {
        for (const QByteArray& part : m_parts)
            m_size += part.size();
        // The device must be open before the network layer can read it. Unbuffered keeps QIODevice
        // from putting a buffer of its own between readData and the reader, since the parts are
        // already in memory.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Qt tracks a position only for random-access devices; pos() stays 0 on a sequential one, and
    // readData finds its place through pos().
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    // Maps the device position onto the three parts and fills as much of the buffer as they allow,
    // crossing part borders within one read. With parts of 100, 1000 and 20 bytes, position 90 and
    // room for 50, it takes the last 10 bytes of the first part and 40 of the second. At position
    // 1120 every part is skipped and it returns 0. QIODevice advances the position afterwards, so
    // this method must not.
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 skip = pos();
        qint64 copied = 0;
        for (const QByteArray& part : m_parts) {
            if (copied == maxSize)
                break;
            // Parts wholly before the position are passed over. An empty file also lands here, as
            // a skip of 0 is not below a size of 0, and the read goes straight on to the tail.
            if (skip >= part.size()) {
                skip -= part.size();
                continue;
            }
            const qint64 n = std::min<qint64>(part.size() - skip, maxSize - copied);
            std::memcpy(data + copied, part.constData() + skip, size_t(n));
            copied += n;
            // The offset applies to the first part read from; the following parts start at their
            // first byte.
            skip = 0;
        }
        return copied;
    }
    // The body is a read-only source, so a write reports failure.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::array<QByteArray, 3> m_parts;
    qint64 m_size = 0;
};

// Sends the form once and returns the raw reply without judging its status, because
// uploadSourceFile has to see a 401 itself. Each run makes a new FormBody, so a second attempt
// starts again at byte 0 while sharing the same file bytes.
QCoro::Task<RailwayResponse> postForm(RailwayAPIClient client, QUrl url, QString token, SourceUploadForm form,
                                      std::stop_token stop)
{
    QNetworkRequest request = client.makeRequest(url, token, railwayTimeouts::generation);
    request.setRawHeader("Content-Type", form.contentType());
    request.setRawHeader("X-Tovan-Request-Contract-Version", sourceContract::contractVersion().toUtf8());
    auto* body = new FormBody(form);
    async::OwnedReply reply(client.session()->post(request, body));
    body->setParent(reply.get()); // read until the reply ends, then gone with it
    co_return co_await RailwayAPIClient::receive(reply.get(), stop);
}

// Runs a request whose reply matters just for its success flag: a normal return means the change
// was confirmed, anything else throws. The parameters are taken by value so that they live in the
// coroutine frame, since perform takes references and the callers hand back the task without
// awaiting it.
QCoro::Task<void> performMutation(RailwayAPIClient client, RailwayRequest request, std::stop_token stop)
{
    const MutationResponse reply = co_await perform<MutationResponse>(client, request, std::move(stop));
    acceptMutation(reply);
}

} // namespace sourcecalls_detail
} // namespace

// ---- Acceptance -----------------------------------------------------------------------------------

void acceptSourceContract(qint64 schemaVersion, const QString& contractVersion)
{
    if (!sourceContract::isSupported(schemaVersion, contractVersion))
        throw RailwayClientError::unsupportedSourceIngestionContract();
}

// The client picks the operation id and expects the new source to carry that same id, which is how
// the reply is tied to this upload or import.
SourceDirectoryItem acceptSourceEnvelope(const SourceEnvelope& envelope, const QUuid& operationID)
{
    acceptSourceContract(envelope.schemaVersion, envelope.contractVersion);
    // QUuid compares values, so letter case in the reply does not matter.
    if (envelope.source.id != operationID)
        throw RailwayClientError::invalidResponse();
    return envelope.source;
}

void acceptMutation(const MutationResponse& response)
{
    // A change the backend says did not happen must not look done to the learner.
    if (!response.success)
        throw RailwayClientError::invalidResponse();
}

// Returns the confirmed ids without repeats, in the order of the reply. For A, B, C sent and B, A,
// B removed the result is B, A. The missing C is not an error, so a caller has to compare the
// result with what it sent; an id that was not sent refuses the whole reply.
QList<QUuid> acceptRemovedSources(const QList<QUuid>& removed, const QList<QUuid>& sent)
{
    const QSet<QUuid> asked(sent.begin(), sent.end());
    QSet<QUuid> seen;
    QList<QUuid> out;
    for (const QUuid& id : removed) {
        if (!asked.contains(id))
            throw RailwayClientError::invalidResponse();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        out.append(id);
    }
    return out;
}

void acceptSignedSourceURL(const QUrl& url, bool allowLoopbackHttp)
{
    // The link is later downloaded without credentials; anything but https to a real host is refused.
    const QString scheme = url.scheme().toLower();
    // A link without a host is refused whatever its scheme, and everything that does not return
    // inside this block falls through to the throw.
    if (url.isValid() && !url.host().isEmpty()) {
        if (scheme == u"https")
            return;
        if (allowLoopbackHttp && scheme == u"http" && sourcecalls_detail::isLoopbackHost(url.host()))
            return;
    }
    throw RailwayClientError::invalidResponse();
}

// ---- Requests -------------------------------------------------------------------------------------

namespace railwayRequests {

RailwayRequest workspaceSources(const QUuid& workspaceID)
{
    return sourcecalls_detail::get(sourcecalls_detail::uploadPath(workspaceID));
}

// The operation id travels in the body here, and importSourceURL later requires it as the id of
// the returned source.
RailwayRequest importSourceURL(const QString& link, const QUuid& workspaceID, const QUuid& operationID)
{
    SourceURLRequest body;
    body.operationId = operationID;
    body.url = link;
    return {QStringLiteral("POST"), sourcecalls_detail::uploadPath(workspaceID) + QStringLiteral("/url"),
            RailwayAPIClient::encode(body), railwayTimeouts::generation};
}

RailwayRequest processSource(const QUuid& sourceID, bool force)
{
    // The force choice goes into the query; the body is the same contract body in both cases.
    QString path = sourcecalls_detail::sourcePath(sourceID, "/process");
    if (force)
        path += QStringLiteral("?force=1");
    return {QStringLiteral("POST"), path, sourcecalls_detail::contractBody(), railwayTimeouts::sourceProcessing};
}

RailwayRequest deleteSources(const QList<QUuid>& sourceIDs)
{
    // The ids go in the body, so one request can cover many sources and the path names none of
    // them.
    DeleteSourcesRequest body;
    body.ids = sourceIDs;
    return {QStringLiteral("DELETE"), QStringLiteral("/v1/sources"), RailwayAPIClient::encode(body),
            railwayTimeouts::standard};
}

RailwayRequest sourceDetail(const QUuid& sourceID)
{
    return sourcecalls_detail::get(sourcecalls_detail::sourcePath(sourceID, "/detail"));
}

RailwayRequest sourceContent(const QUuid& sourceID)
{
    // A source's whole text: a file is uploaded at 32 MiB at most, and its text escaped as JSON can
    // take about twice that.
    RailwayRequest request =
        sourcecalls_detail::get(sourcecalls_detail::sourcePath(sourceID, "/content"), railwayTimeouts::generation);
    // The default limit from RailwayRequest would refuse a long text before decoding, so this
    // request raises its own.
    request.maximumAnswerBytes = RailwayAPIClient::maximumResponseBodyBytes;
    return request;
}

RailwayRequest signedSourceURL(const QUuid& sourceID)
{
    return sourcecalls_detail::get(sourcecalls_detail::sourcePath(sourceID, "/signed-url"));
}

RailwayRequest sourceAnnotations(const QUuid& sourceID)
{
    return sourcecalls_detail::get(sourcecalls_detail::sourcePath(sourceID, "/annotations"));
}

RailwayRequest sourceQuestions(const QUuid& sourceID)
{
    return sourcecalls_detail::get(sourcecalls_detail::sourcePath(sourceID, "/questions"));
}

RailwayRequest sourceCitations(const QUuid& sourceID)
{
    return sourcecalls_detail::get(sourcecalls_detail::sourcePath(sourceID, "/citations"));
}

RailwayRequest createSourceAnnotation(const QUuid& sourceID, const CreateSourceAnnotationRequest& body)
{
    return {QStringLiteral("POST"), sourcecalls_detail::sourcePath(sourceID, "/annotations"),
            RailwayAPIClient::encode(body), railwayTimeouts::standard};
}

RailwayRequest updateSourceAnnotation(const QUuid& sourceID, const QUuid& annotationID,
                                      const UpdateSourceAnnotationRequest& body)
{
    // This tail ends in a slash because the annotation id follows it directly.
    return {QStringLiteral("PATCH"), sourcecalls_detail::sourcePath(sourceID, "/annotations/") + pathID(annotationID),
            RailwayAPIClient::encode(body), railwayTimeouts::standard};
}

RailwayRequest deleteSourceAnnotation(const QUuid& sourceID, const QUuid& annotationID)
{
    return {QStringLiteral("DELETE"), sourcecalls_detail::sourcePath(sourceID, "/annotations/") + pathID(annotationID),
            sourcecalls_detail::contractBody(), railwayTimeouts::standard};
}

RailwayRequest linkSourceToNotebook(const QUuid& sourceID, const QUuid& notebookID)
{
    LinkSourceRequest body;
    body.sourceId = sourceID;
    return {QStringLiteral("PATCH"), sourcecalls_detail::linkPath(notebookID), RailwayAPIClient::encode(body),
            railwayTimeouts::standard};
}

RailwayRequest unlinkSourceFromNotebook(const QUuid& sourceID, const QUuid& notebookID)
{
    // Linking and unlinking share path, body and timeout and differ in method alone, so a change
    // to the link request also changes this one.
    RailwayRequest request = linkSourceToNotebook(sourceID, notebookID);
    request.method = QStringLiteral("DELETE");
    return request;
}

RailwayRequest topicPrinciples(const QUuid& sourceID, const QUuid& topicID)
{
    // Gets the 180 s generation limit, whereas the notebook request below keeps the standard 70 s.
    return {QStringLiteral("POST"),
            sourcecalls_detail::sourcePath(sourceID, "/topics/") + pathID(topicID) + QStringLiteral("/principles"),
            sourcecalls_detail::contractBody(), railwayTimeouts::generation};
}

RailwayRequest topicNotebook(const QUuid& sourceID, const QUuid& topicID)
{
    return {QStringLiteral("POST"),
            sourcecalls_detail::sourcePath(sourceID, "/topics/") + pathID(topicID) + QStringLiteral("/notebook"),
            sourcecalls_detail::contractBody(), railwayTimeouts::standard};
}

} // namespace railwayRequests

// ---- Multipart form -------------------------------------------------------------------------------

QString SourceUploadForm::sanitisedFileName(const QString& fileName)
{
    // The name is placed inside a quoted header value, where a quote would end the value and a
    // line break would end the header line. Each such character becomes one dash, so the length
    // stays the same: a"b.pdf turns into a-b.pdf. Other characters are kept and later written as
    // UTF-8.
    QString out = fileName;
    for (QChar& c : out)
        if (c == u'"' || c == u'\r' || c == u'\n')
            c = u'-';
    return out;
}

// Lays the form out as head, file and tail, with the file's bytes kept apart so that they need not
// be copied into one large buffer. The same arguments give the same bytes, as the boundary comes
// from boundaryID.
SourceUploadForm SourceUploadForm::make(const QByteArray& fileData, const QString& fileName, const QString& mimeType,
                                        const QUuid& operationID, const QUuid& boundaryID)
{
    SourceUploadForm form;
    // The boundary must not occur inside the file's bytes, or the form would be split there; a
    // fresh UUID for each upload makes such a clash practically impossible.
    form.boundary = "Tovan-" + uuid::upper(boundaryID).toUtf8();
    const QByteArray crlf("\r\n");
    const QByteArray open = "--" + form.boundary + crlf;
    // Appends one text field: delimiter line, disposition header, the blank line that ends the
    // headers, then the value. The line break after the value belongs to the delimiter that
    // follows, not to the value.
    const auto field = [&](const char* name, const QByteArray& value) {
        form.head += open;
        form.head += QByteArray("Content-Disposition: form-data; name=\"") + name + "\"" + crlf;
        form.head += crlf;
        form.head += value + crlf;
    };
    field("operationId", uuid::lower(operationID).toUtf8());
    field("contractVersion", sourceContract::contractVersion().toUtf8());
    field("schemaVersion", "1");
    form.head += open;
    form.head += "Content-Disposition: form-data; name=\"file\"; filename=\"" + sanitisedFileName(fileName).toUtf8()
                 + "\"" + crlf;
    form.head += "Content-Type: " + mimeType.toUtf8() + crlf;
    // This blank line ends the headers of the file part, and the file's first byte must come right
    // after it, so nothing may be appended to the head from here on.
    form.head += crlf;
    form.file = fileData; // shared, not copied
    // The leading line break is part of the closing delimiter, so the file arrives without extra
    // bytes at its end. The two dashes after the boundary mark the end of the whole form.
    form.tail = crlf + "--" + form.boundary + "--" + crlf;
    return form;
}

// ---- Calls ----------------------------------------------------------------------------------------

QCoro::Task<SourceDirectorySnapshot> fetchWorkspaceSources(RailwayAPIClient client, QUuid workspaceID,
                                                           std::stop_token stop)
{
    const SourceDirectorySnapshot snapshot = co_await perform<SourceDirectorySnapshot>(
        client, railwayRequests::workspaceSources(workspaceID), std::move(stop));
    // The contract is checked before the workspace, so a reply in an unsupported version is
    // reported as that and not as an invalid one.
    acceptSourceContract(snapshot.schemaVersion, snapshot.contractVersion);
    // Another workspace's sources must never be shown as this one's.
    if (snapshot.workspaceID != workspaceID)
        throw RailwayClientError::invalidResponse();
    co_return snapshot;
}

QCoro::Task<SourceDirectoryItem> uploadSourceFile(RailwayAPIClient client, QByteArray fileData, QString fileName,
                                                  QString mimeType, QUuid workspaceID, QUuid operationID,
                                                  std::stop_token stop)
{
    const SourceUploadForm form = SourceUploadForm::make(fileData, fileName, mimeType, operationID, uuid::make());
    fileData = QByteArray(); // the form holds the only copy for the length of the call
    const QUrl url = client.makeURL(sourcecalls_detail::uploadPath(workspaceID));
    const QString token = co_await client.accessToken()();
    // Cancellation is looked at before the token: a call stopped during the wait ends as cancelled
    // even if the token came back empty, and no upload starts.
    if (stop.stop_requested())
        throw TaskCancelledError();
    // Without a token the file is not sent at all.
    if (token.isEmpty())
        throw RailwayClientError::unauthorized();
    RailwayResponse reply = co_await sourcecalls_detail::postForm(client, url, token, form, stop);
    if (reply.response.isHTTP && reply.response.statusCode == 401) {
        // One refresh, then the same boundary and bytes once more; a second 401 is not refreshed.
        const QString fresh = co_await client.refreshAccessToken()();
        if (stop.stop_requested())
            throw TaskCancelledError();
        if (fresh.isEmpty())
            throw RailwayClientError::unauthorized();
        reply = co_await sourcecalls_detail::postForm(client, url, fresh, form, stop);
    }
    // Both attempts meet here, so a 401 on the second one goes through the same validation as any
    // other status. Validation comes before decoding because an error reply need not hold a source
    // envelope.
    RailwayAPIClient::validateResponse(reply.response, reply.data);
    const SourceEnvelope envelope = RailwayAPIClient::decode<SourceEnvelope>(reply.data);
    co_return acceptSourceEnvelope(envelope, operationID);
}

QCoro::Task<SourceDirectoryItem> importSourceURL(RailwayAPIClient client, QString link, QUuid workspaceID,
                                                 QUuid operationID, std::stop_token stop)
{
    const RailwayRequest request = railwayRequests::importSourceURL(link, workspaceID, operationID);
    const SourceEnvelope envelope = co_await perform<SourceEnvelope>(client, request, std::move(stop));
    co_return acceptSourceEnvelope(envelope, operationID);
}

QCoro::Task<SourceProcessingResponse> processSource(RailwayAPIClient client, QUuid sourceID, bool force,
                                                    std::stop_token stop)
{
    const SourceProcessingResponse reply = co_await perform<SourceProcessingResponse>(
        client, railwayRequests::processSource(sourceID, force), std::move(stop));
    acceptSourceContract(reply.schemaVersion, reply.contractVersion);
    co_return reply;
}

QCoro::Task<QList<QUuid>> deleteSources(RailwayAPIClient client, QList<QUuid> sourceIDs, std::stop_token stop)
{
    // With nothing to delete the call finishes at once, without a request.
    if (sourceIDs.isEmpty())
        co_return QList<QUuid>{};
    const DeleteSourcesResponse reply =
        co_await perform<DeleteSourcesResponse>(client, railwayRequests::deleteSources(sourceIDs), std::move(stop));
    // The list was taken by value, so it is still there to check against after the wait.
    co_return acceptRemovedSources(reply.removedIds, sourceIDs);
}

QCoro::Task<SourceDetail> fetchSourceDetail(RailwayAPIClient client, QUuid sourceID, std::stop_token stop)
{
    const SourceDetail detail =
        co_await perform<SourceDetail>(client, railwayRequests::sourceDetail(sourceID), std::move(stop));
    acceptSourceContract(detail.schemaVersion, detail.contractVersion);
    co_return detail;
}

QCoro::Task<SourceReaderContent> fetchSourceContent(RailwayAPIClient client, QUuid sourceID, std::stop_token stop)
{
    const RailwayRequest request = railwayRequests::sourceContent(sourceID);
    // Uses send instead of perform because the size of the raw reply decides where it is decoded;
    // status validation and decoding therefore have to be done here.
    RailwayResponse reply = co_await client.send(request.path, request.method, request.body, request.timeout, stop,
                                                 request.maximumAnswerBytes);
    RailwayAPIClient::validateResponse(reply.response, reply.data);
    // Exactly 4 MiB still decodes in place; one byte more goes to the worker.
    if (reply.data.size() <= sourcecalls_detail::workerDecodeBytes)
        co_return RailwayAPIClient::decode<SourceReaderContent>(reply.data);
    // A whole source's text decodes in a tenth of a second and more past a few megabytes: on a
    // worker, its failure carried back to be thrown here.
    using Decoded = std::variant<SourceReaderContent, std::exception_ptr>;
    // The bytes are shared with the worker, not moved inside the awaited expression (which GCC 12
    // destroys twice in a coroutine).
    QFuture<Decoded> decoding = QtConcurrent::run([data = reply.data]() -> Decoded {
        // The exception is caught on the worker so that it keeps its type: one not derived from
        // QException would otherwise come out of the future as QUnhandledException, and callers
        // could not catch it as the decoding error it is.
        try {
            return RailwayAPIClient::decode<SourceReaderContent>(data);
        } catch (...) {
            return std::current_exception();
        }
    });
    // Gives up this side's reference, so the worker's capture keeps the bytes alive and they need
    // not outlast the decoding because of this frame.
    reply.data = QByteArray();
    const Decoded decoded = co_await decoding;
    // A decoding failure is reported ahead of a cancellation. The running decode does not look at
    // the stop token, so a stop requested meanwhile takes effect only after it ends, and its
    // result is then dropped.
    if (const auto* error = std::get_if<std::exception_ptr>(&decoded))
        std::rethrow_exception(*error);
    if (stop.stop_requested())
        throw TaskCancelledError();
    co_return std::get<SourceReaderContent>(decoded);
}

QCoro::Task<QUrl> fetchSignedSourceURL(RailwayAPIClient client, QUuid sourceID, bool allowLoopbackHttp,
                                       std::stop_token stop)
{
    const SignedSourceURLResponse reply =
        co_await perform<SignedSourceURLResponse>(client, railwayRequests::signedSourceURL(sourceID), std::move(stop));
    // The check comes before the return, so a refused link reaches the caller as an exception and
    // not as a URL.
    acceptSignedSourceURL(reply.signedUrl, allowLoopbackHttp);
    co_return reply.signedUrl;
}

QCoro::Task<QList<SourceAnnotation>> fetchSourceAnnotations(RailwayAPIClient client, QUuid sourceID,
                                                            std::stop_token stop)
{
    const SourceAnnotationsResponse reply = co_await perform<SourceAnnotationsResponse>(
        client, railwayRequests::sourceAnnotations(sourceID), std::move(stop));
    co_return reply.annotations;
}

QCoro::Task<QList<SourceQuestionAnchor>> fetchSourceQuestions(RailwayAPIClient client, QUuid sourceID,
                                                              std::stop_token stop)
{
    const SourceQuestionsResponse reply =
        co_await perform<SourceQuestionsResponse>(client, railwayRequests::sourceQuestions(sourceID), std::move(stop));
    co_return reply.questions;
}

QCoro::Task<QList<SourceAnswerCitation>> fetchSourceCitations(RailwayAPIClient client, QUuid sourceID,
                                                              std::stop_token stop)
{
    const SourceCitationsResponse reply =
        co_await perform<SourceCitationsResponse>(client, railwayRequests::sourceCitations(sourceID), std::move(stop));
    co_return reply.citations;
}

QCoro::Task<void> deleteSourceAnnotation(RailwayAPIClient client, QUuid sourceID, QUuid annotationID,
                                         std::stop_token stop)
{
    // A plain function, not a coroutine: it builds the request from its parameters and moves
    // everything into performMutation, whose frame then owns it, so the returned task does not
    // depend on this function's locals.
    return sourcecalls_detail::performMutation(std::move(client),
                                               railwayRequests::deleteSourceAnnotation(sourceID, annotationID),
                                               std::move(stop));
}

QCoro::Task<void> linkSourceToNotebook(RailwayAPIClient client, QUuid sourceID, QUuid notebookID, std::stop_token stop)
{
    return sourcecalls_detail::performMutation(std::move(client),
                                               railwayRequests::linkSourceToNotebook(sourceID, notebookID),
                                               std::move(stop));
}

QCoro::Task<void> unlinkSourceFromNotebook(RailwayAPIClient client, QUuid sourceID, QUuid notebookID,
                                           std::stop_token stop)
{
    // A reply with success false throws here as well, so a caller may drop the link from its own
    // state once the task completes normally.
    return sourcecalls_detail::performMutation(std::move(client),
                                               railwayRequests::unlinkSourceFromNotebook(sourceID, notebookID),
                                               std::move(stop));
}

QCoro::Task<QList<SourcePrinciple>> generateTopicPrinciples(RailwayAPIClient client, QUuid sourceID, QUuid topicID,
                                                            std::stop_token stop)
{
    const SourcePrinciplesResponse reply = co_await perform<SourcePrinciplesResponse>(
        client, railwayRequests::topicPrinciples(sourceID, topicID), std::move(stop));
    // Hands on the list alone; an empty one is returned as it is and not treated as an error.
    co_return reply.principles;
}

QCoro::Task<SourceNotebookSummary> createTopicNotebook(RailwayAPIClient client, QUuid sourceID, QUuid topicID,
                                                       std::stop_token stop)
{
    const SourceTopicNotebookResponse reply = co_await perform<SourceTopicNotebookResponse>(
        client, railwayRequests::topicNotebook(sourceID, topicID), std::move(stop));
    co_return reply.notebook;
}

} // namespace tovan
