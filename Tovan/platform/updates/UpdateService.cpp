/*
 * Runs the updater's sessions: a check, an offer, then a download, one session at a time. A timer
 * or the user starts a check, a coroutine fetches the feed and has it parsed on a worker, and the
 * presenter asks about a newer release. On a yes, a second coroutine streams the file to a ".part"
 * name, verifies its signature and renames it. The phase blocks overlapping sessions, the slot's
 * token drops results of outdated tasks, and the session number drops outdated answers. Outcomes
 * other than cancellation end in endSession, which returns to idle and arms the next automatic
 * check.
 */
#include "platform/updates/UpdateService.h"

#include "foundation/BuildInfo.h"
#include "foundation/ErrorDescription.h"
#include "foundation/PrivateFiles.h"
#include "foundation/UserDefaults.h"
#include "platform/updates/UpdateLog.h"
#include "platform/updates/UpdateSignature.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <variant>

namespace tovan::updates {

namespace {
constexpr int transferTimeoutMs = 30000;

QNetworkRequest requestFor(const QUrl& url, const QByteArray& accept)
{
    QNetworkRequest request(url);
    // Redirects may stay on https or move up to it, never down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The feed must reflect the server's present state, so the cache is neither read nor filled.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(transferTimeoutMs);
    request.setRawHeader("Accept", accept);
    return request;
}

int statusOf(const QNetworkReply* reply)
{
    // Gives 0 when the reply has no HTTP status, so such a reply fails the later tests for 200.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Reads the feed and returns the newest release above `running`, if any.
QCoro::Task<std::optional<UpdateItem>> fetchNewest(std::shared_ptr<QNetworkAccessManager> network, QUrl feedURL,
                                                    UpdateURLPolicy allowed, UpdateVersion running,
                                                    std::stop_token stop)
{
    // The parameters are taken by value because the coroutine still uses them after its caller has
    // returned.
    std::unique_ptr<QNetworkReply> reply(
        network->get(requestFor(feedURL, "application/rss+xml, application/xml;q=0.9, text/xml;q=0.8")));
    try {
        co_await async::finished(reply.get(), stop, UpdateFeed::maximumFeedBytes);
    } catch (const TransportError& error) {
        throw UpdateCheckError(error.message());
    }
    // After redirects this is the final address, so the policy is applied again to where the
    // answer really came from.
    if (!allowed(reply->url()))
        throw UpdateCheckError(QStringLiteral("The update feed moved to an address Tovan doesn’t trust."));
    const int status = statusOf(reply.get());
    if (status != 200)
        throw UpdateCheckError(QStringLiteral("The update server answered with status %1.").arg(status));
    // A large feed is read on a worker, not on the interface thread.
    // Made outside the co_await: GCC 12 destroys a lambda temporary inside one twice.
    const QByteArray bytes = reply->readAll();
    QFuture<std::variant<UpdateFeed, QString>> parsing =
        QtConcurrent::run([bytes, allowed]() -> std::variant<UpdateFeed, QString> {
            try {
                return UpdateFeed::parse(bytes, allowed);
            } catch (const UpdateFeedError& error) {
                return error.message();
            }
        });
    const std::variant<UpdateFeed, QString> parsed = co_await parsing;
    if (const auto* message = std::get_if<QString>(&parsed))
        throw UpdateCheckError(*message);
    co_return std::get<UpdateFeed>(parsed).newestAbove(running);
}

// Deletes the partly written or rejected file unless the download was accepted.
class PendingFile {
public:
    explicit PendingFile(QString path) : m_path(std::move(path)) {}
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    // An emptied path tells the destructor to leave the file alone.
    void keep() { m_path.clear(); }

private:
    QString m_path;
};

// Downloads `item` into `folder`, verifies it and returns the path of the verified file.
QCoro::Task<QString> downloadVerified(std::shared_ptr<QNetworkAccessManager> network, UpdateItem item,
                                      QString folder, UpdateURLPolicy allowed, QByteArray publicKey,
                                      std::stop_token stop)
{
    const QString finalPath = folder + QLatin1Char('/') + downloadFileName(item);
    const QString partPath = finalPath + QStringLiteral(".part");
    if (!files::ensurePrivateFolder(folder))
        throw UpdateDownloadError(QStringLiteral("Tovan couldn’t create its download folder."));
    // A part file left by an earlier run goes first, so the download begins with a new file.
    QFile::remove(partPath);
    PendingFile pending(partPath);
    // Declared after pending and so destroyed before it: on an early exit the file is closed first
    // and then deleted.
    QFile file(partPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.setPermissions(files::privateFile))
        throw UpdateDownloadError(QStringLiteral("Tovan couldn’t save the download."));

    // These are shared by reference with drain. The flags are set before it aborts the reply,
    // since the abort would otherwise look like a network error in the catch below.
    qint64 written = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    std::unique_ptr<QNetworkReply> reply(network->get(requestFor(item.downloadURL, "*/*")));
    QNetworkReply* raw = reply.get();
    auto drain = [&] {
        if (tooLarge || writeFailed)
            return;
        // Only a successful answer is written; an error page is never taken for the release.
        if (statusOf(raw) != 200 && raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            raw->readAll();
            return;
        }
        const QByteArray chunk = raw->readAll();
        // Tested before writing, so the file never grows past the stated length: with a length of
        // 1000 and 900 written, a chunk of 200 would make 1100 and stops the transfer.
        if (written + chunk.size() > item.length) {
            tooLarge = true;
            raw->abort();
            return;
        }
        if (file.write(chunk) != chunk.size()) {
            writeFailed = true;
            raw->abort();
            return;
        }
        written += chunk.size();
    };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, drain);
    try {
        co_await async::finished(raw, stop);
    } catch (const TransportError& error) {
        if (!tooLarge && !writeFailed)
            throw UpdateDownloadError(error.message());
    }
    // Picks up bytes that are still unread when the reply finishes. This call can set either flag
    // too, so the tests below must come after it.
    if (!tooLarge && !writeFailed)
        drain();
    if (writeFailed)
        throw UpdateDownloadError(QStringLiteral("Tovan couldn’t save the download."));
    if (tooLarge)
        throw UpdateDownloadError(QStringLiteral("The download is larger than the update feed says."));
    if (!allowed(reply->url()))
        throw UpdateDownloadError(QStringLiteral("The download moved to an address Tovan doesn’t trust."));
    const int status = statusOf(raw);
    if (status != 200)
        throw UpdateDownloadError(QStringLiteral("The download server answered with status %1.").arg(status));
    if (written != item.length)
        throw UpdateDownloadError(QStringLiteral("The download is incomplete."));
    // Buffered bytes must reach the file now, because the verification is given only its path.
    if (!file.flush())
        throw UpdateDownloadError(QStringLiteral("Tovan couldn’t save the download."));
    file.close();
    reply.reset();

    // The signature is checked before anything else is done with the file.
    // Built outside the co_await expression: g++ 12 mishandles temporaries with captures there.
    QFuture<bool> check = QtConcurrent::run(&signature::verifyFile, partPath, item.signature, publicKey);
    const bool verified = co_await check;
    // The verification isn't handed the stop token, so a stop during it is noticed here; the throw
    // lets pending delete the file.
    if (stop.stop_requested())
        throw TaskCancelledError();
    if (!verified)
        throw UpdateVerificationError(QStringLiteral("The signature of the download doesn’t match."));

    // QFile::rename doesn't overwrite, so an earlier download of the same name has to go first.
    QFile::remove(finalPath);
    if (!QFile::rename(partPath, finalPath))
        throw UpdateDownloadError(QStringLiteral("Tovan couldn’t save the download."));
    // Comes only after the rename: when that fails, the part file is still deleted.
    pending.keep();
    co_return finalPath;
}

QString errorText(std::exception_ptr error)
{
    try {
        // Rethrowing gives access to the type behind the exception_ptr. A TovanError brings its
        // own message; anything else gets the general text.
        std::rethrow_exception(error);
    } catch (const TovanError& e) {
        return e.message();
    } catch (...) {
    }
    return QStringLiteral("Something went wrong.");
}

} // namespace

QString downloadFileName(const UpdateItem& item)
{
    // One letter or digit, then up to 127 more of the listed characters: "Tovan-0.2.0.tar.gz" is
    // kept, while "My Release.zip" has a space and becomes "Tovan-" plus the version. An address
    // ending in a slash gives an empty name and the same result.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+-]{0,127}$"));
    const QString last = item.downloadURL.fileName(QUrl::FullyDecoded);
    // The trailing ".part" is ours; a name ending in it would collide with the file being written.
    if (plain.match(last).hasMatch() && !last.endsWith(QLatin1String(".part")))
        return last;
    return QStringLiteral("Tovan-%1").arg(item.version.toString());
}

UpdateService::UpdateService(UpdateConfiguration configuration, Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // Filled in before the usability test below, which calls it; calling an empty std::function
    // would throw.
    if (!m_deps.urlAllowed)
        m_deps.urlAllowed = isSecureUpdateURL;
    if (!m_deps.presenter)
        m_deps.presenter = std::make_shared<SilentUpdatePresenter>();
    if (!m_deps.network)
        m_deps.network = std::make_shared<QNetworkAccessManager>();
    if (!m_deps.revealFolder) {
        m_deps.revealFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    }
    if (m_deps.runningVersion.isEmpty())
        m_deps.runningVersion = QString::fromUtf8(build::version);
    m_running = UpdateVersion::parse(m_deps.runningVersion);
    if (!m_running)
        qCCritical(lcUpdates) << "This build's version can't be compared; updates stay off.";

    m_feedURL = configuration.feedURL();
    if (auto key = configuration.publicKey())
        m_publicKey = *key;
    // The address is judged by the injected policy, not by UpdateConfiguration::isUsable, so a
    // test's own rule for its local server decides here too.
    m_usable = m_feedURL && m_deps.urlAllowed(*m_feedURL) && !m_publicKey.isEmpty() && m_running;

    // Single shot, because endSession arms it again: the interval runs from the end of a session,
    // and a timeout during one is simply dropped.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (canCheckForUpdates() && automaticallyChecksForUpdates())
            runCheck(false);
    });
}

UpdateService::~UpdateService()
{
    m_slot.cancel();
}

UserDefaults& UpdateService::defaults() const
{
    return m_deps.defaults ? *m_deps.defaults : UserDefaults::standard();
}

void UpdateService::start()
{
    if (m_started || !m_usable)
        return;
    m_started = true;
    emit canCheckForUpdatesChanged(canCheckForUpdates());
    schedule(m_deps.schedule.firstCheck);
}

bool UpdateService::automaticallyChecksForUpdates() const
{
    return defaults().value(QString::fromLatin1(automaticChecksKey)).toBool();
}

void UpdateService::setAutomaticallyChecksForUpdates(bool on)
{
    if (on == automaticallyChecksForUpdates())
        return;
    defaults().setValue(QString::fromLatin1(automaticChecksKey), on);
    emit automaticallyChecksForUpdatesChanged(on);
    // Also serves switching off, since schedule then stops the timer. Before start the preference
    // is stored but nothing is scheduled.
    schedule(m_deps.schedule.firstCheck);
}

void UpdateService::schedule(std::chrono::milliseconds delay)
{
    if (m_started && automaticallyChecksForUpdates())
        m_timer.start(delay);
    else
        m_timer.stop();
}

void UpdateService::checkForUpdates()
{
    if (!canCheckForUpdates())
        return;
    runCheck(true);
}

void UpdateService::setPhase(Phase phase)
{
    // Comparing before and after keeps the signal to entering or leaving idle; going from checking
    // to offering emits nothing.
    const bool before = canCheckForUpdates();
    m_phase = phase;
    if (before != canCheckForUpdates())
        emit canCheckForUpdatesChanged(canCheckForUpdates());
}

void UpdateService::endSession()
{
    // Raised before setPhase emits its signal, so an answer kept from this session no longer
    // matches, whatever a connected slot does.
    ++m_session;
    setPhase(Phase::idle);
    // A manual check also ends here, which moves the next automatic one to a full interval later,
    // 24 hours by default.
    schedule(m_deps.schedule.interval);
}

void UpdateService::runCheck(bool userInitiated)
{
    // Callers must have seen canCheckForUpdates return true: start then accepted the
    // configuration, so m_feedURL and m_running hold values when dereferenced below.
    setPhase(Phase::checking);
    const auto ticket = m_slot.begin();
    const QUuid token = ticket.token;
    async::start(
        this, fetchNewest(m_deps.network, *m_feedURL, m_deps.urlAllowed, *m_running, ticket.stop),
        [this, token, userInitiated](std::optional<UpdateItem> item) {
            if (!m_slot.isCurrent(token))
                return;
            m_slot.finish(token);
            if (!item) {
                qCInfo(lcUpdates) << "No newer release than" << m_deps.runningVersion;
                // An automatic check that finds nothing or fails is only logged, while an offer is
                // made either way.
                if (userInitiated)
                    m_deps.presenter->showUpToDate(m_deps.runningVersion);
                endSession();
                return;
            }
            qCInfo(lcUpdates) << "Release" << item->versionText << "is available";
            // Phase and session must be settled before offerUpdate, because a presenter may answer
            // at once, as SilentUpdatePresenter does.
            setPhase(Phase::offering);
            const quint64 session = m_session;
            m_deps.presenter->offerUpdate(
                UpdateOffer{item->version.toString(), m_deps.runningVersion},
                [guard = QPointer<UpdateService>(this), session, release = *item](bool download) {
                    // Refuses an answer that comes after the service is gone, belongs to an
                    // earlier session or is given twice: a first yes moves the phase to
                    // downloading, a first no raises the session number.
                    if (!guard || guard->m_session != session || guard->m_phase != Phase::offering)
                        return;
                    if (download)
                        guard->startDownload(release);
                    else
                        guard->endSession();
                });
        },
        [this, token, userInitiated](std::exception_ptr error) {
            if (!m_slot.isCurrent(token) || isTaskCancellation(error))
                return;
            m_slot.finish(token);
            const QString reason = errorText(error);
            qCWarning(lcUpdates) << "Update check failed:" << reason;
            if (userInitiated)
                m_deps.presenter->showCheckFailed(reason);
            endSession();
        });
}

void UpdateService::startDownload(const UpdateItem& item)
{
    setPhase(Phase::downloading);
    const auto ticket = m_slot.begin();
    const QUuid token = ticket.token;
    const QString folder =
        m_deps.downloadFolder.isEmpty() ? files::temporaryFolder(QStringLiteral("updates")) : m_deps.downloadFolder;
    const QString version = item.version.toString();
    async::start(
        this, downloadVerified(m_deps.network, item, folder, m_deps.urlAllowed, m_publicKey, ticket.stop),
        [this, token, version, folder](QString path) {
            if (!m_slot.isCurrent(token))
                return;
            m_slot.finish(token);
            qCInfo(lcUpdates) << "Release" << version << "downloaded and verified";
            m_deps.revealFolder(folder);
            m_deps.presenter->showDownloaded(version, path);
            // The phase stays at downloading until here, so no new check can begin from within the
            // presenter call above.
            endSession();
        },
        [this, token, version](std::exception_ptr error) {
            if (!m_slot.isCurrent(token) || isTaskCancellation(error))
                return;
            m_slot.finish(token);
            bool rejected = false;
            // The exception's type decides which message is shown, and errorText returns only
            // text, so it is rethrown here to look at the type.
            try {
                std::rethrow_exception(error);
            } catch (const UpdateVerificationError&) {
                rejected = true;
            } catch (...) {
            }
            const QString reason = errorText(error);
            qCWarning(lcUpdates) << "Update download failed:" << reason;
            if (rejected)
                m_deps.presenter->showVerificationFailed(version);
            else
                m_deps.presenter->showDownloadFailed(reason);
            endSession();
        });
}

} // namespace tovan::updates
