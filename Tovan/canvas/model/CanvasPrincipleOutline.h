#pragma once

#include "contracts/canvas/CanvasPrinciple.h"

#include <QList>

namespace tovan {

// One row of the first-principles outline; identified by its principle's id.
struct CanvasPrincipleRow {
    CanvasPrinciple principle;
    int depth = 0;

    bool operator==(const CanvasPrincipleRow&) const = default;
};

// Every principle exactly once, parents before children, depth first: roots (no parent, or a parent
// not in the list) by position, children by position, equal positions in stored order; then, in
// stored order, each principle not yet listed (cycle members) at depth 0 with its unlisted chain.
QList<CanvasPrincipleRow> principleRows(const QList<CanvasPrinciple>& principles);

} // namespace tovan
