#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QThread>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace tovan {

namespace files {
class FileLock;
}

// One running Tovan per home. The first instance listens on a local socket in a folder only this
// user can enter (the runtime folder) and holds a lock in the home's application-support folder
// that tells where that socket is; a later instance hands its URLs (the tovan:// links the desktop
// opened it with) to the first one, waits for the first one to say it took them, and exits. A
// start from another session (another runtime folder) finds the first through the home's lock.
// The first answers on a thread of its own, so a busy window never leaves a start unanswered; a
// start that still hears nothing in time withdraws its links, and an instance that reads them only
// after that leaves them, so no start says it failed while its links open after all.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // failed: no instance could be reached, so this one runs on its own (it holds the home);
    // undelivered: one runs but did not take the links (they are too long, or it did not answer in
    // time and they were withdrawn, so it never opens them), so this start ends with an error
    // instead of opening a second window; elsewhere: another
    // instance holds this home and cannot be reached (another computer sharing the home, or one
    // that does not answer), so this start must not run beside it.
    enum class Role { primary, forwarded, failed, undelivered, elsewhere };

    explicit SingleInstance(QString folder = defaultFolder(), QString homeFolder = defaultHomeFolder(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the primary instance, or forwards `urls` to the running one. Blocks briefly; meant
    // for start-up, before the event loop runs. A socket is taken over only while holding the
    // instance lock and only when connecting to it was refused (nobody listens there any more).
    Role start(const QList<QUrl>& urls);
    // How long a start waits for another start that holds the instance lock.
    static constexpr int lockWaitMs = 3000;
    // How long a start waits for the running instance to take its links, and after withdrawing them
    // for its last word (it may have taken them just before).
    static constexpr int acknowledgementWaitMs = 5000;
    static constexpr int withdrawalWaitMs = 1000;
    void setAcknowledgementWait(int milliseconds) { m_acknowledgementWaitMs = milliseconds; }
    // What one start may hand over, links and all.
    static constexpr qint64 maximumMessageBytes = 64 * 1024;
    // A connection that has not brought a whole message by then is closed. Set before start().
    void setIdleTimeout(int milliseconds) { m_idleTimeoutMs = milliseconds; }
    QString socketPath() const;
    bool isListening() const { return m_listening != nullptr; }

    // $XDG_RUNTIME_DIR/tovan, or a private folder under the user's cache when there is none.
    static QString defaultFolder();
    // The application-support folder, where the stores this instance writes live.
    static QString defaultHomeFolder();
    // The home's lock file, held by the running instance for as long as it runs.
    QString homeLockPath() const;
    // What the home's holder writes in its lock: this computer, and the socket it listens on (none
    // when it runs without one).
    static QByteArray rendezvous(const QString& socketPath);
    // The URLs among the program's arguments.
    static QList<QUrl> urlsFromArguments(const QStringList& arguments);

Q_SIGNALS:
    void urlReceived(const QUrl& url);
    // A second start without a URL: the running window should come forward.
    void activationRequested();

private:
    enum class Delivery { delivered, nobodyListens, failed, unacknowledged };
    bool folderIsPrivate() const;
    Delivery forward(const QList<QUrl>& urls, const QString& socketPath);
    // Forwarded or undelivered once an instance listens at `path`; none when nobody could be reached.
    std::optional<Role> handOver(const QList<QUrl>& urls, const QString& path);
    // Takes the home's lock. None: this start may run (it holds the home, or the home cannot hold
    // a lock at all and the stores keep apart on their own); otherwise the start ends so.
    std::optional<Role> claimHome(const QList<QUrl>& urls);
    Role runWithoutSocket(const QList<QUrl>& urls);
    // Listens on `path` on the listening thread; false (and no thread) when it cannot.
    bool listen(const QString& path);
    void stopListening();
    // On the listening thread.
    void onNewConnection(QLocalServer* server);

    QString m_folder;
    QString m_homeFolder;
    std::unique_ptr<files::FileLock> m_homeLock;
    // The server and its connections live on this thread.
    std::unique_ptr<QThread> m_listening;
    QLocalServer* m_server = nullptr;
    int m_idleTimeoutMs = 5000;
    int m_acknowledgementWaitMs = acknowledgementWaitMs;
};

} // namespace tovan
