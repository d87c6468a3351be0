#pragma once

#include <QHash>
#include <QList>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QUuid>

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace tovan {

// Asks for the fresh memory of a large array (not yet touched) to be faulted in 2 MB pages where
// the system offers them: with 4 KB pages, first touches of the arrays of a notebook of 10^6
// questions cost more than laying it out on some machines. No effect on small arrays.
void canvasPreferHugePages(const void* data, std::size_t bytes);

// Ids in the order they were added, each found again through an open-addressed table of positions:
// one probe into a flat array for most lookups, where a QHash walks spans and hashes every byte.
class CanvasIdIndex : public QSharedData {
public:
    qsizetype size() const { return m_ids.size(); }
    const QList<QUuid>& ids() const { return m_ids; }
    // The id's position, or -1.
    qsizetype find(const QUuid& id) const;
    // Start loading the table slot where the id's search begins, and (once that slot has arrived)
    // the id it points at: called some ids ahead in a long run of lookups, they let the memory
    // accesses overlap.
    void prefetchSlot(const QUuid& id) const;
    void prefetchEntry(const QUuid& id) const;
    // The id's position, appended when new (`added` says which).
    qsizetype insert(const QUuid& id, bool* added = nullptr);
    void removeAt(qsizetype position);
    void reserve(qsizetype count);
    // Moves the id at each position k to position to[k] (a permutation of the positions).
    void permute(const std::vector<int>& to);

private:
    void rehash(qsizetype capacity);
    QList<QUuid> m_ids;
    std::vector<qint32> m_slots; // position + 1, 0 when free; a power of two, at most half full
    int m_shift = 64;
};

// Values keyed by question id, kept in arrays in insertion order. The id table can be shared with
// another map over the same ids; both halves are implicitly shared, so copies are cheap.
template <typename T> class CanvasIdMap {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = qsizetype;
        using pointer = const T*;
        using reference = const T&;
        const_iterator() = default;
        const QUuid& key() const { return m_map->keyAt(m_i); }
        const T& value() const { return m_map->m_values.at(m_i); }
        const T& operator*() const { return value(); }
        const T* operator->() const { return &value(); }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_i;
            return before;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

    private:
        friend class CanvasIdMap;
        const_iterator(const CanvasIdMap* map, qsizetype i) : m_map(map), m_i(i) {}
        const CanvasIdMap* m_map = nullptr;
        qsizetype m_i = 0;
    };
    using iterator = const_iterator;

    CanvasIdMap() = default;
    CanvasIdMap(std::initializer_list<std::pair<QUuid, T>> entries)
    {
        for (const auto& [id, value] : entries)
            insert(id, value);
    }
    // A table built by hand converts, so that callers holding a QHash can pass it.
    CanvasIdMap(const QHash<QUuid, T>& hash)
    {
        reserve(hash.size());
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            insert(it.key(), it.value());
    }
    // `values` in the order of `index`'s ids, one each for all of them or for the first few (a map
    // over a prefix of the ids, such as the roots of an arrangement, shares the table too).
    CanvasIdMap(QSharedDataPointer<CanvasIdIndex> index, QList<T> values)
        : m_index(std::move(index)), m_values(std::move(values))
    {
    }

    qsizetype size() const { return m_values.size(); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return m_values.isEmpty(); }
    qsizetype indexOf(const QUuid& id) const
    {
        const qsizetype i = m_index ? m_index.constData()->find(id) : -1;
        return i < size() ? i : -1;
    }
    bool contains(const QUuid& id) const { return indexOf(id) >= 0; }
    T value(const QUuid& id, const T& fallback = T()) const
    {
        const qsizetype i = indexOf(id);
        return i < 0 ? fallback : m_values.at(i);
    }
    // Unlike QHash's, never inserts: a missing id reads as a default value.
    T operator[](const QUuid& id) const { return value(id); }
    const QUuid& keyAt(qsizetype i) const { return m_index.constData()->ids().at(i); }
    const T& valueAt(qsizetype i) const { return m_values.at(i); }
    QList<QUuid> keys() const;
    const QList<T>& values() const { return m_values; }
    // The shared id table, so that a map over the same ids can reuse it.
    const QSharedDataPointer<CanvasIdIndex>& index() const { return m_index; }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }
    const_iterator find(const QUuid& id) const { return constFind(id); }
    const_iterator constFind(const QUuid& id) const
    {
        const qsizetype i = indexOf(id);
        return {this, i < 0 ? size() : i};
    }
    auto keyBegin() const { return allKeys().cbegin(); }
    auto keyEnd() const { return allKeys().cbegin() + size(); }

    void reserve(qsizetype count)
    {
        ownIndex();
        m_index->reserve(count);
        m_values.reserve(count);
    }
    // Replaces the value at a position (0 to size() - 1).
    void replaceAt(qsizetype i, const T& value) { m_values[i] = value; }
    // Adds the id or replaces its value.
    void insert(const QUuid& id, const T& value)
    {
        if (const qsizetype i = indexOf(id); i >= 0) {
            m_values[i] = value;
            return;
        }
        ownIndex();
        m_index->insert(id);
        m_values.append(value);
    }
    bool remove(const QUuid& id)
    {
        const qsizetype i = indexOf(id);
        if (i < 0)
            return false;
        ownIndex();
        m_index->removeAt(i);
        m_values.removeAt(i);
        return true;
    }
    void clear() { *this = CanvasIdMap(); }

    // Equal when both hold the same ids with equal values, in whatever order.
    bool operator==(const CanvasIdMap& o) const
    {
        if (size() != o.size())
            return false;
        for (qsizetype i = 0; i < size(); ++i) {
            const qsizetype j = m_index == o.m_index ? i : o.indexOf(keyAt(i));
            if (j < 0 || !(m_values.at(i) == o.m_values.at(j)))
                return false;
        }
        return true;
    }

private:
    const QList<QUuid>& allKeys() const;
    // Before a change: a table of exactly this map's ids, so that positions keep matching values.
    void ownIndex()
    {
        if (!m_index) {
            m_index = new CanvasIdIndex;
        } else if (m_index.constData()->size() != m_values.size()) {
            QSharedDataPointer<CanvasIdIndex> own(new CanvasIdIndex);
            own->reserve(m_values.size());
            for (qsizetype i = 0; i < m_values.size(); ++i)
                own->insert(keyAt(i));
            m_index = std::move(own);
        }
    }

    QSharedDataPointer<CanvasIdIndex> m_index;
    QList<T> m_values;
};

namespace canvasIdMapDetail {
const QList<QUuid>& noIds();
}

template <typename T> const QList<QUuid>& CanvasIdMap<T>::allKeys() const
{
    return m_index ? m_index.constData()->ids() : canvasIdMapDetail::noIds();
}

template <typename T> QList<QUuid> CanvasIdMap<T>::keys() const
{
    const QList<QUuid>& all = allKeys();
    return all.size() == size() ? all : all.first(size());
}

// Reads either a CanvasIdMap or a QHash keyed by id, whichever the caller holds; points at it
// without owning it.
template <typename T> class CanvasIdLookup {
public:
    CanvasIdLookup() = default;
    CanvasIdLookup(const CanvasIdMap<T>* map) : m_map(map) {}
    CanvasIdLookup(const QHash<QUuid, T>* hash) : m_hash(hash) {}
    explicit operator bool() const { return m_map || m_hash; }
    bool isEmpty() const { return m_map ? m_map->isEmpty() : !m_hash || m_hash->isEmpty(); }
    // The id's value, or null.
    const T* find(const QUuid& id) const
    {
        if (m_map) {
            const qsizetype i = m_map->indexOf(id);
            return i < 0 ? nullptr : &m_map->valueAt(i);
        }
        if (m_hash) {
            const auto it = m_hash->constFind(id);
            return it == m_hash->cend() ? nullptr : &*it;
        }
        return nullptr;
    }

private:
    const CanvasIdMap<T>* m_map = nullptr;
    const QHash<QUuid, T>* m_hash = nullptr;
};

} // namespace tovan
