/*
 * Declares the bridge between the settings interface and the updater, which it observes without
 * owning.
 */
#pragma once

#include "settings/model/TovanSettingsUpdater.h"

#include <QPointer>

namespace tovan {

class TovanUpdater;

// The application's updater as the settings sections see it.
class TovanUpdaterSettingsAdapter : public TovanSettingsUpdater {
    Q_OBJECT
public:
    explicit TovanUpdaterSettingsAdapter(TovanUpdater& updater, QObject* parent = nullptr);

    bool canCheckForUpdates() const override;
    bool automaticallyChecksForUpdates() const override;
    bool isConfigured() const override;
    void checkForUpdates() override;
    void setAutomaticallyChecksForUpdates(bool on) override;

private:
    // A QPointer turns null when the updater is destroyed, which is why every forwarding method
    // tests it first.
    QPointer<TovanUpdater> m_updater;
};

} // namespace tovan
