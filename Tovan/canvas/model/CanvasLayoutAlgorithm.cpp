#include "canvas/model/CanvasLayoutAlgorithm.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

namespace tovan {

namespace {

using L = CanvasLayoutAlgorithm;

// An array of a notebook's size whose fresh memory is faulted in huge pages where offered.
template <typename T> std::vector<T> bigArray(size_t n, const T& value = T())
{
    std::vector<T> v;
    v.reserve(n);
    canvasPreferHugePages(v.data(), n * sizeof(T));
    v.assign(n, value);
    return v;
}

// The questions in creation order, one per id, as dense ranks: what the layout reads from a
// question is copied out once into these arrays, so that no pass walks the (large) questions again.
struct Forest {
    enum Flag : quint8 { hasParent = 1, tangent = 2, hasSaved = 4 }; // hasSaved: both coordinates set
    QSharedDataPointer<CanvasIdIndex> index; // every id once, in the list order of its first appearance
    std::vector<int> rankOfKey;   // by position in the index
    std::vector<int> key;         // by rank: the id's position in the index
    std::vector<int> parent;      // effective: -1 for a root
    std::vector<int> rawParent;   // the parent link's rank, whatever it is (itself included); -1 when none matches
    std::vector<quint8> flags;    // a parent link is set (matching or not), a tangent, a saved position
    std::vector<CanvasWorldPoint> saved; // the saved top-left corners, in list order
    std::vector<int> savedOf;     // by rank: the position in `saved`, where the flag says so; empty without any
    bool repeats = false;         // some id stands for more than one question
    int size() const { return int(key.size()); }
    bool has(int rank, Flag flag) const { return flags[size_t(rank)] & flag; }
    const CanvasWorldPoint& savedCorner(int rank) const { return saved[size_t(savedOf[size_t(rank)])]; }
    const QUuid& id(int rank) const { return index.constData()->ids()[key[size_t(rank)]]; }
    int find(const QUuid& id) const
    {
        const qsizetype k = index.constData()->find(id);
        return k < 0 ? -1 : rankOfKey[size_t(k)];
    }
};

template <typename T> int compareLayoutFlagged(const std::optional<T>& a, const std::optional<T>& b)
{
    if (a.has_value() != b.has_value())
        return a ? 1 : -1;
    if (!a)
        return 0;
    if (*a < *b)
        return -1;
    return *b < *a ? 1 : 0;
}

// Past creation time and id, the fields the layout reads decide, so that which of two questions
// sharing an id stands for it does not depend on the input order.
bool layoutCreatedEarlier(const CanvasQuestion& a, const CanvasQuestion& b)
{
    if (const int c = compareUuidText(a.id, b.id))
        return c < 0;
    if (a.parentId.has_value() != b.parentId.has_value())
        return b.parentId.has_value();
    if (a.parentId)
        if (const int c = compareUuidText(*a.parentId, *b.parentId))
            return c < 0;
    if (const int c = compareLayoutFlagged(a.edgeType, b.edgeType))
        return c < 0;
    if (const int c = compareLayoutFlagged(a.layoutX, b.layoutX))
        return c < 0;
    return compareLayoutFlagged(a.layoutY, b.layoutY) < 0;
}

// Stable least-significant-digit radix sort by the bits of timeOf(entry) below `span`'s top bit,
// 11 bits a pass.
template <typename Entry, typename TimeOf> void radixSortByTime(std::vector<Entry>& entries, quint64 span, TimeOf timeOf)
{
    constexpr int digitBits = 11;
    constexpr size_t digits = size_t(1) << digitBits;
    std::vector<Entry> buffer = bigArray<Entry>(entries.size());
    std::vector<size_t> offsets(digits);
    for (int shift = 0; shift < 64 && (span >> shift) != 0; shift += digitBits) {
        std::fill(offsets.begin(), offsets.end(), 0);
        for (const Entry& e : entries)
            ++offsets[(timeOf(e) >> shift) & (digits - 1)];
        size_t start = 0;
        for (size_t& o : offsets)
            start += std::exchange(o, start);
        for (const Entry& e : entries)
            buffer[offsets[(timeOf(e) >> shift) & (digits - 1)]++] = e;
        entries.swap(buffer);
    }
}

// List positions in creation order: a radix sort by time (over the bits in which the times
// differ), then each run of equal times by the rest of the rule, which reads the questions again.
// Where time offset and position fit in 64 bits together, the sort moves 8 bytes an entry.
std::vector<int> sortByCreation(const std::vector<qint64>& created, const QList<CanvasQuestion>& questions)
{
    const size_t n = created.size();
    std::vector<int> order = bigArray<int>(n);
    if (n == 0)
        return order;
    const auto [lowest, highest] = std::minmax_element(created.begin(), created.end());
    const quint64 low = quint64(*lowest);
    const quint64 span = quint64(*highest) - low;
    const int positionBits = std::bit_width(n - 1);
    const auto runsOfEqualTimes = [&](auto timeAt) {
        const auto tieBreak = [&questions](int a, int b) { return layoutCreatedEarlier(questions[a], questions[b]); };
        for (size_t a = 0; a < n;) {
            size_t b = a + 1;
            while (b < n && timeAt(b) == timeAt(a))
                ++b;
            if (b - a > 1)
                std::sort(order.begin() + qsizetype(a), order.begin() + qsizetype(b), tieBreak);
            a = b;
        }
    };
    if (std::bit_width(span) + positionBits <= 64) {
        std::vector<quint64> packed = bigArray<quint64>(n);
        for (size_t i = 0; i < n; ++i)
            packed[i] = ((quint64(created[i]) - low) << positionBits) | i;
        radixSortByTime(packed, span, [positionBits](quint64 e) { return e >> positionBits; });
        const quint64 positionMask = (quint64(1) << positionBits) - 1;
        for (size_t r = 0; r < n; ++r)
            order[r] = int(packed[r] & positionMask);
        runsOfEqualTimes([&](size_t r) { return packed[r] >> positionBits; });
        return order;
    }
    struct Entry {
        quint64 time;
        int position;
    };
    std::vector<Entry> entries = bigArray<Entry>(n);
    for (size_t i = 0; i < n; ++i)
        entries[i] = {quint64(created[i]) - low, int(i)};
    radixSortByTime(entries, span, [](const Entry& e) { return e.time; });
    for (size_t r = 0; r < n; ++r)
        order[r] = entries[r].position;
    runsOfEqualTimes([&](size_t r) { return entries[r].time; });
    return order;
}

// The fields the layout reads lie at both ends of a question's record, and the hardware does not
// see that pattern coming.
void prefetchLayoutFields(const CanvasQuestion& q)
{
    const char* const first = reinterpret_cast<const char*>(&q);
    __builtin_prefetch(first);
    __builtin_prefetch(reinterpret_cast<const char*>(&q.edgeType + 1) - 1);
    __builtin_prefetch(&q.layoutX);
    __builtin_prefetch(reinterpret_cast<const char*>(&q.createdAt + 1) - 1);
}

Forest buildForest(const QList<CanvasQuestion>& questions)
{
    constexpr qsizetype lookAhead = 16; // questions between a memory access's prefetch and its use
    const qsizetype count = questions.size();
    Forest f;
    f.index = new CanvasIdIndex;
    f.index->reserve(count);
    // One pass over the questions: the id, the time, the links and a saved place, so that each
    // question's record is read once.
    std::vector<qint64> created = bigArray<qint64>(size_t(count));
    std::vector<QUuid> parentAt = bigArray<QUuid>(size_t(count)); // by list position, where the flag says so
    std::vector<quint8> flagsAt(static_cast<size_t>(count));
    std::vector<int> keyAt; // by list position; only once an id repeats (the keys are the positions till then)
    for (qsizetype i = 0; i < count; ++i) {
        const CanvasQuestion& q = questions[i];
        if (i + 3 * lookAhead < count)
            prefetchLayoutFields(questions[i + 3 * lookAhead]);
        if (i + 2 * lookAhead < count)
            f.index->prefetchSlot(questions[i + 2 * lookAhead].id);
        if (i + lookAhead < count)
            f.index->prefetchEntry(questions[i + lookAhead].id); // an id met again, or one in the way
        bool added = true;
        const int k = int(f.index->insert(q.id, &added));
        if (!added && keyAt.empty()) {
            keyAt.resize(static_cast<size_t>(count));
            std::iota(keyAt.begin(), keyAt.begin() + i, 0);
        }
        if (!keyAt.empty())
            keyAt[size_t(i)] = k;
        created[size_t(i)] = q.createdAt.toMSecsSinceEpoch();
        quint8 flags = 0;
        if (q.edgeType == CanvasEdgeType::tangent)
            flags |= Forest::tangent;
        if (q.layoutX.has_value() && q.layoutY.has_value()) {
            flags |= Forest::hasSaved;
            f.saved.push_back({*q.layoutX, *q.layoutY});
        }
        if (q.parentId) {
            flags |= Forest::hasParent;
            parentAt[size_t(i)] = *q.parentId;
        }
        flagsAt[size_t(i)] = flags;
    }
    // The first question of each id in creation order stands for it.
    const std::vector<int> order = sortByCreation(created, questions);
    created = {};
    const size_t n = size_t(f.index->size());
    const bool repeats = !keyAt.empty();
    f.repeats = repeats;
    f.rankOfKey = bigArray<int>(n, -1);
    f.key = bigArray<int>(n);
    std::vector<int> standing; // by key: the list position of the question that stands for it
    if (repeats) {
        standing.resize(n);
        size_t r = 0;
        for (const int position : order) {
            const size_t k = size_t(keyAt[size_t(position)]);
            if (f.rankOfKey[k] >= 0)
                continue;
            f.rankOfKey[k] = int(r);
            f.key[r] = int(k);
            standing[k] = position;
            ++r;
        }
    } else {
        for (size_t r = 0; r < n; ++r) {
            f.rankOfKey[size_t(order[r])] = int(r);
            f.key[r] = order[r];
        }
    }
    // The links in list order. Each parent id is found in steps `lookAhead` questions apart (its
    // table slot, the id the slot points at, the id's rank), and the rank a question's link is
    // written at is fetched ahead too, so that these scattered accesses overlap.
    f.rawParent = bigArray<int>(n, -1);
    f.flags.assign(n, 0);
    if (!f.saved.empty())
        f.savedOf = bigArray<int>(n, -1);
    const auto keyOf = [&](qsizetype i) { return repeats ? size_t(keyAt[size_t(i)]) : size_t(i); };
    const auto hasParentAt = [&](qsizetype i) { return i < count && (flagsAt[size_t(i)] & Forest::hasParent); };
    const auto parentKey = [&](qsizetype i) {
        return hasParentAt(i) ? f.index.constData()->find(parentAt[size_t(i)]) : qsizetype(-1);
    };
    std::vector<qsizetype> found(static_cast<size_t>(lookAhead)); // parent keys, by list position modulo lookAhead
    for (qsizetype i = 0; i < std::min(count, lookAhead); ++i)
        found[size_t(i)] = parentKey(i);
    int savedCount = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype p = found[size_t(i % lookAhead)];
        if (hasParentAt(i + 3 * lookAhead))
            f.index->prefetchSlot(parentAt[size_t(i + 3 * lookAhead)]);
        if (hasParentAt(i + 2 * lookAhead))
            f.index->prefetchEntry(parentAt[size_t(i + 2 * lookAhead)]);
        if (i + lookAhead < count) {
            const qsizetype ahead = parentKey(i + lookAhead);
            found[size_t(i % lookAhead)] = ahead;
            if (ahead >= 0)
                __builtin_prefetch(&f.rankOfKey[size_t(ahead)]);
            __builtin_prefetch(&f.rawParent[size_t(f.rankOfKey[keyOf(i + lookAhead)])], 1);
        }
        const quint8 flags = flagsAt[size_t(i)];
        const int savedAt = (flags & Forest::hasSaved) ? savedCount++ : -1;
        const size_t k = keyOf(i);
        if (repeats && standing[k] != i)
            continue; // an id met before
        const size_t r = size_t(f.rankOfKey[k]);
        f.flags[r] = flags;
        if (savedAt >= 0)
            f.savedOf[r] = savedAt;
        if (p >= 0)
            f.rawParent[r] = f.rankOfKey[size_t(p)];
    }
    f.parent = bigArray<int>(n);
    for (size_t r = 0; r < n; ++r)
        f.parent[r] = f.rawParent[r] == int(r) ? -1 : f.rawParent[r];
    // Break cycles: walk up from each question not reached before; a walk that meets itself has
    // found a cycle, and its earliest-created member (the smallest rank) becomes a root.
    std::vector<quint8> state(n, 0); // 0 not reached, 1 on the current walk, 2 done
    std::vector<int> path;
    for (size_t start = 0; start < n; ++start) {
        if (state[start] != 0)
            continue;
        path.clear();
        int cur = int(start);
        while (cur != -1 && state[size_t(cur)] == 0) {
            state[size_t(cur)] = 1;
            path.push_back(cur);
            cur = f.parent[size_t(cur)];
        }
        if (cur != -1 && state[size_t(cur)] == 1) {
            // The cycle runs from `cur` to the end of the walk.
            int earliest = cur;
            for (size_t k = path.size(); k-- > 0 && path[k] != cur;)
                earliest = std::min(earliest, path[k]);
            f.parent[size_t(earliest)] = -1;
        }
        for (const int id : path)
            state[size_t(id)] = 2;
    }
    return f;
}

std::vector<quint8> branchIndexesOf(const Forest& f)
{
    const size_t n = size_t(f.size());
    std::vector<quint8> branch = bigArray<quint8>(n, 0);
    int counter = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!f.has(int(i), Forest::hasParent) || f.has(int(i), Forest::tangent)) {
            branch[i] = quint8(counter % L::branchPaletteSize);
            ++counter;
            continue;
        }
        // The raw parent's colour, when that parent came earlier in creation order.
        const int p = f.rawParent[i];
        branch[i] = (p >= 0 && size_t(p) < i) ? branch[size_t(p)] : 0;
    }
    return branch;
}

// The children of each parent in the order of their indexes, stored flat (offsets into one array).
struct ChildLists {
    std::vector<int> offsets;
    std::vector<int> items;
    const int* begin(int i) const { return items.data() + offsets[size_t(i)]; }
    const int* end(int i) const { return items.data() + offsets[size_t(i) + 1]; }
    int count(int i) const { return offsets[size_t(i) + 1] - offsets[size_t(i)]; }
};

ChildLists childListsOf(const std::vector<int>& parent, size_t parentCount)
{
    constexpr size_t lookAhead = 16; // children between a parent's prefetch and its use
    const size_t n = parent.size();
    ChildLists c;
    c.offsets = bigArray<int>(parentCount + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        if (i + lookAhead < n && parent[i + lookAhead] >= 0)
            __builtin_prefetch(&c.offsets[size_t(parent[i + lookAhead]) + 1], 1);
        if (parent[i] >= 0)
            ++c.offsets[size_t(parent[i]) + 1];
    }
    for (size_t i = 0; i < parentCount; ++i)
        c.offsets[i + 1] += c.offsets[i];
    c.items = bigArray<int>(size_t(c.offsets[parentCount]));
    // Each parent's offset moves to its end while its children are written, then all move back.
    for (size_t i = 0; i < n; ++i) {
        if (i + lookAhead < n && parent[i + lookAhead] >= 0)
            __builtin_prefetch(&c.offsets[size_t(parent[i + lookAhead])], 1);
        if (parent[i] >= 0)
            c.items[size_t(c.offsets[size_t(parent[i])]++)] = int(i);
    }
    if (parentCount > 0) {
        std::copy_backward(c.offsets.begin(), c.offsets.end() - 2, c.offsets.end() - 1);
        c.offsets[0] = 0;
    }
    return c;
}

// ---- the steps of arrange ---------------------------------------------------------------------

// Questions without an effective parent, in creation order.
std::vector<int> rootsOf(const Forest& f)
{
    std::vector<int> roots;
    roots.reserve(size_t(f.size())); // untouched capacity costs no memory
    for (int i = 0; i < f.size(); ++i)
        if (f.parent[size_t(i)] < 0)
            roots.push_back(i);
    return roots;
}

// The forest breadth first from the roots: parents before children, and each question's children
// (in creation order) next to each other, so that the passes of the layout run front to back over
// flat arrays. Every question is reached, the forest having no cycles left.
struct BreadthFirst {
    std::vector<int> rank;  // by position in this order
    std::vector<int> first; // the first child's position; the children run to first[j + 1]
    int childCount(size_t j) const { return first[j + 1] - first[j]; }
};
BreadthFirst breadthFirst(const std::vector<int>& roots, const ChildLists& children, size_t n)
{
    constexpr size_t lookAhead = 16; // positions between a child list's prefetch and its use
    BreadthFirst b;
    b.rank.reserve(n);
    canvasPreferHugePages(b.rank.data(), n * sizeof(int));
    b.rank.insert(b.rank.end(), roots.begin(), roots.end());
    b.first = bigArray<int>(n + 1);
    for (size_t j = 0; j < b.rank.size(); ++j) {
        // The ranks ahead are known once their parents are done, which is soon enough for most.
        if (j + 2 * lookAhead < b.rank.size())
            __builtin_prefetch(&children.offsets[size_t(b.rank[j + 2 * lookAhead])]);
        if (j + lookAhead < b.rank.size())
            __builtin_prefetch(children.begin(b.rank[j + lookAhead]));
        b.first[j] = int(b.rank.size());
        b.rank.insert(b.rank.end(), children.begin(b.rank[j]), children.end(b.rank[j]));
    }
    b.first[n] = int(n);
    return b;
}

// Each question's slot: one card, or its children's column (their slots stacked with a gap between
// neighbours) when that is taller. Children first; both by breadth-first position.
struct Slots {
    std::vector<double> slot;
    std::vector<double> column; // the children's column; 0 without children
};
Slots slotHeights(const BreadthFirst& order)
{
    const size_t n = order.rank.size();
    Slots s{bigArray<double>(n, L::cardHeight), bigArray<double>(n, 0)};
    for (size_t j = n; j-- > 0;) {
        const int count = order.childCount(j);
        if (count == 0)
            continue;
        double sum = 0;
        for (int c = order.first[j]; c < order.first[j + 1]; ++c)
            sum += s.slot[size_t(c)];
        sum += L::siblingGap * (count - 1);
        s.column[j] = sum;
        s.slot[j] = std::max(L::cardHeight, sum);
    }
    return s;
}

struct Side {
    double direction;
    std::vector<int> roots;
    double height = 0;
};

// Roots in creation order (positions 0 to count - 1) take the right side, except that one goes
// left while the right side is strictly taller.
std::pair<Side, Side> splitRoots(int count, const std::vector<double>& slot)
{
    Side right{1.0, {}, 0}, left{-1.0, {}, 0};
    right.roots.reserve(size_t(count));
    left.roots.reserve(size_t(count));
    for (int r = 0; r < count; ++r) {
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

// Where each root starts: the top of its slot, its arc and its side.
struct RootPlace {
    double top = 0;
    double arc = 0;
    double direction = 1;
};

// A side's roots stacked top to bottom around y = 0, each with the point where its edge leaves the
// notebook card; both by the root's position in `roots`.
void placeSide(const Side& side, const QSizeF& notebook, const Slots& heights, std::vector<RootPlace>& places,
               QList<CanvasWorldPoint>& anchors)
{
    const size_t count = side.roots.size();
    double cursor = -side.height / 2;
    for (size_t i = 0; i < count; ++i) {
        const int root = side.roots[i]; // the root's position in `roots` and in breadth-first order
        const RootArc a = rootArc(i, count);
        places[size_t(root)] = {cursor, a.arc, side.direction};
        anchors[root] = {side.direction * notebook.width() / 2, (notebook.height() - L::anchorInset) * a.t};
        cursor += heights.slot[size_t(root)] + L::rootGap;
    }
}

// What a card's parent passes down: the top of its slot, the parent's displacement, its depth and
// its root. Until the card is placed it is kept in the card's own node, which saves an array of the
// notebook's size.
struct Pending {
    double top;
    double dx, dy;
    int depth;
    int root;
    void holdIn(CanvasNodeLayout& node) const
    {
        node.center = {top, dx};
        node.size = QSizeF(dy, depth);
        node.branchIndex = root;
    }
    static Pending heldIn(const CanvasNodeLayout& node)
    {
        return {node.center.x, node.center.y, node.size.width(), int(node.size.height()), node.branchIndex};
    }
};

// Every card, parents before children: each depth one column further out, each card centred in its
// slot and its children's column centred on it. A card with both saved coordinates takes its place
// (given as its top-left corner) and moves its subtree along; a card without them moves by its
// parent's displacement. Writes each node and direction in breadth-first order, whose ids `ids` lists.
// With `computedOut` and `savedOut`, also each card's computed centre and whether it has a saved place.
void placeCards(const Forest& f, const BreadthFirst& order, const Slots& heights,
                const std::vector<RootPlace>& rootPlaces, double notebookWidth, const std::vector<quint8>& branch,
                const QList<QUuid>& ids, QList<CanvasNodeLayout>& nodes, QList<double>& directions,
                std::vector<CanvasWorldPoint>* computedOut = nullptr, std::vector<quint8>* savedOut = nullptr)
{
    const size_t n = order.rank.size();
    nodes.reserve(qsizetype(n));
    canvasPreferHugePages(nodes.constData(), n * sizeof(CanvasNodeLayout));
    nodes.resize(qsizetype(n));
    directions.reserve(qsizetype(n));
    canvasPreferHugePages(directions.constData(), n * sizeof(double));
    directions.resize(qsizetype(n));
    CanvasNodeLayout* const node = nodes.data();
    for (size_t j = 0; j < rootPlaces.size(); ++j)
        Pending{rootPlaces[j].top, 0, 0, 0, int(j)}.holdIn(node[j]);
    // What a card's rank points at is fetched in steps `lookAhead` cards apart: its flags and colour,
    // then for a saved card only, the position of its corner, then the corner.
    constexpr size_t lookAhead = 16;
    const bool anySaved = !f.savedOf.empty();
    for (size_t j = 0; j < n; ++j) {
        if (j + 3 * lookAhead < n) {
            const size_t ahead = size_t(order.rank[j + 3 * lookAhead]);
            __builtin_prefetch(&f.flags[ahead]);
            __builtin_prefetch(&branch[ahead]);
        }
        if (anySaved && j + 2 * lookAhead < n) {
            if (const size_t ahead = size_t(order.rank[j + 2 * lookAhead]); f.has(int(ahead), Forest::hasSaved))
                __builtin_prefetch(&f.savedOf[ahead]);
        }
        if (anySaved && j + lookAhead < n) {
            if (const int ahead = order.rank[j + lookAhead]; f.has(ahead, Forest::hasSaved))
                __builtin_prefetch(&f.savedCorner(ahead));
        }
        const Pending p = Pending::heldIn(node[j]);
        const RootPlace& root = rootPlaces[size_t(p.root)];
        const int r = order.rank[j];
        const double h = heights.slot[j];
        const CanvasWorldPoint computed{root.direction * (L::columnStep * p.depth + root.arc + notebookWidth / 2 +
                                                          L::notebookClearance + L::halfCardWidth),
                                        p.top + h / 2};
        CanvasWorldPoint target{computed.x + p.dx, computed.y + p.dy};
        const bool saved = f.has(r, Forest::hasSaved);
        if (saved) {
            const CanvasWorldPoint& corner = f.savedCorner(r);
            target = {corner.x + L::halfCardWidth, corner.y + L::halfCardHeight};
        }
        if (computedOut) {
            (*computedOut)[j] = computed;
            (*savedOut)[j] = saved;
        }
        node[j] = CanvasNodeLayout{ids[qsizetype(j)], target, QSizeF(L::cardWidth, L::cardHeight), branch[size_t(r)]};
        directions[qsizetype(j)] = root.direction;
        double childTop = p.top + (h - heights.column[j]) / 2;
        for (int c = order.first[j]; c < order.first[j + 1]; ++c) {
            Pending{childTop, target.x - computed.x, target.y - computed.y, p.depth + 1, p.root}.holdIn(node[c]);
            childTop += heights.slot[size_t(c)] + L::siblingGap;
        }
    }
}

} // namespace

struct CanvasLayoutAlgorithm::Carrying {
    std::vector<int> first;                 // by node: where its children start; they run to first[j + 1]
    std::vector<CanvasWorldPoint> computed; // by node: the centre before saved places moved it
    std::vector<quint8> saved;              // by node: the card has a saved place
};

QHash<QUuid, QUuid> CanvasLayoutAlgorithm::parentMap(const QList<CanvasQuestion>& questions)
{
    const Forest f = buildForest(questions);
    QHash<QUuid, QUuid> out;
    out.reserve(f.size());
    for (int i = 0; i < f.size(); ++i)
        if (f.parent[size_t(i)] >= 0)
            out.insert(f.id(i), f.id(f.parent[size_t(i)]));
    return out;
}

QHash<QUuid, int> CanvasLayoutAlgorithm::branchIndexes(const QList<CanvasQuestion>& questions)
{
    const Forest f = buildForest(questions);
    const auto branch = branchIndexesOf(f);
    QHash<QUuid, int> out;
    out.reserve(f.size());
    for (int i = 0; i < f.size(); ++i)
        out.insert(f.id(i), branch[size_t(i)]);
    return out;
}

CanvasLayoutAlgorithm::Arrangement CanvasLayoutAlgorithm::arrange(const QList<CanvasQuestion>& questions,
                                                                  std::optional<QUuid> focusedQuestionID,
                                                                  bool keepsCarrying)
{
    Arrangement result;
    result.notebookSize = QSizeF(notebookBaseSize, notebookBaseSize);
    Forest f = buildForest(questions);
    const int n = f.size();
    if (n == 0)
        return result;
    const std::vector<quint8> branch = branchIndexesOf(f);
    const ChildLists children = childListsOf(f.parent, f.parent.size());
    const std::vector<int> roots = rootsOf(f);
    BreadthFirst order = breadthFirst(roots, children, size_t(n));
    const Slots heights = slotHeights(order);
    // Roots come first in breadth-first order, so a root's position there is its position in `roots`.
    const auto [right, left] = splitRoots(int(roots.size()), heights.slot);
    result.notebookSize = notebookSizeFor(roots.size());
    std::vector<RootPlace> rootPlaces = bigArray<RootPlace>(roots.size());
    QList<CanvasWorldPoint> anchors;
    anchors.reserve(qsizetype(roots.size()));
    canvasPreferHugePages(anchors.constData(), roots.size() * sizeof(CanvasWorldPoint));
    anchors.resize(qsizetype(roots.size()));
    for (const Side* side : {&right, &left})
        placeSide(*side, result.notebookSize, heights, rootPlaces, anchors);

    // The maps list the ids breadth first, so that the cards are written front to back. All three
    // share the forest's id table, which no longer matches the forest's ranks; the roots come first
    // in it, so the anchors are a map over its first ids and the roots are those ids.
    QSharedDataPointer<CanvasIdIndex> index = std::move(f.index);
    std::vector<int> to = bigArray<int>(size_t(n));
    for (int j = 0; j < n; ++j)
        to[size_t(f.key[size_t(order.rank[size_t(j)])])] = j;
    index->permute(to);
    result.roots = index.constData()->ids().first(qsizetype(roots.size()));
    QList<CanvasNodeLayout> nodes;
    QList<double> directions;
    // Where an id stands for more than one question, which one moved is not known here.
    std::shared_ptr<Carrying> carrying;
    if (keepsCarrying && !f.repeats) {
        carrying = std::make_shared<Carrying>();
        carrying->computed.resize(size_t(n));
        carrying->saved.resize(size_t(n));
    }
    placeCards(f, order, heights, rootPlaces, result.notebookSize.width(), branch, index.constData()->ids(), nodes,
               directions, carrying ? &carrying->computed : nullptr, carrying ? &carrying->saved : nullptr);
    if (carrying) {
        carrying->first = std::move(order.first);
        result.carrying = std::move(carrying);
    }
    if (focusedQuestionID)
        if (const qsizetype k = index.constData()->find(*focusedQuestionID); k >= 0)
            nodes[k].size = QSizeF(focusedCardWidth, focusedCardHeight);
    result.rootAnchors = CanvasIdMap<CanvasWorldPoint>(index, std::move(anchors));
    result.nodes = CanvasIdMap<CanvasNodeLayout>(index, std::move(nodes));
    result.directions = CanvasIdMap<double>(std::move(index), std::move(directions));
    return result;
}

bool CanvasLayoutAlgorithm::moveCard(Arrangement& a, const QUuid& id, CanvasWorldPoint corner, QList<QUuid>* moved)
{
    const qsizetype at = a.nodes.indexOf(id);
    if (!a.carrying || at < 0 || size_t(a.nodes.size()) != a.carrying->computed.size())
        return false;
    if (!a.carrying->saved[size_t(at)]) {
        // From now on the card stands where it is saved; copies of the arrangement keep their own.
        auto own = std::make_shared<Carrying>(*a.carrying);
        own->saved[size_t(at)] = 1;
        a.carrying = std::move(own);
    }
    const Carrying& c = *a.carrying;
    // The same steps as placing the cards: a saved card stands at its corner plus half a card, the
    // others at their computed centre plus their parent's displacement, worked out again at each
    // level, so that the result is the new layout's to the bit.
    const auto displacement = [&c, &a](qsizetype j) {
        const CanvasWorldPoint& target = a.nodes.valueAt(j).center;
        return CanvasWorldPoint{target.x - c.computed[size_t(j)].x, target.y - c.computed[size_t(j)].y};
    };
    const auto place = [&a, moved](qsizetype j, CanvasWorldPoint target) {
        CanvasNodeLayout node = a.nodes.valueAt(j);
        if (node.center == target)
            return false;
        node.center = target;
        a.nodes.replaceAt(j, node);
        if (moved)
            moved->append(node.questionID);
        return true;
    };
    if (!place(at, {corner.x + halfCardWidth, corner.y + halfCardHeight}))
        return true;
    std::vector<qsizetype> pending{at};
    while (!pending.empty()) {
        const qsizetype j = pending.back();
        pending.pop_back();
        const CanvasWorldPoint d = displacement(j);
        for (int child = c.first[size_t(j)]; child < c.first[size_t(j) + 1]; ++child) {
            // A card with a saved place of its own stays, and so does what it carries.
            if (c.saved[size_t(child)])
                continue;
            const CanvasWorldPoint& computed = c.computed[size_t(child)];
            if (place(child, {computed.x + d.x, computed.y + d.y}))
                pending.push_back(child);
        }
    }
    return true;
}

// ---- tree queries ------------------------------------------------------------------------------

namespace {

// Display order: tangents first, then creation order (time, then the id's text), list order last.
// What it compares is copied out of each question once, so that sorting many children reads only
// these small entries; the ids are read on equal times only. A valid time follows every invalid
// one, as QDateTime orders them.
template <typename Position> void sortForDisplay(Position* begin, Position* end, const QList<CanvasQuestion>& in)
{
    struct Entry {
        qint64 time;
        int position;
        quint8 rank; // 0 tangent with an invalid time, 1 tangent, 2 other with an invalid time, 3 other
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(end - begin));
    for (Position* p = begin; p != end; ++p) {
        const CanvasQuestion& q = in[qsizetype(*p)];
        const bool valid = q.createdAt.isValid();
        entries.push_back({valid ? q.createdAt.toMSecsSinceEpoch() : 0, int(*p),
                           quint8((q.edgeType == CanvasEdgeType::tangent ? 0 : 2) + (valid ? 1 : 0))});
    }
    std::sort(entries.begin(), entries.end(), [&in](const Entry& a, const Entry& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.time != b.time)
            return a.time < b.time;
        if (const int c = compareUuidText(in[a.position].id, in[b.position].id))
            return c < 0;
        return a.position < b.position;
    });
    for (const Entry& e : entries)
        *begin++ = Position(e.position);
}

} // namespace

QList<qsizetype> CanvasLayoutAlgorithm::childPositions(const QUuid& of, const QList<CanvasQuestion>& in)
{
    constexpr qsizetype lookAhead = 16; // questions between a parent link's prefetch and its use
    QList<qsizetype> picked;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (i + lookAhead < in.size())
            __builtin_prefetch(&in[i + lookAhead].parentId);
        if (in[i].parentId == of)
            picked.push_back(i);
    }
    sortForDisplay(picked.data(), picked.data() + picked.size(), in);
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
    // Each question's id and raw parent become positions in one id table, and each id's children
    // a flat list, so that the walk reads no question again. A walk that meets an id again skips
    // it; where ids repeat, which of two questions sharing an id comes first decides, so the
    // children are then walked in display order.
    enum Kind : quint8 { followup = 1, childOfOf = 2 };
    const qsizetype count = in.size();
    CanvasIdIndex index;
    index.reserve(count);
    std::vector<int> keyAt(static_cast<size_t>(count));
    std::vector<int> parentKeyAt(static_cast<size_t>(count), -1);
    std::vector<quint8> kindAt(static_cast<size_t>(count), 0);
    for (qsizetype i = 0; i < count; ++i) {
        const CanvasQuestion& q = in[i];
        keyAt[size_t(i)] = int(index.insert(q.id));
        kindAt[size_t(i)] = quint8((q.edgeType == CanvasEdgeType::followup ? followup : 0) |
                                   (q.parentId == of ? childOfOf : 0));
    }
    const bool repeats = index.size() != count;
    std::vector<int> childrenOfOf; // when `of` is no question's id
    for (qsizetype i = 0; i < count; ++i) {
        const CanvasQuestion& q = in[i];
        if (!q.parentId)
            continue;
        const qsizetype p = index.find(*q.parentId);
        parentKeyAt[size_t(i)] = int(p);
        if (p < 0 && (kindAt[size_t(i)] & childOfOf))
            childrenOfOf.push_back(int(i));
    }
    const ChildLists byParent = childListsOf(parentKeyAt, size_t(index.size()));
    std::vector<int> queue;
    const qsizetype ofKey = index.find(of);
    if (ofKey >= 0)
        queue.assign(byParent.begin(int(ofKey)), byParent.end(int(ofKey)));
    else
        queue = std::move(childrenOfOf);
    if (repeats)
        sortForDisplay(queue.data(), queue.data() + queue.size(), in);
    std::vector<quint8> visited(size_t(index.size()), 0); // by key
    if (ofKey >= 0)
        visited[size_t(ofKey)] = 1;
    std::vector<int> found; // keys
    for (size_t k = 0; k < queue.size(); ++k) {
        const int c = queue[k];
        const size_t key = size_t(keyAt[size_t(c)]);
        if (visited[key])
            continue;
        visited[key] = 1;
        if (kindAt[size_t(c)])
            found.push_back(int(key));
        const size_t from = queue.size();
        queue.insert(queue.end(), byParent.begin(int(key)), byParent.end(int(key)));
        if (repeats)
            sortForDisplay(queue.data() + from, queue.data() + queue.size(), in);
    }
    QSet<QUuid> result;
    result.reserve(qsizetype(found.size()));
    for (const int key : found)
        result.insert(index.ids()[key]);
    return result;
}

QList<CanvasQuestion> CanvasLayoutAlgorithm::ancestorPath(const QUuid& of, const QList<CanvasQuestion>& in)
{
    // Where ids repeat, the first in list order stands for the id: an id's position in the table is
    // the order of its first appearance.
    CanvasIdIndex index;
    index.reserve(in.size());
    std::vector<qsizetype> firstAt; // by the id's position in the table
    firstAt.reserve(size_t(in.size()));
    for (qsizetype i = 0; i < in.size(); ++i) {
        bool added = false;
        index.insert(in[i].id, &added);
        if (added)
            firstAt.push_back(i);
    }
    std::vector<qsizetype> upward;
    std::vector<quint8> seen(firstAt.size(), 0);
    qsizetype key = index.find(of);
    while (key >= 0 && !seen[size_t(key)]) {
        seen[size_t(key)] = 1;
        const CanvasQuestion& q = in[firstAt[size_t(key)]];
        upward.push_back(firstAt[size_t(key)]);
        if (!q.parentId)
            break;
        key = index.find(*q.parentId);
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
    const ChildLists children = childListsOf(f.parent, f.parent.size());
    std::vector<int> stack;
    for (const QUuid& id : ids) {
        if (const int i = f.find(id); i >= 0)
            stack.insert(stack.end(), children.begin(i), children.end(i));
    }
    // Ranks stand for ids one to one, so that the walk marks ranks and the set is filled once.
    std::vector<quint8> reached(size_t(f.size()), 0);
    std::vector<int> found;
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        if (reached[size_t(i)])
            continue;
        reached[size_t(i)] = 1;
        found.push_back(i);
        stack.insert(stack.end(), children.begin(i), children.end(i));
    }
    QSet<QUuid> result;
    result.reserve(qsizetype(found.size()));
    for (const int i : found)
        result.insert(f.id(i));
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
