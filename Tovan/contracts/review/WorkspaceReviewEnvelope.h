/*
 * Carries one workspace's dashboard with the versions, time zone and projection time it came with;
 * equality covers every member, so replies that differ only in projectedAt are unequal.
 */
#pragma once

#include "contracts/review/WorkspaceReviewDashboard.h"

namespace tovan {

// The reply of GET /v1/workspaces/{id}/review?timeZone=….
struct WorkspaceReviewEnvelope {
    qint64 schemaVersion = 0;
    QString contractVersion;
    QString schedulerVersion;
    QUuid workspaceId;
    QDateTime projectedAt;
    QString timeZone;
    WorkspaceReviewDashboard dashboard;

    static WorkspaceReviewEnvelope decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const WorkspaceReviewEnvelope&, const WorkspaceReviewEnvelope&) = default;
};

} // namespace tovan
