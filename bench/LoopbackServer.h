#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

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
