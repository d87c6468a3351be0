/*
 * Keeps ids in a dense list and finds them through a table of positions with linear probing. A
 * search starts at the slot given by the hash's top bits and walks on, wrapping round, until it
 * meets the id or a free slot. List and table must change together, since each used slot holds a
 * list position plus one.
 */
#include "canvas/model/CanvasIdMap.h"

#include "foundation/HugePages.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tovan {

namespace {

// Mixes all 128 bits, so that ids differing only in their last bytes still spread over the table;
// the top bits are taken.
std::uint64_t idSlotHash(const QUuid& id)
{
    std::uint64_t halves[2];
    static_assert(sizeof(halves) == sizeof(QUuid));
    std::memcpy(halves, &id, sizeof(halves));
    return (halves[0] ^ (halves[1] * 0x9E3779B97F4A7C15ull)) * 0xD6E8FEB86659FD93ull;
}

} // namespace

void canvasPreferHugePages(const void* data, std::size_t bytes) { preferHugePages(data, bytes); }

namespace canvasIdMapDetail {
const QList<QUuid>& noIds()
{
    static const QList<QUuid> none;
    return none;
}
} // namespace canvasIdMapDetail

qsizetype CanvasIdIndex::find(const QUuid& id) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    // The loop needs a free slot to end on for an unknown id; keeping the table at most half full
    // guarantees one.
    for (size_t s = size_t(idSlotHash(id) >> m_shift);; s = (s + 1) & mask) {
        const qint32 entry = m_slots[s];
        if (entry == 0)
            return -1;
        if (m_ids[entry - 1] == id)
            return entry - 1;
    }
}

void CanvasIdIndex::prefetchSlot(const QUuid& id) const
{
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[size_t(idSlotHash(id) >> m_shift)]);
}

void CanvasIdIndex::prefetchEntry(const QUuid& id) const
{
    if (m_slots.empty())
        return;
    // Reads the slot itself, so it gains little unless prefetchSlot ran early enough. It follows
    // only the first slot, not a longer probe.
    if (const qint32 entry = m_slots[size_t(idSlotHash(id) >> m_shift)])
        __builtin_prefetch(&m_ids[entry - 1]);
}

qsizetype CanvasIdIndex::insert(const QUuid& id, bool* added)
{
    // Grows before probing, because a rehash would make a slot found earlier meaningless. The
    // first id creates 16 slots; the ninth needs 18 and doubles them to 32.
    if (2 * (m_ids.size() + 1) > qsizetype(m_slots.size()))
        rehash(std::max<qsizetype>(16, qsizetype(m_slots.size()) * 2));
    const size_t mask = m_slots.size() - 1;
    size_t s = size_t(idSlotHash(id) >> m_shift);
    for (; m_slots[s] != 0; s = (s + 1) & mask) {
        if (m_ids[m_slots[s] - 1] == id) {
            if (added)
                *added = false;
            return m_slots[s] - 1;
        }
    }
    m_ids.append(id);
    m_slots[s] = qint32(m_ids.size());
    if (added)
        *added = true;
    return m_ids.size() - 1;
}

void CanvasIdIndex::removeAt(qsizetype position)
{
    m_ids.removeAt(position);
    // Later ids have moved down by one, and emptying a single slot could cut a probe run short, so
    // the whole table is rebuilt. Each removal therefore costs time in proportion to the table.
    rehash(qsizetype(m_slots.size()));
}

void CanvasIdIndex::reserve(qsizetype count)
{
    m_ids.reserve(count);
    canvasPreferHugePages(m_ids.constData(), size_t(count) * sizeof(QUuid));
    // Room for 100 ids means 200 slots, rounded up to 256. A table already large enough is kept.
    if (2 * count > qsizetype(m_slots.size()))
        rehash(qsizetype(std::bit_ceil(size_t(2 * count))));
}

void CanvasIdIndex::permute(const std::vector<int>& to)
{
    QList<QUuid> ids;
    ids.reserve(m_ids.size());
    canvasPreferHugePages(ids.constData(), size_t(m_ids.size()) * sizeof(QUuid));
    ids.resize(m_ids.size());
    for (qsizetype k = 0; k < m_ids.size(); ++k)
        ids[to[size_t(k)]] = m_ids[k];
    m_ids = std::move(ids);
    // An id's slot depends on its hash, not its position, so only the stored numbers change: with
    // to = {2, 0, 1}, a slot holding 1 becomes 3.
    for (qint32& slot : m_slots)
        if (slot != 0)
            slot = to[size_t(slot - 1)] + 1;
}

void CanvasIdIndex::rehash(qsizetype capacity)
{
    m_slots = {};
    m_slots.reserve(size_t(capacity));
    canvasPreferHugePages(m_slots.data(), size_t(capacity) * sizeof(qint32));
    m_slots.assign(size_t(capacity), 0);
    // Leaves as many top bits as the capacity needs: 16 slots give a shift of 60 and indexes 0 to
    // 15. This requires a power of two, as does the mask.
    m_shift = 64 - std::countr_zero(size_t(capacity));
    const size_t mask = m_slots.size() - 1;
    for (qsizetype i = 0; i < m_ids.size(); ++i) {
        size_t s = size_t(idSlotHash(m_ids[i]) >> m_shift);
        while (m_slots[s] != 0)
            s = (s + 1) & mask;
        m_slots[s] = qint32(i + 1);
    }
}

} // namespace tovan
