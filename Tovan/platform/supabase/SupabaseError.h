#pragma once

#include <QUrl>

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

    // No browser took the sign-in page at `page`, which the learner may open by hand.
    static SupabaseAuthError unopenedPage(QUrl page)
    {
        SupabaseAuthError error(Kind::browser,
                                QStringLiteral("The sign-in page couldn’t be opened in a web browser. Check that this "
                                               "computer has a default web browser, then try again."));
        error.m_page = std::move(page);
        return error;
    }
    // The page of an unopened sign-in (kind browser); empty otherwise.
    QUrl page() const { return m_page; }

    static SupabaseAuthError sessionMissing()
    {
        return SupabaseAuthError(Kind::sessionMissing, QStringLiteral("You’re not signed in."));
    }

private:
    Kind m_kind;
    int m_status;
    QString m_code;
    QUrl m_page;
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
