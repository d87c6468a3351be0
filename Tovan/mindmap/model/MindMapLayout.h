#pragma once

#include "canvas/model/CanvasLayoutAlgorithm.h"
#include "contracts/canvas/CanvasPrinciple.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QUuid>

#include <optional>

namespace tovan {

// One placed concept: its anchor is the middle of its card's left edge.
struct MindMapLayoutPoint {
    QUuid id;
    std::optional<QUuid> parentID; // the placed node its edge comes from
    CanvasWorldPoint anchor;
    qint64 depth = 0;
    qint64 branchIndex = 0; // 0 to 7

    bool operator==(const MindMapLayoutPoint&) const = default;
};

// A left-to-right tree of principles: roots in the left column, a column per level, leaves in rows,
// each parent at the middle of its children. Pure; safe to build on any thread.
struct MindMapLayout {
    static constexpr double firstRowY = 122;
    static constexpr double rowStep = 96;
    static constexpr double treeGap = 72;
    static constexpr double firstColumnX = 84;
    static constexpr double columnStep = 310;
    static constexpr double cardWidth = 210;
    static constexpr double cardHeight = 76;
    static constexpr double margin = 84;
    static constexpr double minimumCanvasHeight = 520;
    static constexpr double baseCanvasWidth = 378; // the first column with its margins
    static constexpr int branchColours = 8;

    QHash<QUuid, MindMapLayoutPoint> points;
    QList<QUuid> orderedIDs; // drawing order: a parent before its children
    QRectF contentBounds;
    QSizeF canvasSize;

    bool operator==(const MindMapLayout&) const = default;

    static const MindMapLayout& empty();

    // Ids in `collapsedNodeIDs` or `focusedBranchID` that name no principle are ignored. Parents that
    // are missing make roots, cycles are cut where an id repeats; where the list repeats an id, the
    // entry first in layout order stands. Deep chains are walked without recursion.
    static MindMapLayout build(const QList<CanvasPrinciple>& principles, const QSet<QUuid>& collapsedNodeIDs,
                               const std::optional<QUuid>& focusedBranchID);

    // The ids below `id` in `principles` (see MindMapTree::descendantIDs).
    static QSet<QUuid> descendantIDs(const QUuid& id, const QList<CanvasPrinciple>& principles);
};

} // namespace tovan
