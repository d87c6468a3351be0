#include "mindmap/model/MindMapLayout.h"

#include "contracts/canvas/CanvasQuestion.h"
#include "foundation/LocalizedOrder.h"
#include "mindmap/model/MindMapTree.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace tovan {

namespace mindmaplayout_detail {

// Children of each entry as one flat array: the children of entry i are
// items[offsets[i]] … items[offsets[i + 1] - 1], in entry order until a group is sorted.
struct ChildLists {
    std::vector<int> offsets;
    std::vector<int> items;

    // `parent[i]` is the entry above i, or -1.
    explicit ChildLists(const std::vector<int>& parent)
    {
        const size_t n = parent.size();
        offsets.assign(n + 1, 0);
        for (size_t i = 0; i < n; ++i)
            if (parent[i] >= 0)
                ++offsets[parent[i] + 1];
        std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
        items.resize(offsets[n]);
        std::vector<int> fill(offsets.begin(), offsets.end() - 1);
        for (size_t i = 0; i < n; ++i)
            if (parent[i] >= 0)
                items[fill[parent[i]]++] = int(i);
    }
    int* begin(int i) { return items.data() + offsets[i]; }
    int* end(int i) { return items.data() + offsets[i + 1]; }
    const int* begin(int i) const { return items.data() + offsets[i]; }
    const int* end(int i) const { return items.data() + offsets[i + 1]; }
    int count(int i) const { return offsets[i + 1] - offsets[i]; }
    template <typename Sort> void sortGroups(Sort&& sort)
    {
        for (size_t i = 0; i + 1 < offsets.size(); ++i)
            if (offsets[i + 1] - offsets[i] > 1)
                sort(begin(int(i)), end(int(i)));
    }
};

using Entries = std::vector<const CanvasPrinciple*>;

// Layout order: position, then the title as file lists order names, then the id's text. Only
// groups of siblings and the lists of roots are put in this order, never the whole map at once: a
// group is usually small, and large groups compare collation keys made once per member.
int compareLayout(const CanvasPrinciple& a, const CanvasPrinciple& b)
{
    if (a.position != b.position)
        return a.position < b.position ? -1 : 1;
    if (const int byTitle = text::localizedStandardCompare(a.title, b.title))
        return byTitle;
    return compareUuidText(a.id, b.id);
}

void sortInLayoutOrder(const Entries& entry, int* begin, int* end)
{
    constexpr std::ptrdiff_t keyedFrom = 48;
    if (end - begin < keyedFrom) {
        std::sort(begin, end, [&](int a, int b) { return compareLayout(*entry[a], *entry[b]) < 0; });
        return;
    }
    struct Keyed {
        int index;
        qint64 position;
        QByteArray key;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(end - begin));
    for (const int* i = begin; i != end; ++i)
        keyed.push_back({*i, entry[*i]->position, {}});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.position < b.position; });
    // Titles are keyed only where positions tie: a collation key for each of ten thousand children
    // cost more than the rest of the layout. Ids are unique here, so the order is total.
    for (auto run = keyed.begin(); run != keyed.end();) {
        const auto last = std::find_if(run, keyed.end(), [&](const Keyed& k) { return k.position != run->position; });
        if (last - run > 1) {
            for (auto k = run; k != last; ++k)
                k->key = text::localizedSortKey(entry[k->index]->title);
            std::sort(run, last, [&](const Keyed& a, const Keyed& b) {
                if (const int byTitle = a.key.compare(b.key))
                    return byTitle < 0;
                return compareUuidText(entry[a.index]->id, entry[b.index]->id) < 0;
            });
        }
        run = last;
    }
    for (size_t k = 0; k < keyed.size(); ++k)
        begin[k] = keyed[k].index;
}

// Colour order: position, then the title exactly, code unit by code unit, then the id's text.
bool colourBefore(const CanvasPrinciple& a, const CanvasPrinciple& b)
{
    if (a.position != b.position)
        return a.position < b.position;
    if (const int byTitle = QStringView(a.title).compare(QStringView(b.title), Qt::CaseSensitive))
        return byTitle < 0;
    return compareUuidText(a.id, b.id) < 0;
}

// The branch colour of every entry, over the whole list. Roots take the slots in turn; an only child
// keeps its parent's slot, the j-th of several children takes the parent's slot + j + 1. What no
// root reaches (a cycle) takes its place in the whole list's colour order; only then is the whole
// list sorted.
std::vector<qint64> branchIndices(const Entries& entry, const std::vector<int>& parent)
{
    const int n = int(entry.size());
    auto before = [&](int a, int b) { return colourBefore(*entry[a], *entry[b]); };
    ChildLists children(parent);
    children.sortGroups([&](int* b, int* e) { std::sort(b, e, before); });

    std::vector<qint64> slot(n, -1);
    std::vector<std::pair<int, qint64>> stack;
    auto give = [&](int root, qint64 b) {
        stack.assign(1, {root, b});
        while (!stack.empty()) {
            const auto [i, index] = stack.back();
            stack.pop_back();
            if (slot[i] >= 0)
                continue;
            slot[i] = index;
            const int count = children.count(i);
            const int* child = children.begin(i);
            for (int j = count - 1; j >= 0; --j)
                stack.push_back({child[j], count == 1 ? index : (index + j + 1) % MindMapLayout::branchColours});
        }
    };
    std::vector<int> roots;
    for (int i = 0; i < n; ++i)
        if (parent[i] < 0)
            roots.push_back(i);
    std::sort(roots.begin(), roots.end(), before);
    for (size_t r = 0; r < roots.size(); ++r)
        give(roots[r], qint64(r % MindMapLayout::branchColours));
    if (std::find(slot.cbegin(), slot.cend(), -1) == slot.cend())
        return slot;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), before);
    for (int k = 0; k < n; ++k)
        if (slot[order[k]] < 0)
            give(order[k], k % MindMapLayout::branchColours);
    return slot;
}

} // namespace mindmaplayout_detail

const MindMapLayout& MindMapLayout::empty()
{
    static const MindMapLayout value;
    return value;
}

QSet<QUuid> MindMapLayout::descendantIDs(const QUuid& id, const QList<CanvasPrinciple>& principles)
{
    return MindMapTree(principles).descendantIDs(id);
}

MindMapLayout MindMapLayout::build(const QList<CanvasPrinciple>& principles, const QSet<QUuid>& collapsedNodeIDs,
                                   const std::optional<QUuid>& focusedBranchID)
{
    if (principles.isEmpty())
        return empty();

    // Each id once: where the list repeats one, the entry first in layout order stands (the earlier
    // one on a full tie). From here on an entry is its place in `entry`.
    mindmaplayout_detail::Entries entry;
    QHash<QUuid, int> indexOf;
    entry.reserve(principles.size());
    indexOf.reserve(principles.size());
    for (const CanvasPrinciple& p : principles) {
        const auto it = indexOf.constFind(p.id);
        if (it == indexOf.cend()) {
            indexOf.insert(p.id, int(entry.size()));
            entry.push_back(&p);
        } else if (mindmaplayout_detail::compareLayout(p, *entry[*it]) < 0) {
            entry[*it] = &p;
        }
    }
    const int n = int(entry.size());
    std::vector<int> parent(n, -1);
    for (int i = 0; i < n; ++i)
        if (entry[i]->parentId)
            parent[i] = indexOf.value(*entry[i]->parentId, -1);
    mindmaplayout_detail::ChildLists children(parent);
    children.sortGroups([&](int* b, int* e) { mindmaplayout_detail::sortInLayoutOrder(entry, b, e); });

    // Visible: the focused branch, walked until an id repeats, else everything.
    const int focus = focusedBranchID ? indexOf.value(*focusedBranchID, -1) : -1;
    std::vector<char> visible(n, focus < 0 ? 1 : 0);
    if (focus >= 0) {
        std::vector<int> stack{focus};
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            if (visible[i])
                break;
            visible[i] = 1;
            stack.insert(stack.end(), children.begin(i), children.end(i));
        }
    }

    std::vector<char> collapsed(n, 0);
    for (const QUuid& id : collapsedNodeIDs) {
        const int i = indexOf.value(id, -1);
        if (i >= 0)
            collapsed[i] = 1;
    }

    // Hidden: everything below a collapsed entry among the visible ones. A walk that ended without
    // meeting a repeat leaves whole subtrees hidden ("covered"); a later walk that reaches a covered
    // entry need not go below it, which keeps collapsing every branch of a long chain linear.
    std::vector<char> hidden(n, 0);
    std::vector<char> covered(n, 0);
    std::vector<int> walkMark(n, -1);
    {
        std::vector<int> stack;
        std::vector<int> collected;
        int walk = 0;
        for (int x = 0; x < n; ++x) {
            if (!collapsed[x] || covered[x])
                continue;
            stack.clear();
            collected.clear();
            for (const int* c = children.begin(x); c != children.end(x); ++c)
                if (visible[*c])
                    stack.push_back(*c);
            bool repeated = false;
            while (!stack.empty()) {
                const int i = stack.back();
                stack.pop_back();
                if (walkMark[i] == walk) {
                    repeated = true;
                    break;
                }
                walkMark[i] = walk;
                collected.push_back(i);
                if (covered[i])
                    continue;
                for (const int* c = children.begin(i); c != children.end(i); ++c)
                    if (visible[*c])
                        stack.push_back(*c);
            }
            for (int i : collected) {
                hidden[i] = 1;
                if (!repeated)
                    covered[i] = 1;
            }
            ++walk;
        }
    }

    const std::vector<qint64> branch = mindmaplayout_detail::branchIndices(entry, parent);

    MindMapLayout layout;
    layout.points.reserve(n);
    std::vector<char> placed(n, 0);
    std::vector<char> onPath(n, 0);
    std::vector<int> postOrder;
    postOrder.reserve(n);
    double cursor = firstRowY;
    qint64 greatestDepth = 0;
    double minX = std::numeric_limits<double>::max(), maxX = std::numeric_limits<double>::lowest();
    double minY = minX, maxY = maxX;

    struct Frame {
        int entry;
        qint64 depth;
        size_t childBegin;
        size_t childEnd;
        size_t next;
        double sum;
        int count;
    };
    std::vector<Frame> frames;
    std::vector<int> kept;

    // Places the tree under `root` at depth 0; the children of each node are judged once, before the
    // first of them is placed.
    auto place = [&](int root) {
        double lastY = 0;
        auto enter = [&](int i, qint64 depth) {
            if (placed[i] || onPath[i]) {
                lastY = cursor;
                cursor += rowStep;
                return false;
            }
            placed[i] = 1;
            onPath[i] = 1;
            greatestDepth = std::max(greatestDepth, depth);
            const size_t begin = kept.size();
            if (!collapsed[i])
                for (const int* c = children.begin(i); c != children.end(i); ++c)
                    if (visible[*c] && !onPath[*c] && !placed[*c])
                        kept.push_back(*c);
            frames.push_back({i, depth, begin, kept.size(), begin, 0, 0});
            return true;
        };
        if (!enter(root, 0))
            return;
        while (!frames.empty()) {
            Frame& f = frames.back();
            if (f.next < f.childEnd) {
                const int child = kept[f.next++];
                const qint64 depth = f.depth + 1;
                if (!enter(child, depth)) {
                    frames.back().sum += lastY;
                    ++frames.back().count;
                }
                continue;
            }
            double y;
            if (f.count == 0) {
                y = cursor;
                cursor += rowStep;
            } else {
                y = f.sum / f.count;
            }
            const CanvasPrinciple& p = *entry[f.entry];
            MindMapLayoutPoint point;
            point.id = p.id;
            if (f.entry != focus && parent[f.entry] >= 0 && visible[parent[f.entry]])
                point.parentID = p.parentId;
            point.anchor = {firstColumnX + columnStep * double(f.depth), y};
            point.depth = f.depth;
            point.branchIndex = branch[f.entry] < 0 ? 0 : branch[f.entry];
            minX = std::min(minX, point.anchor.x);
            maxX = std::max(maxX, point.anchor.x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            layout.points.insert(p.id, point);
            postOrder.push_back(f.entry);
            onPath[f.entry] = 0;
            kept.resize(f.childBegin);
            frames.pop_back();
            if (!frames.empty()) {
                frames.back().sum += y;
                ++frames.back().count;
            }
        }
    };

    std::vector<int> roots;
    for (int i = 0; i < n; ++i)
        if (visible[i] && (i == focus || parent[i] < 0 || !visible[parent[i]]))
            roots.push_back(i);
    mindmaplayout_detail::sortInLayoutOrder(entry, roots.data(), roots.data() + roots.size());
    for (size_t r = 0; r < roots.size(); ++r) {
        place(roots[r]);
        if (r + 1 < roots.size())
            cursor += treeGap;
    }
    // Extra trees: what no root reached, principles on a cycle of parent links among them.
    std::vector<int> extra;
    for (int i = 0; i < n; ++i)
        if (visible[i] && !placed[i] && !hidden[i])
            extra.push_back(i);
    mindmaplayout_detail::sortInLayoutOrder(entry, extra.data(), extra.data() + extra.size());
    for (int i : extra)
        if (!placed[i] && !hidden[i]) {
            place(i);
            cursor += treeGap;
        }

    if (postOrder.empty())
        return empty();

    layout.contentBounds = QRectF(QPointF(minX - margin, minY - cardHeight / 2 - margin),
                                  QPointF(maxX + cardWidth + margin, maxY + cardHeight / 2 + margin));
    layout.canvasSize = QSizeF(baseCanvasWidth + columnStep * double(greatestDepth),
                               std::max(layout.contentBounds.bottom() + margin, minimumCanvasHeight));
    layout.orderedIDs.reserve(qsizetype(postOrder.size()));
    for (auto it = postOrder.crbegin(); it != postOrder.crend(); ++it)
        layout.orderedIDs.append(entry[*it]->id);
    return layout;
}

} // namespace tovan
