#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace standin {

// One HTTP/1.1 request as it arrived. Header names are kept in lower case.
struct HttpRequest {
    QByteArray method;
    QString path;          // percent-decoded
    QByteArray rawQuery;   // as sent
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    // Query items decoded as a server reads them: "+" is a space, escapes are decoded once.
    QList<QPair<QString, QString>> queryItems() const;
    QString queryValue(const QString& name) const;
    // The bearer token of the Authorization header, or empty.
    QString bearerToken() const;
};

struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    HttpResponse& header(const QByteArray& name, const QByteArray& value)
    {
        headers.append({name, value});
        return *this;
    }
    static HttpResponse json(int status, const QJsonDocument& document);
    static HttpResponse html(int status, const QByteArray& page);
    static HttpResponse empty(int status);
    static HttpResponse redirect(const QByteArray& location);
};

// One connection: answered once with respond(), or streamed with beginStream()/write()/finish().
// Every answer closes the connection, which keeps framing trivial for both sides.
class HttpExchange : public QObject {
    Q_OBJECT
public:
    HttpExchange(QTcpSocket* socket, HttpRequest request, QObject* parent);
    const HttpRequest& request() const { return m_request; }
    bool isOpen() const;
    void respond(const HttpResponse& response);
    // Sends the status line, the headers and the first `bodyBytes` of the body, then drops the
    // connection, as a network that fails mid-answer does.
    void respondCut(const HttpResponse& response, qsizetype bodyBytes);
    void beginStream(int status, const QList<QPair<QByteArray, QByteArray>>& headers);
    void write(const QByteArray& bytes);
    void finish();
    // Drops the connection without a proper end, as a failing network would.
    void cut();

Q_SIGNALS:
    void closed();

private:
    QPointer<QTcpSocket> m_socket;
    HttpRequest m_request;
};

// Accepts connections on 127.0.0.1 only and hands each complete request to the handler. A
// connection that has not brought its whole request in time, or would take the server past its
// caps, is dropped: a half-open or trickling client cannot hold the server's memory.
class HttpServer : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int connections = 128;                          // open at once; more are refused
        qsizetype headerBytes = 64 * 1024;              // the whole head, request line included
        qsizetype bodyBytes = 64 * 1024 * 1024;         // one request's body
        qsizetype bufferedBytes = 256 * 1024 * 1024;    // requests still arriving, all together
        int requestTimeoutMs = 30000;                   // from connecting to the whole request
    };
    using Handler = std::function<void(HttpExchange*)>;
    explicit HttpServer(Handler handler, QObject* parent = nullptr);
    ~HttpServer() override;
    bool listen(quint16 port);
    quint16 port() const { return m_port; }
    // Stops listening (a connection is then refused, as by a host whose service is down) or
    // listens again on the same port; connections already open go on.
    bool setAccepting(bool accepting);
    void setLimits(const Limits& limits) { m_limits = limits; }
    const Limits& limits() const { return m_limits; }
    // Connections open now, and the bytes of requests not yet whole.
    int openConnections() const { return m_open; }
    qsizetype bufferedBytes() const { return m_buffered; }

private:
    // A request still arriving: its bytes so far, appended in place.
    struct Arriving {
        QByteArray buffer;
        qsizetype scanned = 0; // the head's end was looked for up to here
        qsizetype headEnd = -1;
    };
    void accept();
    void readFrom(QTcpSocket* socket);
    quint16 m_port = 0;
    void drop(QTcpSocket* socket);
    void forget(QTcpSocket* socket);

    Handler m_handler;
    QTcpServer m_server;
    Limits m_limits;
    QHash<QTcpSocket*, Arriving> m_arriving;
    int m_open = 0;
    qsizetype m_buffered = 0;
};

QByteArray reasonPhrase(int status);

} // namespace standin
