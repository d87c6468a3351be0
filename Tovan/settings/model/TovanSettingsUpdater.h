#pragma once

#include <QObject>

namespace tovan {

// What the About and Data & Privacy sections use of the application's updater: the two mirrored
// values, whether updates are set up at all, the check-now action and the automatic-check preference.
class TovanSettingsUpdater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TovanSettingsUpdater() override = default;

    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual bool isConfigured() const = 0;
    virtual void checkForUpdates() = 0;
    // Writes the updater's preference; the mirrored value follows when the updater reports it.
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;

Q_SIGNALS:
    // Any of the three values changed.
    void changed();
};

} // namespace tovan
