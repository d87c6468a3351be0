#include "platform/desktop/SingleInstance.h"

#include "foundation/PrivateFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "Tovan.Desktop")

namespace tovan {

namespace {
constexpr int connectTimeoutMs = 1000;
// Connections waiting to be taken: a burst of starts (links opened together) queues here.
constexpr int listenBacklog = 256;
// A message ends with this line, and the running instance answers it with the next.
constexpr QByteArrayView endLine = "end\n";
constexpr QByteArrayView takenLine = "taken\n";

// Only a process of this same user may hand us a URL.
bool peerIsThisUser(const QLocalSocket* socket)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    const int fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

// The instance lock: an flock on a file in the private folder, removed again as it is let go. The
// kernel drops the lock with the process, so a crashed start leaves nothing stale behind, and
// nothing is written: a lock file written and synced to disk cost a disk flush on every start.
// The file is opened and closed through QFile: a close() called from this binary binds to the one
// libQt6WebEngineCore exports, which would load WebEngine at every start.
class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const QString& path) : m_path(path) {}
    ~SingleInstanceLock()
    {
        if (m_file.isOpen())
            ::unlink(QFile::encodeName(m_path).constData()); // still held: no later start locks a removed file
    }
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    bool tryLock(int waitMs)
    {
        const QByteArray name = QFile::encodeName(m_path);
        const QDeadlineTimer deadline(waitMs);
        int pauseMs = 5;
        for (;;) {
            m_file.setFileName(m_path);
            if (!m_file.open(QIODevice::ReadWrite))
                return false;
            const int fd = m_file.handle();
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                // The holder before us removes the file as it lets go: a lock on a removed file holds nothing.
                struct stat held {};
                struct stat named {};
                if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_dev == named.st_dev
                    && held.st_ino == named.st_ino)
                    return true;
                m_file.close();
                continue;
            }
            const bool held = errno == EWOULDBLOCK || errno == EINTR;
            m_file.close();
            if (!held || deadline.hasExpired())
                return false;
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(pauseMs, deadline.remainingTime() + 1)));
            pauseMs = std::min(pauseMs * 2, 100);
        }
    }

private:
    QString m_path;
    QFile m_file;
};
} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), m_folder(std::move(folder))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setListenBacklogSize(listenBacklog);
    m_server.setMaxPendingConnections(listenBacklog);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

QString SingleInstance::defaultFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/tovan");
    return files::temporaryFolder(QStringLiteral("instance"));
}

QString SingleInstance::socketPath() const
{
    return m_folder + QStringLiteral("/tovan-%1.socket").arg(getuid());
}

QList<QUrl> SingleInstance::urlsFromArguments(const QStringList& arguments)
{
    QList<QUrl> urls;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1)
            urls.append(url);
    }
    return urls;
}

bool SingleInstance::folderIsPrivate() const
{
    if (!files::ensurePrivateFolder(m_folder))
        return false;
    const QFileInfo info(m_folder);
    return info.isDir() && info.ownerId() == getuid() &&
           (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                  QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther)) == 0;
}

SingleInstance::Role SingleInstance::start(const QList<QUrl>& urls)
{
    if (!folderIsPrivate()) {
        qCWarning(lcInstance) << "The instance folder is not private to this user; running on its own";
        return Role::failed;
    }
    // Two starts at the same moment must not both become primary.
    SingleInstanceLock lock(m_folder + QStringLiteral("/instance.lock"));
    if (!lock.tryLock(lockWaitMs)) {
        // Another start holds the lock: it is becoming the primary, so hand over or stay apart,
        // never touch its socket.
        switch (forward(urls)) {
        case Delivery::delivered: return Role::forwarded;
        case Delivery::unacknowledged:
            qCWarning(lcInstance) << "The running Tovan did not take the links";
            return Role::undelivered;
        case Delivery::nobodyListens:
        case Delivery::failed: break;
        }
        qCWarning(lcInstance) << "Another Tovan is starting and did not answer; running on its own";
        return Role::failed;
    }
    switch (forward(urls)) {
    case Delivery::delivered: return Role::forwarded;
    case Delivery::unacknowledged:
        qCWarning(lcInstance) << "The running Tovan did not take the links";
        return Role::undelivered;
    case Delivery::failed:
        qCWarning(lcInstance) << "The running Tovan could not be reached; running on its own";
        return Role::failed;
    case Delivery::nobodyListens: break;
    }
    QLocalServer::removeServer(socketPath()); // a socket left behind by a crashed run
    if (!m_server.listen(socketPath())) {
        qCWarning(lcInstance) << "Could not listen for other instances:" << m_server.errorString();
        return Role::failed;
    }
    return Role::primary;
}

SingleInstance::Delivery SingleInstance::forward(const QList<QUrl>& urls)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(connectTimeoutMs)) {
        // Refused, or no socket at all: nobody listens. Anything else (a time-out) may be a live
        // instance that is busy, whose socket must stay.
        const auto error = socket.error();
        return error == QLocalSocket::ConnectionRefusedError || error == QLocalSocket::ServerNotFoundError
                   ? Delivery::nobodyListens
                   : Delivery::failed;
    }
    QByteArray message;
    if (urls.isEmpty())
        message = "activate\n";
    for (const QUrl& url : urls)
        message += "url " + url.toEncoded() + '\n';
    message += endLine;
    if (message.size() > maximumMessageBytes) {
        qCWarning(lcInstance) << "The links are too long to hand over:" << message.size() << "bytes";
        return Delivery::unacknowledged;
    }
    socket.write(message);
    socket.flush();
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(connectTimeoutMs)) {
    }
    // Handed over only once the running instance says it took them.
    QByteArray answer;
    const QDeadlineTimer deadline(acknowledgementWaitMs);
    while (!answer.contains(takenLine) && answer.size() < 64 && !deadline.hasExpired()
           && socket.state() == QLocalSocket::ConnectedState) {
        if (socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            answer += socket.readAll();
    }
    answer += socket.readAll();
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(connectTimeoutMs);
    return answer.contains(takenLine) ? Delivery::delivered : Delivery::unacknowledged;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        if (!peerIsThisUser(socket)) {
            qCWarning(lcInstance) << "Refused a connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        QPointer<SingleInstance> self(this);
        // A connection that brings nothing whole in time is closed: it would hold a slot forever.
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, [socket] {
            qCWarning(lcInstance) << "Closed a connection that sent no whole message";
            socket->abort();
        });
        idle->start(m_idleTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer, self, idle] {
            if (buffer->endsWith(endLine))
                return; // taken already
            buffer->append(socket->readAll());
            if (buffer->size() > maximumMessageBytes) {
                socket->abort();
                return;
            }
            if (!buffer->endsWith(endLine))
                return;
            idle->stop();
            // Said taken before the links are acted on, which may take a while (a window coming up).
            socket->write(takenLine.data(), takenLine.size());
            socket->flush();
            socket->disconnectFromServer();
            if (!self)
                return;
            for (const QByteArray& line : buffer->split('\n')) {
                if (line == "activate") {
                    Q_EMIT self->activationRequested();
                } else if (line.startsWith("url ")) {
                    const QUrl url = QUrl::fromEncoded(line.mid(4), QUrl::StrictMode);
                    if (url.isValid() && !url.scheme().isEmpty())
                        Q_EMIT self->urlReceived(url);
                }
            }
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

} // namespace tovan
