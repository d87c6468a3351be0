#pragma once

#include "backend/client/RailwayRequest.h"
#include "contracts/account/AccountUsageEnvelope.h"

namespace tovan {

// GET /v1/account/usage (15 s). Returns the report unchanged once it is accepted; a report of another
// schema or contract, with a period that does not run forwards, or whose figures disagree throws
// unsupportedAPIContract.
QCoro::Task<AccountUsageEnvelope> fetchAccountUsage(RailwayAPIClient client, std::stop_token stop = {});

namespace railwayRequests {
RailwayRequest accountUsage();
}

// The acceptance rule of the usage report, in its order; throws unsupportedAPIContract.
void acceptAccountUsage(const AccountUsageEnvelope& usage);

} // namespace tovan
