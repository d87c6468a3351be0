#pragma once

#include "platform/updates/UpdatePresenter.h"

#include <QString>

class QMessageBox;

namespace tovan::updates {

// The texts of one update dialog.
struct UpdateMessage {
    QString title;
    QString text;
    QString informativeText;
};

// The product's update dialogs: non-blocking message boxes with plain text only.
class UpdateDialogs : public UpdatePresenter {
public:
    static UpdateMessage offerMessage(const UpdateOffer& offer);
    static UpdateMessage upToDateMessage(const QString& runningVersion);
    static UpdateMessage checkFailedMessage(const QString& reason);
    static UpdateMessage downloadFailedMessage(const QString& reason);
    static UpdateMessage verificationFailedMessage(const QString& version);
    static UpdateMessage downloadedMessage(const QString& version, const QString& filePath);

    // A box for `message`, its texts set as plain text; deletes itself when closed.
    static QMessageBox* makeBox(const UpdateMessage& message);

    void offerUpdate(const UpdateOffer& offer, std::function<void(bool download)> answer) override;
    void showUpToDate(const QString& runningVersion) override;
    void showCheckFailed(const QString& reason) override;
    void showDownloadFailed(const QString& reason) override;
    void showVerificationFailed(const QString& version) override;
    void showDownloaded(const QString& version, const QString& filePath) override;

private:
    static void inform(const UpdateMessage& message, bool warning);
};

} // namespace tovan::updates
