#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// The signed-in user as the auth service describes it. `raw` keeps the whole record so that the
// stored session round-trips fields this application does not read.
struct SupabaseUser {
    QUuid id;
    std::optional<QString> email;
    QJsonObject userMetadata;
    std::optional<QDateTime> createdAt;
    QJsonObject raw;

    static SupabaseUser decode(const JsonValueRef& ref);
    QJsonObject encode() const { return raw; }
    bool operator==(const SupabaseUser& other) const { return raw == other.raw; }
};

// One session of the auth service: the bearer token, the token that renews it, and when the bearer
// token stops being accepted.
struct SupabaseSession {
    QString accessToken;
    QString tokenType;
    QString refreshToken;
    qint64 expiresIn = 0;
    QDateTime expiresAt; // UTC
    SupabaseUser user;

    // From a token response, received at `now` on this computer's clock. The expiry is counted from
    // "expires_in" on that clock: the service's "expires_at" is on its own clock, which may differ
    // from ours by hours. Only a response without "expires_in" falls back to "expires_at".
    static SupabaseSession decode(const JsonValueRef& ref, const QDateTime& now);
    // From what toStoredBytes() wrote: there "expires_at" is already on this computer's clock.
    static SupabaseSession decodeStored(const JsonValueRef& ref, const QDateTime& now);
    QJsonObject encode() const;
    QByteArray toStoredBytes() const;

    bool expiresWithin(qint64 seconds, const QDateTime& now) const { return now.secsTo(expiresAt) <= seconds; }
    bool operator==(const SupabaseSession& other) const
    {
        return accessToken == other.accessToken && refreshToken == other.refreshToken &&
               expiresAt == other.expiresAt && user == other.user;
    }
};

} // namespace tovan
