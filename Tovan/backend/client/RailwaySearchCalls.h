#pragma once

#include "backend/client/RailwayRequest.h"
#include "contracts/home/GlobalSearchResponse.h"

namespace tovan {

// The two passes of the global search: a fast one by words and a slower one by meaning.
enum class GlobalSearchMode { quick, semantic };

namespace globalSearchMode {
QString rawValue(GlobalSearchMode mode); // "quick", "semantic"
}

// GET /v1/search?q=…&mode=…: the hits for the query exactly as given (not trimmed, not folded),
// returned whole once the reply passes its acceptance rule.
QCoro::Task<GlobalSearchResponse> globalSearch(RailwayAPIClient client, QString query, GlobalSearchMode mode,
                                               std::stop_token stop = {});

// Schema 1 and the contract absent or "global-search-v1"; otherwise unsupportedAPIContract.
void acceptGlobalSearchResponse(const GlobalSearchResponse& response);

namespace railwayRequests {
// 5 s for the quick pass, 10 s for the semantic one. Throws invalidResponse, before anything is
// sent, for a query that has no UTF-8 form.
RailwayRequest globalSearch(const QString& query, GlobalSearchMode mode);
} // namespace railwayRequests

} // namespace tovan
