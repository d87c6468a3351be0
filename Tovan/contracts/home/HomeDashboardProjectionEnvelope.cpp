/*
 * Turns the home projection reply into a value and back, with the dashboard handled by its own
 * decode and encode. Decoding stores the two versions and the time zone without judging them, so a
 * caller has to ask isSupportedContract afterwards.
 */
#include "contracts/home/HomeDashboardProjectionEnvelope.h"

namespace tovan {

HomeDashboardProjectionEnvelope HomeDashboardProjectionEnvelope::decode(const JsonValueRef& ref)
{
    HomeDashboardProjectionEnvelope e;
    e.schemaVersion = ref["schemaVersion"].integer();
    e.contractVersion = ref["contractVersion"].string();
    e.timeZone = ref["timeZone"].string();
    e.dashboard = HomeDashboard::decode(ref["dashboard"]);
    return e;
}

OrderedJsonObject HomeDashboardProjectionEnvelope::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("timeZone", timeZone);
    o.insert("dashboard", dashboard.encode());
    return o;
}

bool HomeDashboardProjectionEnvelope::isSupportedContract() const
{
    // Schema 1 with the right contract but "UTC" as the zone gives false.
    return schemaVersion == 1 && contractVersion == QLatin1String("home-projection-v1")
        && timeZone == QLatin1String("America/Los_Angeles");
}

} // namespace tovan
