#pragma once

#include "contracts/home/HomeDashboard.h"

namespace tovan {

// The reply of GET /v1/projections/home.
struct HomeDashboardProjectionEnvelope {
    qint64 schemaVersion = 0;
    QString contractVersion;
    QString timeZone;
    HomeDashboard dashboard;

    static HomeDashboardProjectionEnvelope decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const HomeDashboardProjectionEnvelope&, const HomeDashboardProjectionEnvelope&) = default;

    // Schema 1, "home-projection-v1" and "America/Los_Angeles", compared exactly, in that order.
    bool isSupportedContract() const;
};

} // namespace tovan
