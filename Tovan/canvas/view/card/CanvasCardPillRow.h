#pragma once

#include "canvas/view/card/CanvasNodeCardPresentation.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace tovan {

// Lays out the collapsed card's bottom row: the context pills from the left in their order, the
// child count at the right. A pill takes its ideal width (its label cut in the middle at its
// maximum width), and room the row has left then goes back to the pills so held, up to their whole
// label; when the row is too short, pills are given room in order of layout priority and
// a lower one's label is cut in the middle to what is left, or the pill is left out when that
// would leave fewer than a few letters beside the ellipsis. A count ("2 citations") is never cut: the
// titles before it give way down to half their width, or it is left out. The child count always
// keeps its size.
class CanvasCardPillRow {
public:
    CanvasCardPillRow() = delete;

    static constexpr double rowHeight = 22;
    static constexpr double pillHeight = 21;
    static constexpr double spacing = 6;
    static constexpr double pillPadding = 8;
    static constexpr double dotSize = 4;
    static constexpr double dotSpacing = 6;
    static constexpr double cornerRadius = 6.5;
    static constexpr double strokeWidth = 0.9;
    static constexpr double childSpacing = 5;
    static constexpr double childSymbolSize = 9.5;

    struct PlacedPill {
        int index = 0;     // into the pill list
        QRectF rect;       // the pill's background, row coordinates
        QRectF labelRect;  // where its label is drawn
        QString shownLabel; // as drawn: cut in the middle where it had to be
        std::optional<QRectF> dot;
        bool operator==(const PlacedPill&) const = default;
    };
    struct ChildCount {
        QRectF rect;
        QRectF symbolRect;
        QRectF textRect;
        QString text;
        bool operator==(const ChildCount&) const = default;
    };
    struct Layout {
        QList<PlacedPill> pills; // in row order; left-out pills are missing
        std::optional<ChildCount> childCount;
        bool operator==(const Layout&) const = default;
    };

    // Pills and child count share one font: 9.5 medium monospaced.
    static QFont font();
    // The width of a pill whose label is `labelWidth` wide.
    static double pillWidth(const CanvasCardPill& pill, double labelWidth);
    static double idealLabelWidth(const CanvasCardPill& pill, const QFont& font);
    static Layout arrange(const QList<CanvasCardPill>& pills, int childCount, double width, const QFont& font);
};

} // namespace tovan
