/*
 * Gathers the desktop's colour scheme and animation switches over D-Bus. Starting subscribes to
 * the change signal and sends one asynchronous read per setting. Replies and change signals both
 * end in apply, which unwraps the value, stores it and signals only when the outcome differs. The
 * GNOME and KDE switches are stored apart and combined when reduced motion is asked for.
 */
#include "platform/desktop/DesktopPortalSettings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace tovan {

namespace {
namespace portalsettings_detail {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");
const QString kGnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kGnomeKey = QStringLiteral("enable-animations");
const QString kKdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kKdeKey = QStringLiteral("AnimationDurationFactor");

// Read() wraps the value in one variant more than the change signal does; unwrap whatever arrives.
QVariant unwrap(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace portalsettings_detail
} // namespace

DesktopPortalSettings& DesktopPortalSettings::shared()
{
    static DesktopPortalSettings instance;
    return instance;
}

std::optional<bool> DesktopPortalSettings::reduceMotion() const
{
    // One known switch is enough for an answer. With both known, either one asking for less motion
    // wins: GNOME false and KDE true give true.
    if (!m_gnomeReduceMotion && !m_kdeReduceMotion)
        return std::nullopt;
    return m_gnomeReduceMotion.value_or(false) || m_kdeReduceMotion.value_or(false);
}

std::optional<bool> DesktopPortalSettings::reduceMotionForSetting(const QString& group, const QString& key,
                                                                  const QVariant& raw)
{
    using namespace portalsettings_detail;
    const QVariant value = unwrap(raw);
    // The switch says that animations are on, so its value is inverted: enable-animations false
    // gives true here. A value of another type is ignored rather than converted.
    if (group == kGnomeGroup && key == kGnomeKey && value.metaType() == QMetaType::fromType<bool>())
        return !value.toBool();
    if (group == kKdeGroup && key == kKdeKey) {
        bool ok = false;
        const double factor = value.toDouble(&ok);
        if (ok)
            return factor <= 0.0;
    }
    return std::nullopt;
}

void DesktopPortalSettings::apply(const QString& group, const QString& key, const QVariant& raw)
{
    using namespace portalsettings_detail;
    const QVariant value = unwrap(raw);
    if (group == kAppearanceGroup && key == kColorSchemeKey) {
        bool ok = false;
        const uint scheme = value.toUInt(&ok);
        // An empty m_colorScheme equals no number, so the first value is stored and signalled even
        // when it is 0.
        if (!ok || m_colorScheme == scheme)
            return;
        m_colorScheme = scheme;
        Q_EMIT colorSchemeChanged();
        return;
    }
    const std::optional<bool> reduce = reduceMotionForSetting(group, key, value);
    if (!reduce)
        return;
    // Taken before the store, because the combined answer is what counts. If KDE already asks for
    // reduced motion, GNOME going from false to true leaves it true and nothing is signalled.
    const std::optional<bool> before = reduceMotion();
    (group == kGnomeGroup ? m_gnomeReduceMotion : m_kdeReduceMotion) = reduce;
    if (reduceMotion() != before)
        Q_EMIT reduceMotionChanged();
}

void DesktopPortalSettings::start()
{
    using namespace portalsettings_detail;
    if (m_started)
        return;
    m_started = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the reads are sent, so a change made while they are under way is not
    // missed.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(kAppearanceGroup, kColorSchemeKey);
    read(kGnomeGroup, kGnomeKey);
    read(kKdeGroup, kKdeKey);
}

void DesktopPortalSettings::read(const QString& group, const QString& key)
{
    using namespace portalsettings_detail;
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    message << group << key;
    // Does not block: the reply, or an error after 2000 ms, arrives through the event loop. The
    // lambda copies group and key because the reply carries only the value.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QVariant> reply = *w;
        // No portal, or a desktop that does not expose this setting: the value stays unknown.
        if (!reply.isError())
            apply(group, key, reply.value());
    });
}

void DesktopPortalSettings::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    apply(group, key, value.variant());
}

} // namespace tovan
