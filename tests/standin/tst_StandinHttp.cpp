#include "TestRegistry.h"

#include "StandinHttp.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>
#include <pthread.h>
#include <memory>
#include <vector>

namespace standinhttptest {

// A server that answers every request with the length of its body.
struct Rig {
    std::unique_ptr<standin::HttpServer> server;
    explicit Rig(const standin::HttpServer::Limits& limits)
    {
        server = std::make_unique<standin::HttpServer>([](standin::HttpExchange* exchange) {
            standin::HttpResponse response;
            response.body = QByteArray::number(exchange->request().body.size());
            exchange->respond(response);
        });
        server->setLimits(limits);
    }
    bool listen() { return server->listen(0); }
    std::unique_ptr<QTcpSocket> connect() const
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, server->port());
        socket->waitForConnected(2000);
        return socket;
    }
};

// Reads until the server closes; the answer's body (after the head), or null when it closed without one.
QByteArray answerOf(QTcpSocket& socket)
{
    QByteArray all;
    const bool closed = QTest::qWaitFor([&] {
        all += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }, tovan::test::tryPatienceMs);
    if (!closed)
        QTest::qFail("the server never closed the connection", __FILE__, __LINE__);
    all += socket.readAll();
    const qsizetype head = all.indexOf("\r\n\r\n");
    return head < 0 ? QByteArray() : all.mid(head + 4);
}

bool closedByServer(QTcpSocket& socket, int withinMs)
{
    return QTest::qWaitFor([&] {
        socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }, withinMs);
}

} // namespace standinhttptest

class StandinHttpTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aRequestInPiecesIsAnsweredWhole()
    {
        using namespace standinhttptest;
        Rig rig({});
        QVERIFY(rig.listen());
        auto socket = rig.connect();
        const QByteArray request = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3000\r\n\r\n" + QByteArray(3000, 'b');
        for (qsizetype i = 0; i < request.size(); i += 7) {
            socket->write(request.mid(i, 7));
            socket->flush();
            if (i % 700 == 0)
                QTest::qWait(1);
        }
        QCOMPARE(answerOf(*socket), QByteArray("3000"));
        QTRY_COMPARE(rig.server->bufferedBytes(), 0);
    }

    // The journey's own stand-in answers in the test process, often to a client that has gone (a
    // screen that left cancels its request). That write breaks its pipe: it must cost the answer,
    // never the run. Qt's sockets ignore SIGPIPE once per process, and QtTest puts a handler of its
    // own on it for every test class, so that only holds where the test main keeps it from any thread.
    void anAnswerToAClientThatLeftCostsOnlyThatAnswer()
    {
        using namespace standinhttptest;
        struct sigaction current {};
        QCOMPARE(::sigaction(SIGPIPE, nullptr, &current), 0);
        sigset_t mask;
        QCOMPARE(::pthread_sigmask(SIG_BLOCK, nullptr, &mask), 0);
        QVERIFY(current.sa_handler == SIG_IGN || sigismember(&mask, SIGPIPE) == 1);

        QList<QPointer<standin::HttpExchange>> held;
        standin::HttpServer server([&held](standin::HttpExchange* exchange) { held.append(exchange); });
        QVERIFY(server.listen(0));
        for (int round = 0; round < 3; ++round) {
            QTcpSocket client;
            client.connectToHost(QHostAddress::LocalHost, server.port());
            QVERIFY(client.waitForConnected(2000));
            client.write("GET /home HTTP/1.1\r\nHost: x\r\n\r\n");
            client.flush();
            QTRY_COMPARE(held.size(), round + 1);
            client.abort();
            // Answered before the server has read that the client left: the bytes meet a closed socket.
            standin::HttpResponse large;
            large.body = QByteArray(512 * 1024, 'x');
            if (standin::HttpExchange* exchange = held.last())
                exchange->respond(large);
            QTest::qWait(20);
        }
        // The server still answers the next client.
        Rig rig({});
        QVERIFY(rig.listen());
        auto socket = rig.connect();
        socket->write("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab");
        QCOMPARE(answerOf(*socket), QByteArray("2"));
    }

    // A client that never finishes its request is dropped when its time is up, trickling or not.
    void anUnfinishedRequestIsDroppedInTime_data()
    {
        QTest::addColumn<bool>("trickles");
        QTest::newRow("half-open") << false;
        QTest::newRow("trickled body") << true;
    }
    void anUnfinishedRequestIsDroppedInTime()
    {
        using namespace standinhttptest;
        QFETCH(bool, trickles);
        standin::HttpServer::Limits limits;
        limits.requestTimeoutMs = 300;
        Rig rig(limits);
        QVERIFY(rig.listen());
        auto socket = rig.connect();
        socket->write("POST /echo HTTP/1.1\r\nContent-Length: 100000\r\n\r\n");
        socket->flush();
        bool closed = false;
        for (int i = 0; i < 60 && !closed; ++i) {
            if (trickles) {
                socket->write("x");
                socket->flush();
            }
            closed = closedByServer(*socket, 50);
        }
        QVERIFY(closed);
        QTRY_COMPARE(rig.server->openConnections(), 0);
        QCOMPARE(rig.server->bufferedBytes(), 0);
    }

    void connectionsPastTheCapAreRefused()
    {
        using namespace standinhttptest;
        standin::HttpServer::Limits limits;
        limits.connections = 3;
        Rig rig(limits);
        QVERIFY(rig.listen());
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < 3; ++i)
            held.push_back(rig.connect());
        QTRY_COMPARE(rig.server->openConnections(), 3);
        auto extra = rig.connect();
        QVERIFY(closedByServer(*extra, 2000));
        QCOMPARE(rig.server->openConnections(), 3);
        // One going makes room again.
        held.front()->abort();
        QTRY_COMPARE(rig.server->openConnections(), 2);
        auto next = rig.connect();
        next->write("GET / HTTP/1.1\r\n\r\n");
        QCOMPARE(answerOf(*next), QByteArray("0"));
    }

    // The cap holds for the whole head, also when it arrives with its end in one piece.
    void aHeadPastTheCapIsRefused_data()
    {
        QTest::addColumn<bool>("ended");
        QTest::newRow("whole head in one piece") << true;
        QTest::newRow("head without an end") << false;
    }
    void aHeadPastTheCapIsRefused()
    {
        using namespace standinhttptest;
        QFETCH(bool, ended);
        standin::HttpServer::Limits limits;
        limits.headerBytes = 1024;
        Rig rig(limits);
        QVERIFY(rig.listen());
        auto socket = rig.connect();
        socket->write("GET / HTTP/1.1\r\nX-Filler: " + QByteArray(4096, 'f') + (ended ? "\r\n\r\n" : "\r\n"));
        socket->flush();
        QVERIFY(closedByServer(*socket, 3000));
        QCOMPARE(answerOf(*socket), QByteArray());
    }

    void requestsTogetherPastTheBufferCapAreDropped()
    {
        using namespace standinhttptest;
        standin::HttpServer::Limits limits;
        limits.bufferedBytes = 10 * 1024;
        Rig rig(limits);
        QVERIFY(rig.listen());
        auto first = rig.connect();
        first->write("POST /echo HTTP/1.1\r\nContent-Length: 50000\r\n\r\n" + QByteArray(6000, 'a'));
        first->flush();
        QTRY_VERIFY(rig.server->bufferedBytes() > 6000);
        auto second = rig.connect();
        second->write("POST /echo HTTP/1.1\r\nContent-Length: 50000\r\n\r\n" + QByteArray(6000, 'a'));
        second->flush();
        QVERIFY(closedByServer(*second, 3000));
        QVERIFY(first->state() == QAbstractSocket::ConnectedState);
        QVERIFY(rig.server->bufferedBytes() <= limits.bufferedBytes);
    }
};

TOVAN_TEST(StandinHttpTest)
#include "tst_StandinHttp.moc"
