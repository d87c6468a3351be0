/*
 * Loads one workspace's projection and creates and deletes its notebooks. Projections and
 * deletions go through the Railway client alone; creation asks it for the capabilities first and
 * then writes to the canvases table through the Supabase client. Loading and creation run in free
 * coroutines that hold their own copies of the clients, so a suspended call does not need the
 * repository.
 */
#include "backend/repositories/SupabaseWorkspaceExperienceRepository.h"

#include "backend/client/RailwayCapabilitiesCall.h"
#include "backend/client/RailwayDeletionCalls.h"
#include "backend/client/RailwayProjectionCalls.h"
#include "foundation/UuidText.h"
#include "platform/supabase/SupabaseClient.h"
#include "platform/supabase/SupabaseError.h"

namespace tovan {

namespace {
QCoro::Task<WorkspaceProjection> fetchAccepted(RailwayAPIClient railway, QUuid workspaceID, std::stop_token stop)
{
    const WorkspaceProjectionEnvelope envelope = co_await fetchWorkspaceProjection(railway, workspaceID, std::move(stop));
    co_return SupabaseWorkspaceExperienceRepository::acceptedProjection(envelope, workspaceID);
}

QCoro::Task<WorkspaceNotebook> insertNotebook(QPointer<SupabaseClient> client, RailwayAPIClient railway, QUuid id,
                                              QUuid workspaceID, QString title, std::stop_token stop)
{
    // This comes first so that a failed handshake throws before any row is written. The token is
    // copied, not moved, because the insert and the read below still use it.
    co_await fetchCapabilities(railway, stop);
    // The QPointer turns null if the client is destroyed during the await above, so it is tested
    // after the suspension.
    if (!client)
        throw TaskCancelledError();
    const QByteArray row = SupabaseWorkspaceExperienceRepository::insertRow(id, workspaceID, title).toJson();
    // co_await is not allowed inside a catch handler, so the handler only keeps the refusal and
    // the read runs after it.
    std::exception_ptr refusal;
    try {
        const QByteArray body = co_await client->from(QStringLiteral("canvases"))
                                    .insert(row)
                                    .select(SupabaseWorkspaceExperienceRepository::columns())
                                    .single()
                                    .execute(stop);
        co_return WorkspaceNotebook::decode(JsonValueRef::parse(body));
    } catch (const PostgrestError& error) {
        if (!SupabaseWorkspaceExperienceRepository::isDuplicateKey(error))
            throw;
        refusal = std::current_exception();
    }
    // The id is ours: a retry after a reply that never came finds the row its first attempt stored.
    if (!client)
        throw TaskCancelledError();
    const QByteArray stored = co_await client->from(QStringLiteral("canvases"))
                                  .select(SupabaseWorkspaceExperienceRepository::columns())
                                  .eq(QStringLiteral("id"), uuid::lower(id))
                                  .single()
                                  .execute(stop);
    WorkspaceNotebook notebook = WorkspaceNotebook::decode(JsonValueRef::parse(stored));
    // The read filters on id alone, so it can find a row of another workspace. If id A is stored
    // in workspace W1, a retry for W1 returns that row, while a call for W2 gets the original
    // refusal. The title is not compared: the notebook carries the stored one.
    if (notebook.id != id || notebook.workspaceID != workspaceID)
        std::rethrow_exception(refusal);
    co_return notebook;
}
} // namespace

bool SupabaseWorkspaceExperienceRepository::isDuplicateKey(const PostgrestError& error)
{
    // Both parts are needed: PostgREST also answers 409 for a foreign key violation, code 23503,
    // which reading the row back would not resolve.
    return error.status() == 409 && error.code() == QLatin1String("23505");
}

QString SupabaseWorkspaceExperienceRepository::columns()
{
    // The insert and the read after a refusal share this list, so one decode serves both.
    return QStringLiteral("id,workspace_id,title,created_at,updated_at");
}

OrderedJsonObject SupabaseWorkspaceExperienceRepository::insertRow(const QUuid& id, const QUuid& workspaceID,
                                                                   const QString& title)
{
    OrderedJsonObject row;
    row.insert("id", uuid::upper(id));
    row.insert("workspace_id", uuid::upper(workspaceID));
    row.insert("title", title);
    return row;
}

WorkspaceProjection SupabaseWorkspaceExperienceRepository::acceptedProjection(const WorkspaceProjectionEnvelope& envelope,
                                                                              const QUuid& workspaceID)
{
    // The contract is judged first, so the workspace id is compared only in a payload of a
    // supported shape.
    if (!envelope.isSupportedContract())
        throw RailwayClientError::unsupportedProjectionContract();
    // Another workspace's projection would be shown under this one's name.
    if (envelope.projection.workspace.id != workspaceID)
        throw RailwayClientError::invalidResponse();
    return WorkspaceProjection::fromPayload(envelope.projection);
}

QCoro::Task<WorkspaceProjection> SupabaseWorkspaceExperienceRepository::fetchProjection(QUuid workspaceID,
                                                                                        std::stop_token stop) const
{
    return fetchAccepted(m_railway, workspaceID, std::move(stop));
}

QCoro::Task<WorkspaceNotebook> SupabaseWorkspaceExperienceRepository::createNotebook(QUuid id, QUuid workspaceID,
                                                                                     QString title,
                                                                                     std::stop_token stop) const
{
    return insertNotebook(m_client, m_railway, id, workspaceID, std::move(title), std::move(stop));
}

QCoro::Task<QList<QUuid>> SupabaseWorkspaceExperienceRepository::deleteNotebooks(QList<QUuid> ids, QUuid workspaceID,
                                                                                 std::stop_token stop) const
{
    return tovan::deleteNotebooks(m_railway, std::move(ids), workspaceID, std::move(stop));
}

} // namespace tovan
