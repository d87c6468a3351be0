#pragma once

#include <QString>

namespace tovan::text {

// A name as one honest line: control characters become their visible pictures (a line break
// shows as ␊) and the marks that reorder text (bidi overrides, embeddings, isolates, direction
// marks) and line separators become "[U+XXXX]", so "report\u202Efdp.txt" reads with its real
// extension. Everything else, joiners in emoji included, is kept.
QString withControlsVisible(const QString& text);

} // namespace tovan::text
