#pragma once

#include <QObject>
#include <QVariant>

#include <optional>

class QDBusVariant;

namespace tovan {

// Whether the kit's animations should be reduced. The desktop says so through the settings portal
// where it exposes an animation switch (GNOME's org.gnome.desktop.interface enable-animations, KDE's
// AnimationDurationFactor of 0); without a portal, motion stays on. An override (tests, pictures)
// wins over the desktop.
class TovanMotionPreference : public QObject {
    Q_OBJECT
public:
    // Starts following the portal on first use.
    static TovanMotionPreference& shared();

    bool reduceMotion() const;
    void setOverride(std::optional<bool> reduceMotion);
    std::optional<bool> override() const { return m_override; }
    // What the desktop said, if anything.
    std::optional<bool> desktopReduceMotion() const;

    // A portal setting as it arrives (unwrapped); nullopt when it is not an animation switch.
    static std::optional<bool> reduceMotionForSetting(const QString& group, const QString& key, const QVariant& value);
    // Feeds one portal setting in (also used by tests without a bus).
    void applyDesktopSetting(const QString& group, const QString& key, const QVariant& value);

Q_SIGNALS:
    void reduceMotionChanged(bool reduceMotion);

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    TovanMotionPreference() = default;
    void startFollowingPortal();
    void readPortal(const QString& group, const QString& key);
    void publish(bool before);

    std::optional<bool> m_override;
    std::optional<bool> m_gnome;
    std::optional<bool> m_kde;
};

} // namespace tovan
