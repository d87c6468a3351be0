/*
 * Sorts a question into one of three kinds with a label and colour, and gives the list its height
 * and each row its accessible name.
 */
#include "canvas/view/toolbar/CanvasSearchResultKind.h"

#include <algorithm>

namespace tovan {

CanvasSearchResultKind searchResultKind(const CanvasQuestion& question)
{
    if (!question.parentId)
        return {QStringLiteral("Root"), QColor::fromRgbF(0.07f, 0.48f, 0.23f)};
    if (question.edgeType == CanvasEdgeType::tangent)
        return {QStringLiteral("Tangent"), QColor::fromRgbF(0.67f, 0.27f, 0.2f)};
    return {QStringLiteral("Follow-up"), QColor::fromRgbF(0.12f, 0.46f, 0.92f)};
}

namespace canvasSearch {

int listHeight(int resultCount)
{
    // Eight results would need 352 and get 308; a negative count is taken as 0.
    return std::min(rowHeight * std::max(resultCount, 0), maximumListHeight);
}

QString resultAccessibleName(const CanvasQuestion& question)
{
    return QStringLiteral("Open ") + question.questionText + QStringLiteral(", ") + searchResultKind(question).label;
}

} // namespace canvasSearch

} // namespace tovan
