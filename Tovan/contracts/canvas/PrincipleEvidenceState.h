#pragma once

#include "foundation/Json.h"

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace tovan {

// The learning state of one principle; travels as its case name.
enum class PrincipleEvidenceState { notEncountered, encountered, practiced, demonstrated, fading };

namespace principleEvidenceState {
inline constexpr std::array<PrincipleEvidenceState, 5> allCases{
    PrincipleEvidenceState::notEncountered, PrincipleEvidenceState::encountered, PrincipleEvidenceState::practiced,
    PrincipleEvidenceState::demonstrated, PrincipleEvidenceState::fading};
QString rawValue(PrincipleEvidenceState state);
std::optional<PrincipleEvidenceState> fromRaw(const QString& raw); // exact, case-sensitive
PrincipleEvidenceState decode(const JsonValueRef& ref);            // other strings: dataCorrupted
} // namespace principleEvidenceState

inline size_t qHash(PrincipleEvidenceState state, size_t seed = 0)
{
    return qHash(principleEvidenceState::rawValue(state), seed);
}

} // namespace tovan
