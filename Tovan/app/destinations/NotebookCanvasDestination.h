#pragma once

#include "app/DestinationArguments.h"
#include "home/model/HomeDestination.h"

#include <QUuid>

#include <functional>
#include <memory>

class QWidget;

namespace tovan {

class BackgroundActivityManager;
struct DestinationScreenRequest;
class ContinuousClock;
class DetachedSourceWindow;
class NotebookCanvasRepository;
class NotebookCanvasView;
class MindMapGenerationsAsked;
class SourceRepository;
class UnsentTextStore;
class UserDefaults;
class WorkspaceListNavigator;

// What the signed-in root hands every notebook canvas it builds.
struct NotebookCanvasDestinationServices {
    // A new canvas repository and source repository on the backend client, one pair per screen.
    std::function<std::shared_ptr<NotebookCanvasRepository>()> makeCanvasRepository;
    std::function<std::shared_ptr<const SourceRepository>()> makeSourceRepository;
    BackgroundActivityManager* backgroundActivities = nullptr;
    std::function<void()> signOut;
    UserDefaults* defaults = nullptr;  // the standard defaults when empty
    ContinuousClock* clock = nullptr;  // the process's clock when empty
    // The root's one controller of the detached source window, the same for every canvas it shows.
    DetachedSourceWindow* detachedSource = nullptr;
    // Where the composer's unsent question waits while the notebook is away (left, the session ended
    // by the service, Tovan quit).
    UnsentTextStore* unsentText = nullptr;
    // The run's record of the mind maps built without the learner asking, one ask per notebook.
    MindMapGenerationsAsked* mindMapGenerationsAsked = nullptr;

    bool isComplete() const { return bool(makeCanvasRepository); }
};

// The notebook canvas screen for a canvas destination, with a new model for the notebook (its
// question or principle to focus first), the account, the window's services and the navigation
// actions of the account's history.
NotebookCanvasView* notebookCanvasDestination(const NotebookCanvasArguments& arguments,
                                              const HomeDestination& destination, WorkspaceListNavigator& navigator,
                                              const NotebookCanvasDestinationServices& services, QWidget* parent);

// The builder the destination table names for notebook canvas places.
QWidget* notebookCanvasScreen(const DestinationScreenRequest& request);

} // namespace tovan
