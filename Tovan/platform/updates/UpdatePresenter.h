#pragma once

#include <QString>

#include <functional>

namespace tovan::updates {

// What the updater found, as the learner is told.
struct UpdateOffer {
    QString version;        // the release on offer
    QString runningVersion; // the version running now
};

// How the updater talks to the learner. The application shows dialogs (app/UpdateDialogs); tests record.
class UpdatePresenter {
public:
    virtual ~UpdatePresenter() = default;
    // Asks whether to download the release; `answer(true)` downloads it. `answer` is called at most
    // once and may be called after the asking object is gone (the updater guards itself).
    virtual void offerUpdate(const UpdateOffer& offer, std::function<void(bool download)> answer) = 0;
    virtual void showUpToDate(const QString& runningVersion) = 0;
    virtual void showCheckFailed(const QString& reason) = 0;
    virtual void showDownloadFailed(const QString& reason) = 0;
    virtual void showVerificationFailed(const QString& version) = 0;
    virtual void showDownloaded(const QString& version, const QString& filePath) = 0;
};

// Tells nothing and declines every offer: what the updater uses when nobody is there to ask.
class SilentUpdatePresenter : public UpdatePresenter {
public:
    void offerUpdate(const UpdateOffer&, std::function<void(bool download)> answer) override { answer(false); }
    void showUpToDate(const QString&) override {}
    void showCheckFailed(const QString&) override {}
    void showDownloadFailed(const QString&) override {}
    void showVerificationFailed(const QString&) override {}
    void showDownloaded(const QString&, const QString&) override {}
};

} // namespace tovan::updates
