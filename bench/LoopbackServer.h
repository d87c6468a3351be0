#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

// A server on the loopback address for a bench's own client: each connection goes to serve().
class LoopbackServer : public QObject {
public:
    // The port it listens on.
    quint16 start()
    {
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                serve(socket);
        });
        return m_server->serverPort();
    }

protected:
    virtual void serve(QTcpSocket* socket) = 0;
    QTcpServer* m_server = nullptr;
};

// Runs `server` (made here, owned from now on) on a thread of its own until this goes, so that
// serving costs the measured thread nothing.
class LoopbackServerThread {
public:
    explicit LoopbackServerThread(LoopbackServer* server) : m_server(server)
    {
        server->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(server, [this] { m_port = m_server->start(); }, Qt::BlockingQueuedConnection);
    }
    ~LoopbackServerThread()
    {
        QMetaObject::invokeMethod(m_server, [server = m_server] { delete server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    LoopbackServerThread(const LoopbackServerThread&) = delete;
    LoopbackServerThread& operator=(const LoopbackServerThread&) = delete;
    quint16 port() const { return m_port; }

private:
    LoopbackServer* m_server;
    QThread m_thread;
    quint16 m_port = 0;
};
