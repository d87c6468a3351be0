#pragma once

#include "canvas/model/CanvasIdMap.h"
#include "contracts/canvas/CanvasQuestion.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSizeF>
#include <QUuid>

#include <memory>
#include <optional>

namespace tovan {

// World coordinates: origin at the centre of the notebook card, x to the right, y downward.
struct CanvasWorldPoint {
    double x = 0;
    double y = 0;
    bool operator==(const CanvasWorldPoint&) const = default;
};

// One laid-out question card.
struct CanvasNodeLayout {
    QUuid questionID;
    CanvasWorldPoint center;
    QSizeF size;
    int branchIndex = 0; // 0 to 7
    bool operator==(const CanvasNodeLayout& o) const
    {
        return questionID == o.questionID && center == o.center && size == o.size && branchIndex == o.branchIndex;
    }
};

// Places question cards around the notebook card: roots fan out right and left, each question's
// children form a column one step further out, saved positions override and carry descendants.
// Pure functions; the same questions (in any input order) always give the same arrangement. Every
// walk is iterative, so chain depth costs neither stack nor quadratic time. Where two questions
// share an id, the first in creation order stands for it and the others are ignored.
class CanvasLayoutAlgorithm {
public:
    CanvasLayoutAlgorithm() = delete;

    // What moving one card by a saved place needs to move the cards it carries and no others: by
    // node, its children and the centre it had before saved places moved it. Kept only when asked.
    struct Carrying;

    struct Arrangement {
        CanvasIdMap<CanvasNodeLayout> nodes;       // one per question id, roots first, then breadth first
        QList<QUuid> roots;                        // in creation order
        QSizeF notebookSize;                       // centred on the origin
        CanvasIdMap<double> directions;            // 1.0 right, -1.0 left
        CanvasIdMap<CanvasWorldPoint> rootAnchors; // where each root's edge leaves the notebook card
        std::shared_ptr<const Carrying> carrying;  // shared by copies; null unless kept
    };

    static constexpr double cardWidth = 335;
    static constexpr double cardHeight = 130;
    static constexpr double focusedCardWidth = 1200;
    static constexpr double focusedCardHeight = 710;
    static constexpr double halfCardWidth = 167.5;
    static constexpr double halfCardHeight = 65;
    static constexpr double siblingGap = 24;
    static constexpr double rootGap = 44;
    static constexpr double columnStep = 407;
    static constexpr double notebookClearance = 72;
    static constexpr double notebookBaseSize = 260;
    static constexpr double notebookWidthGrowth = 8;
    static constexpr double notebookHeightGrowth = 18;
    static constexpr double notebookMaxWidth = 580;
    static constexpr double notebookMaxHeight = 1000;
    static constexpr double arcAmplitude = 240;
    static constexpr double staggerStep = 48;
    static constexpr double anchorInset = 64;
    static constexpr int branchPaletteSize = 8;

    // `keepsCarrying`: the arrangement can follow a card dragged to saved places (moveCard).
    static Arrangement arrange(const QList<CanvasQuestion>& questions, std::optional<QUuid> focusedQuestionID = {},
                               bool keepsCarrying = false);
    // The arrangement of the same questions after the one of `id` took the saved place whose top-left
    // corner is `corner`, nothing else changed: that card and the cards it carries move as a new
    // layout would place them, to the bit, and no other card moves. Cost: the cards that move. Only
    // for an arrangement kept carrying, of questions whose ids are unique; false (the arrangement
    // untouched) where it cannot tell, which asks for a new layout. `moved` receives the ids whose
    // centre changed.
    static bool moveCard(Arrangement& arrangement, const QUuid& id, CanvasWorldPoint corner,
                         QList<QUuid>* moved = nullptr);

    // Question id to its effective parent: dangling and self parents dropped, each cycle broken
    // at its earliest-created member.
    static QHash<QUuid, QUuid> parentMap(const QList<CanvasQuestion>& questions);
    // Branch colour per question: a new colour for every root and tangent, inherited otherwise.
    static QHash<QUuid, int> branchIndexes(const QList<CanvasQuestion>& questions);

    // Tree queries over the raw parent links, for child navigation and dependent questions.
    // Tangents first, then the others, each group in creation order.
    static QList<CanvasQuestion> children(const QUuid& of, const QList<CanvasQuestion>& in);
    // The same children as positions in `in`, so that nothing is copied.
    static QList<qsizetype> childPositions(const QUuid& of, const QList<CanvasQuestion>& in);
    // Every follow-up below the question at any depth and every direct child (walks through tangents).
    static QSet<QUuid> descendantIDs(const QUuid& of, const QList<CanvasQuestion>& in);
    // Top-most reachable ancestor first, the question itself last.
    static QList<CanvasQuestion> ancestorPath(const QUuid& of, const QList<CanvasQuestion>& in);
    // Everything that descends from one of the ids, over the effective parent map.
    static QSet<QUuid> subtreeIDs(const QList<CanvasQuestion>& questions, const QSet<QUuid>& ids);
    // The root after `current`, wrapping; the first root when current is absent or unknown.
    static std::optional<QUuid> nextRoot(const QList<QUuid>& roots, const std::optional<QUuid>& current);
};

} // namespace tovan
