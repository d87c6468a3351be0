/*
 * Reads HTTP/1.1 requests from local sockets, records them and writes scripted replies, good or
 * deliberately broken. Bytes collect in a buffer per connection; onReadyRead() cuts whole requests
 * from it, and answer() asks replyFor() for the reply and sends it at once, after a delay, or
 * piece by piece through writeChunks(). The connection's `replying` flag holds back its next
 * buffered request until the current reply is finished. Everything runs from the event loop, so a
 * test must keep that loop turning, as the two wait methods do.
 */
#include "FakeHttpServer.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace tovan::test {

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QList<QByteArray> RecordedRequest::headerNames() const
{
    QList<QByteArray> out;
    for (const auto& [k, v] : headers)
        out.append(k.toLower());
    return out;
}

FakeReply FakeReply::json(int status, const QByteArray& body)
{
    FakeReply r;
    r.status = status;
    r.body = body;
    r.header("Content-Type", "application/json");
    return r;
}

FakeReply FakeReply::text(int status, const QByteArray& body, const QByteArray& contentType)
{
    FakeReply r;
    r.status = status;
    r.body = body;
    r.header("Content-Type", contentType);
    return r;
}

// The piece size is rounded up so there are never more than four: 10 bytes give (10 + 3) / 4 = 3
// and go out as 3, 3, 3 and 1.
FakeReply& FakeReply::inPiecesWithoutLength(const QByteArray& body, UnannouncedEnd end)
{
    const qsizetype piece = std::max<qsizetype>(1, (body.size() + 3) / 4);
    for (qsizetype at = 0; at < body.size(); at += piece)
        chunks.append({body.mid(at, piece), 0});
    chunkedEncoding = end != UnannouncedEnd::close;
    closeBeforeLastChunk = end == UnannouncedEnd::closeBeforeLastChunk;
    return *this;
}

FakeReply FakeReply::eventStream(QList<Chunk> chunks, int status)
{
    FakeReply r;
    r.status = status;
    r.chunks = std::move(chunks);
    r.header("Content-Type", "text/event-stream");
    r.header("Cache-Control", "no-cache");
    return r;
}

FakeReply FakeReply::dropped()
{
    FakeReply r;
    r.drop = true;
    return r;
}

// Lambdas and timers hold plain pointers to this, so it stays in m_connections until the server is
// destroyed, even after its socket has gone. `socket` turns null by itself once the socket is
// deleted.
struct FakeHttpServer::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    // Set from the moment a reply is chosen until it is finished; later requests wait in `buffer`
    // meanwhile.
    bool replying = false;
    // Set before the server itself ends the connection, so that the close is not counted as the
    // client's.
    bool closeRequested = false;
};

FakeHttpServer::FakeHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
}

FakeHttpServer::~FakeHttpServer()
{
    for (Connection* c : m_connections) {
        if (c->socket) {
            // Must come before abort(), which emits disconnected() and would run the handler that
            // uses `c`.
            c->socket->disconnect(this);
            c->socket->abort();
        }
        delete c;
    }
}

// Port 0 lets the system pick a free port, so port() and the URLs mean something only after this
// succeeds.
bool FakeHttpServer::listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
quint16 FakeHttpServer::port() const { return m_server.serverPort(); }
QUrl FakeHttpServer::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port())); }
QUrl FakeHttpServer::url(const QString& pathAndQuery) const
{
    return QUrl(baseUrl().toString() + pathAndQuery);
}

// Routes are searched in the order added: of two for the same method and path, the first answers
// until reset().
void FakeHttpServer::route(const QByteArray& method, const QByteArray& path, Handler handler)
{
    m_routes.append({{method, path}, std::move(handler)});
}

void FakeHttpServer::route(const QByteArray& method, const QByteArray& path, FakeReply reply)
{
    route(method, path, [reply](const RecordedRequest&) { return reply; });
}

void FakeHttpServer::enqueue(FakeReply reply) { m_queue.append(std::move(reply)); }
void FakeHttpServer::setFallback(Handler handler) { m_fallback = std::move(handler); }

// Clears the script and the records only: the server goes on listening, and open connections and
// replies under way are left alone.
void FakeHttpServer::reset()
{
    m_routes.clear();
    m_queue.clear();
    m_fallback = nullptr;
    m_requests.clear();
    m_clientClosedDuringReply = 0;
}

// `count` is the total since the last reset(), not the number still to come. Events are processed
// while waiting, since a blocking wait on this thread would stop the server too.
bool FakeHttpServer::waitForRequests(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (requestCount() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return requestCount() >= count;
}

bool FakeHttpServer::waitForClientClose(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_clientClosedDuringReply == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_clientClosedDuringReply > 0;
}

void FakeHttpServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so all are taken.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto* c = new Connection{socket, {}, false, false};
        m_connections.append(c);
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { onReadyRead(c); });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] {
            // A client that leaves during the delay before the status line, or during a reply held
            // open, counts as well.
            if (c->replying && !c->closeRequested) {
                ++m_clientClosedDuringReply;
                Q_EMIT clientClosed();
            }
            c->replying = false;
            if (c->socket)
                c->socket->deleteLater();
        });
    }
}

// Runs on new bytes and again after a finished reply, when the next request may already be in the
// buffer. An incomplete request is left there untouched and parsed from its start next time.
void FakeHttpServer::onReadyRead(Connection* c)
{
    if (!c->socket)
        return;
    c->buffer.append(c->socket->readAll());
    for (;;) {
        if (c->replying)
            return; // one request at a time per connection
        const qsizetype headerEnd = c->buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = c->buffer.left(headerEnd);
        const QList<QByteArray> lines = head.split('\n');
        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        const qsizetype q = request.target.indexOf('?');
        // Tells "/a?" from "/a": both have an empty query.
        request.hasQuery = q >= 0;
        request.path = q >= 0 ? request.target.left(q) : request.target;
        request.query = q >= 0 ? request.target.mid(q + 1) : QByteArray();
        qsizetype contentLength = 0;
        bool chunked = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
            if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0 && value.toLower().contains("chunked"))
                chunked = true;
        }
        qsizetype consumed = headerEnd + 4;
        // Chunked encoding wins over any Content-Length. For "5\r\nhello\r\n0\r\n\r\n", counted
        // from 0, the first size line ends at 1, the data starts at 3 and the next chunk at 1 + 2
        // + 5 + 2 = 10; the zero size line ends at 11, and the request at 15.
        if (chunked) {
            // Decode a chunked request body; wait for more bytes when incomplete.
            QByteArray body;
            qsizetype pos = consumed;
            bool complete = false;
            for (;;) {
                const qsizetype lineEnd = c->buffer.indexOf("\r\n", pos);
                if (lineEnd < 0)
                    break;
                bool ok = false;
                const qsizetype size = c->buffer.mid(pos, lineEnd - pos).trimmed().toLongLong(&ok, 16);
                if (!ok)
                    break;
                // The chunk counts only once its data and the line end after it are both there.
                if (c->buffer.size() < lineEnd + 2 + size + 2)
                    break;
                if (size == 0) {
                    pos = lineEnd + 4;
                    complete = true;
                    break;
                }
                body.append(c->buffer.mid(lineEnd + 2, size));
                pos = lineEnd + 2 + size + 2;
            }
            if (!complete)
                return;
            request.body = body;
            consumed = pos;
        } else {
            if (c->buffer.size() < consumed + contentLength)
                return;
            request.body = c->buffer.mid(consumed, contentLength);
            consumed += contentLength;
        }
        c->buffer.remove(0, consumed);
        // Recorded before the reply is chosen, so a handler already finds its own request in
        // requests().
        m_requests.append(request);
        Q_EMIT requestReceived();
        answer(c, request);
    }
}

// Routes come first and do not use up the queue; the fallback is asked only when the queue is
// empty.
FakeReply FakeHttpServer::replyFor(const RecordedRequest& request)
{
    for (const auto& [key, handler] : m_routes)
        if (key.first == request.method && key.second == request.path)
            return handler(request);
    if (!m_queue.isEmpty())
        return m_queue.takeFirst();
    if (m_fallback)
        return m_fallback(request);
    return FakeReply::text(404, "no route");
}

void FakeHttpServer::answer(Connection* c, const RecordedRequest& request)
{
    // Chosen now, even when delayMs puts off the sending: a reply queued later cannot change it.
    FakeReply reply = replyFor(request);
    c->replying = true;
    QPointer<QTcpSocket> socket = c->socket;
    // Captures copies, because a timer may run it after answer() has returned and the client has
    // gone.
    auto send = [this, socket, reply, c]() {
        if (!socket)
            return;
        if (reply.drop) {
            c->closeRequested = true;
            socket->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
        for (const auto& [k, v] : reply.headers)
            out += k + ": " + v + "\r\n";
        // A streamed reply sends its chunks and ignores `body`.
        const bool streamed = !reply.chunks.isEmpty() || reply.holdOpen;
        if (!streamed) {
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
            socket->write(out);
            c->replying = false;
            // A following request on the same connection may already be buffered.
            QMetaObject::invokeMethod(this, [this, c] { onReadyRead(c); }, Qt::QueuedConnection);
            return;
        }
        if (reply.chunkedEncoding)
            out += "Transfer-Encoding: chunked\r\n";
        else
            out += "Connection: close\r\n";
        out += "\r\n";
        socket->write(out);
        // Pushes the headers out before any delay of the first piece.
        socket->flush();
        writeChunks(socket, reply, 0, c);
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, send);
    else
        send();
}

// Writes one piece per call and schedules the next with index + 1; it stops quietly once the
// client has gone.
void FakeHttpServer::writeChunks(QPointer<QTcpSocket> socket, FakeReply reply, int index, Connection* c)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (index >= reply.chunks.size()) {
        // `replying` stays set, so later requests on this connection are not read.
        if (reply.holdOpen)
            return;
        if (reply.chunkedEncoding && !reply.closeBeforeLastChunk) {
            socket->write("0\r\n\r\n");
            c->replying = false;
            QMetaObject::invokeMethod(this, [this, c] { onReadyRead(c); }, Qt::QueuedConnection);
        } else {
            // Set first, as disconnected() may come during the calls below.
            c->closeRequested = true;
            socket->flush();
            socket->disconnectFromHost();
        }
        return;
    }
    const FakeReply::Chunk chunk = reply.chunks.at(index);
    auto writeOne = [this, socket, reply, index, c, chunk] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        // The size line is hexadecimal: 26 bytes are announced as "1a".
        if (reply.chunkedEncoding && !chunk.unframed)
            socket->write(QByteArray::number(chunk.data.size(), 16) + "\r\n" + chunk.data + "\r\n");
        else
            socket->write(chunk.data);
        socket->flush();
        writeChunks(socket, reply, index + 1, c);
    };
    // Even without a delay the next piece goes through the event loop, so a client's close can be
    // noticed between pieces.
    if (chunk.delayMs > 0)
        QTimer::singleShot(chunk.delayMs, this, writeOne);
    else
        QMetaObject::invokeMethod(this, writeOne, Qt::QueuedConnection);
}

} // namespace tovan::test
