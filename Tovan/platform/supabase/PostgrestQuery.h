#pragma once

#include "platform/supabase/SupabaseHttp.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <stop_token>

namespace tovan {

class SupabaseAuthClient;

// One table request over PostgREST, built step by step and sent with execute(). A value: copies are
// independent and a running request holds only its own copy.
//   client.from("workspaces").select("id,name").order("updated_at", false).execute()
//   client.from("workspaces").insert(row).select("id,name").single().execute()
// Filter values are never spliced into the query: each is percent-encoded, and values inside lists
// are quoted where PostgREST's reserved characters would otherwise end or split them.
class PostgrestQuery {
public:
    enum class Method { select, insert, update, remove };

    PostgrestQuery(supabase::Endpoint endpoint, QPointer<QNetworkAccessManager> network,
                   QPointer<SupabaseAuthClient> auth, QString table);

    PostgrestQuery& select(const QString& columns);
    PostgrestQuery& insert(QByteArray jsonBody);
    PostgrestQuery& update(QByteArray jsonBody);
    PostgrestQuery& remove();

    // column=op.value for one comparison ("eq", "neq", "gt", "gte", "lt", "lte", "like", "ilike", "is").
    PostgrestQuery& filter(const QString& column, const QString& op, const QString& value);
    PostgrestQuery& eq(const QString& column, const QString& value) { return filter(column, QStringLiteral("eq"), value); }
    PostgrestQuery& neq(const QString& column, const QString& value) { return filter(column, QStringLiteral("neq"), value); }
    PostgrestQuery& in(const QString& column, const QStringList& values);
    PostgrestQuery& order(const QString& column, bool ascending, bool nullsFirst = false);
    PostgrestQuery& limit(int count);
    // Exactly one row, answered as a JSON object; any other number of rows fails.
    PostgrestQuery& single();

    Method method() const { return m_method; }
    QUrl url() const;
    QNetworkRequest request(const QString& accessToken) const;

    // Sends the request with the signed-in session's token; returns the JSON body of the answer.
    // A refusal throws PostgrestError; a network failure TransportError.
    QCoro::Task<QByteArray> execute(std::stop_token stop = {}) const;

    // A value as it goes into an "in" list: quoted (with \ and " escaped) when it holds a character
    // PostgREST reads as structure there.
    static QString listValue(const QString& value);

private:
    supabase::Endpoint m_endpoint;
    QPointer<QNetworkAccessManager> m_network;
    QPointer<SupabaseAuthClient> m_auth;
    QString m_table;
    Method m_method = Method::select;
    QString m_columns;
    QByteArray m_body;
    supabase::QueryItems m_filters;
    QString m_order;
    int m_limit = -1;
    bool m_single = false;
};

} // namespace tovan
