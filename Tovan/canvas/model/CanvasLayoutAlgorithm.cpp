#include "canvas/model/CanvasLayoutAlgorithm.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovan {

namespace {

using L = CanvasLayoutAlgorithm;

// The questions in creation order, one per id, as dense ranks: everything the layout reads from a
// question is copied out once into these arrays, so that no pass walks the (large) questions again.
struct Forest {
    std::vector<QUuid> id;
    std::vector<int> parent;      // effective: -1 for a root
    std::vector<int> rawParent;   // the parent link's rank, whatever it is (itself included); -1 when none matches
    std::vector<char> hasParent;  // a parent link is set, matching or not
    std::vector<char> tangent;
    std::vector<char> hasSaved;   // both saved coordinates are set
    std::vector<CanvasWorldPoint> saved;
    QHash<QUuid, int> index;
    int size() const { return int(id.size()); }
};

// What the creation order compares, copied out of each question in one sequential pass.
struct LayoutCreationKey {
    QUuid id;
    QUuid parentId;
    double layoutX = 0;
    double layoutY = 0;
    qint8 edge = -1; // -1 when there is none
    bool hasParent = false;
    bool hasX = false;
    bool hasY = false;
};

template <typename T> int compareLayoutFlagged(bool hasA, const T& a, bool hasB, const T& b)
{
    if (hasA != hasB)
        return hasA ? 1 : -1;
    if (!hasA)
        return 0;
    if (a < b)
        return -1;
    return b < a ? 1 : 0;
}

// Past creation time and id, the fields the layout reads decide, so that which of two questions
// sharing an id stands for it does not depend on the input order.
bool layoutCreatedEarlier(const LayoutCreationKey& a, const LayoutCreationKey& b)
{
    if (const int c = compareUuidText(a.id, b.id))
        return c < 0;
    if (a.hasParent != b.hasParent)
        return b.hasParent;
    if (a.hasParent)
        if (const int c = compareUuidText(a.parentId, b.parentId))
            return c < 0;
    if (const int c = compareLayoutFlagged(a.edge >= 0, a.edge, b.edge >= 0, b.edge))
        return c < 0;
    if (const int c = compareLayoutFlagged(a.hasX, a.layoutX, b.hasX, b.layoutX))
        return c < 0;
    return compareLayoutFlagged(a.hasY, a.layoutY, b.hasY, b.layoutY) < 0;
}

Forest buildForest(const QList<CanvasQuestion>& questions)
{
    struct Ordered {
        qint64 created;
        int position;
    };
    const qsizetype count = questions.size();
    std::vector<LayoutCreationKey> keys(static_cast<size_t>(count));
    std::vector<Ordered> ordered(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        const CanvasQuestion& q = questions[i];
        LayoutCreationKey& k = keys[size_t(i)];
        k.id = q.id;
        k.hasParent = q.parentId.has_value();
        if (k.hasParent)
            k.parentId = *q.parentId;
        k.edge = q.edgeType ? qint8(*q.edgeType) : qint8(-1);
        k.hasX = q.layoutX.has_value();
        k.hasY = q.layoutY.has_value();
        k.layoutX = q.layoutX.value_or(0);
        k.layoutY = q.layoutY.value_or(0);
        ordered[size_t(i)] = {q.createdAt.toMSecsSinceEpoch(), int(i)};
    }
    std::sort(ordered.begin(), ordered.end(), [&keys](const Ordered& a, const Ordered& b) {
        if (a.created != b.created)
            return a.created < b.created;
        return layoutCreatedEarlier(keys[size_t(a.position)], keys[size_t(b.position)]);
    });

    Forest f;
    f.index.reserve(count);
    f.id.reserve(size_t(count));
    f.hasParent.reserve(size_t(count));
    f.tangent.reserve(size_t(count));
    f.hasSaved.reserve(size_t(count));
    f.saved.reserve(size_t(count));
    std::vector<int> rankPosition; // the key each rank came from
    rankPosition.reserve(size_t(count));
    for (const Ordered& o : ordered) {
        const LayoutCreationKey& k = keys[size_t(o.position)];
        const qsizetype before = f.index.size();
        int& rank = f.index[k.id];
        if (f.index.size() == before)
            continue; // an id met before: the earlier question stands for it
        rank = f.size();
        f.id.push_back(k.id);
        f.hasParent.push_back(k.hasParent);
        f.tangent.push_back(k.edge == qint8(CanvasEdgeType::tangent));
        f.hasSaved.push_back(k.hasX && k.hasY);
        f.saved.push_back({k.layoutX, k.layoutY});
        rankPosition.push_back(o.position);
    }
    const int n = f.size();
    f.rawParent.assign(size_t(n), -1);
    f.parent.assign(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        if (!f.hasParent[size_t(i)])
            continue;
        const auto it = f.index.constFind(keys[size_t(rankPosition[size_t(i)])].parentId);
        if (it == f.index.constEnd())
            continue;
        f.rawParent[size_t(i)] = *it;
        if (*it != i)
            f.parent[size_t(i)] = *it;
    }
    // Break cycles: walk up from each unvisited question; a walk that meets its own path has found
    // a cycle, and its earliest-created member (the smallest index) becomes a root.
    std::vector<char> visited(size_t(n), 0);
    std::vector<int> walkOf(size_t(n), -1);
    std::vector<int> pathPosition(size_t(n), 0);
    std::vector<int> path;
    for (int start = 0; start < n; ++start) {
        if (visited[size_t(start)])
            continue;
        path.clear();
        int cur = start;
        while (cur != -1) {
            if (visited[size_t(cur)])
                break;
            if (walkOf[size_t(cur)] == start) {
                int earliest = cur;
                for (size_t k = size_t(pathPosition[size_t(cur)]); k < path.size(); ++k)
                    earliest = std::min(earliest, path[k]);
                f.parent[size_t(earliest)] = -1;
                break;
            }
            walkOf[size_t(cur)] = start;
            pathPosition[size_t(cur)] = int(path.size());
            path.push_back(cur);
            cur = f.parent[size_t(cur)];
        }
        for (const int id : path)
            visited[size_t(id)] = 1;
    }
    return f;
}

std::vector<int> branchIndexesOf(const Forest& f)
{
    const size_t n = size_t(f.size());
    std::vector<int> branch(n, 0);
    int counter = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!f.hasParent[i] || f.tangent[i]) {
            branch[i] = counter % L::branchPaletteSize;
            ++counter;
            continue;
        }
        // The raw parent's colour, when that parent came earlier in creation order.
        const int p = f.rawParent[i];
        branch[i] = (p >= 0 && size_t(p) < i) ? branch[size_t(p)] : 0;
    }
    return branch;
}

// Children of each index in creation order, stored flat (offsets into one array).
struct ChildLists {
    std::vector<int> offsets;
    std::vector<int> items;
    const int* begin(int i) const { return items.data() + offsets[size_t(i)]; }
    const int* end(int i) const { return items.data() + offsets[size_t(i) + 1]; }
    int count(int i) const { return offsets[size_t(i) + 1] - offsets[size_t(i)]; }
};

ChildLists childListsOf(const std::vector<int>& parent)
{
    const size_t n = parent.size();
    ChildLists c;
    c.offsets.assign(n + 1, 0);
    for (const int p : parent)
        if (p >= 0)
            ++c.offsets[size_t(p) + 1];
    for (size_t i = 0; i < n; ++i)
        c.offsets[i + 1] += c.offsets[i];
    c.items.resize(size_t(c.offsets[n]));
    std::vector<int> fill(c.offsets.begin(), c.offsets.end() - 1);
    for (size_t i = 0; i < n; ++i)
        if (parent[i] >= 0)
            c.items[size_t(fill[size_t(parent[i])]++)] = int(i);
    return c;
}

// ---- the steps of arrange ---------------------------------------------------------------------

// Questions without an effective parent, in creation order.
std::vector<int> rootsOf(const Forest& f)
{
    std::vector<int> roots;
    for (int i = 0; i < f.size(); ++i)
        if (f.parent[size_t(i)] < 0)
            roots.push_back(i);
    return roots;
}

// Parents before children; every question is reached, the forest having no cycles left.
std::vector<int> topDownOrder(const std::vector<int>& roots, const ChildLists& children, size_t n)
{
    std::vector<int> topDown;
    topDown.reserve(n);
    topDown.insert(topDown.end(), roots.begin(), roots.end());
    for (size_t k = 0; k < topDown.size(); ++k)
        topDown.insert(topDown.end(), children.begin(topDown[k]), children.end(topDown[k]));
    return topDown;
}

// The column a question's children fill: their slots stacked with a gap between neighbours.
double childColumnHeight(int id, const ChildLists& children, const std::vector<double>& slot)
{
    double sum = 0;
    for (const int* c = children.begin(id); c != children.end(id); ++c)
        sum += slot[size_t(*c)];
    return sum + L::siblingGap * (children.count(id) - 1);
}

// Each question's slot: one card, or its children's column when that is taller. Children first.
std::vector<double> slotHeights(const std::vector<int>& topDown, const ChildLists& children)
{
    std::vector<double> slot(topDown.size(), L::cardHeight);
    for (auto it = topDown.rbegin(); it != topDown.rend(); ++it)
        if (children.count(*it) > 0)
            slot[size_t(*it)] = std::max(L::cardHeight, childColumnHeight(*it, children, slot));
    return slot;
}

struct Side {
    double direction;
    std::vector<int> roots;
    double height = 0;
};

// Roots in creation order take the right side, except that one goes left while the right side is
// strictly taller.
std::pair<Side, Side> splitRoots(const std::vector<int>& roots, const std::vector<double>& slot)
{
    Side right{1.0, {}, 0}, left{-1.0, {}, 0};
    for (const int r : roots) {
        Side& side = right.height > left.height ? left : right;
        if (!side.roots.empty())
            side.height += L::rootGap;
        side.roots.push_back(r);
        side.height += slot[size_t(r)];
    }
    return {std::move(right), std::move(left)};
}

// The notebook card grows with every root past the first, up to its limits.
QSizeF notebookSizeFor(size_t rootCount)
{
    const double m = std::max<double>(0, double(rootCount) - 1);
    return QSizeF(std::min(L::notebookBaseSize + L::notebookWidthGrowth * m, L::notebookMaxWidth),
                  std::min(L::notebookBaseSize + L::notebookHeightGrowth * m, L::notebookMaxHeight));
}

// Where a root sits among the roots of its side: t runs from -0.5 to 0.5, and the arc pushes the
// middle roots outward, staggered in threes. A side of one root has neither.
struct RootArc {
    double t = 0;
    double arc = 0;
};
RootArc rootArc(size_t i, size_t count)
{
    if (count < 2)
        return {};
    const double t = double(i) / double(count - 1) - 0.5;
    return {t, L::arcAmplitude * (1 - (2 * t) * (2 * t)) + L::staggerStep * double(i % 3)};
}

// Computed centres before saved positions, and the side each placed question is on.
struct Placement {
    std::vector<CanvasWorldPoint> center;
    std::vector<double> direction;
    std::vector<char> placed;
    explicit Placement(size_t n) : center(n), direction(n, 0), placed(n, 0) {}
};

// One root's subtree: each depth one column further out, each card centred in its slot and its
// children's column centred on it.
void placeSubtree(int root, double top, double arc, double notebookWidth, double direction, const ChildLists& children,
                  const std::vector<double>& slot, Placement& out)
{
    struct Pending {
        int id;
        double top;
        int depth;
    };
    std::vector<Pending> stack{{root, top, 0}};
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        const double h = slot[size_t(p.id)];
        out.direction[size_t(p.id)] = direction;
        out.placed[size_t(p.id)] = 1;
        out.center[size_t(p.id)] = {
            direction * (L::columnStep * p.depth + arc + notebookWidth / 2 + L::notebookClearance + L::halfCardWidth),
            p.top + h / 2};
        if (children.count(p.id) == 0)
            continue;
        double childTop = p.top + (h - childColumnHeight(p.id, children, slot)) / 2;
        for (const int* c = children.begin(p.id); c != children.end(p.id); ++c) {
            stack.push_back({*c, childTop, p.depth + 1});
            childTop += slot[size_t(*c)] + L::siblingGap;
        }
    }
}

// A side's roots stacked top to bottom around y = 0, each with the point where its edge leaves the
// notebook card.
void placeSide(const Side& side, const QSizeF& notebook, const Forest& f, const ChildLists& children,
               const std::vector<double>& slot, Placement& out, QHash<QUuid, CanvasWorldPoint>& anchors)
{
    const size_t count = side.roots.size();
    double cursor = -side.height / 2;
    for (size_t i = 0; i < count; ++i) {
        const int root = side.roots[i];
        const RootArc a = rootArc(i, count);
        placeSubtree(root, cursor, a.arc, notebook.width(), side.direction, children, slot, out);
        anchors.insert(f.id[size_t(root)],
                       {side.direction * notebook.width() / 2, (notebook.height() - L::anchorInset) * a.t});
        cursor += slot[size_t(root)] + L::rootGap;
    }
}

// Saved positions: a card with both coordinates takes its place (given as its top-left corner) and
// moves its subtree along; a card without them moves by its parent's displacement.
std::vector<CanvasWorldPoint> applySavedPositions(const Forest& f, const std::vector<int>& roots,
                                                  const ChildLists& children,
                                                  const std::vector<CanvasWorldPoint>& computed)
{
    std::vector<CanvasWorldPoint> final = computed;
    struct Shift {
        int id;
        double dx, dy;
    };
    std::vector<Shift> shifts;
    for (const int root : roots) {
        shifts.push_back({root, 0, 0});
        while (!shifts.empty()) {
            const Shift s = shifts.back();
            shifts.pop_back();
            const CanvasWorldPoint c = computed[size_t(s.id)];
            CanvasWorldPoint target{c.x + s.dx, c.y + s.dy};
            if (f.hasSaved[size_t(s.id)]) {
                const CanvasWorldPoint& corner = f.saved[size_t(s.id)];
                target = {corner.x + L::halfCardWidth, corner.y + L::halfCardHeight};
            }
            final[size_t(s.id)] = target;
            for (const int* ch = children.begin(s.id); ch != children.end(s.id); ++ch)
                shifts.push_back({*ch, target.x - c.x, target.y - c.y});
        }
    }
    return final;
}

} // namespace

QHash<QUuid, QUuid> CanvasLayoutAlgorithm::parentMap(const QList<CanvasQuestion>& questions)
{
    const Forest f = buildForest(questions);
    QHash<QUuid, QUuid> out;
    out.reserve(f.size());
    for (size_t i = 0; i < size_t(f.size()); ++i)
        if (f.parent[i] >= 0)
            out.insert(f.id[i], f.id[size_t(f.parent[i])]);
    return out;
}

QHash<QUuid, int> CanvasLayoutAlgorithm::branchIndexes(const QList<CanvasQuestion>& questions)
{
    const Forest f = buildForest(questions);
    const auto branch = branchIndexesOf(f);
    QHash<QUuid, int> out;
    out.reserve(f.size());
    for (size_t i = 0; i < size_t(f.size()); ++i)
        out.insert(f.id[i], branch[i]);
    return out;
}

CanvasLayoutAlgorithm::Arrangement CanvasLayoutAlgorithm::arrange(const QList<CanvasQuestion>& questions,
                                                                  std::optional<QUuid> focusedQuestionID)
{
    Arrangement result;
    result.notebookSize = QSizeF(notebookBaseSize, notebookBaseSize);
    const Forest f = buildForest(questions);
    const int n = f.size();
    if (n == 0)
        return result;
    const std::vector<int> branch = branchIndexesOf(f);
    const ChildLists children = childListsOf(f.parent);
    const std::vector<int> roots = rootsOf(f);
    const std::vector<double> slot = slotHeights(topDownOrder(roots, children, size_t(n)), children);
    const auto [right, left] = splitRoots(roots, slot);
    result.notebookSize = notebookSizeFor(roots.size());

    Placement placement{size_t(n)};
    for (const Side* side : {&right, &left})
        placeSide(*side, result.notebookSize, f, children, slot, placement, result.rootAnchors);
    const std::vector<CanvasWorldPoint> final = applySavedPositions(f, roots, children, placement.center);

    result.nodes.reserve(n);
    result.directions.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QUuid& id = f.id[size_t(i)];
        const bool placed = placement.placed[size_t(i)];
        const bool focused = focusedQuestionID && *focusedQuestionID == id;
        result.nodes.insert(id, CanvasNodeLayout{id, placed ? final[size_t(i)] : CanvasWorldPoint{},
                                                 focused ? QSizeF(focusedCardWidth, focusedCardHeight)
                                                         : QSizeF(cardWidth, cardHeight),
                                                 branch[size_t(i)]});
        if (placed)
            result.directions.insert(id, placement.direction[size_t(i)]);
    }
    result.roots.reserve(qsizetype(roots.size()));
    for (const int r : roots)
        result.roots.push_back(f.id[size_t(r)]);
    return result;
}

// ---- tree queries ------------------------------------------------------------------------------

namespace {

bool displayedBefore(const CanvasQuestion& a, const CanvasQuestion& b)
{
    const bool ta = a.edgeType == CanvasEdgeType::tangent;
    const bool tb = b.edgeType == CanvasEdgeType::tangent;
    if (ta != tb)
        return ta;
    return CanvasQuestion::createdBefore(a, b);
}

// Raw parent id to the list positions of its children, each group in display order.
QHash<QUuid, std::vector<int>> rawChildren(const QList<CanvasQuestion>& in)
{
    QHash<QUuid, std::vector<int>> out;
    for (qsizetype i = 0; i < in.size(); ++i)
        if (in[i].parentId)
            out[*in[i].parentId].push_back(int(i));
    for (auto it = out.begin(); it != out.end(); ++it)
        std::stable_sort(it->begin(), it->end(), [&](int a, int b) { return displayedBefore(in[a], in[b]); });
    return out;
}

} // namespace

QList<qsizetype> CanvasLayoutAlgorithm::childPositions(const QUuid& of, const QList<CanvasQuestion>& in)
{
    QList<qsizetype> picked;
    for (qsizetype i = 0; i < in.size(); ++i)
        if (in[i].parentId == of)
            picked.push_back(i);
    std::stable_sort(picked.begin(), picked.end(), [&](qsizetype a, qsizetype b) { return displayedBefore(in[a], in[b]); });
    return picked;
}

QList<CanvasQuestion> CanvasLayoutAlgorithm::children(const QUuid& of, const QList<CanvasQuestion>& in)
{
    const QList<qsizetype> picked = childPositions(of, in);
    QList<CanvasQuestion> out;
    out.reserve(picked.size());
    for (const qsizetype i : picked)
        out.push_back(in[i]);
    return out;
}

QSet<QUuid> CanvasLayoutAlgorithm::descendantIDs(const QUuid& of, const QList<CanvasQuestion>& in)
{
    const auto byParent = rawChildren(in);
    QSet<QUuid> result;
    QSet<QUuid> visited{of};
    std::vector<int> queue;
    const auto enqueueChildren = [&](const QUuid& id) {
        const auto it = byParent.constFind(id);
        if (it != byParent.constEnd())
            queue.insert(queue.end(), it->begin(), it->end());
    };
    enqueueChildren(of);
    for (size_t k = 0; k < queue.size(); ++k) {
        const CanvasQuestion& c = in[queue[k]];
        if (visited.contains(c.id))
            continue;
        visited.insert(c.id);
        if (c.edgeType == CanvasEdgeType::followup || c.parentId == of)
            result.insert(c.id);
        enqueueChildren(c.id);
    }
    return result;
}

QList<CanvasQuestion> CanvasLayoutAlgorithm::ancestorPath(const QUuid& of, const QList<CanvasQuestion>& in)
{
    // Where ids repeat, the first in list order stands for the id.
    QHash<QUuid, qsizetype> index;
    index.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i)
        if (!index.contains(in[i].id))
            index.insert(in[i].id, i);
    std::vector<qsizetype> upward;
    QSet<QUuid> seen;
    auto it = index.constFind(of);
    while (it != index.constEnd()) {
        const CanvasQuestion& q = in[*it];
        if (seen.contains(q.id))
            break;
        seen.insert(q.id);
        upward.push_back(*it);
        if (!q.parentId)
            break;
        it = index.constFind(*q.parentId);
    }
    QList<CanvasQuestion> path;
    path.reserve(qsizetype(upward.size()));
    for (auto i = upward.rbegin(); i != upward.rend(); ++i)
        path.push_back(in[*i]);
    return path;
}

QSet<QUuid> CanvasLayoutAlgorithm::subtreeIDs(const QList<CanvasQuestion>& questions, const QSet<QUuid>& ids)
{
    const Forest f = buildForest(questions);
    const ChildLists children = childListsOf(f.parent);
    std::vector<int> stack;
    for (const QUuid& id : ids) {
        const auto it = f.index.constFind(id);
        if (it != f.index.constEnd())
            stack.insert(stack.end(), children.begin(*it), children.end(*it));
    }
    QSet<QUuid> result;
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const QUuid& id = f.id[size_t(i)];
        if (result.contains(id))
            continue;
        result.insert(id);
        stack.insert(stack.end(), children.begin(i), children.end(i));
    }
    return result;
}

std::optional<QUuid> CanvasLayoutAlgorithm::nextRoot(const QList<QUuid>& roots, const std::optional<QUuid>& current)
{
    if (roots.isEmpty())
        return std::nullopt;
    if (!current)
        return roots.first();
    const qsizetype at = roots.indexOf(*current);
    if (at < 0)
        return roots.first();
    return roots[(at + 1) % roots.size()];
}

} // namespace tovan
