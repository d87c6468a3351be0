#include "app/destinations/DestinationScreens.h"

#include "app/PlaceholderDestinationView.h"
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListNavigator.h"
#include "app/destinations/DirectoryDestination.h"
#include "app/destinations/HomeDashboardDestination.h"
#include "app/destinations/QuizGapComposerDestination.h"
#include "app/destinations/WorkspaceSourcesDestination.h"

#include <array>

namespace tovan {

namespace {
namespace destinationscreens_detail {

// A screen not built yet: named by the screen it stands for, ending its capsule through the action
// the real screen will be given.
QWidget* notBuiltScreen(const DestinationScreenRequest& request)
{
    const QString notBuilt = PlaceholderDestinationView::notBuiltDetail();
    const DestinationScreenKind kind = destinationScreens::kindOf(request.location);
    if (request.location.isHome())
        return new PlaceholderDestinationView(destinationScreens::screenName(kind), notBuilt, {}, request.parent);
    const HomeDestination& destination = request.destination();
    if (const auto* workspace = std::get_if<WorkspaceExperienceArguments>(&request.arguments)) {
        // The overview is the workspace's own screen, titled with its name; a section names itself.
        const QString title = kind == DestinationScreenKind::workspaceOverview
                                  ? workspace->workspaceName
                                  : destinationScreens::screenName(kind);
        const QString detail = kind == DestinationScreenKind::workspaceOverview
                                   ? notBuilt
                                   : QStringLiteral("%1 · %2").arg(workspace->workspaceName, notBuilt);
        return new PlaceholderDestinationView(title, detail, request.navigator.readyAction(destination), request.parent);
    }
    if (const auto* canvas = std::get_if<NotebookCanvasArguments>(&request.arguments))
        return new PlaceholderDestinationView(
            request.workspaceName(canvas->workspaceID), notBuilt,
            request.navigator.canvasScreenActions(canvas->workspaceID, destination).onReady, request.parent);
    if (const auto* gap = std::get_if<QuizGapComposerArguments>(&request.arguments))
        return new PlaceholderDestinationView(
            gap->workspaceName, QStringLiteral("%1 · %2").arg(destinationScreens::screenName(kind), notBuilt),
            request.navigator.quizGapComposerActions(gap->workspaceID, gap->workspaceName, destination).onAppear,
            request.parent);
    return new PlaceholderDestinationView(destinationScreens::screenName(kind), notBuilt,
                                          request.navigator.readyAction(destination), request.parent);
}

// A destination that has no screen of its own says what it is.
QWidget* placeholderScreen(const DestinationScreenRequest& request)
{
    const auto& placeholder = std::get<PlaceholderArguments>(request.arguments);
    return new PlaceholderDestinationView(placeholder.title, placeholder.detail,
                                          request.navigator.readyAction(request.destination()), request.parent);
}

// Home loads through the account's repository and cache; a root without them (some tests) shows the placeholder.
QWidget* homeScreen(const DestinationScreenRequest& request)
{
    if (!request.services.homeRepository || !request.services.homeCache)
        return notBuiltScreen(request);
    return homeDashboardScreen(request);
}

// The Notes section needs its repositories; a root without them (some tests) shows the placeholder.
QWidget* notesScreen(const DestinationScreenRequest& request)
{
    if (!request.services.notes.isComplete())
        return notBuiltScreen(request);
    return workspaceNotesScreen(request);
}

// The workspace screen needs its repositories; a root without them (some tests) shows a section on
// its own where it has what that section needs (Notes, Sources, Quizzes), else the placeholder.
QWidget* workspaceScreen(const DestinationScreenRequest& request)
{
    if (request.services.workspace.isComplete())
        return workspaceExperienceScreen(request);
    switch (destinationScreens::kindOf(request.location)) {
    case DestinationScreenKind::workspaceNotes: return notesScreen(request);
    case DestinationScreenKind::workspaceSources:
        if (request.services.canvas.makeSourceRepository)
            return workspaceSourcesScreen(request);
        break;
    case DestinationScreenKind::workspaceQuizzes:
        if (request.services.quizzes.isComplete())
            return workspaceQuizzesScreen(request);
        break;
    default: break;
    }
    return notBuiltScreen(request);
}

// The composer asks through a canvas repository; a root without one (some tests) shows the placeholder.
QWidget* gapComposerScreen(const DestinationScreenRequest& request)
{
    if (!request.services.canvas.isComplete())
        return notBuiltScreen(request);
    return quizGapComposerScreen(request);
}

// The canvas needs its services; a root without them (some tests) shows the placeholder.
QWidget* canvasScreen(const DestinationScreenRequest& request)
{
    if (!request.services.canvas.isComplete())
        return notBuiltScreen(request);
    return notebookCanvasScreen(request);
}

struct Row {
    DestinationScreenKind kind;
    const char* name;
    DestinationScreenBuilder build; // null: not built yet
};

// One row a screen. A screen that is built names its builder here.
constexpr std::array kRows{
    Row{DestinationScreenKind::home, "Home", homeScreen},
    Row{DestinationScreenKind::directory, "Workspaces", directoryScreen},
    Row{DestinationScreenKind::workspaceOverview, "Overview", workspaceScreen},
    Row{DestinationScreenKind::workspaceSources, "Sources", workspaceScreen},
    Row{DestinationScreenKind::workspaceNotes, "Notes", workspaceScreen},
    Row{DestinationScreenKind::workspaceReview, "Review", workspaceScreen},
    Row{DestinationScreenKind::workspaceQuizzes, "Quizzes", workspaceScreen},
    Row{DestinationScreenKind::workspaceMedia, "Media", workspaceScreen},
    Row{DestinationScreenKind::notebookCanvas, "Notebook", canvasScreen},
    Row{DestinationScreenKind::quizGapComposer, "Quiz gap", gapComposerScreen},
    Row{DestinationScreenKind::placeholder, "Placeholder", placeholderScreen},
};

const Row& rowOf(DestinationScreenKind kind)
{
    for (const Row& row : kRows)
        if (row.kind == kind)
            return row;
    Q_UNREACHABLE();
}

DestinationScreenKind sectionKind(WorkspaceSection section)
{
    switch (section) {
    case WorkspaceSection::overview: return DestinationScreenKind::workspaceOverview;
    case WorkspaceSection::sources: return DestinationScreenKind::workspaceSources;
    case WorkspaceSection::notes: return DestinationScreenKind::workspaceNotes;
    case WorkspaceSection::review: return DestinationScreenKind::workspaceReview;
    case WorkspaceSection::quizzes: return DestinationScreenKind::workspaceQuizzes;
    case WorkspaceSection::media: return DestinationScreenKind::workspaceMedia;
    }
    return DestinationScreenKind::workspaceOverview;
}

struct KindOfArguments {
    DestinationScreenKind operator()(const WorkspaceExperienceArguments& a) const { return sectionKind(a.section); }
    DestinationScreenKind operator()(const NotebookCanvasArguments&) const { return DestinationScreenKind::notebookCanvas; }
    DestinationScreenKind operator()(const QuizGapComposerArguments&) const { return DestinationScreenKind::quizGapComposer; }
    DestinationScreenKind operator()(const DirectoryArguments&) const { return DestinationScreenKind::directory; }
    DestinationScreenKind operator()(const PlaceholderArguments&) const { return DestinationScreenKind::placeholder; }
};

} // namespace destinationscreens_detail
} // namespace

namespace destinationScreens {

QList<DestinationScreenKind> allKinds()
{
    QList<DestinationScreenKind> kinds;
    for (const auto& row : destinationscreens_detail::kRows)
        kinds.append(row.kind);
    return kinds;
}

DestinationScreenKind kindOf(const TovanNavigationLocation& location)
{
    if (location.isHome())
        return DestinationScreenKind::home;
    return std::visit(destinationscreens_detail::KindOfArguments{}, destinationArguments(*location.destination));
}

QString screenName(DestinationScreenKind kind)
{
    return QString::fromUtf8(destinationscreens_detail::rowOf(kind).name);
}

bool isBuilt(DestinationScreenKind kind)
{
    return destinationscreens_detail::rowOf(kind).build != nullptr;
}

} // namespace destinationScreens

QString DestinationScreenRequest::workspaceName(const QUuid& workspaceID) const
{
    if (services.workspaces)
        if (const QList<Workspace>* list = services.workspaces->workspaces())
            for (const Workspace& w : *list)
                if (w.id == workspaceID)
                    return w.name;
    return QStringLiteral("Notebook");
}

QWidget* makeDestinationScreen(const DestinationScreenRequest& request)
{
    const auto& row = destinationscreens_detail::rowOf(destinationScreens::kindOf(request.location));
    return row.build ? row.build(request) : destinationscreens_detail::notBuiltScreen(request);
}

} // namespace tovan
