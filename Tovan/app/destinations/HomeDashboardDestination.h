#pragma once

class QWidget;

namespace tovan {

struct DestinationScreenRequest;

// The home dashboard for the signed-in account: a fresh model for each build (the root rebuilds
// Home on every dashboard revision), started when the screen is shown, titled "Home".
QWidget* homeDashboardScreen(const DestinationScreenRequest& request);

} // namespace tovan
