/*
 * Converts learning states to and from their wire names. The switch in rawValue is the one table
 * of names; fromRaw searches it and decode hands fromRaw to the shared wire helper, so changing a
 * name there changes reading and writing together.
 */
#include "contracts/canvas/PrincipleEvidenceState.h"

#include "foundation/WireCoding.h"

namespace tovan {

QString principleEvidenceState::rawValue(PrincipleEvidenceState state)
{
    switch (state) {
    case PrincipleEvidenceState::notEncountered: return QStringLiteral("notEncountered");
    case PrincipleEvidenceState::encountered: return QStringLiteral("encountered");
    case PrincipleEvidenceState::practiced: return QStringLiteral("practiced");
    case PrincipleEvidenceState::demonstrated: return QStringLiteral("demonstrated");
    case PrincipleEvidenceState::fading: return QStringLiteral("fading");
    }
    // Reached only by a value outside the five named cases.
    return {};
}

std::optional<PrincipleEvidenceState> principleEvidenceState::fromRaw(const QString& raw)
{
    for (const auto state : allCases)
        if (rawValue(state) == raw)
            return state;
    return std::nullopt;
}

PrincipleEvidenceState principleEvidenceState::decode(const JsonValueRef& ref)
{
    return wire::rawValue(ref, fromRaw, "PrincipleEvidenceState");
}

} // namespace tovan
