#pragma once

class QWidget;

namespace tovan {

struct DestinationScreenRequest;

// The workspace directory: its screen once the account's dashboard is saved, else the loading
// view, which starts the one load and follows its error.
QWidget* directoryScreen(const DestinationScreenRequest& request);

} // namespace tovan
