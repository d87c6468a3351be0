/*
 * Maps a learning state to a glyph kind and to a colour through two separate switches over the
 * same enum. Fading shares the encountered glyph but has a colour of its own, so only the colour
 * tells those two apart.
 */
#include "mindmap/model/MindMapNodeMark.h"

namespace tovan {

MindMapNodeMark::Kind MindMapNodeMark::kindFor(PrincipleEvidenceState state)
{
    switch (state) {
    case PrincipleEvidenceState::notEncountered: return Kind::notEncountered;
    case PrincipleEvidenceState::encountered:
    case PrincipleEvidenceState::fading: return Kind::encountered;
    case PrincipleEvidenceState::practiced: return Kind::practiced;
    case PrincipleEvidenceState::demonstrated: return Kind::demonstrated;
    }
    // Reached only by a value outside the enumerators, such as a cast could give. With no default
    // label in the switch, a compiler can still warn when a new state lacks a case.
    return Kind::notEncountered;
}

namespace mindMapColours {

QColor state(PrincipleEvidenceState state)
{
    static const QColor notEncountered = QColor::fromRgbF(0.84f, 0.35f, 0.35f);
    static const QColor encountered = QColor::fromRgbF(0.5f, 0.41f, 0.7f);
    static const QColor practiced = QColor::fromRgbF(0.31f, 0.47f, 0.77f);
    static const QColor demonstrated = QColor::fromRgbF(0.25f, 0.56f, 0.38f);
    static const QColor fading = QColor::fromRgbF(0.45f, 0.55f, 0.7f);
    switch (state) {
    case PrincipleEvidenceState::notEncountered: return notEncountered;
    case PrincipleEvidenceState::encountered: return encountered;
    case PrincipleEvidenceState::practiced: return practiced;
    case PrincipleEvidenceState::demonstrated: return demonstrated;
    case PrincipleEvidenceState::fading: return fading;
    }
    return notEncountered;
}

QColor learningGap()
{
    static const QColor gap = QColor::fromRgbF(0.83f, 0.48f, 0.21f);
    return gap;
}

} // namespace mindMapColours

} // namespace tovan
