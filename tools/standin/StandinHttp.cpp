/*
 * Takes HTTP/1.1 requests from local sockets, one per connection, and writes the answers. accept()
 * gives each socket an entry in m_arriving, and readFrom() adds bytes to it on each readyRead
 * until head and body are whole. The entry is then removed and the handler gets an exchange,
 * through which it answers at once or as a chunked stream. m_open and m_buffered hold the totals
 * the limits are checked against, so entries must leave through forget(), which keeps the byte
 * count right.
 */
#include "StandinHttp.h"

#include <QHostAddress>
#include <QTimer>
#include <QUrl>

namespace standin {

namespace {

QString decodeQueryPart(QByteArray part)
{
    // The plus signs go first, so that an escaped one survives: "a+b%2Bc" becomes "a b+c". In the
    // other order both would turn into spaces.
    part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
}
} // namespace

QList<QPair<QString, QString>> HttpRequest::queryItems() const
{
    QList<QPair<QString, QString>> items;
    for (const QByteArray& pair : rawQuery.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first "=" separates, and it is looked for before decoding: "k=a=b" gives k the
        // value "a=b", and an escaped "=" never splits a pair. A part without one becomes a name
        // with an empty value.
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            items.append({decodeQueryPart(pair), QString()});
        else
            items.append({decodeQueryPart(pair.left(eq)), decodeQueryPart(pair.mid(eq + 1))});
    }
    return items;
}

QString HttpRequest::queryValue(const QString& name) const
{
    // With a repeated name the first item wins. A missing name and a name sent without a value
    // both come back empty.
    for (const auto& [key, value] : queryItems())
        if (key == name)
            return value;
    return {};
}

QString HttpRequest::bearerToken() const
{
    const QByteArray value = header("authorization");
    // The scheme is matched with exact case and one space; those seven bytes are what mid(7)
    // skips.
    if (!value.startsWith("Bearer "))
        return {};
    return QString::fromUtf8(value.mid(7)).trimmed();
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

HttpResponse HttpResponse::json(int status, const QJsonDocument& document)
{
    HttpResponse r;
    r.status = status;
    r.body = document.toJson(QJsonDocument::Compact);
    r.header("Content-Type", "application/json; charset=utf-8");
    return r;
}

HttpResponse HttpResponse::html(int status, const QByteArray& page)
{
    HttpResponse r;
    r.status = status;
    r.body = page;
    r.header("Content-Type", "text/html; charset=utf-8");
    return r;
}

HttpResponse HttpResponse::empty(int status)
{
    HttpResponse r;
    r.status = status;
    return r;
}

HttpResponse HttpResponse::redirect(const QByteArray& location)
{
    HttpResponse r;
    r.status = 302;
    r.header("Location", location);
    return r;
}

HttpExchange::HttpExchange(QTcpSocket* socket, HttpRequest request, QObject* parent)
    : QObject(parent), m_socket(socket), m_request(std::move(request))
{
    // readFrom() makes the exchange a child of the socket, which is deleted after it disconnects.
    // Code that keeps an exchange beyond the handler call must let go of it on closed().
    connect(socket, &QTcpSocket::disconnected, this, &HttpExchange::closed);
}

bool HttpExchange::isOpen() const
{
    // A socket that is closing after disconnectFromHost() no longer counts as connected, so a
    // second answer on the same exchange does nothing.
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

namespace {
QByteArray headOf(const HttpResponse& response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // The length is that of the full body even when less is sent, which both HEAD answers and
    // respondCut() depend on.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}
} // namespace

void HttpExchange::respond(const HttpResponse& response)
{
    if (!isOpen())
        return;
    m_socket->write(headOf(response));
    if (m_request.method != "HEAD")
        m_socket->write(response.body);
    // Unlike abort(), this lets the bytes already written go out before the connection closes.
    m_socket->disconnectFromHost();
}

void HttpExchange::respondCut(const HttpResponse& response, qsizetype bodyBytes)
{
    if (!isOpen())
        return;
    // The count is clamped at both ends: a negative one sends no body, one past the end sends all
    // of it. For a 100-byte body and a count of 40 the head announces 100 and 40 follow, so the
    // client can tell that the answer is incomplete.
    m_socket->write(headOf(response) + response.body.left(std::max<qsizetype>(0, bodyBytes)));
    // abort() throws away whatever is still in the write buffer, so the bytes are pushed to the
    // system first.
    m_socket->flush();
    cut();
}

void HttpExchange::beginStream(int status, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    if (!isOpen())
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    // Chunked, as streaming servers send it: a cut connection is then an incomplete body, an error.
    head += "Cache-Control: no-cache\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    m_socket->write(head);
    m_socket->flush();
}

void HttpExchange::write(const QByteArray& bytes)
{
    // Empty input must not be sent, because a chunk of size zero marks the end of the body.
    if (!isOpen() || bytes.isEmpty())
        return;
    // Chunk sizes are hexadecimal: 26 bytes are framed as "1a", the bytes, then a line end.
    m_socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
    m_socket->flush();
}

void HttpExchange::finish()
{
    if (!isOpen())
        return;
    m_socket->write("0\r\n\r\n");
    m_socket->disconnectFromHost();
}

void HttpExchange::cut()
{
    if (m_socket)
        m_socket->abort();
}

HttpServer::HttpServer(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::accept);
}

HttpServer::~HttpServer()
{
    // The connections go with the listening socket, after this object's members: they must not
    // report to it any more.
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>())
        disconnect(socket, nullptr, this, nullptr);
}

bool HttpServer::listen(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return false;
    // Port 0 lets the system choose one, so the real number is read back; setAccepting() needs it
    // to reopen the same port.
    m_port = m_server.serverPort();
    return true;
}

bool HttpServer::setAccepting(bool accepting)
{
    if (!accepting) {
        m_server.close();
        return true;
    }
    // Asking twice is harmless, as a server already listening reports true. Before a first
    // successful listen() there is no port to return to and the result is false.
    return m_server.isListening() || (m_port != 0 && m_server.listen(QHostAddress::LocalHost, m_port));
}

void HttpServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // A refused socket is neither counted nor entered in the table, so it needs no cleanup
        // beyond its own deletion.
        if (m_open >= m_limits.connections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_open;
        m_arriving.insert(socket, {});
        // Counting down on destruction, not on disconnection, happens once for each counted
        // socket, however it ended. The pointer serves only as a hash key here, since the socket
        // is already being destroyed.
        connect(socket, &QObject::destroyed, this, [this, socket] {
            forget(socket);
            --m_open;
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // The whole request must be in by then; an answer being written afterwards has no limit.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, socket] {
            if (m_arriving.contains(socket))
                drop(socket);
        });
        deadline->start(m_limits.requestTimeoutMs);
    }
}

// May be called repeatedly for one socket: after the first call there is no entry, so its bytes
// are not subtracted twice.
void HttpServer::forget(QTcpSocket* socket)
{
    const auto it = m_arriving.find(socket);
    if (it == m_arriving.end())
        return;
    m_buffered -= it->buffer.size();
    m_arriving.erase(it);
}

void HttpServer::drop(QTcpSocket* socket)
{
    // This ends the entry that readFrom() holds references into, so its callers there return at
    // once without touching the buffer again.
    forget(socket);
    socket->abort();
}

void HttpServer::readFrom(QTcpSocket* socket)
{
    const auto it = m_arriving.find(socket);
    if (it == m_arriving.end()) {
        // One request per connection: once it is handed over, later bytes are ignored.
        socket->readAll();
        return;
    }
    Arriving& arriving = *it;
    const qsizetype before = arriving.buffer.size();
    const qint64 available = socket->bytesAvailable();
    if (available <= 0)
        return;
    // Checked before the bytes are taken in, against the sum over all arriving requests, so one
    // large request can be dropped because of what others hold.
    if (m_buffered + available > m_limits.bufferedBytes) {
        drop(socket);
        return;
    }
    // Room is made for everything available, then cut back to what was really read; a failed read
    // returns -1 and leaves the buffer as it was.
    arriving.buffer.resize(before + available);
    const qint64 read = socket->read(arriving.buffer.data() + before, available);
    arriving.buffer.resize(before + std::max<qint64>(0, read));
    m_buffered += arriving.buffer.size() - before;
    QByteArray& buffer = arriving.buffer;

    // Only what came since the last look is searched, with three bytes back for a split "\r\n\r\n".
    if (arriving.headEnd < 0)
        arriving.headEnd = buffer.indexOf("\r\n\r\n", std::max<qsizetype>(0, arriving.scanned - 3));
    arriving.scanned = buffer.size();
    const qsizetype headEnd = arriving.headEnd;
    // While the end of the head is unknown, all bytes so far count as head. Once it is found, only
    // its position is compared, so a large body arriving with the head does not trip this limit.
    if (headEnd < 0 ? buffer.size() > m_limits.headerBytes : headEnd > m_limits.headerBytes) {
        drop(socket);
        return;
    }
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    HttpRequest request;
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    if (start.size() != 3 || !start[2].startsWith("HTTP/1.")) {
        drop(socket);
        return;
    }
    request.method = start[0];
    const QByteArray target = start[1];
    const qsizetype question = target.indexOf('?');
    // The query is split off before decoding, so an escaped question mark stays in the path:
    // "/a%3Fb?x=1" gives the path "/a?b" and the raw query "x=1".
    request.path = QUrl::fromPercentEncoding(question < 0 ? target : target.left(question));
    request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // A line without a name before its colon is skipped, and a repeated header keeps its last
        // value.
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    bool lengthOK = true;
    const qsizetype length = request.headers.value("content-length", "0").toLongLong(&lengthOK);
    if (!lengthOK || length < 0 || length > m_limits.bodyBytes) {
        drop(socket);
        return;
    }
    const qsizetype bodyStart = headEnd + 4;
    // The entry stays in place while the body is short; the next read parses the head again from
    // the same buffer.
    if (buffer.size() - bodyStart < length)
        return;
    // The body is taken out before forget(), which destroys the buffer. Bytes beyond the announced
    // length are dropped with it.
    request.body = buffer.mid(bodyStart, length);
    forget(socket);
    auto* exchange = new HttpExchange(socket, std::move(request), socket);
    m_handler(exchange);
}

} // namespace standin
