#pragma once

#include "foundation/Json.h"

#include <QString>

namespace tovan::assessmentContract {

// The one assessment contract: every assessment request body carries these four first, and every
// assessment reply repeats them at its top level.
inline constexpr qint64 schemaVersion = 1;
inline QString contractVersion() { return QStringLiteral("assessment-v1"); }
inline QString generatorVersion() { return QStringLiteral("grounded-quiz-v2"); }
inline QString graderVersion() { return QStringLiteral("grounded-quiz-grader-v1"); }

// Writes the four keys, in their order, at the start of a request body.
inline void writeConstants(OrderedJsonObject& body)
{
    body.insert("schemaVersion", schemaVersion);
    body.insert("contractVersion", contractVersion());
    body.insert("generatorVersion", generatorVersion());
    body.insert("graderVersion", graderVersion());
}

} // namespace tovan::assessmentContract
