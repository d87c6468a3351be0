#pragma once

#include "sources/model/SourceReaderSelection.h"

#include <QUuid>

#include <optional>

namespace tovan {

// A highlighted passage the learner took out of the composer, handed to the source companion so
// that the open reader drops it from its draft question context. Every removal has a fresh `id`, so
// removing the same passage twice still reads as two events.
struct CanvasDraftContextRemoval {
    QUuid id;
    QUuid sourceID;
    SourceReaderSelection selection;
    std::optional<QUuid> annotationID;

    bool operator==(const CanvasDraftContextRemoval&) const = default;
};

} // namespace tovan
