#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tovan {

// The product values the About and Data & Privacy sections name, fixed when the build is made.
struct SettingsProductInfo {
    QString version = QStringLiteral("0.1.0");
    QString build = QStringLiteral("1");
    QString privacyPolicyAddress; // as configured; opened only when it is an https URL with a host
    QString privacyContactAddress;
    QString updateHost;

    // This build's values; the update host falls back to the release feed's host.
    static SettingsProductInfo current();
    // The policy page when it may be opened: https with a host, nothing else.
    std::optional<QUrl> openablePrivacyPolicy() const;
    // The page's address without its scheme ("tovan.app/privacy").
    QString privacyPolicyCaption() const;
};

} // namespace tovan
