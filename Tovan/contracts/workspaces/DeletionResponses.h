#pragma once

#include "foundation/Json.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// Reply of DELETE /v1/workspaces/{id} ("workspace-deletion-v1").
struct WorkspaceDeletionResponse {
    enum class Status { deleted, alreadyDeleted };
    struct Deletion {
        QUuid workspaceId;
        Status status = Status::deleted;
        qint64 sourceObjectCount = 0;
        static Deletion decode(const JsonValueRef& ref);
        OrderedJsonObject encode() const;
        friend bool operator==(const Deletion&, const Deletion&) = default;
    };

    qint64 schemaVersion = 0;
    QString contractVersion;
    Deletion deletion;

    static WorkspaceDeletionResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const WorkspaceDeletionResponse&, const WorkspaceDeletionResponse&) = default;

    // The reply answers the deletion of `requested`: schema 1, its contract, the record about that
    // workspace and a source object count that is not negative. Either status is success.
    bool answers(const QUuid& requested) const;
};

// Reply of DELETE /v1/notebooks ("resource-deletion-v1", resource type "notebook").
struct ResourceDeletionResponse {
    enum class Status { deleted, alreadyDeleted };
    struct Deletion {
        QUuid resourceId;
        Status status = Status::deleted;
        static Deletion decode(const JsonValueRef& ref);
        OrderedJsonObject encode() const;
        friend bool operator==(const Deletion&, const Deletion&) = default;
    };

    qint64 schemaVersion = 0;
    QString contractVersion;
    QString resourceType;
    QList<Deletion> deletions;

    static ResourceDeletionResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const ResourceDeletionResponse&, const ResourceDeletionResponse&) = default;

    // The ids this request deleted, in reply order, when the reply answers a deletion of the notebooks
    // `sent` (their set and the reply's set of ids are equal); nullopt when it does not.
    std::optional<QList<QUuid>> deletedNotebookIds(const QList<QUuid>& sent) const;
};

namespace deletionStatus {
QString rawValue(WorkspaceDeletionResponse::Status status);
QString rawValue(ResourceDeletionResponse::Status status);
std::optional<WorkspaceDeletionResponse::Status> workspaceStatus(const QString& raw);
} // namespace deletionStatus

size_t qHash(WorkspaceDeletionResponse::Status status, size_t seed = 0) noexcept;
size_t qHash(ResourceDeletionResponse::Status status, size_t seed = 0) noexcept;

} // namespace tovan
