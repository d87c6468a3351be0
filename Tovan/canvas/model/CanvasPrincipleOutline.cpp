#include "canvas/model/CanvasPrincipleOutline.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tovan {

namespace {
namespace canvasprincipleoutline_detail {

struct OutlineFrame {
    qsizetype principle;
    int depth;
    qsizetype nextChild;
};

} // namespace canvasprincipleoutline_detail
} // namespace

QList<CanvasPrincipleRow> principleRows(const QList<CanvasPrinciple>& principles)
{
    using canvasprincipleoutline_detail::OutlineFrame;
    QSet<QUuid> ids;
    for (const CanvasPrinciple& principle : principles)
        ids.insert(principle.id);

    auto byPosition = [&principles](qsizetype a, qsizetype b) {
        return principles.at(a).position < principles.at(b).position;
    };
    QHash<QUuid, QList<qsizetype>> childrenByParent;
    QList<qsizetype> roots;
    for (qsizetype i = 0; i < principles.size(); ++i) {
        const auto& parent = principles.at(i).parentId;
        if (parent)
            childrenByParent[*parent].append(i);
        if (!parent || !ids.contains(*parent))
            roots.append(i);
    }
    std::stable_sort(roots.begin(), roots.end(), byPosition);
    for (auto& group : childrenByParent)
        std::stable_sort(group.begin(), group.end(), byPosition);

    QList<CanvasPrincipleRow> rows;
    QSet<QUuid> visited;
    static const QList<qsizetype> noChildren;

    // The recursive append with its own stack: a principle is listed when first reached.
    auto append = [&](qsizetype start) {
        if (visited.contains(principles.at(start).id))
            return;
        visited.insert(principles.at(start).id);
        rows.append(CanvasPrincipleRow{principles.at(start), 0});
        QList<OutlineFrame> stack{OutlineFrame{start, 0, 0}};
        while (!stack.isEmpty()) {
            OutlineFrame& top = stack.last();
            const auto found = childrenByParent.constFind(principles.at(top.principle).id);
            const QList<qsizetype>& group = found == childrenByParent.cend() ? noChildren : *found;
            if (top.nextChild >= group.size()) {
                stack.removeLast();
                continue;
            }
            const qsizetype child = group.at(top.nextChild++);
            const int depth = top.depth + 1;
            if (visited.contains(principles.at(child).id))
                continue;
            visited.insert(principles.at(child).id);
            rows.append(CanvasPrincipleRow{principles.at(child), depth});
            stack.append(OutlineFrame{child, depth, 0});
        }
    };

    for (qsizetype root : roots)
        append(root);
    for (qsizetype i = 0; i < principles.size(); ++i)
        append(i);
    return rows;
}

} // namespace tovan
