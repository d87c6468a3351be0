/*
 * Turns a place of the navigation history into the widget that shows it. kindOf reduces the
 * location to a DestinationScreenKind, rowOf finds that kind's row in kRows, and
 * makeDestinationScreen calls the row's builder with the request. The six workspace sections have
 * kinds and names of their own but share one builder, which must tell them apart from the request.
 * A new kind needs its enumerator, its row and a path to it in kindOf.
 */
#include "app/destinations/DestinationScreens.h"

#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListNavigator.h"
#include "app/destinations/DirectoryDestination.h"
#include "app/destinations/HomeDashboardDestination.h"
#include "app/destinations/QuizGapComposerDestination.h"

#include <algorithm>
#include <array>

namespace tovan {

namespace {
namespace destinationscreens_detail {

struct Row {
    DestinationScreenKind kind;
    const char* name;
    DestinationScreenBuilder build;
};

// One row a screen, each naming its builder.
constexpr std::array kRows{
    Row{DestinationScreenKind::home, "Home", homeDashboardScreen},
    Row{DestinationScreenKind::directory, "Workspaces", directoryScreen},
    Row{DestinationScreenKind::workspaceOverview, "Overview", workspaceExperienceScreen},
    Row{DestinationScreenKind::workspaceSources, "Sources", workspaceExperienceScreen},
    Row{DestinationScreenKind::workspaceNotes, "Notes", workspaceExperienceScreen},
    Row{DestinationScreenKind::workspaceReview, "Review", workspaceExperienceScreen},
    Row{DestinationScreenKind::workspaceQuizzes, "Quizzes", workspaceExperienceScreen},
    Row{DestinationScreenKind::workspaceMedia, "Media", workspaceExperienceScreen},
    Row{DestinationScreenKind::notebookCanvas, "Notebook", notebookCanvasScreen},
    Row{DestinationScreenKind::quizGapComposer, "Quiz gap", quizGapComposerScreen},
};

// Catches a row written without a builder at compile time, so makeDestinationScreen can call build
// without a null check. It looks only at rows that exist, not at kinds that have none.
static_assert(std::ranges::all_of(kRows, [](const Row& row) { return row.build != nullptr; }),
              "every destination screen names its builder");

const Row& rowOf(DestinationScreenKind kind)
{
    for (const Row& row : kRows)
        if (row.kind == kind)
            return row;
    // Each kind must have a row in kRows. Running past the loop is undefined behaviour, not a null
    // result, since callers use the returned reference directly.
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
    // Reached only by a value outside the enumerators. The switch has no default, so the compiler
    // can warn when a new section lacks a case.
    return DestinationScreenKind::workspaceOverview;
}

// Visitor over the argument variant, with one overload for each type. A new alternative without an
// overload fails to compile in kindOf. Only the workspace arguments need their content read,
// because their section decides the kind: section notes gives workspaceNotes.
struct KindOfArguments {
    DestinationScreenKind operator()(const WorkspaceExperienceArguments& a) const { return sectionKind(a.section); }
    DestinationScreenKind operator()(const NotebookCanvasArguments&) const { return DestinationScreenKind::notebookCanvas; }
    DestinationScreenKind operator()(const QuizGapComposerArguments&) const { return DestinationScreenKind::quizGapComposer; }
    DestinationScreenKind operator()(const DirectoryArguments&) const { return DestinationScreenKind::directory; }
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
    // Home carries no destination, so it has to be answered before the optional is dereferenced
    // below.
    if (location.isHome())
        return DestinationScreenKind::home;
    return std::visit(destinationscreens_detail::KindOfArguments{}, destinationArguments(*location.destination));
}

QString screenName(DestinationScreenKind kind)
{
    return QString::fromUtf8(destinationscreens_detail::rowOf(kind).name);
}

} // namespace destinationScreens

// Falls back to "Notebook" in three cases: no workspace model, a model whose list is null, or a
// list without this ID.
QString DestinationScreenRequest::workspaceName(const QUuid& workspaceID) const
{
    if (services.workspaces)
        if (const QList<Workspace>* list = services.workspaces->workspaces())
            for (const Workspace& w : *list)
                if (w.id == workspaceID)
                    return w.name;
    return QStringLiteral("Notebook");
}

bool DestinationScreenServices::isComplete() const
{
    return workspaces && homeCache && homeRepository && canvas.isComplete() && workspace.isComplete();
}

QWidget* makeDestinationScreen(const DestinationScreenRequest& request)
{
    const DestinationScreenKind kind = destinationScreens::kindOf(request.location);
    // The environment always hands the whole bundle; a partial one is a programming error, and an
    // empty screen beats a builder reaching through a missing service.
    if (!request.services.isComplete()) {
        // The name depends only on the kind, so it can be logged even when services are missing.
        qCritical("Destination screen services are incomplete; the %s screen is left empty.",
                  destinationscreens_detail::rowOf(kind).name);
        // Stops builds with assertions enabled; elsewhere execution goes on to the empty widget,
        // so the caller gets a non-null screen either way.
        Q_ASSERT_X(false, "makeDestinationScreen", "incomplete destination screen services");
        return new QWidget(request.parent);
    }
    return destinationscreens_detail::rowOf(kind).build(request);
}

} // namespace tovan
