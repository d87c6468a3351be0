/*
 * Reads the account's usage report and returns it only after the acceptance rule has passed it; a
 * refused report leaves the coroutine as an exception.
 */
#include "backend/client/RailwayAccountCalls.h"

namespace tovan {

namespace railwayRequests {
RailwayRequest accountUsage()
{
    using namespace std::chrono_literals;
    return {QStringLiteral("GET"), QStringLiteral("/v1/account/usage"), std::nullopt, 15s};
}
} // namespace railwayRequests

void acceptAccountUsage(const AccountUsageEnvelope& usage)
{
    // A period of zero length is refused too. The figures are compared last, once schema, contract
    // and period have passed.
    if (usage.schemaVersion != 1 || usage.contractVersion != AccountUsageEnvelope::contract
        || !(usage.period.startsAt < usage.period.endsAt) || !usage.isConsistent())
        throw RailwayClientError::unsupportedAPIContract();
}

QCoro::Task<AccountUsageEnvelope> fetchAccountUsage(RailwayAPIClient client, std::stop_token stop)
{
    AccountUsageEnvelope usage = co_await perform<AccountUsageEnvelope>(client, railwayRequests::accountUsage(), std::move(stop));
    acceptAccountUsage(usage);
    co_return usage;
}

} // namespace tovan
