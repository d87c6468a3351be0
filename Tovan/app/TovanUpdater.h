#pragma once

#include "platform/updates/UpdateConfiguration.h"
#include "platform/updates/UpdateService.h"

#include <QObject>

namespace tovan {

// The application's software-update controller: decides once whether this build can update, owns
// the updater and mirrors the two values the menu and settings show.
class TovanUpdater : public QObject {
    Q_OBJECT
public:
    // `dependencies` are for tests; the product passes none.
    explicit TovanUpdater(updates::UpdateConfiguration configuration = updates::UpdateConfiguration::fromBuild(),
                          updates::UpdateService::Dependencies dependencies = {}, QObject* parent = nullptr);

    // Mirror of the updater: a check is possible now.
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    // Mirror of the updater's automatic-check preference.
    bool automaticallyChecksForUpdates() const { return m_automaticallyChecksForUpdates; }
    // An https feed with a host and a 32-byte key were compiled in; fixed at creation.
    bool isConfigured() const { return m_isConfigured; }

    updates::UpdateService& controller() { return *m_controller; }

    // The check-now action; offered only while `canCheckForUpdates` is true.
    void checkForUpdates();
    // Sets the updater's preference when configured and drops the request otherwise. The mirror
    // changes only when the updater reports the new value.
    void setAutomaticallyChecksForUpdates(bool on);

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    void automaticallyChecksForUpdatesChanged(bool on);
    void changed();

private:
    void mirrorCanCheck(bool value);
    void mirrorAutomatic(bool value);

    bool m_canCheckForUpdates = false;
    bool m_automaticallyChecksForUpdates = false;
    bool m_isConfigured = false;
    updates::UpdateService* m_controller = nullptr;
};

} // namespace tovan
