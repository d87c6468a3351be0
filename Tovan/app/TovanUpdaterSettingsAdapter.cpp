/*
 * Forwards each settings query and command to the updater and relays its change signal as the
 * settings interface's own. Once the updater is destroyed, the queries answer false and the
 * commands do nothing.
 */
#include "app/TovanUpdaterSettingsAdapter.h"

#include "app/TovanUpdater.h"

namespace tovan {

TovanUpdaterSettingsAdapter::TovanUpdaterSettingsAdapter(TovanUpdater& updater, QObject* parent)
    : TovanSettingsUpdater(parent), m_updater(&updater)
{
    // The updater's signal is connected straight to the inherited signal, so listeners of the
    // adapter need no reference to the updater.
    connect(&updater, &TovanUpdater::changed, this, &TovanSettingsUpdater::changed);
}

bool TovanUpdaterSettingsAdapter::canCheckForUpdates() const { return m_updater && m_updater->canCheckForUpdates(); }

bool TovanUpdaterSettingsAdapter::automaticallyChecksForUpdates() const
{
    return m_updater && m_updater->automaticallyChecksForUpdates();
}

bool TovanUpdaterSettingsAdapter::isConfigured() const { return m_updater && m_updater->isConfigured(); }

void TovanUpdaterSettingsAdapter::checkForUpdates()
{
    if (m_updater)
        m_updater->checkForUpdates();
}

void TovanUpdaterSettingsAdapter::setAutomaticallyChecksForUpdates(bool on)
{
    if (m_updater)
        m_updater->setAutomaticallyChecksForUpdates(on);
}

} // namespace tovan
