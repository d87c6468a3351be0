#pragma once

#include "foundation/Async.h"
#include "foundation/TovanError.h"
#include "platform/updates/UpdateConfiguration.h"
#include "platform/updates/UpdateFeed.h"
#include "platform/updates/UpdatePresenter.h"
#include "platform/updates/UpdateVersion.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace tovan {
class UserDefaults;
}

namespace tovan::updates {

// The check could not tell whether a release is available (server answer, feed, address).
class UpdateCheckError : public TovanError {
public:
    using TovanError::TovanError;
};
// The release file could not be downloaded completely; what was written is deleted.
class UpdateDownloadError : public TovanError {
public:
    using TovanError::TovanError;
};
// The release file's signature does not match the configured key; the file is deleted.
class UpdateVerificationError : public TovanError {
public:
    using TovanError::TovanError;
};

// The user-defaults key of the automatic-check preference.
inline constexpr const char* automaticChecksKey = "tovan.updates.automatically-check";

// The file name a release is saved under: the last segment of its download address when that is a
// plain file name, otherwise "Tovan-<version>". Never a path.
QString downloadFileName(const UpdateItem& item);

struct UpdateSchedule {
    std::chrono::milliseconds firstCheck = std::chrono::minutes(1); // after start or switching on
    std::chrono::milliseconds interval = std::chrono::hours(24);    // between checks while running
};
// What the updater uses; every empty member gets the product's own.
struct UpdateServiceDependencies {
    std::shared_ptr<UpdatePresenter> presenter;        // null: shows nothing, takes no offer (app passes its dialogs)
    std::shared_ptr<QNetworkAccessManager> network;   // null: one of its own
    UpdateURLPolicy urlAllowed = isSecureUpdateURL;   // tests only widen this
    UserDefaults* defaults = nullptr;                 // null: UserDefaults::standard()
    QString downloadFolder;                           // empty: the per-user "updates" folder
    std::function<void(const QString& folder)> revealFolder; // null: the desktop's file manager
    QString runningVersion;                           // empty: this build's version
    UpdateSchedule schedule;
};

// The updater: reads the release feed, offers a newer release, downloads it into a per-user folder,
// verifies its Ed25519 signature before anything else touches it, and then shows its folder. It
// never opens or runs what it downloaded. Lives on the main thread.
class UpdateService : public QObject {
    Q_OBJECT
public:
    using Schedule = UpdateSchedule;
    using Dependencies = UpdateServiceDependencies;

    explicit UpdateService(UpdateConfiguration configuration, Dependencies dependencies = {},
                           QObject* parent = nullptr);
    ~UpdateService() override;

    // Whether the feed address and key allow checking at all.
    bool isUsable() const { return m_usable; }
    // Starts checking: enables check-now and the automatic schedule. Nothing happens for an
    // unusable configuration; a second call does nothing.
    void start();
    bool isStarted() const { return m_started; }

    // True while started and no check, offer or download is under way.
    bool canCheckForUpdates() const { return m_started && m_phase == Phase::idle; }
    // Check now, on the learner's request; does nothing while `canCheckForUpdates` is false.
    void checkForUpdates();

    // The stored preference (off unless the learner turned it on).
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);

    // Whether an automatic check is scheduled now.
    bool isAutomaticCheckScheduled() const { return m_timer.isActive(); }

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    void automaticallyChecksForUpdatesChanged(bool on);

private:
    enum class Phase { idle, checking, offering, downloading };
    void runCheck(bool userInitiated);
    void setPhase(Phase phase);
    void endSession();
    void schedule(std::chrono::milliseconds delay);
    void startDownload(const UpdateItem& item);
    UserDefaults& defaults() const;

    std::optional<QUrl> m_feedURL;
    QByteArray m_publicKey;
    bool m_usable = false;
    Dependencies m_deps;
    std::optional<UpdateVersion> m_running;
    bool m_started = false;
    Phase m_phase = Phase::idle;
    quint64 m_session = 0;
    async::TaskSlot m_slot;
    QTimer m_timer;
};

} // namespace tovan::updates
