/*
 * Converts sessions between JSON and SupabaseSession, for token responses and for the stored copy
 * alike. Both public decoders go through decodeSession(), differing only in which expiry field
 * they trust; toStoredBytes() writes what decodeStored() reads back.
 */
#include "platform/supabase/SupabaseSession.h"

#include <QJsonDocument>

namespace tovan {

SupabaseUser SupabaseUser::decode(const JsonValueRef& ref)
{
    SupabaseUser user;
    user.raw = ref.object();
    user.id = ref["id"].uuid();
    user.email = ref["email"].optionalString();
    // An empty address counts as none, so callers need only test the optional.
    if (user.email && user.email->isEmpty())
        user.email.reset();
    if (!ref["user_metadata"].isMissingOrNull())
        user.userMetadata = ref["user_metadata"].object();
    user.createdAt = ref["created_at"].optional([](const JsonValueRef& r) { return r.dateFractional(); });
    return user;
}

namespace {
enum class ExpiryClock { received, stored };

SupabaseSession decodeSession(const JsonValueRef& ref, const QDateTime& now, ExpiryClock clock)
{
    SupabaseSession session;
    session.accessToken = ref["access_token"].required().string();
    session.refreshToken = ref["refresh_token"].required().string();
    session.tokenType = ref["token_type"].optionalString().value_or(QStringLiteral("bearer"));
    const auto expiresIn = ref["expires_in"].optionalInteger();
    const auto expiresAt = ref["expires_at"].optionalInteger();
    session.expiresIn = expiresIn.value_or(0);
    // A response received at 12:00 with "expires_in" 3600 expires at 13:00. Read back from the
    // store at 12:50 it must still expire at 13:00, not 13:50, so there "expires_at" wins. With
    // neither field the session counts as expired at `now`.
    if (expiresAt && (clock == ExpiryClock::stored || !expiresIn))
        session.expiresAt = QDateTime::fromSecsSinceEpoch(*expiresAt, Qt::UTC);
    else
        session.expiresAt = now.toUTC().addSecs(session.expiresIn);
    session.user = SupabaseUser::decode(ref["user"].required());
    // A present but empty token is refused too; the error names "access_token" whichever of the
    // two is empty.
    if (session.accessToken.isEmpty() || session.refreshToken.isEmpty())
        ref["access_token"].throwCorrupted(QStringLiteral("empty token"));
    return session;
}
} // namespace

SupabaseSession SupabaseSession::decode(const JsonValueRef& ref, const QDateTime& now)
{
    return decodeSession(ref, now, ExpiryClock::received);
}

SupabaseSession SupabaseSession::decodeStored(const JsonValueRef& ref, const QDateTime& now)
{
    return decodeSession(ref, now, ExpiryClock::stored);
}

QJsonObject SupabaseSession::encode() const
{
    QJsonObject o;
    o.insert(QStringLiteral("access_token"), accessToken);
    o.insert(QStringLiteral("token_type"), tokenType);
    o.insert(QStringLiteral("expires_in"), expiresIn);
    // Whole seconds only: the milliseconds of an expiry counted from `now` are lost in storage.
    o.insert(QStringLiteral("expires_at"), expiresAt.toSecsSinceEpoch());
    o.insert(QStringLiteral("refresh_token"), refreshToken);
    o.insert(QStringLiteral("user"), user.encode());
    return o;
}

QByteArray SupabaseSession::toStoredBytes() const
{
    return QJsonDocument(encode()).toJson(QJsonDocument::Compact);
}

} // namespace tovan
