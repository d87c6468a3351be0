#include "ui-kit/TovanMotionPreference.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace tovan {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kGnomeKey = QStringLiteral("enable-animations");
const QString kKdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kKdeKey = QStringLiteral("AnimationDurationFactor");

// Read() wraps the value in one variant more than the signal does; unwrap whatever arrives.
QVariant unwrap(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

TovanMotionPreference& TovanMotionPreference::shared()
{
    static TovanMotionPreference* instance = [] {
        auto* preference = new TovanMotionPreference;
        preference->startFollowingPortal();
        return preference;
    }();
    return *instance;
}

bool TovanMotionPreference::reduceMotion() const
{
    if (m_override)
        return *m_override;
    return desktopReduceMotion().value_or(false);
}

std::optional<bool> TovanMotionPreference::desktopReduceMotion() const
{
    if (!m_gnome && !m_kde)
        return std::nullopt;
    return m_gnome.value_or(false) || m_kde.value_or(false);
}

void TovanMotionPreference::setOverride(std::optional<bool> reduceMotion)
{
    const bool before = this->reduceMotion();
    m_override = reduceMotion;
    publish(before);
}

std::optional<bool> TovanMotionPreference::reduceMotionForSetting(const QString& group, const QString& key,
                                                                  const QVariant& value)
{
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

void TovanMotionPreference::applyDesktopSetting(const QString& group, const QString& key, const QVariant& value)
{
    const auto reduce = reduceMotionForSetting(group, key, unwrap(value));
    if (!reduce)
        return;
    const bool before = reduceMotion();
    (group == kGnomeGroup ? m_gnome : m_kde) = reduce;
    publish(before);
}

void TovanMotionPreference::publish(bool before)
{
    const bool now = reduceMotion();
    if (now != before)
        emit reduceMotionChanged(now);
}

void TovanMotionPreference::startFollowingPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    readPortal(kGnomeGroup, kGnomeKey);
    readPortal(kKdeGroup, kKdeKey);
}

void TovanMotionPreference::readPortal(const QString& group, const QString& key)
{
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << group << key;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QVariant> reply = *w;
        // No portal, or a desktop that does not expose this switch: motion stays as it is.
        if (!reply.isError())
            applyDesktopSetting(group, key, reply.value());
    });
}

void TovanMotionPreference::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    applyDesktopSetting(group, key, value.variant());
}

} // namespace tovan
