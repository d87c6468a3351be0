#pragma once

#include "home/model/HomeDestination.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace tovan {

class UserDefaults;

// What the workspace screen's builder takes from a destination: the workspace, the section asked
// for (none asks for the overview) and what the screen presents first.
struct WorkspaceExperienceArguments {
    QUuid workspaceID;
    QString workspaceName;
    WorkspaceSection section = WorkspaceSection::overview;
    std::optional<QUuid> canvasID;
    std::optional<QUuid> noteBlockID;
    std::optional<QUuid> sourceID;
    std::optional<QUuid> assessmentID;
    std::optional<QUuid> attemptID;
    std::optional<TovanExportDestination> exportDestination;

    // The section the workspace model starts at: Media is not opened directly, the overview is.
    WorkspaceSection modelSection() const;

    friend bool operator==(const WorkspaceExperienceArguments&, const WorkspaceExperienceArguments&) = default;
};

// What the notebook canvas's builder takes: the notebook and the one question or principle to focus.
struct NotebookCanvasArguments {
    QUuid workspaceID;
    QUuid notebookID;
    std::optional<QUuid> initialQuestionID;
    std::optional<QUuid> initialPrincipleID;

    friend bool operator==(const NotebookCanvasArguments&, const NotebookCanvasArguments&) = default;
};

// What the quiz-gap composer takes; its own draft starts empty, `initialDraft` is the proposal.
struct QuizGapComposerArguments {
    QUuid workspaceID;
    QString workspaceName;
    QUuid canvasID;
    std::optional<QUuid> parentQuestionID;
    QUuid principleID;
    std::optional<QUuid> gapID;
    QString initialDraft;

    friend bool operator==(const QuizGapComposerArguments&, const QuizGapComposerArguments&) = default;
};

// The directory is built from the account's saved dashboard, nothing from the destination.
struct DirectoryArguments {
    friend bool operator==(const DirectoryArguments&, const DirectoryArguments&) = default;
};

using DestinationArguments = std::variant<WorkspaceExperienceArguments, NotebookCanvasArguments,
                                          QuizGapComposerArguments, DirectoryArguments>;

// Which builder a destination goes to, with what it takes from the destination.
DestinationArguments destinationArguments(const HomeDestination& destination);

// The canvas's stored setting, global (not per account); the appearance is `appearance::storedRawValue`.
namespace storedScreenSettings {
inline const QString modeRailPlacementKey = QStringLiteral("tovan.canvas.modeRail.placement");
inline const QString modeRailPlacementDefault = QStringLiteral("topLeft");
// The canvas's mode-rail placement as stored, "topLeft" when nothing is; the canvas checks the value.
QString modeRailPlacementRaw(const UserDefaults& defaults);
} // namespace storedScreenSettings

} // namespace tovan
