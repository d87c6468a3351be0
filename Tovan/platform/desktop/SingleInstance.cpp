#include "platform/desktop/SingleInstance.h"

#include "foundation/FileLock.h"
#include "foundation/PrivateFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLoggingCategory>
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
// A start that heard nothing in time sends this after its message, and the answer is then the next
// line unless the links were taken already.
constexpr QByteArrayView withdrawLine = "withdraw\n";
constexpr QByteArrayView withdrawnLine = "withdrawn\n";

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

namespace singleinstance_detail {
namespace {
// Whether a whole message was withdrawn after it; none while it is not whole yet.
std::optional<bool> withdrawnMessage(const QByteArray& bytes)
{
    qsizetype end = -1;
    if (bytes.startsWith(endLine))
        end = endLine.size();
    else if (const qsizetype at = bytes.indexOf("\n" + endLine.toByteArray()); at >= 0)
        end = at + 1 + endLine.size();
    if (end < 0)
        return std::nullopt;
    return QByteArrayView(bytes).sliced(end).startsWith(withdrawLine);
}
} // namespace
} // namespace singleinstance_detail

SingleInstance::SingleInstance(QString folder, QString homeFolder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_homeFolder(std::move(homeFolder))
{
}

SingleInstance::~SingleInstance()
{
    stopListening();
    if (m_homeLock)
        files::setHoldsHome(false);
    m_homeLock.reset(); // after the socket: a start that finds the home free finds no socket either
}

bool SingleInstance::listen(const QString& path)
{
    auto thread = std::make_unique<QThread>();
    thread->setObjectName(QStringLiteral("Tovan instance socket"));
    auto* server = new QLocalServer;
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setListenBacklogSize(listenBacklog);
    server->setMaxPendingConnections(listenBacklog);
    server->moveToThread(thread.get());
    connect(thread.get(), &QThread::finished, server, &QObject::deleteLater);
    // The server is handed in: a connection may come before this thread has stored it.
    connect(server, &QLocalServer::newConnection, server, [this, server] { onNewConnection(server); });
    thread->start();
    bool listening = false;
    QString error;
    QMetaObject::invokeMethod(
        server,
        [&] {
            listening = server->listen(path);
            if (!listening)
                error = server->errorString();
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        qCWarning(lcInstance).noquote() << "Could not listen for other instances:" << error;
        thread->quit();
        thread->wait();
        return false;
    }
    m_server = server;
    m_listening = std::move(thread);
    return true;
}

void SingleInstance::stopListening()
{
    if (!m_listening)
        return;
    QMetaObject::invokeMethod(m_server, [server = m_server] { server->close(); }, Qt::BlockingQueuedConnection);
    m_listening->quit();
    m_listening->wait();
    m_listening.reset();
    m_server = nullptr;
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
    if (!listen(socketPath())) {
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
        case files::FileLock::Outcome::taken:
            m_homeLock = std::move(lock);
            files::setHoldsHome(true);
            return std::nullopt;
        case files::FileLock::Outcome::unsupported:
            // Nobody can hold it, so nobody holds it: this copy runs, as one did before the lock.
            qCWarning(lcInstance) << "The home's file system takes no locks; running without the home's lock";
            return std::nullopt;
        case files::FileLock::Outcome::failed:
            // Never "elsewhere": what blocks the file is no running copy, and the learner would be
            // locked out for good. The stores keep to their own locks then.
            qCWarning(lcInstance).noquote() << "The home's instance lock cannot be taken:"
                                            << (lock->obstruction() ? lock->obstructionText() : lock->errorString());
            return std::nullopt;
        case files::FileLock::Outcome::held: break;
        }
        // Its holder writes where it listens once it does; until then it is starting.
        if (const std::optional<Rendezvous> holder = readRendezvous(lock->heldContent())) {
            // The socket first: a computer renamed while Tovan runs still answers on it.
            if (!holder->socket.isEmpty()) {
                tried = holder->socket;
                if (const std::optional<Role> ended = handOver(urls, holder->socket))
                    return *ended;
            }
            if (holder->machine != thisMachine() || holder->host != thisHost()) {
                qCWarning(lcInstance).noquote() << "Tovan runs on this home on another computer:"
                                                << QString::fromUtf8(QByteArray::fromPercentEncoding(holder->host));
                return Role::elsewhere;
            }
            if (holder->socket.isEmpty()) {
                qCWarning(lcInstance) << "Tovan runs on this home without a socket to hand over to";
                return Role::elsewhere;
            }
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
    const auto awaitAnswer = [&](int waitMs) {
        const QDeadlineTimer deadline(waitMs);
        while (!answer.contains('\n') && answer.size() < 64 && !deadline.hasExpired()
               && socket.state() == QLocalSocket::ConnectedState) {
            if (socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                answer += socket.readAll();
        }
        answer += socket.readAll();
    };
    awaitAnswer(m_acknowledgementWaitMs);
    if (!answer.contains('\n') && socket.state() == QLocalSocket::ConnectedState) {
        // Nothing yet: the links are withdrawn, so an instance that reads them only now leaves them;
        // one that took them just before says so next.
        socket.write(withdrawLine.data(), withdrawLine.size());
        socket.flush();
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(connectTimeoutMs)) {
        }
        awaitAnswer(withdrawalWaitMs);
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(connectTimeoutMs);
    return answer.contains(takenLine) ? Delivery::delivered : Delivery::unacknowledged;
}

void SingleInstance::onNewConnection(QLocalServer* server)
{
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        if (!peerIsThisUser(socket)) {
            qCWarning(lcInstance) << "Refused a connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        // A connection that brings nothing whole in time is closed: it would hold a slot forever.
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, [socket] {
            qCWarning(lcInstance) << "Closed a connection that sent no whole message";
            socket->abort();
        });
        idle->start(m_idleTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer, answered, idle] {
            if (*answered)
                return;
            buffer->append(socket->readAll());
            if (buffer->size() > maximumMessageBytes + qsizetype(withdrawLine.size())) {
                socket->abort();
                return;
            }
            const std::optional<bool> withdrawn = singleinstance_detail::withdrawnMessage(*buffer);
            if (!withdrawn)
                return;
            *answered = true;
            idle->stop();
            // Answered before the links are acted on, which may take a while (a window coming up).
            const QByteArrayView answer = *withdrawn ? withdrawnLine : takenLine;
            socket->write(answer.data(), answer.size());
            socket->flush();
            socket->disconnectFromServer();
            if (*withdrawn)
                return; // the start gave up waiting and said so: it ends, and so do its links
            for (const QByteArray& line : buffer->split('\n')) {
                if (line == "activate") {
                    QMetaObject::invokeMethod(this, [this] { Q_EMIT activationRequested(); }, Qt::QueuedConnection);
                } else if (line.startsWith("url ")) {
                    const QUrl url = QUrl::fromEncoded(line.mid(4), QUrl::StrictMode);
                    if (url.isValid() && !url.scheme().isEmpty())
                        QMetaObject::invokeMethod(this, [this, url] { Q_EMIT urlReceived(url); }, Qt::QueuedConnection);
                } else if (line == "end") {
                    break;
                }
            }
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

} // namespace tovan
