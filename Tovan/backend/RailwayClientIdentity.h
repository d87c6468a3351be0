#pragma once

#include <QString>

#include <optional>

namespace tovan {

// Who is calling, sent with every backend request. The platform word is the backend contract's
// value for this client family and stays "macos".
struct RailwayClientIdentity {
    QString platform = QStringLiteral("macos");
    QString version = QStringLiteral("0.1.0");
    QString build = QStringLiteral("1");

    // From the values compiled into the build; a missing or empty value falls back field by field.
    static RailwayClientIdentity current();
    // The same fallback rule for given values (nullopt = not provided).
    static RailwayClientIdentity make(const std::optional<QString>& version, const std::optional<QString>& build);

    friend bool operator==(const RailwayClientIdentity&, const RailwayClientIdentity&) = default;
};

} // namespace tovan
