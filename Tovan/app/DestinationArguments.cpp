/*
 * Maps each home destination to the arguments of one of four builders. A visitor picks the
 * overload for the destination's type and copies its ids and names into the matching struct,
 * without looking anything up or checking that they exist. The stored mode-rail placement is read
 * here as well, apart from that mapping.
 */
#include "app/DestinationArguments.h"

#include "foundation/UserDefaults.h"

namespace tovan {

WorkspaceSection WorkspaceExperienceArguments::modelSection() const
{
    // The section field itself keeps media, so what was asked for can still be read there.
    return section == WorkspaceSection::media ? WorkspaceSection::overview : section;
}

namespace {
namespace destinationarguments_detail {

WorkspaceExperienceArguments opening(const QUuid& id, const QString& name, WorkspaceSection section)
{
    // The optional fields stay empty here; each overload then fills just those its destination
    // carries.
    WorkspaceExperienceArguments a;
    a.workspaceID = id;
    a.workspaceName = name;
    a.section = section;
    return a;
}

struct Dispatch {
    DestinationArguments operator()(const HomeDestination::Workspace& d) const
    {
        // A destination without a section opens the overview, while one that names media keeps it
        // here and modelSection changes it later.
        WorkspaceExperienceArguments a = opening(d.id, d.name, d.section.value_or(WorkspaceSection::overview));
        a.canvasID = d.canvasID;
        a.noteBlockID = d.noteBlockID;
        return a;
    }
    DestinationArguments operator()(const HomeDestination::Workspaces&) const { return DirectoryArguments{}; }
    DestinationArguments operator()(const HomeDestination::NotebookCanvas& d) const
    {
        // Filled by position: the third value is the question and the fourth the principle. A
        // plain notebook leaves both empty, and the overloads below set one of them at most.
        return NotebookCanvasArguments{d.workspaceID, d.notebookID, std::nullopt, std::nullopt};
    }
    DestinationArguments operator()(const HomeDestination::Question& d) const
    {
        return NotebookCanvasArguments{d.workspaceID, d.notebookID, d.questionID, std::nullopt};
    }
    DestinationArguments operator()(const HomeDestination::Source& d) const
    {
        WorkspaceExperienceArguments a = opening(d.workspaceID, d.workspaceName, WorkspaceSection::sources);
        a.sourceID = d.sourceID;
        return a;
    }
    DestinationArguments operator()(const HomeDestination::Principle& d) const
    {
        return NotebookCanvasArguments{d.workspaceID, d.notebookID, std::nullopt, d.principleID};
    }
    DestinationArguments operator()(const HomeDestination::Assessment& d) const
    {
        WorkspaceExperienceArguments a = opening(d.workspaceID, d.workspaceName, WorkspaceSection::quizzes);
        a.assessmentID = d.assessmentID;
        a.attemptID = d.attemptID;
        return a;
    }
    DestinationArguments operator()(const HomeDestination::WorkspaceExport& d) const
    {
        // The export is presented over the overview, as the destination names no section.
        WorkspaceExperienceArguments a = opening(d.workspaceID, d.workspaceName, WorkspaceSection::overview);
        a.exportDestination = d.destination;
        return a;
    }
    DestinationArguments operator()(const HomeDestination::QuizGap& d) const
    {
        // Also by position, so the order must match the struct's fields; several share the type
        // QUuid, and the compiler would accept two of them swapped.
        return QuizGapComposerArguments{d.workspaceID, d.workspaceName, d.canvasID, d.parentQuestionID,
                                        d.principleID, d.gapID, d.draft};
    }
    // Never a place of its own: asking for it opens the creation popup over the place shown, and
    // it is stored, like the directory, as the workspaces.
    DestinationArguments operator()(const HomeDestination::NewWorkspace&) const { return DirectoryArguments{}; }
};

} // namespace destinationarguments_detail
} // namespace

DestinationArguments destinationArguments(const HomeDestination& destination)
{
    // The visit needs an overload for every alternative, so a new kind of destination does not
    // compile until Dispatch handles it.
    return std::visit(destinationarguments_detail::Dispatch{}, destination.value);
}

namespace storedScreenSettings {

QString modeRailPlacementRaw(const UserDefaults& defaults)
{
    // The default replaces only an absent value; a stored word that names no placement comes back
    // unchanged.
    return defaults.optionalString(modeRailPlacementKey).value_or(modeRailPlacementDefault);
}

} // namespace storedScreenSettings

} // namespace tovan
