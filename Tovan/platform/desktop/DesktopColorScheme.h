#pragma once

#include <QObject>

namespace tovan {

// The desktop's preferred colour scheme, from the settings portal's color-scheme (1 prefers dark).
// Light when there is no portal; the application maps it to its palette.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    enum class Scheme { light, dark };
    Q_ENUM(Scheme)

    static DesktopColorScheme& shared();

    Scheme current() const { return m_scheme; }
    // Starts the settings portal and follows its colour scheme.
    void start();
    // For tests and for platforms without the portal.
    void setCurrent(Scheme scheme);

    // The portal's color-scheme value: 1 = prefer dark, 0 = no preference, 2 = prefer light.
    static Scheme schemeForPortalValue(uint value);

Q_SIGNALS:
    void changed(tovan::DesktopColorScheme::Scheme scheme);

private:
    Scheme m_scheme = Scheme::light;
    bool m_started = false;
};

} // namespace tovan
