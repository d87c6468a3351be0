/*
 * Converts the workspace review reply between JSON and a typed envelope. Both directions handle
 * the same seven keys, and the dashboard goes whole to its own decode and encode.
 */
#include "contracts/review/WorkspaceReviewEnvelope.h"

#include "foundation/WireCoding.h"

namespace tovan {

WorkspaceReviewEnvelope WorkspaceReviewEnvelope::decode(const JsonValueRef& ref)
{
    WorkspaceReviewEnvelope e;
    e.schemaVersion = ref["schemaVersion"].integer();
    e.contractVersion = ref["contractVersion"].string();
    e.schedulerVersion = ref["schedulerVersion"].string();
    e.workspaceId = ref["workspaceId"].uuid();
    e.projectedAt = ref["projectedAt"].date();
    e.timeZone = ref["timeZone"].string();
    e.dashboard = WorkspaceReviewDashboard::decode(ref["dashboard"]);
    return e;
}

OrderedJsonObject WorkspaceReviewEnvelope::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("schedulerVersion", schedulerVersion);
    // The id and the projection time have no plain JSON form, so the wire helpers turn them into
    // text first.
    o.insert("workspaceId", wire::uuidText(workspaceId));
    o.insert("projectedAt", wire::dateText(projectedAt));
    o.insert("timeZone", timeZone);
    o.insert("dashboard", dashboard.encode());
    return o;
}

} // namespace tovan
