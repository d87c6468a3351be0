/*
 * Builds one PostgREST request from chained calls and sends it with the signed-in session's token.
 * The builder methods only record state, and url() and request() turn that state into a
 * QNetworkRequest without changing it. So the order of calls matters only among filters, among
 * sort terms and between calls that set the same field. execute() obtains a session from the auth
 * client, sends the request, repeats it once after a 401 and turns any other answer outside
 * 200–299 into a PostgrestError.
 */
#include "platform/supabase/PostgrestQuery.h"

#include "foundation/Json.h"
#include "platform/supabase/SupabaseAuthClient.h"
#include "platform/supabase/SupabaseError.h"

namespace tovan {

PostgrestQuery::PostgrestQuery(supabase::Endpoint endpoint, QPointer<QNetworkAccessManager> network,
                               QPointer<SupabaseAuthClient> auth, QString table)
    : m_endpoint(std::move(endpoint)), m_network(std::move(network)), m_auth(std::move(auth)), m_table(std::move(table))
{
}

// Leaves the method alone, so after insert(), update() or remove() the columns name what the
// service returns of the affected rows. request() reads an empty column list as a wish for no rows
// back.
PostgrestQuery& PostgrestQuery::select(const QString& columns)
{
    m_columns = columns;
    return *this;
}

PostgrestQuery& PostgrestQuery::insert(QByteArray jsonBody)
{
    m_method = Method::insert;
    m_body = std::move(jsonBody);
    return *this;
}

PostgrestQuery& PostgrestQuery::update(QByteArray jsonBody)
{
    m_method = Method::update;
    m_body = std::move(jsonBody);
    return *this;
}

PostgrestQuery& PostgrestQuery::remove()
{
    m_method = Method::remove;
    // Drops the body of an earlier insert() or update() on the same query, since execute() passes
    // m_body along whatever the method.
    m_body.clear();
    return *this;
}

PostgrestQuery& PostgrestQuery::filter(const QString& column, const QString& op, const QString& value)
{
    // After "op." PostgREST takes the rest of the value as it is, so it needs no quoting; the
    // percent-encoding keeps "&", "+" and the rest from changing the query itself.
    m_filters.append({column, op + QLatin1Char('.') + value});
    return *this;
}

QString PostgrestQuery::listValue(const QString& value)
{
    // Besides these characters, an empty value and one with outer spaces are quoted too, so that
    // they stay visible as list items. For example, abc stays as it is, while a,b becomes "a,b".
    static const QString reserved = QStringLiteral(",.:()\"\\");
    bool needsQuotes = value.isEmpty() || value.trimmed() != value;
    for (const QChar c : value)
        if (reserved.contains(c)) {
            needsQuotes = true;
            break;
        }
    if (!needsQuotes)
        return value;
    QString escaped = value;
    // Backslashes go first: done second, this would double the ones just added before the quotes.
    // The value a"b ends up as "a\"b" with its outer quotes.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

PostgrestQuery& PostgrestQuery::in(const QString& column, const QStringList& values)
{
    QStringList items;
    items.reserve(values.size());
    for (const QString& value : values)
        items.append(listValue(value));
    // The values a and b,c give in.(a,"b,c"), which is two items, not three. An empty list gives
    // in.(), which matches no row.
    m_filters.append({column, QStringLiteral("in.(") + items.join(QLatin1Char(',')) + QLatin1Char(')')});
    return *this;
}

PostgrestQuery& PostgrestQuery::order(const QString& column, bool ascending, bool nullsFirst)
{
    const QString term = column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc")) +
                         (nullsFirst ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast"));
    // Later calls add lower-ranking sort terms, as in
    // updated_at.desc.nullslast,name.asc.nullslast.
    m_order = m_order.isEmpty() ? term : m_order + QLatin1Char(',') + term;
    return *this;
}

PostgrestQuery& PostgrestQuery::limit(int count)
{
    m_limit = count;
    return *this;
}

PostgrestQuery& PostgrestQuery::single()
{
    m_single = true;
    return *this;
}

QUrl PostgrestQuery::url() const
{
    supabase::QueryItems query;
    if (!m_columns.isEmpty())
        query.append({QStringLiteral("select"), m_columns});
    query.append(m_filters);
    if (!m_order.isEmpty())
        query.append({QStringLiteral("order"), m_order});
    // The default of -1 means no limit, whereas limit(0) is sent and asks for no rows.
    if (m_limit >= 0)
        query.append({QStringLiteral("limit"), QString::number(m_limit)});
    // Encoded so that a slash or question mark in the table name stays part of this one path
    // segment.
    const QByteArray table = QUrl::toPercentEncoding(m_table);
    return m_endpoint.url(QStringLiteral("/rest/v1/") + QString::fromLatin1(table), query);
}

QNetworkRequest PostgrestQuery::request(const QString& accessToken) const
{
    QNetworkRequest request(url());
    request.setRawHeader("apikey", m_endpoint.publishableKey.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    request.setRawHeader("Accept", m_single ? "application/vnd.pgrst.object+json" : "application/json");
    if (m_method == Method::insert || m_method == Method::update) {
        request.setRawHeader("Content-Type", "application/json");
        // The stored rows come back only when columns were asked for.
        request.setRawHeader("Prefer", m_columns.isEmpty() ? "return=minimal" : "return=representation");
    } else if (m_method == Method::remove && !m_columns.isEmpty()) {
        request.setRawHeader("Prefer", "return=representation");
    }
    // A redirect is not followed with the token and key attached; its 3xx status reaches execute()
    // and counts as a refusal.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(supabase::requestTimeoutMs);
    return request;
}

QCoro::Task<QByteArray> PostgrestQuery::execute(std::stop_token stop) const
{
    const PostgrestQuery query = *this; // this call's own copy
    if (!query.m_endpoint.isUsable())
        throw TransportError(TransportError::Kind::badURL);
    if (!query.m_auth)
        throw TaskCancelledError();
    // A guarded pointer, because the auth client can be destroyed while the first request is under
    // way; it is tested again before the refresh.
    QPointer<SupabaseAuthClient> auth = query.m_auth;
    const SupabaseSession session = co_await auth->session();
    QByteArray verb;
    switch (query.m_method) {
    case Method::select: verb = "GET"; break;
    case Method::insert: verb = "POST"; break;
    case Method::update: verb = "PATCH"; break;
    case Method::remove: verb = "DELETE"; break;
    }
    supabase::HttpResponse response =
        co_await supabase::send(query.m_network, query.request(session.accessToken), verb, query.m_body, stop);
    // A token the service no longer takes: one refresh, one resend, as the backend's client does. A
    // refresh the service refuses ends the session there, and its error reaches the caller.
    if (response.status == 401) {
        if (!auth)
            throw TaskCancelledError();
        const SupabaseSession renewed = co_await auth->refreshSession();
        // The second answer goes through the same status check below, so another 401 becomes a
        // PostgrestError instead of a further refresh.
        response = co_await supabase::send(query.m_network, query.request(renewed.accessToken), verb, query.m_body, stop);
    }
    if (response.status < 200 || response.status >= 300) {
        QString code;
        QString message;
        // An error body need not be JSON. A parse failure is swallowed here, so the caller still
        // gets a PostgrestError with the status and the general message.
        try {
            const JsonValueRef body = JsonValueRef::parse(response.body);
            if (body.isObject()) {
                code = body["code"].isString() ? body["code"].string() : QString();
                message = body["message"].isString() ? body["message"].string() : QString();
            }
        } catch (const TovanError&) {
        }
        if (message.isEmpty())
            message = QStringLiteral("The data service refused the request (status %1).").arg(response.status);
        throw PostgrestError(response.status, code, message);
    }
    co_return response.body;
}

} // namespace tovan
