#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tovan::updates {

// Which URLs the updater may fetch (the feed, redirects, downloads). The product only ever uses
// `isSecureUpdateURL`; tests pass their own rule to reach the local test server.
using UpdateURLPolicy = std::function<bool(const QUrl&)>;

// https with a host: the only kind of address the updater contacts.
bool isSecureUpdateURL(const QUrl& url);

// The two compiled-in values that make updating possible: the feed address and the Base64 text of
// the Ed25519 key that signs releases.
struct UpdateConfiguration {
    QString feedText;
    QString publicKeyText;

    // From the build options (empty unless the build set them).
    static UpdateConfiguration fromBuild();

    // The feed address when the text parses as a URL.
    std::optional<QUrl> feedURL() const;
    // The 32-byte key, or nullopt.
    std::optional<QByteArray> publicKey() const;
    // True only for an https feed with a host and a key of exactly 32 bytes.
    bool isUsable() const;
};

} // namespace tovan::updates
