#include "platform/desktop/SingleInstance.h"

#include "foundation/FileLock.h"
#include "foundation/PrivateFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>

#include <sys/socket.h>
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

// The lines of a home's rendezvous: "machine <id>", "host <name>", "socket <percent-encoded path>"
// (none when its holder runs without a socket), then "end".
struct Rendezvous {
    QByteArray machine;
    QByteArray host;
    QString socket;
};

QByteArray thisMachine()
{
    const QByteArray id = QSysInfo::machineUniqueId();
    return id.isEmpty() ? QByteArrayLiteral("unknown") : id.toPercentEncoding();
}
QByteArray thisHost() { return QSysInfo::machineHostName().toUtf8().toPercentEncoding(); }

// None until the holder has written it whole.
std::optional<Rendezvous> readRendezvous(const QByteArray& bytes)
{
    if (!bytes.endsWith(endLine))
        return std::nullopt;
    Rendezvous found;
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.startsWith("machine "))
            found.machine = line.mid(8);
        else if (line.startsWith("host "))
            found.host = line.mid(5);
        else if (line.startsWith("socket "))
            found.socket = QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(7)));
    }
    if (found.machine.isEmpty())
        return std::nullopt;
    return found;
}
} // namespace

SingleInstance::SingleInstance(QString folder, QString homeFolder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_homeFolder(std::move(homeFolder))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setListenBacklogSize(listenBacklog);
    m_server.setMaxPendingConnections(listenBacklog);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
    m_homeLock.reset(); // after the socket: a start that finds the home free finds no socket either
}

QString SingleInstance::defaultHomeFolder() { return files::applicationSupportLocation(); }

QString SingleInstance::homeLockPath() const { return m_homeFolder + QStringLiteral("/instance.lock"); }

QByteArray SingleInstance::rendezvous(const QString& socketPath)
{
    QByteArray bytes = "machine " + thisMachine() + "\nhost " + thisHost() + '\n';
    if (!socketPath.isEmpty())
        bytes += "socket " + QFile::encodeName(socketPath).toPercentEncoding("/") + '\n';
    return bytes + endLine.toByteArray();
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
        qCWarning(lcInstance) << "The instance folder is not private to this user; running without a socket";
        return runWithoutSocket(urls);
    }
    // Two starts at the same moment must not both become primary.
    files::FileLock lock(m_folder + QStringLiteral("/instance.lock"));
    if (lock.lock(lockWaitMs) != files::FileLock::Outcome::taken) {
        // Another start holds the lock: it is becoming the primary, so hand over or stay apart,
        // never touch its socket.
        if (const std::optional<Role> ended = handOver(urls, socketPath()))
            return *ended;
        qCWarning(lcInstance) << "Another Tovan is starting and did not answer; running without a socket";
        return runWithoutSocket(urls);
    }
    switch (forward(urls, socketPath())) {
    case Delivery::delivered: return Role::forwarded;
    case Delivery::unacknowledged:
        qCWarning(lcInstance) << "The running Tovan did not take the links";
        return Role::undelivered;
    case Delivery::failed:
        qCWarning(lcInstance) << "The running Tovan could not be reached; running without a socket";
        return runWithoutSocket(urls);
    case Delivery::nobodyListens: break;
    }
    // Nobody listens in this runtime folder; one may still run on this home from another session.
    if (const std::optional<Role> ended = claimHome(urls))
        return *ended;
    QLocalServer::removeServer(socketPath()); // a socket left behind by a crashed run
    if (!m_server.listen(socketPath())) {
        qCWarning(lcInstance) << "Could not listen for other instances:" << m_server.errorString();
        if (m_homeLock)
            m_homeLock->setContent(rendezvous({}));
        return Role::failed;
    }
    if (m_homeLock)
        m_homeLock->setContent(rendezvous(socketPath()));
    return Role::primary;
}

std::optional<SingleInstance::Role> SingleInstance::handOver(const QList<QUrl>& urls, const QString& path)
{
    switch (forward(urls, path)) {
    case Delivery::delivered: return Role::forwarded;
    case Delivery::unacknowledged:
        qCWarning(lcInstance) << "The running Tovan did not take the links";
        return Role::undelivered;
    case Delivery::nobodyListens:
    case Delivery::failed: break;
    }
    return std::nullopt;
}

SingleInstance::Role SingleInstance::runWithoutSocket(const QList<QUrl>& urls)
{
    if (const std::optional<Role> ended = claimHome(urls))
        return *ended;
    if (m_homeLock)
        m_homeLock->setContent(rendezvous({}));
    return Role::failed;
}

std::optional<SingleInstance::Role> SingleInstance::claimHome(const QList<QUrl>& urls)
{
    // Made private when it is made; one that is there already is left as it is.
    if (!QFileInfo(m_homeFolder).isDir() && !files::ensurePrivateFolder(m_homeFolder)) {
        qCWarning(lcInstance) << "The application-support folder cannot be made; running without the home's lock";
        return std::nullopt;
    }
    auto lock = std::make_unique<files::FileLock>(homeLockPath());
    const QDeadlineTimer deadline(lockWaitMs);
    int pauseMs = 5;
    QString tried;
    for (;;) {
        switch (lock->tryLock()) {
        case files::FileLock::Outcome::taken: m_homeLock = std::move(lock); return std::nullopt;
        case files::FileLock::Outcome::failed:
            qCWarning(lcInstance).noquote() << "The home's instance lock cannot be taken:" << lock->errorString();
            return std::nullopt;
        case files::FileLock::Outcome::held: break;
        }
        // Its holder writes where it listens once it does; until then it is starting.
        if (const std::optional<Rendezvous> holder = readRendezvous(lock->heldContent())) {
            if (holder->machine != thisMachine() || holder->host != thisHost()) {
                qCWarning(lcInstance).noquote() << "Tovan runs on this home on another computer:"
                                                << QString::fromUtf8(QByteArray::fromPercentEncoding(holder->host));
                return Role::elsewhere;
            }
            if (holder->socket.isEmpty()) {
                qCWarning(lcInstance) << "Tovan runs on this home without a socket to hand over to";
                return Role::elsewhere;
            }
            tried = holder->socket;
            if (const std::optional<Role> ended = handOver(urls, holder->socket))
                return *ended;
        }
        if (deadline.hasExpired()) {
            qCWarning(lcInstance).noquote() << "Tovan runs on this home and could not be reached"
                                            << (tried.isEmpty() ? QString() : QStringLiteral("at ") + tried);
            return Role::elsewhere;
        }
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(pauseMs, deadline.remainingTime() + 1)));
        pauseMs = std::min(pauseMs * 2, 100);
    }
}

SingleInstance::Delivery SingleInstance::forward(const QList<QUrl>& urls, const QString& socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        // Refused, or no socket at all: nobody listens. Anything else (a time-out) may be a live
        // instance that is busy, whose socket must stay.
        const auto error = socket.error();
        return error == QLocalSocket::ConnectionRefusedError || error == QLocalSocket::ServerNotFoundError
                   ? Delivery::nobodyListens
                   : Delivery::failed;
    }
    // The links go only to a Tovan of this same user.
    if (!peerIsThisUser(&socket))
        return Delivery::failed;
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
