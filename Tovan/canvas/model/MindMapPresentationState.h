#pragma once

#include "foundation/Json.h"

#include <QByteArray>
#include <QSet>
#include <QUuid>

#include <optional>

namespace tovan {

// The map view's offset (view points) and zoom as saved with a presentation.
struct MindMapStoredViewport {
    double offsetX = 0;
    double offsetY = 0;
    double zoom = 1;

    bool operator==(const MindMapStoredViewport&) const = default;
};

// How the learner left a map or canvas: the stored viewport, the collapsed nodes, the focused
// branch and the selected node. The default value has nothing stored.
struct MindMapPresentationState {
    std::optional<MindMapStoredViewport> viewport;
    QSet<QUuid> collapsedNodeIDs;
    std::optional<QUuid> focusedBranchID;
    std::optional<QUuid> selectedNodeID;

    bool operator==(const MindMapPresentationState&) const = default;

    // Optional keys may be missing or null; "collapsedNodeIDs" is required; other keys are ignored.
    // Throws DecodingError for anything else (a bad UUID, a viewport short of a number, a wrong type).
    static MindMapPresentationState decode(const JsonValueRef& ref);
    // Absent optionals are left out; the set is always written (upper-case UUIDs).
    QJsonObject encode() const;
    // Compact JSON bytes; nullopt when the state cannot be encoded (a non-finite viewport number).
    std::optional<QByteArray> encodedBytes() const;
    // The state in `bytes`, or nullopt when they are not a readable state.
    static std::optional<MindMapPresentationState> fromBytes(const QByteArray& bytes);
};

} // namespace tovan
