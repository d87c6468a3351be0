#pragma once

#include "ui-kit/TovanPalette.h"

#include <QDBusVariant>
#include <QObject>

namespace tovan {

// The desktop's preferred colour scheme, read from the settings portal
// (org.freedesktop.appearance color-scheme: 1 prefers dark). Light when there is no portal.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    static DesktopColorScheme& shared();

    ColorScheme current() const { return m_scheme; }
    // Asks the portal once and follows its change signal; harmless without a session bus.
    void start();
    // For tests and for platforms without the portal.
    void setCurrent(ColorScheme scheme);

    // The portal's color-scheme value: 1 = prefer dark, 0 = no preference, 2 = prefer light.
    static ColorScheme schemeForPortalValue(uint value);

signals:
    void changed(tovan::ColorScheme scheme);

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    ColorScheme m_scheme = ColorScheme::light;
    bool m_started = false;
};

} // namespace tovan
