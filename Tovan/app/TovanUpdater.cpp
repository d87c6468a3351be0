/*
 * Wraps the update service and keeps local copies of two of its values. Requests go to the
 * service, and its change signals come back through the mirror methods, which drop repeats and
 * then emit a specific signal and a general one.
 */
#include "app/TovanUpdater.h"

#include "app/UpdateDialogs.h"

namespace tovan {

TovanUpdater::TovanUpdater(updates::UpdateConfiguration configuration,
                           updates::UpdateService::Dependencies dependencies, QObject* parent)
    : QObject(parent)
{
    // Read before the configuration is moved into the service.
    m_isConfigured = configuration.isUsable();
    if (!dependencies.presenter)
        dependencies.presenter = std::make_shared<updates::UpdateDialogs>();
    m_controller = new updates::UpdateService(std::move(configuration), std::move(dependencies), this);
    connect(m_controller, &updates::UpdateService::canCheckForUpdatesChanged, this, &TovanUpdater::mirrorCanCheck);
    connect(m_controller, &updates::UpdateService::automaticallyChecksForUpdatesChanged, this,
            &TovanUpdater::mirrorAutomatic);
    // Picks up the starting values, since the signals report later changes only. Both calls
    // precede start(), so changes it causes arrive through the connections.
    mirrorCanCheck(m_controller->canCheckForUpdates());
    mirrorAutomatic(m_controller->automaticallyChecksForUpdates());
    // An unconfigured build never starts the updater during this run.
    if (m_isConfigured)
        m_controller->start();
}

void TovanUpdater::checkForUpdates()
{
    m_controller->checkForUpdates();
}

void TovanUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    if (!m_isConfigured)
        return;
    m_controller->setAutomaticallyChecksForUpdates(on);
}

void TovanUpdater::mirrorCanCheck(bool value)
{
    if (value == m_canCheckForUpdates)
        return;
    // Updated before emitting, so slots reading the getter see the new value.
    m_canCheckForUpdates = value;
    emit canCheckForUpdatesChanged(value);
    emit changed();
}

void TovanUpdater::mirrorAutomatic(bool value)
{
    if (value == m_automaticallyChecksForUpdates)
        return;
    m_automaticallyChecksForUpdates = value;
    emit automaticallyChecksForUpdatesChanged(value);
    emit changed();
}

} // namespace tovan
