#pragma once

#include "contracts/review/WorkspaceReviewDashboard.h"

#include <QTimeZone>

namespace tovan {

// The statistics line computed from rating events in the learner's time zone. Days are calendar
// days of `zone` (a day with a daylight-saving change is still one day), weeks start on Monday, a
// streak not yet extended today still counts from yesterday. Never fails.
WorkspaceReviewStats workspaceReviewStatistics(const QList<ReviewEventRecord>& events, const QDateTime& now,
                                               bool persistenceAvailable, const QTimeZone& zone);

} // namespace tovan
