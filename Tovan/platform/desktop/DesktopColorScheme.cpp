/*
 * Keeps one light-or-dark value in step with the settings portal: the portal's signal and the read
 * after starting it both go through setCurrent, which announces only a real change.
 */
#include "platform/desktop/DesktopColorScheme.h"

#include "platform/desktop/DesktopPortalSettings.h"

namespace tovan {

DesktopColorScheme& DesktopColorScheme::shared()
{
    static DesktopColorScheme instance;
    return instance;
}

DesktopColorScheme::Scheme DesktopColorScheme::schemeForPortalValue(uint value)
{
    return value == 1 ? Scheme::dark : Scheme::light;
}

void DesktopColorScheme::setCurrent(Scheme scheme)
{
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    Q_EMIT changed(scheme);
}

void DesktopColorScheme::start()
{
    if (m_started)
        return;
    m_started = true;
    DesktopPortalSettings& portal = DesktopPortalSettings::shared();
    connect(&portal, &DesktopPortalSettings::colorSchemeChanged, this, [this, &portal] {
        if (const auto value = portal.colorScheme())
            setCurrent(schemeForPortalValue(*value));
    });
    portal.start();
    // Covers a value the portal object already held, for which no new signal would come.
    if (const auto value = portal.colorScheme())
        setCurrent(schemeForPortalValue(*value));
}

} // namespace tovan
