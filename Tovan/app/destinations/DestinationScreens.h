#pragma once

#include "app/DestinationArguments.h"
#include "app/destinations/NotebookCanvasDestination.h"
#include "app/destinations/WorkspaceExperienceDestination.h"
#include "home/model/TovanNavigationHistory.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace tovan {

class HomeDashboardCache;
class HomeDashboardRepository;
class WorkspaceDirectoryLoadingView;
class WorkspaceListModel;
class WorkspaceListNavigator;

// Which screen a place of the history shows: one per destination arguments type, and one per
// workspace section.
enum class DestinationScreenKind {
    home,
    directory,
    workspaceOverview,
    workspaceSources,
    workspaceNotes,
    workspaceReview,
    workspaceQuizzes,
    workspaceMedia,
    notebookCanvas,
    quizGapComposer,
};

namespace destinationScreens {
QList<DestinationScreenKind> allKinds();
DestinationScreenKind kindOf(const TovanNavigationLocation& location);
// The name of the screen a kind stands for, as a learner would call it.
QString screenName(DestinationScreenKind kind);
} // namespace destinationScreens

// What the signed-in root hands every screen builder: the account's services, one field per area.
struct DestinationScreenServices {
    WorkspaceListModel* workspaces = nullptr;
    const HomeDashboardCache* homeCache = nullptr;
    const HomeDashboardRepository* homeRepository = nullptr;
    NotebookCanvasDestinationServices canvas;
    WorkspaceExperienceDestinationServices workspace;

    // Every service each screen needs is there.
    bool isComplete() const;
};

// One place to build a screen for.
struct DestinationScreenRequest {
    const TovanNavigationLocation& location;
    DestinationArguments arguments;  // DirectoryArguments stands in at Home, which has none
    WorkspaceListNavigator& navigator;
    const DestinationScreenServices& services;
    QWidget* parent;

    // The destination; only away from Home.
    const HomeDestination& destination() const { return *location.destination; }
    // The workspace's name from the loaded list, "Notebook" when it is not there.
    QString workspaceName(const QUuid& workspaceID) const;
};

using DestinationScreenBuilder = QWidget* (*)(const DestinationScreenRequest& request);

// The screen for the request's place, from the one table of builders.
QWidget* makeDestinationScreen(const DestinationScreenRequest& request);

} // namespace tovan
