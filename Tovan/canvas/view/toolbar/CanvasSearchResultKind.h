#pragma once

#include "contracts/canvas/CanvasQuestion.h"

#include <QColor>
#include <QString>

namespace tovan {

// How a search result names and colours its question: root, tangent or follow-up.
struct CanvasSearchResultKind {
    QString label; // "Root", "Tangent", "Follow-up"
    QColor color;  // opaque, the same in light and dark
    bool operator==(const CanvasSearchResultKind&) const = default;
};

// A question without a parent is a root whatever its edge type says.
CanvasSearchResultKind searchResultKind(const CanvasQuestion& question);

namespace canvasSearch {

inline constexpr int rowHeight = 44;
inline constexpr int maximumListHeight = 308;

// min(44 × count, 308): seven rows show at once, more scroll.
int listHeight(int resultCount);
// "Open <question text>, <kind label>".
QString resultAccessibleName(const CanvasQuestion& question);

} // namespace canvasSearch

inline int canvasSearchListHeight(int resultCount) { return canvasSearch::listHeight(resultCount); }

} // namespace tovan
