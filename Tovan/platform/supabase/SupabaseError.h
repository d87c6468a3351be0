#pragma once

#include "foundation/TovanError.h"

namespace tovan {

// A failure of the auth service or of the sign-in flow. The message never holds a code or token.
class SupabaseAuthError : public TovanError {
public:
    enum class Kind {
        sessionMissing,  // nobody is signed in
        api,             // the service refused the request
        callback,        // the sign-in callback carried an error
        browser,         // the sign-in page could not be opened
        superseded,      // a newer sign-in attempt replaced this one
    };
    SupabaseAuthError(Kind kind, QString message, int status = 0, QString code = {})
        : TovanError(std::move(message)), m_kind(kind), m_status(status), m_code(std::move(code))
    {
    }
    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    QString code() const { return m_code; } // the service's error code ("invalid_grant"), when given

    static SupabaseAuthError sessionMissing()
    {
        return SupabaseAuthError(Kind::sessionMissing, QStringLiteral("You’re not signed in."));
    }

private:
    Kind m_kind;
    int m_status;
    QString m_code;
};

// The table service refused a request (status and PostgREST's error code, such as "PGRST116").
class PostgrestError : public TovanError {
public:
    PostgrestError(int status, QString code, QString message)
        : TovanError(std::move(message)), m_status(status), m_code(std::move(code))
    {
    }
    int status() const { return m_status; }
    QString code() const { return m_code; }

private:
    int m_status;
    QString m_code;
};

} // namespace tovan
