#pragma once

#include "contracts/workspaces/Workspace.h"

#include <QPointer>
#include <QUuid>

#include <functional>

class QWidget;

namespace tovan {

class TovanCreationPopup;
class WorkspaceListModel;

// The dialog in which the learner names a new workspace and picks its orbital look; the look's id
// becomes the workspace's id, so the look previewed is the look the workspace keeps.
namespace newWorkspacePopup {

// Builds the creation popup over `host`: its error line follows the model's mutation error; a
// workspace that was created goes to `didCreate` before the popup closes.
TovanCreationPopup* make(WorkspaceListModel* model, QUuid userID, std::function<void(bool)> setPresented,
                         std::function<void(const Workspace&)> didCreate, QWidget* host);

} // namespace newWorkspacePopup

} // namespace tovan
