#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

namespace tovan::test {

// One request as the server saw it.
struct RecordedRequest {
    QByteArray method;
    QByteArray target;   // as sent: path plus "?query"
    QByteArray path;     // before "?", still percent-encoded
    QByteArray query;    // after "?", raw; empty when none
    bool hasQuery = false;
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order
    QByteArray body;

    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
    bool hasHeader(const QByteArray& name) const;
    QList<QByteArray> headerNames() const; // lower-cased
};

// What the server answers.
struct FakeReply {
    struct Chunk {
        QByteArray data;
        int delayMs = 0; // wait before writing this piece
        bool unframed = false; // chunked: written as it is, without a chunk's size line around it
    };
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QList<Chunk> chunks;   // when non-empty the body is written piece by piece after the headers
    bool chunkedEncoding = false; // Transfer-Encoding: chunked; otherwise the stream ends by closing
    bool holdOpen = false; // after the last chunk, keep the connection open (a stream that never ends)
    bool closeBeforeLastChunk = false; // chunked: after the last piece, close without the empty chunk that ends the body
    int delayMs = 0;       // wait before the status line (a slow server)
    bool drop = false;     // close the connection without answering

    FakeReply& header(const QByteArray& name, const QByteArray& value)
    {
        headers.append({name, value});
        return *this;
    }
    static FakeReply json(int status, const QByteArray& body);
    static FakeReply text(int status, const QByteArray& body, const QByteArray& contentType = "text/plain");
    // A server-sent-events answer written piece by piece.
    static FakeReply eventStream(QList<Chunk> chunks, int status = 200);
    static FakeReply dropped();

    // How a body sent without its length ends.
    enum class UnannouncedEnd {
        lastChunk,            // chunked, with the empty chunk that ends it
        closeBeforeLastChunk, // chunked, closed after whole chunks without that chunk
        close,                // not chunked: the close ends it
    };
    // Adds `body` to this reply in four pieces, with no length, ended as `end` says.
    FakeReply& inPiecesWithoutLength(const QByteArray& body, UnannouncedEnd end);
};

// A real HTTP/1.1 server on 127.0.0.1 for tests: records every request and answers from routes,
// then from a queue, then with 404.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const RecordedRequest&)>;

    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    bool listen();
    quint16 port() const;
    QUrl baseUrl() const; // "http://127.0.0.1:PORT"
    QUrl url(const QString& pathAndQuery) const;

    // A route answers every request whose method and path (before "?") match exactly.
    void route(const QByteArray& method, const QByteArray& path, Handler handler);
    void route(const QByteArray& method, const QByteArray& path, FakeReply reply);
    // Answers for requests no route takes, first in first out.
    void enqueue(FakeReply reply);
    void setFallback(Handler handler);
    void reset();

    QList<RecordedRequest> requests() const { return m_requests; }
    int requestCount() const { return static_cast<int>(m_requests.size()); }
    RecordedRequest lastRequest() const { return m_requests.isEmpty() ? RecordedRequest{} : m_requests.last(); }
    bool waitForRequests(int count, int timeoutMs = 5000);
    // Connections the client closed while the server was still writing a reply.
    int clientClosedDuringReply() const { return m_clientClosedDuringReply; }
    bool waitForClientClose(int timeoutMs = 5000);

Q_SIGNALS:
    void requestReceived();
    void clientClosed();

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(Connection* c);
    void answer(Connection* c, const RecordedRequest& request);
    void writeChunks(QPointer<QTcpSocket> socket, FakeReply reply, int index, Connection* c);
    FakeReply replyFor(const RecordedRequest& request);

    QTcpServer m_server;
    QList<std::pair<std::pair<QByteArray, QByteArray>, Handler>> m_routes;
    QList<FakeReply> m_queue;
    Handler m_fallback;
    QList<RecordedRequest> m_requests;
    QList<Connection*> m_connections;
    int m_clientClosedDuringReply = 0;
};

} // namespace tovan::test
