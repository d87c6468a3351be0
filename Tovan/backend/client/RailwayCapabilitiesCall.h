#pragma once

#include "backend/client/RailwayRequest.h"
#include "contracts/account/APICapabilitiesResponse.h"

namespace tovan {

// GET /v1/capabilities, the handshake before the workspace list is read and before a workspace or
// a notebook is created. The one request sent without the access token: no token is asked for and
// a 401 is not refreshed. Throws unsupportedAPIContract for a document of another contract.
QCoro::Task<APICapabilitiesResponse> fetchCapabilities(RailwayAPIClient client, std::stop_token stop = {});

namespace railwayRequests {
RailwayRequest capabilities();
}

// Throws RailwayClientError::unsupportedAPIContract unless the document is of the supported contract.
void acceptCapabilities(const APICapabilitiesResponse& capabilities);

} // namespace tovan
