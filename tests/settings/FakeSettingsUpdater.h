#pragma once

#include "settings/model/TovanSettingsUpdater.h"

#include <QList>

namespace tovan::test {

// An updater whose mirrored values the test sets; it records what the sections ask of it and, like
// the real one, changes its mirror only when told the updater reported.
class FakeSettingsUpdater : public TovanSettingsUpdater {
    Q_OBJECT
public:
    bool canCheck = false;
    bool automatic = false;
    bool configured = false;
    int checkRequests = 0;
    QList<bool> preferenceWrites;

    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    bool isConfigured() const override { return configured; }
    void checkForUpdates() override { ++checkRequests; }
    void setAutomaticallyChecksForUpdates(bool on) override { preferenceWrites.append(on); }

    void reportCanCheck(bool value)
    {
        canCheck = value;
        Q_EMIT changed();
    }
    void reportAutomatic(bool value)
    {
        automatic = value;
        Q_EMIT changed();
    }
};

} // namespace tovan::test
