/*
 * Reads and writes the replies to deleting a workspace or a batch of resources, and checks that
 * such a reply fits the request. Decoding only fills the fields; answers() and
 * deletedNotebookIds() then compare versions and ids with what was asked, and should run before a
 * caller acts on the reply. Both replies distinguish something deleted now from something already
 * gone, using the same two status texts.
 */
#include "contracts/workspaces/DeletionResponses.h"

#include "foundation/UuidText.h"

#include <QSet>

namespace tovan {

namespace deletionStatus {
// Whatever is not `deleted` becomes "already-deleted", so a third status would need its own branch
// here and in the resource overload.
QString rawValue(WorkspaceDeletionResponse::Status status)
{
    return status == WorkspaceDeletionResponse::Status::deleted ? QStringLiteral("deleted")
                                                                : QStringLiteral("already-deleted");
}
QString rawValue(ResourceDeletionResponse::Status status)
{
    return status == ResourceDeletionResponse::Status::deleted ? QStringLiteral("deleted")
                                                               : QStringLiteral("already-deleted");
}
// The comparison is exact and case-sensitive: "Deleted" gives nullopt.
std::optional<WorkspaceDeletionResponse::Status> workspaceStatus(const QString& raw)
{
    if (raw == QLatin1String("deleted"))
        return WorkspaceDeletionResponse::Status::deleted;
    if (raw == QLatin1String("already-deleted"))
        return WorkspaceDeletionResponse::Status::alreadyDeleted;
    return std::nullopt;
}
} // namespace deletionStatus

// Hashes the status by its raw text. The inner call receives a QString and so picks Qt's overload
// instead of calling itself.
size_t qHash(WorkspaceDeletionResponse::Status status, size_t seed) noexcept
{
    return qHash(deletionStatus::rawValue(status), seed);
}
size_t qHash(ResourceDeletionResponse::Status status, size_t seed) noexcept
{
    return qHash(deletionStatus::rawValue(status), seed);
}

WorkspaceDeletionResponse::Deletion WorkspaceDeletionResponse::Deletion::decode(const JsonValueRef& ref)
{
    Deletion d;
    d.workspaceId = ref["workspaceId"].uuid();
    // These spellings must match deletionStatus::rawValue, which encode uses, or a written status
    // cannot be read back.
    d.status = ref["status"].enumeration<Status>({{"deleted", Status::deleted}, {"already-deleted", Status::alreadyDeleted}});
    d.sourceObjectCount = ref["sourceObjectCount"].integer();
    return d;
}

OrderedJsonObject WorkspaceDeletionResponse::Deletion::encode() const
{
    OrderedJsonObject o;
    o.insert("workspaceId", uuid::upper(workspaceId));
    o.insert("status", deletionStatus::rawValue(status));
    o.insert("sourceObjectCount", sourceObjectCount);
    return o;
}

WorkspaceDeletionResponse WorkspaceDeletionResponse::decode(const JsonValueRef& ref)
{
    WorkspaceDeletionResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    r.contractVersion = ref["contractVersion"].string();
    r.deletion = Deletion::decode(ref["deletion"]);
    return r;
}

OrderedJsonObject WorkspaceDeletionResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("deletion", deletion.encode());
    return o;
}

// True only if versions and workspace fit and the count is not negative: a count of 0 passes, -1
// does not. The status is not tested, so "already-deleted" is a valid answer too and repeating a
// deletion can succeed.
bool WorkspaceDeletionResponse::answers(const QUuid& requested) const
{
    return schemaVersion == 1 && contractVersion == QLatin1String("workspace-deletion-v1")
        && deletion.workspaceId == requested && deletion.sourceObjectCount >= 0;
}

ResourceDeletionResponse::Deletion ResourceDeletionResponse::Deletion::decode(const JsonValueRef& ref)
{
    Deletion d;
    d.resourceId = ref["resourceId"].uuid();
    d.status = ref["status"].enumeration<Status>({{"deleted", Status::deleted}, {"already-deleted", Status::alreadyDeleted}});
    return d;
}

OrderedJsonObject ResourceDeletionResponse::Deletion::encode() const
{
    OrderedJsonObject o;
    o.insert("resourceId", uuid::upper(resourceId));
    o.insert("status", deletionStatus::rawValue(status));
    return o;
}

// resourceType stays free text here. Its value is tested only in deletedNotebookIds, so another
// type decodes without being rejected by this function.
ResourceDeletionResponse ResourceDeletionResponse::decode(const JsonValueRef& ref)
{
    ResourceDeletionResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    r.contractVersion = ref["contractVersion"].string();
    r.resourceType = ref["resourceType"].string();
    r.deletions = ref["deletions"].arrayOf<Deletion>();
    return r;
}

OrderedJsonObject ResourceDeletionResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("resourceType", resourceType);
    JsonWriterValue::Array list;
    for (const Deletion& d : deletions)
        list.push_back(d.encode());
    // The array is moved into the object, so `list` must not be used afterwards.
    o.insert("deletions", std::move(list));
    return o;
}

// nullopt means the reply does not fit the request; an empty list means it fits but nothing was
// newly deleted. Callers must keep the two apart.
std::optional<QList<QUuid>> ResourceDeletionResponse::deletedNotebookIds(const QList<QUuid>& sent) const
{
    if (schemaVersion != 1 || contractVersion != QLatin1String("resource-deletion-v1")
        || resourceType != QLatin1String("notebook"))
        return std::nullopt;
    // Sets make the comparison ignore order and repeats, but a missing or an extra id rejects the
    // whole reply. For sent [A, B], a reply with B deleted and A already deleted passes and
    // returns [B]; a reply naming only B gives nullopt.
    QSet<QUuid> replied;
    for (const Deletion& d : deletions)
        replied.insert(d.resourceId);
    if (replied != QSet<QUuid>(sent.begin(), sent.end()))
        return std::nullopt;
    // Built from the reply, so the ids follow its order and not that of `sent`.
    QList<QUuid> deleted;
    for (const Deletion& d : deletions)
        if (d.status == Status::deleted)
            deleted.push_back(d.resourceId);
    return deleted;
}

} // namespace tovan
