#pragma once

#include "canvas/model/CanvasWorkspaceMode.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace tovan {

class NotebookCanvasModel;

// How an open notebook's workspace mode follows from the model, and what switching to a mode asks
// of it. The mode is never stored: it is read back from the flags every time.
namespace canvasWorkspaceModes {

// What the current mode is read from.
struct Flags {
    bool companionSourceSelected = false;
    // The companion source is shown in the detached window, not beside the canvas.
    bool companionDetached = false;
    bool mindMapVisible = false;
    bool insightsVisible = false;

    bool operator==(const Flags&) const = default;
};

// First match wins: a source beside the canvas, the mind map, the learning record (on any page, so
// principles reads back as notes), else the canvas.
CanvasWorkspaceMode current(const Flags& flags);
// Choosing the mode already shown goes back to the canvas.
CanvasWorkspaceMode selectionTarget(CanvasWorkspaceMode chosen, CanvasWorkspaceMode current);

// The sources the sources mode would try, in order, before checking that they can be opened: the
// companion source, the composer's source, the selected question's source, the first available
// linked source, the source of the first question asked from an available source. Never merely
// the first source of the workspace.
QList<QUuid> companionSourceCandidates(const NotebookCanvasModel& model);
// The first candidate that is an available source of the notebook; none when no source is available.
std::optional<QUuid> preferredCompanionSource(const NotebookCanvasModel& model);

// The count the docked menu shows with notes: the notes plus the questions saved as flashcards.
int notesCount(const NotebookCanvasModel& model);

} // namespace canvasWorkspaceModes

} // namespace tovan
