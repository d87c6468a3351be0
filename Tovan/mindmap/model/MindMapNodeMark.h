#pragma once

#include "contracts/canvas/PrincipleEvidenceState.h"

#include <QColor>

namespace tovan {

// The small round glyph of a learning state (or of a learning gap), as the map's cards, legend,
// toolbar results and inspector draw it.
struct MindMapNodeMark {
    enum class Kind { notEncountered, encountered, practiced, demonstrated, gap };

    Kind kind = Kind::notEncountered;
    QColor color;
    double size = 6;

    // The glyph of a state: its own kind, except that a fading principle shows as encountered.
    static Kind kindFor(PrincipleEvidenceState state);

    bool operator==(const MindMapNodeMark&) const = default;
};

// The learning-state colours, the same in light and dark appearance (sRGB, opaque).
namespace mindMapColours {
QColor state(PrincipleEvidenceState state);
QColor learningGap();
} // namespace mindMapColours

} // namespace tovan
