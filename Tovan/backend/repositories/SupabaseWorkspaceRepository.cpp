/*
 * Lists, creates and deletes workspaces. Listing and creation await the capabilities call and then
 * use the workspaces table through the Supabase client; deletion goes through the Railway client
 * alone. The first two run in free coroutines with their own copies of both clients, so they do
 * not refer back to the repository.
 */
#include "backend/repositories/SupabaseWorkspaceRepository.h"

#include "backend/client/RailwayCapabilitiesCall.h"
#include "backend/client/RailwayDeletionCalls.h"
#include "foundation/UuidText.h"
#include "platform/supabase/SupabaseClient.h"

namespace tovan {

namespace {
// The reference must not be kept across a co_await, during which the client may be destroyed; the
// coroutines therefore call this after the handshake, in the statement that uses it.
const SupabaseClient& tables(const QPointer<SupabaseClient>& client)
{
    // The client lives as long as the application; gone means the application is closing.
    if (!client)
        throw TaskCancelledError();
    return *client;
}

QCoro::Task<QList<Workspace>> fetchRows(QPointer<SupabaseClient> client, RailwayAPIClient railway, std::stop_token stop)
{
    // A handshake that throws ends the call before the table is asked. The token is copied since
    // execute needs it too.
    co_await fetchCapabilities(railway, stop);
    const QByteArray body = co_await tables(client)
                                .from(QStringLiteral("workspaces"))
                                .select(SupabaseWorkspaceRepository::columns())
                                .order(QStringLiteral("updated_at"), false, false)
                                .execute(stop);
    co_return JsonValueRef::parse(body).arrayOf<Workspace>();
}

QCoro::Task<Workspace> insertWorkspace(QPointer<SupabaseClient> client, RailwayAPIClient railway, QUuid id, QUuid userID,
                                 QString name, std::stop_token stop)
{
    co_await fetchCapabilities(railway, stop);
    const QByteArray row = SupabaseWorkspaceRepository::insertRow(id, userID, name).toJson();
    // Selecting a single row after the insert makes the reply the stored row itself, so created_at
    // and updated_at, which insertRow does not send, come from the table.
    const QByteArray body = co_await tables(client)
                                .from(QStringLiteral("workspaces"))
                                .insert(row)
                                .select(SupabaseWorkspaceRepository::columns())
                                .single()
                                .execute(stop);
    co_return Workspace::decode(JsonValueRef::parse(body));
}
} // namespace

QString SupabaseWorkspaceRepository::columns() { return QStringLiteral("id,name,gradient_index,created_at,updated_at"); }

OrderedJsonObject SupabaseWorkspaceRepository::insertRow(const QUuid& id, const QUuid& userID, const QString& name)
{
    OrderedJsonObject row;
    row.insert("id", uuid::upper(id));
    row.insert("name", name);
    row.insert("user_id", uuid::upper(userID));
    // New workspaces start at gradient_index 0, and columns() reads the value back; user_id is
    // written but not read.
    row.insert("gradient_index", qint64(0));
    return row;
}

QCoro::Task<QList<Workspace>> SupabaseWorkspaceRepository::fetchWorkspaces(std::stop_token stop) const
{
    return fetchRows(m_client, m_railway, std::move(stop));
}

QCoro::Task<Workspace> SupabaseWorkspaceRepository::createWorkspace(QUuid id, QUuid userID, QString name,
                                                                    std::stop_token stop) const
{
    return insertWorkspace(m_client, m_railway, id, userID, std::move(name), std::move(stop));
}

QCoro::Task<WorkspaceDeletionResponse> SupabaseWorkspaceRepository::deleteWorkspace(QUuid workspaceID,
                                                                                     std::stop_token stop) const
{
    // No table is used here, so m_client may already be null.
    return tovan::deleteWorkspace(m_railway, workspaceID, std::move(stop));
}

} // namespace tovan
