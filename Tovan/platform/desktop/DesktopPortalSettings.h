#pragma once

#include <QObject>
#include <QVariant>

#include <optional>

class QDBusVariant;

namespace tovan {

// The desktop's settings portal (org.freedesktop.portal.Settings), read once for the settings
// the application follows and then followed through its change signal: the colour scheme
// (org.freedesktop.appearance color-scheme) and the animation switches (GNOME's
// org.gnome.desktop.interface enable-animations, KDE's AnimationDurationFactor). Without a session
// bus or a portal nothing arrives, and every value stays unknown.
class DesktopPortalSettings : public QObject {
    Q_OBJECT
public:
    static DesktopPortalSettings& shared();

    // Asks the portal once and follows its change signal; harmless without a session bus.
    void start();

    // The last color-scheme value (1 = prefer dark, 0 = no preference, 2 = prefer light).
    std::optional<uint> colorScheme() const { return m_colorScheme; }
    // Whether the desktop asks for reduced motion; unknown until a switch has been read.
    std::optional<bool> reduceMotion() const;

    // One portal setting as it arrives (unwrapped or still in its D-Bus variants); also the way
    // tests feed settings in without a bus. Settings that are not followed are ignored.
    void apply(const QString& group, const QString& key, const QVariant& value);
    // A portal setting's meaning for motion; nullopt when it is not an animation switch.
    static std::optional<bool> reduceMotionForSetting(const QString& group, const QString& key, const QVariant& value);

Q_SIGNALS:
    void colorSchemeChanged();
    void reduceMotionChanged();

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& group, const QString& key);

    bool m_started = false;
    std::optional<uint> m_colorScheme;
    std::optional<bool> m_gnomeReduceMotion;
    std::optional<bool> m_kdeReduceMotion;
};

} // namespace tovan
