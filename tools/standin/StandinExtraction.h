#pragma once

#include "StandinStore.h"

#include <QJsonObject>

#include <optional>

namespace standin {

// The outline a source detail carries ("extraction"), made from the source's sentences; none for a
// source without any (a video, or the sources table's seed, which has no text).
std::optional<QJsonObject> extractionOf(const Source& source);

} // namespace standin
